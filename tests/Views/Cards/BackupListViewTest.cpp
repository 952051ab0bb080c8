// The backup list's keys: choose, restore, move to the Trash, close.

#include <gtest/gtest.h>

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
