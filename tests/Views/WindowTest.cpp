// The window's screen, cards and commands, offscreen, over a controller driven by the manual
// scheduler: what each phase shows, the organize panel, the result and backup cards, the
// saved-at phrases and byte counts, and the "iPhone" menu's enabled states.

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "Controller/FixtureTransport.hpp"
#include "DeviceKit/DeviceError.hpp"
#include "Views/Cards/ApplyResultView.hpp"
#include "Views/Cards/BackupListView.hpp"
#include "Views/Cards/ConfirmWriteCard.hpp"
#include "Views/Connect/ConnectView.hpp"
#include "Views/Shared/Formatting.hpp"
#include "Views/Window/MainWindow.hpp"
#include "support/ManualScheduler.hpp"
#include "support/QtApp.hpp"
#include "support/ScratchDir.hpp"

using namespace std::chrono_literals;
using arranzo::ApplyOutcome;
using arranzo::ConnectionModel;
using arranzo::ConnectView;
using arranzo::Phase;
using arranzo::test::ManualScheduler;
using gridmoor::DeviceError;
using gridmoor::DeviceInfo;

namespace {

const std::filesystem::path mini = std::string(ARRANZO_TEST_DATA) + "/fixture-mini";

// Phones plugged in and out by the test, each a session on fixture-mini.
struct Transport : gridmoor::DeviceTransport {
    std::vector<DeviceInfo> plugged;
    std::optional<DeviceError> listError, openError;
    std::vector<DeviceInfo> listDevices() override {
        if (listError) throw *listError;
        return plugged;
    }
    std::shared_ptr<gridmoor::DeviceSession> open(const std::string&) override {
        if (openError) throw *openError;
        return std::make_shared<arranzo::FixtureSession>(mini);
    }
};

struct Window {
    QApplication& app = arranzo::test::qtApp();
    gridmoor::test::ScratchDir scratch{"window"};
    ManualScheduler scheduler;
    std::shared_ptr<Transport> transport = std::make_shared<Transport>();
    std::shared_ptr<gridmoor::FileBackupStore> store = std::make_shared<gridmoor::FileBackupStore>(scratch / "backups");
    arranzo::IconLibrary icons{std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler};
    ConnectionModel model{ConnectionModel::Collaborators{transport, store, &icons,
                                                         [](const std::vector<std::string>&) { return gridmoor::GenreMap{}; }, {}},
                          scheduler};
    ConnectView view{model, false};

    explicit Window(std::vector<DeviceInfo> plugged = {}) {
        transport->plugged = std::move(plugged);
        view.resize(600, 852 + ConnectView::headerHeight);
        view.show();
        settle();
    }
    void settle() {
        scheduler.settle();
        QCoreApplication::processEvents();
    }
    bool press(QWidget* target, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        settle();
        return event.isAccepted();
    }
};

const DeviceInfo phoneA{"00008110-001A2B3C4D5E6F70", 1, true};
const DeviceInfo phoneB{"00008110-001A2B3C4D5E6F71", 2, false};

bool has(const QStringList& texts, const QString& text) { return texts.contains(text); }

gridmoor::Backup backupAt(const QDateTime& when, std::int64_t size = 1200, const std::string& name = "") {
    return {std::filesystem::path("/backups") / (name.empty() ? when.toString("hhmmsszzz").toStdString() : name),
            gridmoor::BackupDate(std::chrono::milliseconds(when.toMSecsSinceEpoch())), size};
}

}  // namespace

TEST(Window, ShowsWhatEachPhaseIsAbout) {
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

TEST(Window, SaysWhenThePhoneDaemonCannotBeReachedUntilItAnswers) {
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

TEST(Window, ScalesThePhoneToTheWindowsHeight) {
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

TEST(Window, TheActionBarsMenuUndoesAndRedoes) {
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

TEST(Window, CtrlFFindsAnAppReturnGoesOnEscapeEnds) {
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

TEST(Window, TheOrganizePanelStaysInsideAndChoosesByKeys) {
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

TEST(Window, BusyDisablesTheActionsAndClosesThePanel) {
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

TEST(Window, ResultViewsSayWhatTheWriteDid) {
    arranzo::test::qtApp();
    const gridmoor::IconState layout = gridmoor::IconState(std::vector<gridmoor::IconList>{{}, {}});
    using Ids = std::vector<std::string>;
    const auto diffOf = [](Ids added, Ids missing, Ids moved, Ids reordered) {
        gridmoor::LayoutDiff d;
        d.added = std::move(added);
        d.missing = std::move(missing);
        d.moved = std::move(moved);
        d.reordered = std::move(reordered);
        return d;
    };
    const auto report = [&](bool withBackup, gridmoor::LayoutDiff diff) {
        gridmoor::ApplyReport r{std::nullopt, layout, layout, std::move(diff), {}, {}, {}};
        if (withBackup) r.backup = backupAt(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 27)));
        return r;
    };
    const gridmoor::Backup from = backupAt(QDateTime(QDate(2024, 3, 8), QTime(9, 1)));
    const gridmoor::IconState withWidget = gridmoor::IconState::fromPlistObject(gridmoor::plist::Array{
        gridmoor::plist::Array{}, gridmoor::plist::Array{gridmoor::plist::Dictionary{{"iconType", "custom"}, {"elementType", "widget"}}}});
    struct Case {
        const char* name;
        ApplyOutcome outcome;
        QString title;
        QStringList lines;
    };
    const QString backupLine = "Backup: " + arranzo::Formatting::savedAt(*report(true, gridmoor::LayoutDiff()).backup, false, false);
    const QString restoredLine = "Restored backup: " + arranzo::Formatting::savedAt(from, false, false);
    const Case cases[] = {
        {"applied, verified", {ApplyOutcome::Applied{report(true, gridmoor::LayoutDiff())}}, "Applied",
         {"Applied", backupLine, "Everything made it to your iPhone."}},
        {"applied, verified, with additions", {ApplyOutcome::Applied{report(false, diffOf({"a.one", "a.two"}, {}, {}, {}))}}, "Applied",
         {"Applied", "No backup was made.", "iOS put 2 apps from the App Library back on the Home Screen.",
          "To hide them, touch and hold the Home Screen on your iPhone, tap the page dots, and uncheck the last page, “Archive”.",
          "a.one, a.two"}},
        {"applied, not verified", {ApplyOutcome::Applied{report(true, diffOf({}, {"m.one"}, {}, {"r.one", "r.two"}))}},
         "Applied, but the result is different",
         {"Applied, but the result is different", backupLine, "Missing: m.one", "Out of order: r.one, r.two",
          "Use Restore from Backup to go back to the layout from right before."}},
        {"restored, verified", {ApplyOutcome::Restored{report(false, gridmoor::LayoutDiff()), from}}, "Restored",
         {"Restored", "No backup was made.", "Everything made it to your iPhone.", restoredLine}},
        {"restored, apps deleted since left out",
         {ApplyOutcome::Restored{[&] {
              auto r = report(false, gridmoor::LayoutDiff());
              r.removedSinceBackup = {"gone.one", "gone.two"};
              return r;
          }(),
                                 from}},
         "Restored",
         {"Restored", "No backup was made.", "Everything made it to your iPhone.",
          "2 apps of the backup are no longer on your iPhone and were left out:", "gone.one, gone.two", restoredLine}},
        {"applied to a phone that changed since it was read",
         {ApplyOutcome::Applied{[&] {
             auto r = report(true, gridmoor::LayoutDiff());
             r.installedSince = {"new.one", "new.two"};
             r.deletedSince = {"gone.one"};
             return r;
         }()}},
         "Applied",
         {"Applied", backupLine, "Everything made it to your iPhone.", "2 apps installed since were put in Archive · 1 deleted app left out"}},
        {"restored, not verified", {ApplyOutcome::Restored{report(false, diffOf({}, {}, {"v.one"}, {})), from}},
         "Restored, but the result is different",
         {"Restored, but the result is different", "No backup was made.", "Moved elsewhere: v.one",
          "Use Restore from Backup to go back to the layout from right before.", restoredLine}},
        {"applied, a widget lost",
         {ApplyOutcome::Applied{gridmoor::ApplyReport{std::nullopt, withWidget, layout, gridmoor::LayoutDiff(), {}, {}, {}}}},
         "Applied, but the result is different",
         {"Applied, but the result is different", "No backup was made.", "Widgets missing: 1",
          "Use Restore from Backup to go back to the layout from right before."}},
        {"refused", {ApplyOutcome::Refused{{gridmoor::PreflightViolation::DockOverflow{5}, gridmoor::PreflightViolation::TooManyPages{16},
                                             gridmoor::PreflightViolation::PageOverflow{3, 25, 25}}}},
         "Nothing was written: the safety check failed", {}},
        {"failed", {ApplyOutcome::Failed{"Your iPhone is locked."}}, "Something went wrong", {"Something went wrong", "Your iPhone is locked."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arranzo::ApplyResultView view(c.outcome, "Archive");
        EXPECT_EQ(arranzo::ApplyResultView::title(c.outcome), c.title);
        if (const auto* refused = std::get_if<ApplyOutcome::Refused>(&c.outcome.value)) {
            QStringList expected{c.title};
            for (const auto& v : refused->violations) expected << QString::fromStdString(v.message());
            EXPECT_EQ(view.lines(), expected);
            EXPECT_EQ(view.lines().size(), 4);
        } else {
            EXPECT_EQ(view.lines(), c.lines);
        }
    }
}

TEST(Window, SavedAtPhrasesAndSizesReadAsAFileManagerWouldSay) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime now(QDate(2024, 3, 9), QTime(18, 0));
    const gridmoor::Backup a = backupAt(QDateTime(QDate(2024, 3, 2), QTime(14, 5, 7)), 1, "a");
    const gridmoor::Backup b = backupAt(QDateTime(QDate(2024, 3, 2), QTime(14, 5, 41)), 2, "b");
    const gridmoor::Backup c = backupAt(QDateTime(QDate(2024, 3, 2), QTime(14, 6, 3)), 3, "c");
    const std::vector<gridmoor::Backup> list{c, b, a};
    EXPECT_EQ(arranzo::Formatting::savedAt(list, a, false, now, english), "Sat, Mar 2, 2:05:07 PM");
    EXPECT_EQ(arranzo::Formatting::savedAt(list, b, false, now, english), "Sat, Mar 2, 2:05:41 PM");
    EXPECT_EQ(arranzo::Formatting::savedAt(list, c, false, now, english), "Sat, Mar 2, 2:06 PM");
    EXPECT_EQ(arranzo::Formatting::savedAt({}, a, false, now, english), "Sat, Mar 2, 2:05 PM");
    const gridmoor::Backup today = backupAt(QDateTime(QDate(2024, 3, 9), QTime(9, 30)));
    const gridmoor::Backup yesterday = backupAt(QDateTime(QDate(2024, 3, 8), QTime(23, 59)));
    const gridmoor::Backup lastYear = backupAt(QDateTime(QDate(2023, 12, 31), QTime(8, 0)));
    EXPECT_EQ(arranzo::Formatting::savedAt(today, false, false, now, english), "Today at 9:30 AM");
    EXPECT_EQ(arranzo::Formatting::savedAt(today, true, false, now, english), "today at 9:30 AM");
    EXPECT_EQ(arranzo::Formatting::savedAt(yesterday, false, true, now, english), "Yesterday at 11:59:00 PM");
    EXPECT_EQ(arranzo::Formatting::savedAt(lastYear, false, false, now, english), "Sun, Dec 31, 2023, 8:00 AM");
    for (const auto& [bytes, text] : {std::pair<std::int64_t, const char*>{0, "Zero KB"}, {1, "1 byte"}, {532, "532 bytes"},
                                      {12'345, "12 KB"}, {1'234'567, "1.2 MB"}, {3'000'000'000, "3.00 GB"}}) {
        EXPECT_EQ(arranzo::Formatting::byteCount(bytes, english), text) << bytes;
    }
}

TEST(Window, TheBackupListAnswersItsKeys) {
    arranzo::test::qtApp();
    const QDateTime base(QDate(2024, 3, 2), QTime(14, 0));
    const std::vector<gridmoor::Backup> backups{backupAt(base.addSecs(120)), backupAt(base.addSecs(60)), backupAt(base)};
    int selection = 0;
    std::vector<std::string> picked, trashed;
    bool dismissed = false;
    arranzo::BackupListView list(
        backups, selection, [&](int row) { selection = row; }, [&](const gridmoor::Backup& b) { picked.push_back(b.url.string()); },
        [&](const gridmoor::Backup& b) { trashed.push_back(b.url.string()); }, [&] { dismissed = true; });
    const auto press = [&](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&list, &event);
        list.setSelection(selection);  // as the controller's field comes back
    };
    press(Qt::Key_Up);
    EXPECT_EQ(selection, 0);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(selection, 2);
    press(Qt::Key_Backspace);
    EXPECT_EQ(trashed, std::vector<std::string>{backups[2].url.string()});
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    EXPECT_EQ(picked, std::vector<std::string>{backups[1].url.string()});
    press(Qt::Key_Escape);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(list.rowTexts().size(), 3);

    arranzo::BackupListView empty({}, 0, [](int) {}, [](const gridmoor::Backup&) { FAIL(); }, [](const gridmoor::Backup&) { FAIL(); }, [] {});
    EXPECT_EQ(empty.rowTexts().size(), 0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier), del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(&empty, &down);
    QCoreApplication::sendEvent(&empty, &del);
    EXPECT_EQ(empty.actions()->actionButton()->text(), "Close");
}

TEST(Window, UntickingTheBackupSwitchConfirmsWithoutABackup) {
    arranzo::test::qtApp();
    std::optional<bool> confirmed;
    arranzo::ConfirmWriteCard card("Write the new layout to your iPhone?", "…", "Apply", [] {}, [&](bool backingUp) { confirmed = backingUp; });
    EXPECT_TRUE(card.backupSwitch()->isChecked());
    card.backupSwitch()->setChecked(false);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&card, &enter);
    EXPECT_EQ(confirmed, false);
}

TEST(Window, TheIPhoneMenuFollowsTheController) {
    arranzo::test::qtApp();
    const auto enabled = [](const arranzo::AppCommands& commands) {
        std::vector<bool> states;
        for (QAction* a : commands.all()) states.push_back(a->isEnabled());
        return states;  // reload, purpose, color, A–Z, apply, revert, undo, redo, new page, restore
    };
    arranzo::AppCommands none(nullptr);
    EXPECT_EQ(enabled(none), std::vector<bool>(10, false));

    Window w({phoneA});
    w.settle();
    arranzo::AppCommands commands(&w.model);
    EXPECT_EQ(enabled(commands), (std::vector<bool>{true, true, true, true, false, false, false, false, true, true}));
    commands.organizeByPurpose->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(enabled(commands), std::vector<bool>(10, false));  // busy
    w.settle();
    EXPECT_EQ(enabled(commands), (std::vector<bool>{true, true, true, true, true, true, true, false, true, true}));
    commands.revert->trigger();
    EXPECT_FALSE(w.model.pendingTarget().has_value());
    EXPECT_EQ(enabled(commands), (std::vector<bool>{true, true, true, true, false, false, true, false, true, true}));
    // Ctrl+Z takes the revert back; Ctrl+Shift+Z makes it again.
    EXPECT_EQ(commands.undo->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(commands.redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    commands.undo->trigger();
    EXPECT_TRUE(w.model.pendingTarget().has_value());
    commands.redo->trigger();
    EXPECT_FALSE(w.model.pendingTarget().has_value());
}

TEST(Window, ClosingDuringAWriteWaitsForItsEnd) {
    arranzo::test::qtApp();
    gridmoor::test::ScratchDir scratch{"window-close"};
    ManualScheduler scheduler;
    auto transport = std::make_shared<Transport>();
    transport->plugged = {phoneA};
    auto store = std::make_shared<gridmoor::FileBackupStore>(scratch / "backups");
    arranzo::IconLibrary icons{std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler};
    auto owned = std::make_unique<ConnectionModel>(
        ConnectionModel::Collaborators{transport, store, &icons, [](const std::vector<std::string>&) { return gridmoor::GenreMap{}; }, {}},
        scheduler);
    ConnectionModel& model = *owned;
    arranzo::MainWindow window(std::move(owned), false, nullptr);
    window.show();
    model.start();
    scheduler.settle();
    model.organizeAlphabetically();
    scheduler.settle();
    ASSERT_TRUE(model.pendingTarget().has_value());
    const gridmoor::IconState target = *model.pendingTarget();
    model.requestApply();
    model.confirmApply(true);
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
    ASSERT_TRUE(model.outcome().has_value());
    const auto* applied = std::get_if<arranzo::ApplyOutcome::Applied>(&model.outcome()->value);
    ASSERT_NE(applied, nullptr) << model.outcome()->id();
    EXPECT_TRUE(applied->report.isVerified());
    EXPECT_EQ(applied->report.actual.allBundleIds(), target.allBundleIds());
    EXPECT_EQ(store->list().size(), 1u);
}
