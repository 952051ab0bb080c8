#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSettings>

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
    /// The default size, before it is reduced to the screen.
    static constexpr QSize preferredSize{600, 1118};
    /// The settings key of the answer to the App Store question.
    static constexpr const char* storeLookupKey = "Organize/useAppStoreCategories";
    static constexpr const char* keepFoldersKey = "Organize/keepMyFolders";
    static constexpr const char* allPagesKey = "View/allPages";
    static constexpr const char* showWallpaperKey = "View/showWallpaper";
    /// How wide All Pages makes the window when it is narrower: three pages side by side.
    static constexpr int allPagesWidth = 940;

    /// View → Phone or All Pages.
    void showAllPages(bool shown);
    /// Draws the phone's wallpaper behind the pages, or the plain one; remembered.
    void setWallpaperShown(bool shown);
    QAction* allPagesAction() const { return allPagesView_; }
    /// iPhone → Copy to Other iPhones….
    QAction* copyToOthersAction() const { return copyToOthers_; }
    /// iPhone → Try the Demo iPhone, which reads "Leave Demo" while the demo runs.
    QAction* demoAction() const { return demo_; }
    /// View → App Library (Ctrl+L).
    QAction* appLibraryAction() const { return appLibrary_; }
    QAction* showWallpaperAction() const { return showWallpaper_; }
    /// The Edit menu: Undo, Redo, Select All, Find…, New Folder from Selection, New Page, Delete Page.
    QMenu* editMenu() const { return editMenu_; }

    /// With `settings`, the window opens where it was closed (else centred at the default size,
    /// fitted to the screen) and remembers its place when it closes; without, it opens at the
    /// default size and remembers nothing.
    MainWindow(std::unique_ptr<WindowController> model, bool reduceMotion, UpdateChecker* updates,
               std::unique_ptr<QSettings> settings = nullptr, QWidget* parent = nullptr);

    RootView* root() const { return root_; }
    AppCommands* commands() const { return commands_; }
    QAction* checkForUpdates() const { return checkForUpdates_; }
    /// "Close Window" (Ctrl+W) and "Quit" (Ctrl+Q): both close the window, which ends the
    /// program, after a write in progress.
    QAction* closeWindow() const { return closeWindow_; }
    QAction* quit() const { return quit_; }
    void showAcknowledgements();
    void showUpdateAnswer(const UpdateAnswer& answer);

protected:
    /// A write or restore in progress is never cut off: the window stays until it is done.
    void closeEvent(QCloseEvent* event) override;
    /// Once framed by the window manager, a window that reaches past the screen's free area is
    /// fitted into it: the frame guessed before it was shown may have been too small.
    void showEvent(QShowEvent* event) override;

private:
    // Makes the window `wanted` wide when it is narrower, as far as the screen allows.
    void widenTo(int wanted);
    // Makes room for `extra` more beside what is shown.
    void widenFor(int extra);

    RootView* root_;
    AppCommands* commands_;
    QAction* checkForUpdates_;
    QAction* closeWindow_;
    QAction* quit_;
    QAction* deletePage_ = nullptr;
    QAction* copyToOthers_ = nullptr;
    QMenu* deviceMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QAction* demo_ = nullptr;
    QAction* newFolder_ = nullptr;
    QAction* selectAll_ = nullptr;
    QAction* find_ = nullptr;
    QAction* phoneView_ = nullptr;
    QAction* allPagesView_ = nullptr;
    QAction* appLibrary_ = nullptr;
    QAction* showWallpaper_ = nullptr;
    QPointer<UpdateChecker> updates_;
    std::unique_ptr<QSettings> settings_;
    bool fitted_ = false;
    QPointer<AcknowledgementsWindow> acknowledgements_;
};

}  // namespace arranzo
