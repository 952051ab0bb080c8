#pragma once

#include <QAction>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>

#include <memory>

#include "Controller/UpdateChecker.hpp"
#include "Views/Connect/ConnectView.hpp"

namespace arranzo {

/// The "iPhone" menu's commands on the front window's controller, enabled by its state: all
/// off without a controller or while it cannot act; Apply and Revert only with a proposed layout.
class AppCommands : public QObject {
public:
    AppCommands(ConnectionModel* model, QObject* parent = nullptr);

    void refresh();
    QAction* reload;
    QAction* organizeByPurpose;
    QAction* organizeByColor;
    QAction* sortAlphabetically;
    QAction* newPage;
    QAction* undo;
    QAction* redo;
    QAction* apply;
    QAction* revert;
    QAction* restore;
    QList<QAction*> all() const {
        return {reload, organizeByPurpose, organizeByColor, sortAlphabetically, apply, revert, undo, redo, newPage, restore};
    }

private:
    QPointer<ConnectionModel> model_;
};

/// The notices of what Arranzo ships and links, read once per run; empty when the file is missing.
class AcknowledgementsWindow : public QWidget {
public:
    explicit AcknowledgementsWindow(QWidget* parent = nullptr);
    /// THIRD_PARTY_NOTICES.txt from beside the program (or share/arranzo/ in an installed
    /// prefix); empty when it cannot be read.
    static const QString& notices();
    QPlainTextEdit* text() const { return text_; }

private:
    QPlainTextEdit* text_;
};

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
