#include "Views/Window/MainWindow.hpp"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "Localization/Text.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Cards/AboutCard.hpp"
#include "Views/Cards/UpdateAnswerCard.hpp"
#include "Views/Preview/AppLibraryPanel.hpp"
#include "Views/Window/WindowPlacement.hpp"

namespace arranzo {

using Controls::text;

namespace {

// A menu's title with its Alt key: its first letter; after a title in Chinese, Japanese or Korean
// characters, which a keyboard does not type directly, the English initial, as those desktops
// write it ("編集(&E)").
QString menuTitle(const char* english) {
    QString title = text(english);
    const auto letter = std::find_if(title.begin(), title.end(), [](QChar c) { return c.isLetter(); });
    const QChar::Script script = letter == title.end() ? QChar::Script_Unknown : letter->script();
    if (script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana || script == QChar::Script_Hangul ||
        letter == title.end()) {
        return title + "(&" + QChar(english[0]) + ")";
    }
    return title.insert(letter - title.begin(), '&');
}

}  // namespace

MainWindow::MainWindow(std::unique_ptr<WindowController> model, bool reduceMotion, UpdateChecker* updates,
                       std::unique_ptr<QSettings> settings, QWidget* parent)
    : QMainWindow(parent), updates_(updates), settings_(std::move(settings)) {
    setWindowTitle("Arranzo");
    root_ = new RootView(std::move(model), reduceMotion);
    setCentralWidget(root_);
    commands_ = new AppCommands(&root_->model(), this);

    // Alt+I and Alt+H open the menus from the keyboard.
    QMenu* iphone = menuBar()->addMenu(menuTitle("iPhone"));
    deviceMenu_ = iphone;
    iphone->addAction(commands_->reload);
    iphone->addSeparator();
    iphone->addAction(commands_->organizeByPurpose);
    iphone->addAction(commands_->organizeByColor);
    iphone->addAction(commands_->sortAlphabetically);
    iphone->addAction(commands_->organizeIntoFolders);
    iphone->addAction(commands_->useAppStoreCategories);
    iphone->addAction(commands_->keepMyFolders);
    iphone->addSeparator();
    iphone->addAction(commands_->apply);
    iphone->addAction(commands_->revert);
    iphone->addSeparator();
    iphone->addAction(commands_->restore);
    copyToOthers_ = iphone->addAction(text("Copy to Other iPhones…"), this, [this] { root_->model().copier().requestCopyToOthers(); });
    // One item that starts the demo iPhone or, while it runs, leaves it.
    demo_ = iphone->addAction(text("Try the Demo iPhone"), this, [this] {
        WindowController& model = root_->model();
        model.demoPhone().demo() == WindowController::Demo::off ? model.demoPhone().tryDemo() : model.demoPhone().leaveDemo();
    });
    iphone->addAction(commands_->forgetChoices);
    iphone->addSeparator();
    // One window and one program: closing the window ends it, so both wait for a write alike.
    closeWindow_ = iphone->addAction(text("Close Window"), QKeySequence(Qt::CTRL | Qt::Key_W), this, [this] { close(); });
    quit_ = iphone->addAction(text("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), this, [this] { close(); });
    for (QAction* action : {closeWindow_, quit_}) action->setShortcutContext(Qt::ApplicationShortcut);

    // Changing the layout shown, where every desktop application keeps it. Alt+E opens it.
    QMenu* edit = menuBar()->addMenu(menuTitle(gridmoor::trLater("Edit")));
    editMenu_ = edit;
    edit->addAction(commands_->undo);
    edit->addAction(commands_->redo);
    edit->addSeparator();
    selectAll_ = edit->addAction(text("Select All"), QKeySequence(QKeySequence::SelectAll), this,
                                 [this] { root_->connectView()->selectAllOnPage(); });
    find_ = edit->addAction(text("Find…"), QKeySequence(QKeySequence::Find), this, [this] { root_->connectView()->showFind(); });
    root_->connectView()->setOwnFindShortcut(false);
    edit->addSeparator();
    newFolder_ = edit->addAction(text("New Folder from Selection"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), this,
                                 [this] { root_->connectView()->newFolderFromSelection(); });
    edit->addAction(commands_->newPage);
    deletePage_ = edit->addAction(text("Delete Page"), this, [this] { root_->connectView()->deleteCurrentPage(); });

    // The phone as it is, or every page side by side for the big screen; remembered.
    QMenu* view = menuBar()->addMenu(menuTitle(gridmoor::trLater("View")));
    auto* mode = new QActionGroup(this);
    phoneView_ = view->addAction(text("Phone"), QKeySequence(Qt::CTRL | Qt::Key_1), this, [this] { showAllPages(false); });
    allPagesView_ = view->addAction(text("All Pages"), QKeySequence(Qt::CTRL | Qt::Key_2), this, [this] { showAllPages(true); });
    for (QAction* action : {phoneView_, allPagesView_}) {
        action->setCheckable(true);
        mode->addAction(action);
    }
    phoneView_->setChecked(true);
    view->addSeparator();
    // The apps on no page, beside the preview.
    appLibrary_ = view->addAction(text("App Library"), QKeySequence(Qt::CTRL | Qt::Key_L), this,
                                  [this](bool checked) { root_->connectView()->setLibrary(checked); });
    appLibrary_->setCheckable(true);
    root_->connectView()->onLibraryShown = [this](bool shown) {
        appLibrary_->setChecked(shown);
        if (shown) widenFor(AppLibraryPanel::panelWidth);
    };
    // The phone's own wallpaper behind the pages, or a plain one that judges icons alone.
    showWallpaper_ = view->addAction(text("Show Wallpaper"), this, [this](bool checked) { setWallpaperShown(checked); });
    showWallpaper_->setCheckable(true);
    showWallpaper_->setChecked(true);
    const auto refreshPageCommands = [this] {
        const bool canAct = root_->model().canAct();
        deletePage_->setEnabled(canAct);
        copyToOthers_->setEnabled(canAct);
        newFolder_->setEnabled(canAct && root_->connectView()->allPages());
        selectAll_->setEnabled(canAct && root_->connectView()->allPages());
        find_->setEnabled(canAct);
        const WindowController& model = root_->model();
        // The menu of what concerns the device is named after the device shown.
        const bool iPad = model.connection().phase().snapshot && model.connection().geometry().device == gridmoor::DeviceClass::iPad;
        deviceMenu_->setTitle(iPad ? menuTitle(gridmoor::trLater("iPad")) : menuTitle(gridmoor::trLater("iPhone")));
        const bool inDemo = model.demoPhone().demo() != WindowController::Demo::off;
        demo_->setVisible(model.demoPhone().demoAvailable());
        demo_->setText(inDemo ? text("Leave Demo") : text("Try the Demo iPhone"));
        demo_->setEnabled(inDemo ? model.demoPhone().canLeaveDemo() : model.demoPhone().canTryDemo());
    };
    QObject::connect(&root_->model(), &WindowController::changed, this, refreshPageCommands);
    refreshPageCommands();

    QMenu* help = menuBar()->addMenu(menuTitle(gridmoor::trLater("Help")));
    checkForUpdates_ = help->addAction(text("Check for Updates…"));
    QObject::connect(checkForUpdates_, &QAction::triggered, this, [this] {
        if (updates_) updates_->check([self = QPointer<MainWindow>(this)](const UpdateAnswer& answer) {
                if (self) self->showUpdateAnswer(answer);
            });
    });
    const auto refreshUpdates = [this] { checkForUpdates_->setEnabled(updates_ && updates_->canCheck()); };
    if (updates_) QObject::connect(updates_, &UpdateChecker::changed, this, refreshUpdates);
    refreshUpdates();
    QObject::connect(help->addAction(text("Acknowledgements")), &QAction::triggered, this, [this] { showAcknowledgements(); });
    QObject::connect(help->addAction(text("About Arranzo")), &QAction::triggered, this, [this] {
        root_->connectView()->showExtraCard(aboutCard([this] { root_->connectView()->closeExtraCard(); }));
    });

    if (settings_) {
        WindowPlacement::restore(*this, *settings_, preferredSize);
        // The answer to "Look up your apps on the App Store?", asked once and kept.
        WindowController& model = root_->model();
        if (const QVariant lookUp = settings_->value(storeLookupKey); lookUp.isValid()) model.organizer().setStoreLookup(lookUp.toBool());
        QObject::connect(&model.organizer(), &OrganizeController::storeLookupChanged, this, [this](bool value) {
            settings_->setValue(storeLookupKey, value);
            settings_->sync();
        });
        if (settings_->value(allPagesKey).toBool()) showAllPages(true);
        if (!settings_->value(showWallpaperKey, true).toBool()) setWallpaperShown(false);
        if (const QVariant keep = settings_->value(keepFoldersKey); keep.isValid()) model.organizer().setKeepFolders(keep.toBool());
        QObject::connect(&model.organizer(), &OrganizeController::keepFoldersChanged, this, [this](bool value) {
            settings_->setValue(keepFoldersKey, value);
            settings_->sync();
        });
    } else {
        resize(preferredSize);
    }
}

void MainWindow::showAllPages(bool shown) {
    root_->connectView()->setAllPages(shown);
    (shown ? allPagesView_ : phoneView_)->setChecked(true);
    newFolder_->setEnabled(root_->model().canAct() && shown);
    // Room for three pages side by side, and the App Library when it is open.
    if (shown) widenTo(allPagesWidth + (root_->connectView()->library() ? AppLibraryPanel::panelWidth : 0));
    if (settings_) {
        settings_->setValue(allPagesKey, shown);
        settings_->sync();
    }
}

void MainWindow::setWallpaperShown(bool shown) {
    showWallpaper_->setChecked(shown);
    if (IconLibrary* icons = root_->model().icons()) icons->setWallpaperShown(shown);
    if (settings_) {
        settings_->setValue(showWallpaperKey, shown);
        settings_->sync();
    }
}

void MainWindow::widenTo(int wanted) {
    if (width() >= wanted || isMaximized() || isFullScreen()) return;
    const QRect available = screen() ? screen()->availableGeometry() : QRect();
    if (!available.isValid()) return resize(wanted, height());
    // Wider within the screen's free area: leftwards when the right edge would pass it; where
    // the screen is too narrow, what is shown beside the panel makes do with less.
    const QRect outer = frameGeometry();
    const QMargins frame(geometry().left() - outer.left(), geometry().top() - outer.top(), outer.right() - geometry().right(),
                         outer.bottom() - geometry().bottom());
    const QRect placed = WindowPlacement::widened(QRect(outer.topLeft(), size()), wanted, available, frame);
    resize(placed.size());
    move(placed.topLeft());
}

void MainWindow::widenFor(int extra) {
    // The preview keeps the room it wants beside the panel, as far as the screen allows.
    widenTo((root_->connectView()->allPages() ? allPagesWidth : preferredSize.width()) + extra);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (fitted_ || isMaximized() || isFullScreen()) return;
    fitted_ = true;
    // The window manager frames the window a moment after it is shown.
    QTimer::singleShot(300, this, [this] {
        const QScreen* shown = screen();
        if (!shown) return;
        const QRect available = shown->availableGeometry();
        const QRect outer = frameGeometry();
        if (available.contains(outer)) return;
        const QMargins frame(geometry().left() - outer.left(), geometry().top() - outer.top(), outer.right() - geometry().right(),
                             outer.bottom() - geometry().bottom());
        const QRect fitted = WindowPlacement::onScreen(QRect(outer.topLeft(), size()), {available}, minimumSize(), frame)
                                 .value_or(WindowPlacement::centred(size(), minimumSize(), available, frame));
        resize(fitted.size());
        move(fitted.topLeft());
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    WindowController& model = root_->model();
    if (!model.writing()) {
        if (settings_) WindowPlacement::save(*this, *settings_);
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    if (model.quitting()) return;
    model.setQuitting();
    // Closes for real once the write and its read-back are done, or have failed.
    QObject::connect(&model, &WindowController::changed, this, [this] {
        if (!root_->model().writing()) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
}

void MainWindow::showAcknowledgements() {
    if (!acknowledgements_) {
        acknowledgements_ = new AcknowledgementsWindow(this);
        acknowledgements_->setAttribute(Qt::WA_DeleteOnClose);
    }
    acknowledgements_->show();
    acknowledgements_->raise();
    acknowledgements_->activateWindow();
}

void MainWindow::showUpdateAnswer(const UpdateAnswer& answer) {
    ConnectView* view = root_->connectView();
    view->showExtraCard(updateAnswerCard(answer, [view] { view->closeExtraCard(); }));
}

}  // namespace arranzo
