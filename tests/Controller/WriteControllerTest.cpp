// The controller's writes: the question first, the write, the read-back and the result card;
// a refused target; a restore; the backup list and the Trash.

#include <QUrl>

#include "Controller/ControllerFixture.hpp"

using arranzo::Activity;
using arranzo::ApplyOutcome;
using arranzo::Modal;
using gridmoor::DropTarget;
using gridmoor::IconState;

using arranzo::test::Phone;

// Drives a fixture phone through its writer and checks what reaches the phone, the backup store
// and the outcome. Requests and confirmations change the writer's flags, modal and activity at
// once, while applies and restores finish in phone.scheduler.settle(), so expectations placed
// before a settle look at work still in flight. The editor holds the pending target that an apply
// writes: success clears it, refusal keeps it. Backup tests step through a chain of modals, from
// the list to a question and on to the result. Moving a backup to the Trash is checked without a
// settle.
TEST(WriteControllerApply, AsksFirstThenWritesReadsBackAndShowsTheOutcome) {
    Phone phone;
    phone.model->writer().requestApply();  // nothing to write yet
    EXPECT_FALSE(phone.model->writer().confirmingApply());
    EXPECT_FALSE(phone.model->modal().has_value());

    struct Case {
        const char* name;
        bool backingUp;
    };
    // Both passes share one phone, so the second organizes a layout that the first has already
    // written and finds the first pass's backup still in the store.
    for (const Case c : {Case{"with a backup", true}, Case{"without a backup", false}}) {
        SCOPED_TRACE(c.name);
        phone.model->organizer().organizeByColor();
        phone.scheduler.settle();
        // Copied now because a successful apply empties pendingTarget(), and the layout read back
        // is compared with it afterwards.
        const IconState target = *phone.model->editor().pendingTarget();
        phone.model->writer().requestApply();
        ASSERT_EQ(phone.model->modal()->kind, Modal::Case::confirmApply);
        phone.model->writer().setConfirmingApply(false);  // Cancel
        EXPECT_FALSE(phone.model->modal().has_value());
        // Cancelling closed the question but kept the pending target, so the apply can be asked
        // for again without organizing anew.
        phone.model->writer().requestApply();
        const auto backupsBefore = phone.store->list().size();

        phone.model->writer().confirmApply(c.backingUp);
        EXPECT_FALSE(phone.model->writer().confirmingApply());
        // The activity is set by confirmApply() itself, before the queued work runs; checking it
        // after the settle would be too late, as it is cleared by then.
        EXPECT_EQ(phone.model->activity(), Activity{Activity::Case::applying});
        EXPECT_TRUE(phone.model->busy());
        phone.scheduler.settle();

        EXPECT_FALSE(phone.model->busy());
        EXPECT_FALSE(phone.model->activity().has_value());
        EXPECT_FALSE(phone.model->editor().pendingTarget().has_value());
        EXPECT_EQ(phone.model->editor().editCount(), 0);
        EXPECT_EQ(phone.shown().plistObject(), target.plistObject());  // the layout read back
        ASSERT_TRUE(phone.model->writer().outcome().has_value());
        // std::get_if gives null when the outcome holds another alternative, so a refusal stops at
        // the assertion below. The pointer reaches into the writer's outcome and is used before
        // closeOutcome().
        const auto* applied = std::get_if<ApplyOutcome::Applied>(&phone.model->writer().outcome()->value);
        ASSERT_NE(applied, nullptr);
        EXPECT_TRUE(applied->report.isVerified());
        // Compared with the count taken earlier, not with a fixed number: the first pass goes from
        // 0 to 1, the second starts at 1 and must stay at 1.
        EXPECT_EQ(phone.store->list().size(), backupsBefore + (c.backingUp ? 1 : 0));
        if (c.backingUp) {
            ASSERT_TRUE(applied->report.backup.has_value());
            // The backup's URL, its name (which names the phone) encoded as a URL's path is.
            const QString path = QString::fromStdString(applied->report.backup->url.string());
            EXPECT_EQ(phone.model->writer().outcome()->id(), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString());
            // Spaces become %20 while parentheses stay as they are, so a name ending in " Fixture
            // (fixture).plist" is found in this form.
            EXPECT_NE(phone.model->writer().outcome()->id().find("%20Fixture%20(fixture).plist"), std::string::npos);
        } else {
            EXPECT_FALSE(applied->report.backup.has_value());
            // With no backup file to name it, the outcome's id is built from the number of app ids
            // in the target; a target of 4 apps would give "written 4".
            EXPECT_EQ(phone.model->writer().outcome()->id(), "written " + std::to_string(target.allBundleIds().size()));
        }
        phone.model->writer().closeOutcome();
    }
}

TEST(WriteControllerApply, ARefusedTargetStaysInThePreview) {
    Phone phone;
    IconState lost = phone.shown();
    // Dropping the last item of this list leaves the target short of an app that the phone has,
    // which makes the write end as Refused with violations.
    lost.lists[2].pop_back();  // Blue would be lost
    phone.model->editor().setPending(lost, "by hand");
    phone.model->writer().requestApply();
    phone.model->writer().confirmApply(true);
    phone.scheduler.settle();
    ASSERT_TRUE(phone.model->writer().outcome().has_value());
    const auto* refused = std::get_if<ApplyOutcome::Refused>(&phone.model->writer().outcome()->value);
    ASSERT_NE(refused, nullptr);
    ASSERT_FALSE(refused->violations.empty());
    // rfind() with position 0 can match at the start alone, so this is a prefix test; the rest of
    // the id is left open.
    EXPECT_EQ(phone.model->writer().outcome()->id().rfind("refused ", 0), 0u);
    // A refusal leaves both the target and its origin label in the editor, unlike an apply that
    // succeeds.
    EXPECT_EQ(phone.model->editor().pendingTarget(), lost);
    EXPECT_EQ(phone.model->editor().pendingOrigin(), "by hand");
}

namespace {

// Organises the phone by colour and applies it, backing its layout up first.
void applyColourLayout(Phone& phone) {
    phone.model->organizer().organizeByColor();
    phone.scheduler.settle();
    // Needs the settle above: until organizing has finished there may be no pending target, and a
    // request without one opens no question.
    phone.model->writer().requestApply();
    phone.model->writer().confirmApply(true);
    phone.scheduler.settle();
    // Leaves the new layout on the phone, one backup of the old layout in the store and no result
    // card open, which is the state the restore tests start from.
    phone.model->writer().closeOutcome();
}

}  // namespace

TEST(WriteControllerRestore, WritesTheBackupBackAndDropsThePendingTarget) {
    Phone phone;
    const IconState original = phone.shown();
    applyColourLayout(phone);
    // If organizing had changed nothing, the restore below would prove nothing, so the test stops
    // here.
    ASSERT_NE(phone.shown(), original);

    ASSERT_TRUE(phone.model->editor().moveApp("com.example.red", DropTarget{DropTarget::Page{1, 0}}));  // a pending edit
    phone.model->writer().showBackups();
    ASSERT_EQ(phone.model->modal()->kind, Modal::Case::backups);
    ASSERT_EQ(phone.model->writer().backups().size(), 1u);
    // A copy, since the list is closed by the pick while this backup is still compared with the
    // question and the outcome.
    const gridmoor::Backup backup = phone.model->writer().backups()[0];
    // Picking swaps the list for the restore question, and the modal carries the chosen backup.
    phone.model->writer().pickBackup(backup);
    EXPECT_FALSE(phone.model->writer().showingBackups());
    ASSERT_EQ(phone.model->modal()->kind, Modal::Case::confirmRestore);
    EXPECT_EQ(phone.model->modal()->backup, backup);

    phone.model->writer().confirmRestore(false);
    EXPECT_EQ(phone.model->activity(), Activity{Activity::Case::restoring});
    phone.scheduler.settle();
    const auto* restored = std::get_if<ApplyOutcome::Restored>(&phone.model->writer().outcome()->value);
    ASSERT_NE(restored, nullptr) << phone.failedText();
    EXPECT_EQ(restored->from, backup);
    EXPECT_FALSE(phone.model->editor().pendingTarget().has_value());
    EXPECT_EQ(phone.model->editor().editCount(), 0);
    // Compares the app ids, not the whole layouts.
    EXPECT_EQ(phone.shown().allBundleIds(), original.allBundleIds());
}

TEST(WriteControllerBackups, MovesBackupsToTheTrashAndKeepsTheSelectionInTheList) {
    struct Case {
        const char* name;
        int backups;
        int selected;  // and trashed
        // The index expected once the chosen backup is gone, kept within the shorter list: with 3
        // backups and index 2 trashed, 2 remain and the selection falls back to 1. Index 0 stays
        // 0, even when the list ends up empty.
        int selectionAfter;
    };
    const Case cases[] = {
        {"the only backup", 1, 0, 0},
        {"the last of three, selected", 3, 2, 1},
        {"the first of three", 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Phone phone;
        // Points the data folder into the scratch folder, so the trashed file lands in
        // data/Trash/files there and not in the Trash of whoever runs the tests.
        const gridmoor::test::ScopedEnv env({{"HOME", phone.scratch.path().string()}, {"XDG_DATA_HOME", (phone.scratch / "data").string()}});
        for (int i = 0; i < c.backups; ++i) {
            // Dates lie a day apart, at days 1000, 1001 and 1002 for three backups, which keeps
            // the entries distinct. The single byte is enough because this test does not look at a
            // layout.
            phone.store->save(gridmoor::Bytes{'x'}, gridmoor::BackupDate(std::chrono::hours(24 * (1000 + i))));
        }
        phone.model->writer().showBackups();
        ASSERT_EQ(static_cast<int>(phone.model->writer().backups().size()), c.backups);
        phone.model->writer().setBackupSelection(c.selected);
        // Copied before the move, because the entry disappears from backups() and its file name is
        // needed to find it in the Trash.
        const gridmoor::Backup gone = phone.model->writer().backups()[static_cast<std::size_t>(c.selected)];
        phone.model->writer().setTrashCandidate(gone);
        ASSERT_EQ(phone.model->modal()->kind, Modal::Case::confirmTrash);
        phone.model->writer().confirmTrash();
        // Success shows no result card; the outcome is used here for failure alone.
        EXPECT_FALSE(phone.model->writer().outcome().has_value()) << phone.failedText();
        EXPECT_EQ(static_cast<int>(phone.model->writer().backups().size()), c.backups - 1);
        EXPECT_EQ(phone.model->writer().backupSelection(), c.selectionAfter);
        EXPECT_TRUE(std::filesystem::exists(phone.scratch / "data" / "Trash" / "files" / gone.url.filename()));
        EXPECT_EQ(phone.model->modal()->kind, Modal::Case::backups);  // back to the list
    }
}

TEST(WriteControllerBackups, ATrashThatFailsIsSaidSoAndTheListIsReloaded) {
    Phone phone;
    // A home that cannot hold a Trash: the store refuses rather than move the file elsewhere.
    phone.scratch.file("home-file", "not a folder");
    // Without XDG_DATA_HOME the data folder falls back to one below HOME, and HOME is a plain file
    // here, so no folder can be made under it.
    const gridmoor::test::ScopedEnv env({{"HOME", (phone.scratch / "home-file").string()}, {"XDG_DATA_HOME", std::nullopt}});
    const gridmoor::Backup kept = phone.store->save(gridmoor::Bytes{'x'}, gridmoor::BackupDate(std::chrono::hours(24 * 1000)));
    phone.model->writer().showBackups();
    phone.model->writer().setTrashCandidate(kept);
    phone.model->writer().confirmTrash();
    EXPECT_EQ(phone.failedText().rfind("Couldn’t move the backup to the Trash: ", 0), 0u) << phone.failedText();
    // The failure card covers the list, which stays open beneath it and comes back when the card
    // is closed.
    EXPECT_EQ(phone.model->modal()->kind, Modal::Case::outcome);
    EXPECT_EQ(phone.model->writer().backups(), std::vector<gridmoor::Backup>{kept});
    EXPECT_TRUE(std::filesystem::exists(kept.url));
    phone.model->writer().closeOutcome();
    EXPECT_EQ(phone.model->modal()->kind, Modal::Case::backups);  // the list was underneath
    phone.model->writer().setShowingBackups(false);
    EXPECT_FALSE(phone.model->modal().has_value());
}

// A backup chosen in the list is shown before it is restored: as a restore would write it now,
// with what that changes; an unreadable one says so; the choice made last wins; closing the list
// or declining the restore shows the phone again, and nothing is written until the restore.
TEST(WriteControllerRestore, ShowsTheChosenBackupBeforeItIsRestored) {
    Phone phone;
    const IconState original = phone.shown();
    applyColourLayout(phone);
    const IconState organized = phone.shown();
    ASSERT_NE(organized, original);
    // The list runs newest first, so this old backup lands at index 1, behind the one made by the
    // apply.
    phone.store->save(gridmoor::Bytes{'x'}, gridmoor::BackupDate(std::chrono::hours(24 * 1000)));  // older, damaged

    auto& writer = phone.model->writer();
    writer.showBackups();
    ASSERT_EQ(writer.backups().size(), 2u);
    EXPECT_FALSE(writer.backupLook().has_value());  // read on a worker
    phone.scheduler.settle();
    ASSERT_TRUE(writer.backupLook().has_value());
    EXPECT_EQ(writer.backupLook()->backup, writer.backups()[0]);
    ASSERT_TRUE(writer.backupLook()->layout.has_value());
    // The backup was taken before the colour layout was written, so it holds the original.
    EXPECT_EQ(*writer.backupLook()->layout, original);
    EXPECT_TRUE(writer.backupLook()->line.ends_with(" apps elsewhere")) << writer.backupLook()->line;
    EXPECT_EQ(*phone.model->connection().phoneLayout(), organized);  // only shown

    writer.setBackupSelection(1);
    phone.scheduler.settle();
    EXPECT_EQ(writer.backupLook()->backup, writer.backups()[1]);
    // An unreadable backup still produces a look, with its backup and a message but no layout, so
    // callers must check layout before using it.
    EXPECT_FALSE(writer.backupLook()->layout.has_value());
    EXPECT_EQ(writer.backupLook()->line, "This backup can’t be read.");

    // Down and up again before either is read: the last choice is shown.
    writer.setBackupSelection(0);
    writer.setBackupSelection(1);
    writer.setBackupSelection(0);
    // The look before these changes was of index 1, so ending on index 0 shows that neither the
    // old look nor the choice in between prevails.
    phone.scheduler.settle();
    EXPECT_EQ(writer.backupLook()->backup, writer.backups()[0]);

    // Escape: the phone again.
    writer.setShowingBackups(false);
    EXPECT_FALSE(writer.backupLook().has_value());

    // Restore starts from there: the backup stays shown while the restore is asked, and goes
    // when it is declined or done.
    writer.showBackups();
    phone.scheduler.settle();
    // Picking also closes the list, yet keeps the look, whereas setShowingBackups(false) drops it.
    writer.pickBackup(writer.backups()[0]);
    ASSERT_TRUE(writer.backupLook().has_value());
    EXPECT_EQ(phone.model->modal()->kind, Modal::Case::confirmRestore);
    writer.setRestoreCandidate(std::nullopt);
    EXPECT_FALSE(writer.backupLook().has_value());
    writer.showBackups();
    phone.scheduler.settle();
    writer.pickBackup(writer.backups()[0]);
    writer.confirmRestore(false);
    // The look is gone as soon as the restore is confirmed, before the settle that carries it out.
    EXPECT_FALSE(writer.backupLook().has_value());
    phone.scheduler.settle();
    ASSERT_NE(std::get_if<ApplyOutcome::Restored>(&writer.outcome()->value), nullptr) << phone.failedText();
    EXPECT_EQ(phone.shown().allBundleIds(), original.allBundleIds());
}
