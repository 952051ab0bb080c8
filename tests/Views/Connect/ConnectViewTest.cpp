// The window's screen, offscreen, over a controller driven by the manual scheduler: what each
// phase shows, the phone's scale, the action bar, finding an app and the organize panel.

#include "Views/WindowFixture.hpp"

using namespace std::chrono_literals;
using arranzo::ConnectView;
using arranzo::Phase;
using arranzo::test::Window;
using gridmoor::DeviceError;
using arranzo::test::phoneA;
using arranzo::test::phoneB;
using arranzo::test::has;

TEST(ConnectView, ShowsWhatEachPhaseIsAbout) {
    struct Case {
        const char* name;
        std::function<void(Window&)> arrange;
        Phase::Case phase;
        std::vector<QString> texts;
    };
    const Case cases[] = {
        {"searching", [](Window&) {}, Phase::Case::searching,
         {"Looking for your iPhone…", "Unlock your iPhone.", "If you tapped Don’t Trust, unplug the cable and plug it back in."}},
        {"choosing", [](Window& w) { w.transport->plugged = {phoneA, phoneB}; }, Phase::Case::choosing,
         {"Choose an iPhone to connect", "USB", "Network"}},
        {"failed", [](Window& w) {
             w.transport->plugged = {phoneA};
             w.transport->openError = DeviceError(DeviceError::Kind::deviceLocked, "locked");
         },
         Phase::Case::failed, {"Your iPhone is locked.", "Unlock it and try again.", "Try Again"}},
        {"lost with changes", [](Window& w) {
             w.transport->plugged = {phoneA};
             w.scheduler.advance(2s);
             w.model.setPending(w.model.phase().snapshot->layout, "by hand");
             w.transport->plugged = {};
         },
         Phase::Case::searching, {"Your iPhone was disconnected.", "Plug the USB cable back in. Changes you hadn’t applied were discarded."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        c.arrange(w);
        w.scheduler.advance(2s);
        w.settle();
        ASSERT_EQ(w.model.phase().kind, c.phase);
        const QStringList texts = w.view.contentTexts();
        for (const QString& text : c.texts) EXPECT_TRUE(has(texts, text)) << text.toStdString() << " in " << texts.join(" | ").toStdString();
        EXPECT_EQ(w.view.headerTitle(), "Arranzo");
        EXPECT_FALSE(w.view.restoreButton()->isEnabled());
    }
    Window ready({phoneA});
    ready.scheduler.advance(1s);
    ready.settle();
    ASSERT_EQ(ready.model.phase().kind, Phase::Case::ready);
    EXPECT_EQ(ready.view.headerTitle(), "Fixture · iOS fixture-mini");
    ASSERT_NE(ready.view.preview(), nullptr);
    EXPECT_EQ(ready.view.statusArea()->texts(), QStringList{"This is your iPhone’s Home Screen right now."});
    EXPECT_TRUE(ready.view.restoreButton()->isEnabled());
}

TEST(ConnectView, SaysWhenThePhoneDaemonCannotBeReachedUntilItAnswers) {
    Window w;
    const QString advice = QString::fromStdString(gridmoor::daemonUnreachableAdvice());
    EXPECT_FALSE(has(w.view.contentTexts(), advice));
    w.transport->listError = DeviceError(DeviceError::Kind::idevice, "cannot reach the USB multiplexing daemon at UNIX:/var/run/usbmuxd");
    w.scheduler.advance(2s);
    w.settle();
    EXPECT_TRUE(has(w.view.contentTexts(), advice));
    w.transport->listError.reset();
    w.scheduler.advance(2s);
    w.settle();
    EXPECT_FALSE(has(w.view.contentTexts(), advice));
}

TEST(ConnectView, ScalesThePhoneToTheWindowsHeight) {
    for (const auto& [height, scale] : {std::pair{600.0, 0.55}, {800.0, (800.0 - 176) / 876}, {1100.0, 1.0}}) {
        EXPECT_NEAR(ConnectView::phoneScale(height), scale, 1e-9) << height;
    }
    Window w({phoneA});
    w.settle();
    w.view.resize(600, 800 + ConnectView::headerHeight);
    w.settle();
    ASSERT_NE(w.view.preview(), nullptr);
    EXPECT_NEAR(w.view.preview()->scale(), 0.7123, 1e-4);
}

TEST(ConnectView, TheActionBarsMenuUndoesAndRedoes) {
    Window w({phoneA});
    w.settle();
    const auto states = [&w] {
        std::unique_ptr<QMenu> menu(w.view.actionBarMenu());
        std::vector<std::pair<QString, bool>> out;
        for (QAction* a : menu->actions()) out.emplace_back(a->text(), a->isEnabled());
        return out;
    };
    using States = std::vector<std::pair<QString, bool>>;
    EXPECT_EQ(states(), (States{{"Undo", false}, {"Redo", false}}));
    w.model.organizeByColor();
    w.settle();
    ASSERT_TRUE(w.model.pendingTarget().has_value());
    EXPECT_EQ(states(), (States{{"Undo", true}, {"Redo", false}}));
    std::unique_ptr<QMenu> menu(w.view.actionBarMenu());
    menu->actions().at(0)->trigger();
    EXPECT_FALSE(w.model.pendingTarget().has_value());
    EXPECT_EQ(states(), (States{{"Undo", false}, {"Redo", true}}));
    std::unique_ptr<QMenu>(w.view.actionBarMenu())->actions().at(1)->trigger();
    EXPECT_TRUE(w.model.pendingTarget().has_value());
    EXPECT_EQ(w.view.actionBar()->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST(ConnectView, CtrlFFindsAnAppReturnGoesOnEscapeEnds) {
    Window w({phoneA});
    w.settle();
    ASSERT_NE(w.view.preview(), nullptr);
    EXPECT_FALSE(w.view.findField()->isVisibleTo(&w.view));
    w.view.showFind();  // what Ctrl+F does
    ASSERT_TRUE(w.view.findField()->isVisibleTo(&w.view));
    const auto type = [&w](const QString& text) {
        for (const QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w.view.findField(), &key);
        }
        w.settle();
    };
    // "n" is in Phone, Notes and No Icon (every bundle id has "com.example."): three, the first shown.
    type("n");
    EXPECT_EQ(w.view.findStatus(), "1 of 3");
    EXPECT_EQ(w.view.preview()->highlighted(), "com.example.phone");
    w.press(w.view.findField(), Qt::Key_Return);
    w.press(w.view.findField(), Qt::Key_Return);
    EXPECT_EQ(w.view.findStatus(), "3 of 3");
    EXPECT_EQ(w.view.preview()->highlighted(), "com.example.noicon");
    w.press(w.view.findField(), Qt::Key_Return);
    EXPECT_EQ(w.view.findStatus(), "1 of 3");  // round again
    // An app in a folder: the folder opens to show it.
    w.view.findField()->clear();
    type("calc");
    EXPECT_EQ(w.view.findStatus(), "1 of 1");
    EXPECT_EQ(w.view.preview()->highlighted(), "com.example.calc");
    EXPECT_TRUE(w.view.preview()->openFolder().has_value());
    type("zz");
    EXPECT_EQ(w.view.findStatus(), "No app found");
    EXPECT_FALSE(w.view.preview()->highlighted().has_value());
    w.press(w.view.findField(), Qt::Key_Escape);
    EXPECT_FALSE(w.view.findField()->isVisibleTo(&w.view));
}

TEST(ConnectView, TheOrganizePanelStaysInsideAndChoosesByKeys) {
    Window w({phoneA});
    w.settle();
    w.view.toggleOrganizeMenu(ConnectView::OrganizeMenu::primary);
    w.settle();
    ASSERT_NE(w.view.organizePanel(), nullptr);
    const QRect panel = w.view.organizePanel()->geometry();
    const QRect button(w.view.organizeButton()->mapTo(&w.view, QPoint()), w.view.organizeButton()->size());
    EXPECT_LE(panel.bottom(), button.top() - 8);
    EXPECT_NEAR(panel.center().x() + 0.5, button.center().x() + 0.5, 1);  // centred on its button
    // Near an edge the panel's centre stays 157 points inside.
    const int half = arranzo::OrganizeChoices::width / 2;
    EXPECT_EQ(ConnectView::panelLeft(QRect(540, 900, 100, 40), 700) + half, 700 - ConnectView::panelMargin);
    EXPECT_EQ(ConnectView::panelLeft(QRect(0, 900, 60, 40), 700) + half, ConnectView::panelMargin);
    EXPECT_EQ(ConnectView::panelLeft(QRect(300, 900, 100, 40), 700) + half, 350);
    // Down, then Return: by colour.
    EXPECT_TRUE(w.press(w.view.organizePanel(), Qt::Key_Down));
    w.press(w.view.organizePanel(), Qt::Key_Return);
    EXPECT_FALSE(w.view.organizeMenu().has_value());
    w.settle();
    EXPECT_EQ(w.model.pendingOrigin(), "Organized your apps by color.");
    // Down twice (the second stops at the last row), then Return: from A to Z.
    w.view.toggleOrganizeMenu(ConnectView::OrganizeMenu::reorganize);
    w.settle();
    ASSERT_NE(w.view.organizePanel(), nullptr);
    for (int i = 0; i < 3; ++i) w.press(w.view.organizePanel(), Qt::Key_Down);
    w.press(w.view.organizePanel(), Qt::Key_Return);
    w.settle();
    EXPECT_EQ(w.model.pendingOrigin(), "Sorted your apps from A to Z.");
}

TEST(ConnectView, BusyDisablesTheActionsAndClosesThePanel) {
    Window w({phoneA});
    w.settle();
    EXPECT_TRUE(w.view.actionBar()->isEnabled());
    w.view.toggleOrganizeMenu(ConnectView::OrganizeMenu::primary);
    ASSERT_TRUE(w.view.organizeMenu().has_value());
    w.model.organize();  // busy until the scheduler runs it
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.model.busy());
    EXPECT_FALSE(w.view.actionBar()->isEnabled());
    EXPECT_FALSE(w.view.restoreButton()->isEnabled());
    EXPECT_FALSE(w.view.organizeMenu().has_value());
    EXPECT_EQ(w.view.statusArea()->texts(), QStringList{"Sorting your apps…"});
    w.settle();
    EXPECT_TRUE(w.view.actionBar()->isEnabled());
    EXPECT_TRUE(w.view.applyButton()->isVisibleTo(&w.view));
    EXPECT_EQ(w.view.statusArea()->texts(), (QStringList{"Organized your apps into 0 groups by purpose.", "Not applied to your iPhone yet."}));
}
