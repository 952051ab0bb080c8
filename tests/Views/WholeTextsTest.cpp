// No text cut off: the ready screen, the connection's screens and the cards laid out at their
// smallest, with the longest texts they can show, every label with room for all of its text.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>

#include "Views/Cards/ApplyResultView.hpp"
#include "Views/Cards/ConfirmWriteCard.hpp"
#include "Views/Cards/ModalCard.hpp"
#include "Views/WholeTexts.hpp"
#include "Views/WindowFixture.hpp"
#include "support/LayoutBuilders.hpp"

using arranzo::ApplyOutcome;
using arranzo::ConnectView;
using arranzo::test::phoneA;
using arranzo::test::Window;

using arranzo::test::clipped;

TEST(WholeTexts, TheScreensShowEveryTextWholeAtTheSmallestWindow) {
    Window w({phoneA});
    w.view.resize(w.view.minimumSize());
    w.settle();
    // A short line stays one line.
    w.model.organizer().organizeAlphabetically();
    w.settle();
    for (QLabel* label : w.view.findChildren<QLabel*>()) {
        if (label->text() != "Not applied to your iPhone yet.") continue;
        EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing()) << "wrapped though it fits on a line";
    }
    w.storeOffline = true;
    // The longest line under the preview: apps sorted offline, edits, not applied.
    w.model.organizer().organize();
    w.settle();
    ASSERT_TRUE(w.model.editor().addPage());
    w.settle();
    ASSERT_TRUE(w.model.editor().pendingSummary().has_value());
    ASSERT_NE(w.model.editor().pendingSummary()->detail.find("without their App Store genre"), std::string::npos);
    EXPECT_EQ(clipped(&w.view), "");

    // The longest words of the connection's screens: an untrusted phone, the daemon out of reach.
    Window untrusted({phoneA});
    untrusted.transport->openError = gridmoor::DeviceError(gridmoor::DeviceError::Kind::notPaired, "not paired");
    untrusted.view.resize(untrusted.view.minimumSize());
    untrusted.model.connection().retry();
    untrusted.settle();
    ASSERT_EQ(untrusted.model.connection().phase().kind, arranzo::Phase::Case::failed);
    EXPECT_EQ(clipped(&untrusted.view), "");
    Window searching;
    searching.transport->listError = gridmoor::DeviceError(gridmoor::DeviceError::Kind::idevice, "cannot reach the USB multiplexing daemon");
    searching.view.resize(searching.view.minimumSize());
    searching.model.connection().retry();
    searching.settle();
    EXPECT_EQ(clipped(&searching.view), "");
}

TEST(WholeTexts, ResultCardsShowEveryTextWhole) {
    arranzo::test::qtApp();
    const gridmoor::IconState layout = gridmoor::IconState(std::vector<gridmoor::IconList>{{}, {}});
    // Written with the archive alone on the last page, so that the card tells how to hide it.
    const gridmoor::IconState written = gridmoor::test::state({{}, {gridmoor::test::folder("Archive", {{gridmoor::test::app("x.one")}})}});
    gridmoor::ApplyReport unverified{std::nullopt, written, layout, {}, {}, {}, {}};
    unverified.backup = arranzo::test::backupAt(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 27)));
    for (int i = 0; i < 12; ++i) {
        unverified.diff.added.push_back("com.example.returned-from-the-library-" + std::to_string(i));
        unverified.diff.missing.push_back("com.example.a-long-company-name.missing-app-" + std::to_string(i));
        unverified.removedSinceBackup.push_back("com.example.deleted-since-the-backup-" + std::to_string(i));
    }
    unverified.installedSince = {"new.one", "new.two"};
    unverified.deletedSince = {"gone.one"};
    const ApplyOutcome outcomes[] = {
        {ApplyOutcome::Applied{unverified}},
        {ApplyOutcome::Failed{"Arranzo lost the connection to your iPhone. Check the cable and try again. " + std::string(3, ' ') +
                              "The phone closed the connection before it answered the request for the Home Screen layout."}},
        {ApplyOutcome::Interrupted{"The connection to your iPhone was lost (check the cable). Arranzo tried 4 times. Your iPhone has the new "
                                   "layout, but Arranzo could not check it: Reload to check.",
                                   unverified.backup, false}},
    };
    // The questions before a write, with the longest of their texts.
    arranzo::ConfirmWriteCard restore("Restore this backup?", "This writes the backup from Yesterday at 11:59:59 PM to your iPhone.", "Restore",
                                      [] {}, [](bool) {});
    restore.resize(restore.width(), restore.layout()->totalHeightForWidth(restore.width()));
    restore.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(clipped(&restore), "");
    for (const ApplyOutcome& outcome : outcomes) {
        arranzo::ModalCard card(arranzo::ApplyResultView::title(outcome), 520, [] {});
        card.addRow(new arranzo::ApplyResultView(outcome, "Archive"));
        card.resize(card.width(), card.layout()->totalHeightForWidth(card.width()));
        card.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(clipped(&card), "") << outcome.id();
    }
}
