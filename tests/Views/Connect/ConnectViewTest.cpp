// The window's screen, offscreen, over a controller driven by the manual scheduler: what each
// phase shows, the phone's scale, the action bar, finding an app and the organize panel.

#include <QLabel>
#include <QPushButton>

#include "Views/Cards/ModalCard.hpp"
#include "Views/WindowFixture.hpp"
#include "Safety/Backup.hpp"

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
         {"Looking for your iPhone or iPad…", "Unlock it.", "If you tapped Don’t Trust, unplug the cable and plug it back in."}},
        {"choosing", [](Window& w) { w.transport->plugged = {phoneA, phoneB}; }, Phase::Case::choosing,
         {"Choose an iPhone or iPad to connect", "USB", "Network"}},
        {"failed", [](Window& w) {
             w.transport->plugged = {phoneA};
             w.transport->openError = DeviceError(DeviceError::Kind::deviceLocked, "locked");
         },
         Phase::Case::failed, {"Your iPhone is locked.", "Unlock it and try again.", "Try Again"}},
        {"lost with changes", [](Window& w) {
             w.transport->plugged = {phoneA};
             w.scheduler.advance(2s);
             w.model.editor().setPending(w.model.connection().phase().snapshot->layout, "by hand");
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
        ASSERT_EQ(w.model.connection().phase().kind, c.phase);
        const QStringList texts = w.view.contentTexts();
        for (const QString& text : c.texts) EXPECT_TRUE(has(texts, text)) << text.toStdString() << " in " << texts.join(" | ").toStdString();
        EXPECT_EQ(w.view.headerTitle(), "Arranzo");
        EXPECT_FALSE(w.view.restoreButton()->isEnabled());
    }
    Window ready({phoneA});
    ready.scheduler.advance(1s);
    ready.settle();
    ASSERT_EQ(ready.model.connection().phase().kind, Phase::Case::ready);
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
    for (const auto& [height, scale] : {std::pair{500.0, 0.44}, {600.0, (600.0 - 176) / 876}, {800.0, (800.0 - 176) / 876}, {1100.0, 1.0}}) {
        EXPECT_NEAR(ConnectView::phoneScale(height), scale, 1e-9) << height;
    }
    Window w({phoneA});
    w.settle();
    w.view.resize(600, 800 + ConnectView::headerHeight);
    w.settle();
    ASSERT_NE(w.view.preview(), nullptr);
    EXPECT_NEAR(w.view.preview()->scale(), 0.7123, 1e-4);

    // At its least height, which with a menu bar fits a 640 px window: the whole phone and the
    // action bar are inside the view.
    EXPECT_LE(ConnectView::minimumHeight() + 24, 640);
    w.view.resize(600, ConnectView::minimumHeight());
    w.settle();
    const QRect view = w.view.rect();
    ASSERT_NE(w.view.organizeButton(), nullptr);
    const QRect organize(w.view.organizeButton()->mapTo(&w.view, QPoint(0, 0)), w.view.organizeButton()->size());
    EXPECT_TRUE(view.contains(organize)) << organize.y() << "+" << organize.height() << " in " << view.height();
    const QRect phone(w.view.preview()->mapTo(&w.view, QPoint(0, 0)), w.view.preview()->size());
    EXPECT_TRUE(view.contains(phone)) << phone.y() << "+" << phone.height() << " in " << view.height();
    EXPECT_LT(phone.bottom(), organize.top());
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
    w.model.organizer().organizeByColor();
    w.settle();
    ASSERT_TRUE(w.model.editor().pendingTarget().has_value());
    EXPECT_EQ(states(), (States{{"Undo", true}, {"Redo", false}}));
    std::unique_ptr<QMenu> menu(w.view.actionBarMenu());
    menu->actions().at(0)->trigger();
    EXPECT_FALSE(w.model.editor().pendingTarget().has_value());
    EXPECT_EQ(states(), (States{{"Undo", false}, {"Redo", true}}));
    std::unique_ptr<QMenu>(w.view.actionBarMenu())->actions().at(1)->trigger();
    EXPECT_TRUE(w.model.editor().pendingTarget().has_value());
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
    const int half = arranzo::OrganizeChoices::panelWidth() / 2;
    EXPECT_EQ(ConnectView::panelLeft(QRect(540, 900, 100, 40), 700) + half, 700 - ConnectView::panelMargin);
    EXPECT_EQ(ConnectView::panelLeft(QRect(0, 900, 60, 40), 700) + half, ConnectView::panelMargin);
    EXPECT_EQ(ConnectView::panelLeft(QRect(300, 900, 100, 40), 700) + half, 350);
    // Down, then Return: by colour.
    EXPECT_TRUE(w.press(w.view.organizePanel(), Qt::Key_Down));
    w.press(w.view.organizePanel(), Qt::Key_Return);
    EXPECT_FALSE(w.view.organizeMenu().has_value());
    w.settle();
    EXPECT_EQ(w.model.editor().pendingOrigin(), "Organized your apps by color.");
    // Down twice, then Return: from A to Z.
    w.view.toggleOrganizeMenu(ConnectView::OrganizeMenu::reorganize);
    w.settle();
    ASSERT_NE(w.view.organizePanel(), nullptr);
    for (int i = 0; i < 2; ++i) w.press(w.view.organizePanel(), Qt::Key_Down);
    w.press(w.view.organizePanel(), Qt::Key_Return);
    w.settle();
    EXPECT_EQ(w.model.editor().pendingOrigin(), "Sorted your apps from A to Z.");
    // Down five times (the fifth stops at the last row): the check item, which Space turns off
    // and on again with the panel left open; then Up and Return: into folders.
    w.view.toggleOrganizeMenu(ConnectView::OrganizeMenu::reorganize);
    w.settle();
    for (int i = 0; i < 5; ++i) w.press(w.view.organizePanel(), Qt::Key_Down);
    EXPECT_EQ(w.view.organizePanel()->highlighted(), arranzo::OrganizeChoices::Choice::keepFolders);
    w.press(w.view.organizePanel(), Qt::Key_Space);
    EXPECT_FALSE(w.model.organizer().keepFolders());
    ASSERT_NE(w.view.organizePanel(), nullptr);
    w.press(w.view.organizePanel(), Qt::Key_Return);
    EXPECT_TRUE(w.model.organizer().keepFolders());
    w.press(w.view.organizePanel(), Qt::Key_Up);
    w.press(w.view.organizePanel(), Qt::Key_Return);
    w.settle();
    ASSERT_TRUE(w.model.editor().pendingOrigin().has_value());
    EXPECT_TRUE(w.model.editor().pendingOrigin()->starts_with("Organized your apps into ")) << *w.model.editor().pendingOrigin();
    EXPECT_TRUE(w.model.editor().pendingOrigin()->ends_with(" by purpose.")) << *w.model.editor().pendingOrigin();
    EXPECT_NE(w.model.editor().pendingOrigin()->find("folder"), std::string::npos) << *w.model.editor().pendingOrigin();
}

TEST(ConnectView, BusyDisablesTheActionsAndClosesThePanel) {
    Window w({phoneA});
    w.settle();
    EXPECT_TRUE(w.view.actionBar()->isEnabled());
    w.view.toggleOrganizeMenu(ConnectView::OrganizeMenu::primary);
    ASSERT_TRUE(w.view.organizeMenu().has_value());
    w.model.organizer().organize();  // busy until the scheduler runs it
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.model.busy());
    EXPECT_FALSE(w.view.actionBar()->isEnabled());
    EXPECT_FALSE(w.view.restoreButton()->isEnabled());
    EXPECT_FALSE(w.view.organizeMenu().has_value());
    EXPECT_EQ(w.view.statusArea()->texts(), QStringList{"Looking up your apps on the App Store…"});
    EXPECT_TRUE(w.view.statusArea()->cancelButton()->isVisibleTo(&w.view));
    w.settle();
    EXPECT_TRUE(w.view.actionBar()->isEnabled());
    EXPECT_TRUE(w.view.applyButton()->isVisibleTo(&w.view));
    EXPECT_EQ(w.view.statusArea()->texts(), (QStringList{"Organized your apps into 0 groups by purpose.", "Not applied to your iPhone yet."}));
}

// The first purpose organise asks before anything goes to the App Store; the answer is
// remembered and the organise goes ahead; closing the card asks again next time.
TEST(ConnectView, AsksBeforeTheAppStoreIsAskedAndCancelsALookup) {
    const auto button = [](QWidget* root, const QString& title) -> QPushButton* {
        for (QPushButton* b : root->findChildren<QPushButton*>()) {
            if (b->text() == title && b->isVisibleTo(root)) return b;
        }
        return nullptr;
    };
    Window w({phoneA}, false);
    w.settle();
    std::vector<bool> remembered;
    QObject::connect(&w.model.organizer(), &arranzo::OrganizeController::storeLookupChanged, [&](bool value) { remembered.push_back(value); });

    w.view.activateWindow();
    w.view.preview()->setFocus();
    w.model.organizer().organizeIntoFolders();
    w.settle();
    ASSERT_EQ(w.model.modal()->kind, arranzo::Modal::Case::storeLookupQuestion);
    EXPECT_FALSE(w.model.busy());
    QStringList shown;
    for (QLabel* label : w.view.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&w.view)) shown << label->text();
    }
    EXPECT_TRUE(has(shown, "Look up your apps on the App Store?")) << shown.join(" | ").toStdString();
    EXPECT_TRUE(has(shown, "Arranzo sends the bundle identifiers of your apps (such as com.example.app), nothing else, to Apple’s App Store "
                            "lookup service to learn their categories."));
    arranzo::ModalCard* card = nullptr;
    for (QWidget* c : w.view.findChildren<QWidget*>()) {  // no meta-object of its own: found by its C++ type
        if (auto* modal = dynamic_cast<arranzo::ModalCard*>(c); modal && modal->isVisibleTo(&w.view)) card = modal;
    }
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->accessibleName(), "Look up your apps on the App Store?");
    w.press(card, Qt::Key_Escape);  // not answered: nothing remembered, nothing sorted
    EXPECT_FALSE(w.model.modal().has_value());
    EXPECT_FALSE(w.model.editor().pendingTarget().has_value());
    EXPECT_EQ(w.model.organizer().storeLookup(), std::nullopt);
    EXPECT_EQ(QApplication::focusWidget(), w.view.preview()) << "the keyboard is back where it was before the card";

    w.model.organizer().organizeIntoFolders();
    w.settle();
    QPushButton* without = button(&w.view, "Sort Without");
    ASSERT_NE(without, nullptr);
    ASSERT_NE(button(&w.view, "Look Up"), nullptr);
    without->click();
    EXPECT_EQ(w.model.activity(), arranzo::Activity{arranzo::Activity::Case::sorting});  // no lookup, no Cancel
    w.settle();
    EXPECT_EQ(remembered, std::vector<bool>{false});
    ASSERT_TRUE(w.model.editor().pendingOrigin().has_value());
    EXPECT_NE(w.model.editor().pendingOrigin()->find("folder"), std::string::npos);

    // "Look Up", in another window not asked yet: remembered, and the lookup runs.
    Window other({phoneA}, false);
    other.settle();
    other.model.organizer().organize();
    other.settle();
    QPushButton* lookUp = button(&other.view, "Look Up");
    ASSERT_NE(lookUp, nullptr);
    lookUp->click();
    EXPECT_EQ(other.model.organizer().storeLookup(), true);
    EXPECT_EQ(other.model.activity(), arranzo::Activity{arranzo::Activity::Case::lookingUp});
    other.settle();
    EXPECT_TRUE(other.model.editor().pendingTarget().has_value());

    // Asked once: the next organise sorts at once. With the lookup on, Cancel sorts without it.
    w.model.organizer().setStoreLookup(true);
    w.model.organizer().organize();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.model.modal().has_value());
    QPushButton* cancel = w.view.statusArea()->cancelButton();
    ASSERT_TRUE(cancel->isVisibleTo(&w.view));
    cancel->click();
    w.settle();
    EXPECT_EQ(w.model.editor().pendingOrigin(), "Organized your apps into 0 groups by purpose.");
    ASSERT_TRUE(w.model.editor().pendingSummary().has_value());
    EXPECT_NE(w.model.editor().pendingSummary()->detail.find("without their App Store genre"), std::string::npos) << w.model.editor().pendingSummary()->detail;
}

namespace {

// A demo phone the test makes ready: a second scripted daemon with one phone.
struct ScriptedDemo : arranzo::DemoLauncher {
    std::shared_ptr<arranzo::test::Transport> transport = std::make_shared<arranzo::test::Transport>();
    std::filesystem::path folder;
    std::function<void(arranzo::DemoSetup)> ready;
    explicit ScriptedDemo(std::filesystem::path at) : folder(std::move(at)) { transport->plugged = {arranzo::test::phoneB}; }
    void start(std::function<void(arranzo::DemoSetup)> onReady, std::function<void(std::string)>) override { ready = std::move(onReady); }
    void stop() override { ready = nullptr; }
};

QPushButton* buttonNamed(QWidget* in, const QString& text) {
    for (QPushButton* button : in->findChildren<QPushButton*>()) {
        if (button->text() == text && button->isVisibleTo(in)) return button;
    }
    return nullptr;
}

}  // namespace

// The searching screen offers the demo iPhone; while it runs the header names it and offers to
// leave it, and a real iPhone plugged in is offered with a card.
TEST(ConnectView, OffersTheDemoIPhoneAndNeverPassesItOffAsTheUsers) {
    Window w;
    EXPECT_EQ(buttonNamed(&w.view, "Try the Demo iPhone"), nullptr);  // none to offer
    auto demo = std::make_shared<ScriptedDemo>(w.scratch / "demo");
    w.model.demoPhone().setDemoLauncher(demo);
    w.settle();
    QPushButton* tryDemo = buttonNamed(&w.view, "Try the Demo iPhone");
    ASSERT_NE(tryDemo, nullptr);
    EXPECT_FALSE(w.view.leaveDemoButton()->isVisibleTo(&w.view));
    tryDemo->click();
    w.settle();
    EXPECT_TRUE(has(w.view.contentTexts(), "Starting the Demo iPhone…"));
    EXPECT_EQ(w.view.headerTitle(), "Demo iPhone");
    EXPECT_TRUE(w.view.leaveDemoButton()->isVisibleTo(&w.view));

    demo->ready(arranzo::DemoSetup{demo->transport, std::make_shared<gridmoor::FileBackupStore>(demo->folder / "backups"),
                                   std::make_shared<gridmoor::IconCache>(demo->folder / "icons"), {}, {}});
    w.scheduler.advance(2s);
    w.settle();
    ASSERT_EQ(w.model.connection().phase().kind, Phase::Case::ready);
    EXPECT_EQ(w.view.headerTitle(), "Demo iPhone · iOS fixture-mini");
    EXPECT_TRUE(w.view.leaveDemoButton()->isEnabled());

    w.transport->plugged = {phoneA};
    w.scheduler.advance(2s);
    w.settle();
    ASSERT_NE(w.view.card(), nullptr);
    QPushButton* switchTo = buttonNamed(w.view.card(), "Switch");
    ASSERT_NE(switchTo, nullptr);
    ASSERT_NE(buttonNamed(w.view.card(), "Stay in Demo"), nullptr);
#ifndef __APPLE__
    for (const QLabel* label : w.view.card()->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains("Mac")) << label->text().toStdString();  // "this computer" here
    }
#endif
    switchTo->click();
    w.scheduler.advance(2s);
    w.settle();
    ASSERT_EQ(w.model.connection().phase().kind, Phase::Case::ready);
    EXPECT_EQ(w.view.headerTitle(), "Fixture · iOS fixture-mini");
    EXPECT_FALSE(w.view.leaveDemoButton()->isVisibleTo(&w.view));
    EXPECT_EQ(w.view.card(), nullptr);

    // Leave Demo from the header goes back to looking for the user's phone.
    w.transport->plugged = {};
    w.scheduler.advance(2s);
    w.settle();
    w.model.demoPhone().tryDemo();  // as from the iPhone menu: the screen of a phone gone offers no button
    demo->ready(arranzo::DemoSetup{demo->transport, std::make_shared<gridmoor::FileBackupStore>(demo->folder / "backups"),
                                   std::make_shared<gridmoor::IconCache>(demo->folder / "icons"), {}, {}});
    w.settle();
    ASSERT_EQ(w.model.connection().phase().kind, Phase::Case::ready);
    w.view.leaveDemoButton()->click();
    w.settle();
    EXPECT_EQ(w.model.connection().phase().kind, Phase::Case::searching);
    EXPECT_EQ(w.view.headerTitle(), "Arranzo");
    EXPECT_NE(buttonNamed(&w.view, "Try the Demo iPhone"), nullptr);
}
