// The main window: closing it while a write runs.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include "Views/Window/MainWindow.hpp"
#include "Views/WindowFixture.hpp"
#include "Safety/Backup.hpp"

using arranzo::ApplyOutcome;
using arranzo::WindowController;
using arranzo::test::Window;
using arranzo::test::ManualScheduler;
using arranzo::test::phoneA;
using arranzo::test::Transport;

namespace {

// Main windows over a scripted phone daemon that lists no phone, with a scratch folder for
// backups and icons.
struct Rig {
    explicit Rig(const char* name) : scratch(name) {}
    /// With `settings`, a window that remembers in that file.
    std::unique_ptr<arranzo::MainWindow> window(std::optional<std::filesystem::path> settings = std::nullopt) {
        return std::make_unique<arranzo::MainWindow>(
            std::make_unique<WindowController>(
                WindowController::Collaborators{transport, store, &icons, [](const std::vector<std::string>&, const arranzo::GenreRequest&) { return gridmoor::GenreMap{}; }, {}, {}},
                scheduler),
            false, nullptr,
            settings ? std::make_unique<QSettings>(QString::fromStdString(settings->string()), QSettings::IniFormat) : nullptr);
    }
    bool app = (arranzo::test::qtApp(), true);
    gridmoor::test::ScratchDir scratch;
    ManualScheduler scheduler;
    std::shared_ptr<Transport> transport = std::make_shared<Transport>();
    std::shared_ptr<gridmoor::FileBackupStore> store = std::make_shared<gridmoor::FileBackupStore>(scratch / "backups");
    arranzo::IconLibrary icons{std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler};
};

}  // namespace

TEST(MainWindow, ClosingDuringAWriteWaitsForItsEnd) {
    arranzo::test::qtApp();
    gridmoor::test::ScratchDir scratch{"window-close"};
    ManualScheduler scheduler;
    auto transport = std::make_shared<Transport>();
    transport->plugged = {phoneA};
    auto store = std::make_shared<gridmoor::FileBackupStore>(scratch / "backups");
    arranzo::IconLibrary icons{std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler};
    auto owned = std::make_unique<WindowController>(
        WindowController::Collaborators{transport, store, &icons, [](const std::vector<std::string>&, const arranzo::GenreRequest&) { return gridmoor::GenreMap{}; }, {}, {}},
        scheduler);
    WindowController& model = *owned;
    arranzo::MainWindow window(std::move(owned), false, nullptr);
    window.show();
    model.connection().start();
    scheduler.settle();
    model.organizer().organizeAlphabetically();
    scheduler.settle();
    ASSERT_TRUE(model.editor().pendingTarget().has_value());
    const gridmoor::IconState target = *model.editor().pendingTarget();
    model.writer().requestApply();
    model.writer().confirmApply(true);
    ASSERT_TRUE(model.writing());

    // The window manager's close while the write runs: the window stays and says why.
    EXPECT_FALSE(window.close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.root()->connectView()->statusArea()->texts(), QStringList{"Finishing the write to your iPhone…"});
    EXPECT_FALSE(model.canAct());

    // The write and its read-back end: the window closes by itself, the phone and backup whole.
    scheduler.settle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(model.writer().outcome().has_value());
    const auto* applied = std::get_if<arranzo::ApplyOutcome::Applied>(&model.writer().outcome()->value);
    ASSERT_NE(applied, nullptr) << model.writer().outcome()->id();
    EXPECT_TRUE(applied->report.isVerified());
    EXPECT_EQ(applied->report.actual.allBundleIds(), target.allBundleIds());
    EXPECT_EQ(store->list().size(), 1u);
}

TEST(MainWindow, QuitAndCloseWindowEndTheIPhoneMenuAndCloseTheWindow) {
    Rig rig("window-quit");
    const auto makeWindow = [&rig] { return rig.window(); };
    const auto window = makeWindow();
    const QList<QAction*> items = window->menuBar()->actions().front()->menu()->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items.back(), window->quit());
    EXPECT_EQ(items[items.size() - 2], window->closeWindow());
    EXPECT_EQ(window->menuBar()->actions().front()->text(), "&iPhone");  // Alt+I opens it
    EXPECT_EQ(window->quit()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(window->closeWindow()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    for (QAction* (arranzo::MainWindow::*command)() const : {&arranzo::MainWindow::quit, &arranzo::MainWindow::closeWindow}) {
        const auto shown = makeWindow();
        shown->show();
        (shown.get()->*command)()->trigger();  // with no write running: at once
        EXPECT_FALSE(shown->isVisible());
    }
}

// iPhone → Try the Demo iPhone, only where there is a demo to offer; while the demo runs the same
// item reads "Leave Demo" and ends it.
TEST(MainWindow, TheIPhoneMenuStartsAndLeavesTheDemo) {
    struct Launcher : arranzo::DemoLauncher {
        int starts = 0, stops = 0;
        void start(std::function<void(arranzo::DemoSetup)>, std::function<void(std::string)>) override { ++starts; }
        void stop() override { ++stops; }
    };
    arranzo::test::qtApp();
    gridmoor::test::ScratchDir scratch{"window-demo"};
    ManualScheduler scheduler;
    arranzo::IconLibrary icons{std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler};
    auto owned = std::make_unique<WindowController>(
        WindowController::Collaborators{std::make_shared<Transport>(), std::make_shared<gridmoor::FileBackupStore>(scratch / "backups"),
                                       &icons, {}, {}, {}},
        scheduler);
    WindowController& model = *owned;
    arranzo::MainWindow window(std::move(owned), false, nullptr);
    EXPECT_FALSE(window.demoAction()->isVisible());
    auto launcher = std::make_shared<Launcher>();
    model.demoPhone().setDemoLauncher(launcher);
    model.connection().start();
    scheduler.settle();
    ASSERT_TRUE(window.demoAction()->isVisible());
    EXPECT_EQ(window.demoAction()->text(), "Try the Demo iPhone");
    window.demoAction()->trigger();
    EXPECT_EQ(launcher->starts, 1);
    EXPECT_EQ(window.demoAction()->text(), "Leave Demo");
    window.demoAction()->trigger();
    EXPECT_EQ(launcher->stops, 1);
    EXPECT_EQ(model.demoPhone().demo(), WindowController::Demo::off);
    EXPECT_EQ(window.demoAction()->text(), "Try the Demo iPhone");
}

// The Edit menu holds what changes the layout shown, with the shortcuts people look for there;
// the device's menu keeps what concerns the phone.
TEST(MainWindow, AnEditMenuHoldsTheEditingCommands) {
    Rig rig("window-edit-menu");
    const auto owned = rig.window();
    arranzo::MainWindow& window = *owned;
    const QList<QAction*> menus = window.menuBar()->actions();
    ASSERT_GE(menus.size(), 3);
    EXPECT_EQ(menus[1]->text(), "&Edit");  // Alt+E, after the device's menu
    ASSERT_EQ(menus[1]->menu(), window.editMenu());
    struct Item {
        const char* text;
        QKeySequence shortcut;
    };
    const Item expected[] = {
        {"Undo", QKeySequence(QKeySequence::Undo)},
        {"Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {"Select All", QKeySequence(QKeySequence::SelectAll)},
        {"Find…", QKeySequence(QKeySequence::Find)},
        {"New Folder from Selection", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)},
        {"New Page", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
        {"Delete Page", QKeySequence()},
    };
    std::vector<QAction*> items;
    for (QAction* action : window.editMenu()->actions()) {
        if (!action->isSeparator()) items.push_back(action);
    }
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->text().remove('&').toStdString(), expected[i].text);
        EXPECT_EQ(items[i]->shortcut(), expected[i].shortcut) << expected[i].text;
    }
    // None of them is left in the device's menu.
    for (QAction* action : menus[0]->menu()->actions()) {
        for (QAction* item : items) EXPECT_NE(action, item) << item->text().toStdString();
    }
}

// View → Show Wallpaper hides the phone's wallpaper behind the pages, and the next window
// remembers it.
TEST(MainWindow, ShowWallpaperIsAViewSettingThatIsRemembered) {
    Rig rig("window-wallpaper");
    QImage teal(40, 80, QImage::Format_RGB32);
    teal.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    teal.save(&buffer, "PNG");
    rig.icons.loadWallpaperSynchronously("phone", [&] { return gridmoor::Bytes(png.begin(), png.end()); });
    const std::filesystem::path settings = rig.scratch / "Arranzo.conf";
    {
        const auto window = rig.window(settings);
        QAction* shown = window->showWallpaperAction();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isCheckable());
        EXPECT_TRUE(shown->isChecked());
        EXPECT_NE(rig.icons.wallpaper(), nullptr);
        shown->trigger();
        EXPECT_FALSE(shown->isChecked());
        EXPECT_EQ(rig.icons.wallpaper(), nullptr);
    }
    rig.icons.setWallpaperShown(true);  // as a new run starts
    const auto again = rig.window(settings);
    EXPECT_FALSE(again->showWallpaperAction()->isChecked());
    EXPECT_EQ(rig.icons.wallpaper(), nullptr);
    again->showWallpaperAction()->trigger();
    EXPECT_NE(rig.icons.wallpaper(), nullptr);
    EXPECT_TRUE(rig.window(settings)->showWallpaperAction()->isChecked());
}
