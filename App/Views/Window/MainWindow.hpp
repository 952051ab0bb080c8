#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>

#include "Controller/UpdateChecker.hpp"
#include "Views/Connect/ConnectView.hpp"
#include "Views/Window/AcknowledgementsWindow.hpp"
#include "Views/Window/AppCommands.hpp"
#include "Views/Window/RootView.hpp"

namespace arranzo {

/// The main window: the connection screen, the "iPhone" and "Help" menus, the update check and
/// the acknowledgements window.
class MainWindow : public QMainWindow {
public:
    MainWindow(std::unique_ptr<ConnectionModel> model, bool reduceMotion, UpdateChecker* updates, QWidget* parent = nullptr);

    RootView* root() const { return root_; }
    AppCommands* commands() const { return commands_; }
    QAction* checkForUpdates() const { return checkForUpdates_; }
    void showAcknowledgements();
    void showUpdateAnswer(const UpdateAnswer& answer);

protected:
    /// A write or restore in progress is never cut off: the window stays until it is done.
    void closeEvent(QCloseEvent* event) override;

private:
    RootView* root_;
    AppCommands* commands_;
    QAction* checkForUpdates_;
    QPointer<UpdateChecker> updates_;
    QPointer<AcknowledgementsWindow> acknowledgements_;
};

}  // namespace arranzo
