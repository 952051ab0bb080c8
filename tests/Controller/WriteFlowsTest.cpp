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

// Runs the apply, restore and Trash flows by calling phone.model directly and compares the model's
// state with the phone and the backup store. A pending target comes from organizing, a moved app
// or setPending(); requestApply() asks about it and confirmApply() starts the write. Applies and
// restores complete when the scheduler settles, so the activity is checked before that and the
// outcome after it. Trash moves are checked straight after confirmation. The modal follows each
// step, and closing a failure card uncovers the backup list again.
TEST(ControllerApply, AsksFirstThenWritesReadsBackAndShowsTheOutcome) {
    Phone phone;
    phone.model->requestApply();  // nothing to write yet
    EXPECT_FALSE(phone.model->confirmingApply());
    EXPECT_FALSE(phone.model->modal().has_value());

    struct Case {
        const char* name;
        bool backingUp;
    };
    // The phone and its store carry over from one pass to the next, so the second pass begins with
    // a layout already organized and one backup present.
    for (const Case c : {Case{"with a backup", true}, Case{"without a backup", false}}) {
        SCOPED_TRACE(c.name);
        phone.model->organizeByColor();
        phone.scheduler.settle();
        // Taken by value while it is still pending; after a successful apply the model no longer
        // has a target to compare with.
        const IconState target = *phone.model->pendingTarget();
        phone.model->requestApply();
        ASSERT_EQ(phone.model->modal()->kind, Modal::Case::confirmApply);
        phone.model->setConfirmingApply(false);  // Cancel
        EXPECT_FALSE(phone.model->modal().has_value());
        // Works without organizing again, because Cancel withdraws the question and not the
        // pending target.
        phone.model->requestApply();
        const auto backupsBefore = phone.store->list().size();

        phone.model->confirmApply(c.backingUp);
        EXPECT_FALSE(phone.model->confirmingApply());
        EXPECT_EQ(phone.model->activity(), Activity{Activity::Case::applying});
        // Confirming marks the model busy right away, although the write itself waits for the
        // settle below.
        EXPECT_TRUE(phone.model->busy());
        phone.scheduler.settle();

        EXPECT_FALSE(phone.model->busy());
        EXPECT_FALSE(phone.model->activity().has_value());
        EXPECT_FALSE(phone.model->pendingTarget().has_value());
        EXPECT_EQ(phone.model->editCount(), 0);
        EXPECT_EQ(phone.shown().plistObject(), target.plistObject());  // the layout read back
        ASSERT_TRUE(phone.model->outcome().has_value());
        const auto* applied = std::get_if<ApplyOutcome::Applied>(&phone.model->outcome()->value);
        ASSERT_NE(applied, nullptr);
        EXPECT_TRUE(applied->report.isVerified());
        // The count must grow by one with a backup and stay put without: 0 to 1 in the first pass,
        // then 1 to 1.
        EXPECT_EQ(phone.store->list().size(), backupsBefore + (c.backingUp ? 1 : 0));
        if (c.backingUp) {
            ASSERT_TRUE(applied->report.backup.has_value());
            // The backup's URL, its name (which names the phone) encoded as a URL's path is.
            const QString path = QString::fromStdString(applied->report.backup->url.string());
            // The file path is turned into a fully encoded URL here too, since comparing the id
            // with the plain path would fail on the spaces in the name.
            EXPECT_EQ(phone.model->outcome()->id(), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString());
            EXPECT_NE(phone.model->outcome()->id().find("%20Fixture%20(fixture).plist"), std::string::npos);
        } else {
            EXPECT_FALSE(applied->report.backup.has_value());
            // Falls back to the count of app ids in the target when there is no backup URL to use
            // as the id.
            EXPECT_EQ(phone.model->outcome()->id(), "written " + std::to_string(target.allBundleIds().size()));
        }
        phone.model->closeOutcome();
    }
}

TEST(ControllerApply, ARefusedTargetStaysInThePreview) {
    Phone phone;
    IconState lost = phone.shown();
    // The shortened copy becomes the pending target; the phone still has the app, and the apply is
    // refused for the loss.
    lost.lists[2].pop_back();  // Blue would be lost
    phone.model->setPending(lost, "by hand");
    phone.model->requestApply();
    phone.model->confirmApply(true);
    phone.scheduler.settle();
    ASSERT_TRUE(phone.model->outcome().has_value());
    const auto* refused = std::get_if<ApplyOutcome::Refused>(&phone.model->outcome()->value);
    ASSERT_NE(refused, nullptr);
    ASSERT_FALSE(refused->violations.empty());
    EXPECT_EQ(phone.model->outcome()->id().rfind("refused ", 0), 0u);
    // The refused layout stays pending with its origin, where a successful apply would have
    // cleared it.
    EXPECT_EQ(phone.model->pendingTarget(), lost);
    EXPECT_EQ(phone.model->pendingOrigin(), "by hand");
}

TEST(ControllerRestore, WritesTheBackupBackAndDropsThePendingTarget) {
    Phone phone;
    const IconState original = phone.shown();
    phone.model->organizeByColor();
    // The target has to be ready before requestApply(), which does nothing when none is pending.
    phone.scheduler.settle();
    phone.model->requestApply();
    phone.model->confirmApply(true);
    phone.scheduler.settle();
    phone.model->closeOutcome();
    // Makes sure the phone really differs from the original, so that the restore has something to
    // undo.
    ASSERT_NE(phone.shown(), original);

    // Leaves an unwritten edit in place, so the checks after the restore can show that the target
    // and the edit count are both reset.
    ASSERT_TRUE(phone.model->moveApp("com.example.red", DropTarget{DropTarget::Page{1, 0}}));  // a pending edit
    phone.model->showBackups();
    ASSERT_EQ(phone.model->modal()->kind, Modal::Case::backups);
    ASSERT_EQ(phone.model->backups().size(), 1u);
    const gridmoor::Backup backup = phone.model->backups()[0];
    // Takes the list down and puts the restore question in its place, with the same backup
    // attached.
    phone.model->pickBackup(backup);
    EXPECT_FALSE(phone.model->showingBackups());
    ASSERT_EQ(phone.model->modal()->kind, Modal::Case::confirmRestore);
    EXPECT_EQ(phone.model->modal()->backup, backup);

    phone.model->confirmRestore(false);
    EXPECT_EQ(phone.model->activity(), Activity{Activity::Case::restoring});
    phone.scheduler.settle();
    const auto* restored = std::get_if<ApplyOutcome::Restored>(&phone.model->outcome()->value);
    // On failure the message adds the fixture's failure text, since a null pointer alone would not
    // tell why the restore did not happen.
    ASSERT_NE(restored, nullptr) << phone.failedText();
    EXPECT_EQ(restored->from, backup);
    EXPECT_FALSE(phone.model->pendingTarget().has_value());
    EXPECT_EQ(phone.model->editCount(), 0);
    EXPECT_EQ(phone.shown().allBundleIds(), original.allBundleIds());
}

TEST(ControllerBackups, MovesBackupsToTheTrashAndKeepsTheSelectionInTheList) {
    struct Case {
        const char* name;
        int backups;
        int selected;  // and trashed
        // Where the selection should land in the shortened list: trashing index 2 of 3 leaves
        // indexes 0 and 1, so it becomes 1, while trashing index 0 leaves it at 0.
        int selectionAfter;
    };
    const Case cases[] = {
        {"the only backup", 1, 0, 0},
        {"the last of three, selected", 3, 2, 1},
        {"the first of three", 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new phone for each case gives an empty store, so the expected counts depend on this
        // case's backups alone.
        Phone phone;
        // Keeps the move inside the scratch folder, where the test can look for the file under
        // data/Trash/files.
        const gridmoor::test::ScopedEnv env({{"HOME", phone.scratch.path().string()}, {"XDG_DATA_HOME", (phone.scratch / "data").string()}});
        for (int i = 0; i < c.backups; ++i) {
            phone.store->save(gridmoor::Bytes{'x'}, gridmoor::BackupDate(std::chrono::hours(24 * (1000 + i))));
        }
        phone.model->showBackups();
        ASSERT_EQ(static_cast<int>(phone.model->backups().size()), c.backups);
        phone.model->setBackupSelection(c.selected);
        const gridmoor::Backup gone = phone.model->backups()[static_cast<std::size_t>(c.selected)];
        // Naming a candidate opens the question; the file is moved by confirmTrash().
        phone.model->setTrashCandidate(gone);
        ASSERT_EQ(phone.model->modal()->kind, Modal::Case::confirmTrash);
        phone.model->confirmTrash();
        EXPECT_FALSE(phone.model->outcome().has_value()) << phone.failedText();
        EXPECT_EQ(static_cast<int>(phone.model->backups().size()), c.backups - 1);
        EXPECT_EQ(phone.model->backupSelection(), c.selectionAfter);
        EXPECT_TRUE(std::filesystem::exists(phone.scratch / "data" / "Trash" / "files" / gone.url.filename()));
        EXPECT_EQ(phone.model->modal()->kind, Modal::Case::backups);  // back to the list
    }
}

TEST(ControllerBackups, ATrashThatFailsIsSaidSoAndTheListIsReloaded) {
    Phone phone;
    // A home that cannot hold a Trash: the store refuses rather than move the file elsewhere.
    phone.scratch.file("home-file", "not a folder");
    // HOME names a regular file and XDG_DATA_HOME has no value, so there is no place below which a
    // Trash folder could be created.
    const gridmoor::test::ScopedEnv env({{"HOME", (phone.scratch / "home-file").string()}, {"XDG_DATA_HOME", std::nullopt}});
    const gridmoor::Backup kept = phone.store->save(gridmoor::Bytes{'x'}, gridmoor::BackupDate(std::chrono::hours(24 * 1000)));
    phone.model->showBackups();
    phone.model->setTrashCandidate(kept);
    phone.model->confirmTrash();
    // Checks just the fixed start of the message, as rfind() from position 0 matches nowhere else;
    // the cause that follows may vary.
    EXPECT_EQ(phone.failedText().rfind("Couldn’t move the backup to the Trash: ", 0), 0u) << phone.failedText();
    EXPECT_EQ(phone.model->modal()->kind, Modal::Case::outcome);
    // The failed move must lose nothing: the entry is still listed and its file still exists at
    // the same place.
    EXPECT_EQ(phone.model->backups(), std::vector<gridmoor::Backup>{kept});
    EXPECT_TRUE(std::filesystem::exists(kept.url));
    phone.model->closeOutcome();
    EXPECT_EQ(phone.model->modal()->kind, Modal::Case::backups);  // the list was underneath
    // Closing the list with no card or question above it leaves no modal at all.
    phone.model->setShowingBackups(false);
    EXPECT_FALSE(phone.model->modal().has_value());
}
