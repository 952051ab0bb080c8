// The backup list's keys: choose, restore, move to the Trash, close.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "Views/Cards/BackupListView.hpp"
#include "Views/WindowFixture.hpp"

using arranzo::test::backupAt;

TEST(BackupListView, TheBackupListAnswersItsKeys) {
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

// With backups of two phones and an older one that names none: the connected phone's come
// first, the older one says it is from an unknown iPhone, the other phone's say whose they are;
// restoring the other phone's asks first, in both phones' names.
TEST(BackupListView, ListsTheConnectedPhonesBackupsFirstAndAsksBeforeAnotherPhonesIsRestored) {
    arranzo::test::Window w({arranzo::test::phoneA});
    const std::string udid = arranzo::test::phoneA.udid;
    const gridmoor::Bytes layout = arranzo::FixtureSession(arranzo::test::mini).readIconState(std::nullopt);
    const auto now = std::chrono::system_clock::now();
    w.store->save(layout, now - std::chrono::hours(3), gridmoor::BackupPhone{"00008110-0000000000000B0B", "Ben’s iPhone"});
    w.store->save(layout, now - std::chrono::hours(2), std::nullopt);
    w.store->save(layout, now - std::chrono::hours(1), gridmoor::BackupPhone{"00008110-0000000000000B0B", "Ben’s iPhone"});
    w.store->save(layout, now - std::chrono::hours(4), gridmoor::BackupPhone{udid, "Fixture"});
    w.model.writer().showBackups();
    w.settle();
    const auto& backups = w.model.writer().backups();
    ASSERT_EQ(backups.size(), 4u);
    EXPECT_EQ(backups[0].phone->udid, udid);
    EXPECT_FALSE(backups[1].phone.has_value());
    EXPECT_EQ(backups[2].date, backups[3].date + std::chrono::hours(2));  // Ben's together, newest first
    auto* list = dynamic_cast<arranzo::BackupListView*>(w.view.card());
    ASSERT_NE(list, nullptr);
    const QStringList rows = list->rowTexts();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_FALSE(rows[0].contains("from")) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].contains("from an unknown iPhone")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].contains("from Ben’s iPhone")) << rows[2].toStdString();

    const auto cardTexts = [&w] {
        QStringList texts;
        if (w.view.card()) {
            for (const QLabel* label : w.view.card()->findChildren<QLabel*>()) texts << label->text();
        }
        return texts;
    };
    w.model.writer().pickBackup(backups[2]);
    w.settle();
    const QStringList asked = cardTexts();
    EXPECT_TRUE(asked.contains("Restore another iPhone’s backup?")) << asked.join(" | ").toStdString();
    EXPECT_TRUE(asked.join(" ").contains("was taken of Ben’s iPhone, not of Fixture")) << asked.join(" | ").toStdString();
    w.model.writer().setRestoreCandidate(std::nullopt);
    w.model.writer().showBackups();
    w.model.writer().pickBackup(w.model.writer().backups()[0]);  // the phone's own: the usual question
    w.settle();
    EXPECT_TRUE(cardTexts().contains("Restore this backup?")) << cardTexts().join(" | ").toStdString();
}

// The first Restore from Backup on a phone: no backups at all, and the card says so (its list,
// which has no rows then, is told the connected phone all the same).
TEST(BackupListView, ACardWithNoBackupsSaysSo) {
    arranzo::test::Window w({arranzo::test::phoneA});
    ASSERT_EQ(w.model.connection().phase().kind, arranzo::Phase::Case::ready);
    w.model.writer().showBackups();
    w.settle();
    ASSERT_NE(w.view.card(), nullptr);
    QStringList texts;
    for (const QLabel* label : w.view.card()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("No backups yet. Each time you apply, the layout from right before is saved automatically."))
        << texts.join(" | ").toStdString();
}

// Copy to Other iPhones: the card lists the other phone with a check box, Copy writes to it, and
// the result card names the phone and says how it went.
TEST(CopyToPhonesCard, ListsTheOtherPhoneCopiesAndSaysHowItWent) {
    arranzo::test::Window w({arranzo::test::phoneA, arranzo::test::phoneB});
    w.model.connection().connect(arranzo::test::phoneA);
    w.settle();
    ASSERT_EQ(w.model.connection().phase().kind, arranzo::Phase::Case::ready);
    w.model.copier().requestCopyToOthers();
    w.settle();
    ASSERT_NE(w.view.card(), nullptr);
    const auto boxes = w.view.card()->findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text(), "Fixture");
    boxes[0]->setChecked(false);
    EXPECT_FALSE(w.model.copier().copyTargets()->front().checked);
    boxes[0]->setChecked(true);
    QPushButton* copy = nullptr;
    for (QPushButton* button : w.view.card()->findChildren<QPushButton*>()) {
        if (button->text() == "Copy") copy = button;
    }
    ASSERT_NE(copy, nullptr);
    copy->click();
    w.settle();
    ASSERT_TRUE(w.model.copier().copyResults().has_value());
    QStringList texts;
    for (const QLabel* label : w.view.card()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Copied")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.join(" ").contains("Everything made it")) << texts.join(" | ").toStdString();
}

// The list stands beside the preview, which shows the backup chosen, read-only, with whose it is,
// when, and what a restore changes; Escape shows the phone again.
TEST(BackupListView, ShowsTheChosenBackupBesideTheListAndEscapeReturnsToThePhone) {
    arranzo::test::Window w({arranzo::test::phoneA});
    w.view.resize(1200, 852 + arranzo::ConnectView::headerHeight);
    const gridmoor::IconState phone = *w.model.connection().phoneLayout();
    gridmoor::IconState older = phone;
    std::swap(older.lists[1], older.lists[2]);  // the first two pages the other way round
    w.store->save(older.serialize(), std::chrono::system_clock::now() - std::chrono::hours(1),
                  gridmoor::BackupPhone{arranzo::test::phoneA.udid, "Ann’s iPhone"});
    const QString phoneTitle = w.view.headerTitle();
    w.model.writer().showBackups();
    w.settle();
    w.settle();
    auto* list = dynamic_cast<arranzo::BackupListView*>(w.view.card());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(w.model.writer().backupLook().has_value());
    // An hour ago is yesterday in the first hour of a day.
    EXPECT_TRUE(w.view.headerTitle().startsWith("Backup of Ann’s iPhone · Today at ") ||
                w.view.headerTitle().startsWith("Backup of Ann’s iPhone · Yesterday at "))
        << w.view.headerTitle().toStdString();
    EXPECT_EQ(w.view.preview()->iconState(), *w.model.writer().backupLook()->layout);
    EXPECT_EQ(w.view.allPagesView()->iconState(), *w.model.writer().backupLook()->layout);
    EXPECT_TRUE(w.view.statusArea()->texts().contains(QString::fromStdString(w.model.writer().backupLook()->line)))
        << w.view.statusArea()->texts().join(" | ").toStdString();
    EXPECT_TRUE(w.view.statusArea()->texts().join(" ").contains("apps elsewhere"));
    // Beside: the preview is not covered and takes clicks (its page arrows), but no edit.
    const QRect cardOnView(list->mapTo(&w.view, QPoint(0, 0)), list->size());
    EXPECT_LE(cardOnView.right(), w.view.content()->geometry().left());
    EXPECT_TRUE(w.view.content()->isEnabled());
    EXPECT_FALSE(w.view.actionBar()->isEnabled());
    EXPECT_FALSE(w.view.preview()->isEditing());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &escape);
    w.settle();
    EXPECT_EQ(w.view.card(), nullptr);
    EXPECT_EQ(w.view.headerTitle(), phoneTitle);
    EXPECT_EQ(w.view.preview()->iconState(), phone);
    EXPECT_TRUE(w.view.preview()->isEditing());
}
