// The question before a write, and its backup switch.

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "Views/Cards/ConfirmWriteCard.hpp"
#include "support/QtApp.hpp"

TEST(ConfirmWriteCard, UntickingTheBackupSwitchConfirmsWithoutABackup) {
    arranzo::test::qtApp();
    std::optional<bool> confirmed;
    arranzo::ConfirmWriteCard card("Write the new layout to your iPhone?", "…", "Apply", [] {}, [&](bool backingUp) { confirmed = backingUp; });
    EXPECT_TRUE(card.backupSwitch()->isChecked());
    card.backupSwitch()->setChecked(false);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&card, &enter);
    EXPECT_EQ(confirmed, false);
}
