#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Controller/ControllerContext.hpp"

namespace gridmoor {
class LayoutApplier;
}

namespace arranzo {

class WindowController;

/// Writing to the phone: applying the pending target and restoring a backup (each backed up
/// first when asked, checked, written and read back), the backups' list and Trash, and the
/// cards that ask and answer.
class WriteController final : public QObject {
    Q_OBJECT

public:
    WriteController(ControllerContext& context, WindowController& window);
    ~WriteController() override;

    /// The result card's content; none while it is closed.
    const std::optional<ApplyOutcome>& outcome() const { return outcome_; }
    void closeOutcome();
    /// Opens the result card with a failure, in the words given.
    void setOutcomeFailed(std::string text);
    /// Opens the result card on a write that did not end as it should.
    void showInterruption(ApplyOutcome::Interrupted interrupted);

    /// Opens the write confirmation card; nothing without a pending target.
    void requestApply();
    bool confirmingApply() const { return confirmingApply_; }
    void setConfirmingApply(bool value);
    /// Writes the pending target, backing up the phone's layout first when asked.
    void confirmApply(bool backingUp);

    /// The backups: the connected phone's first, then those that name no phone, then each other
    /// phone's, together.
    const std::vector<gridmoor::Backup>& backups() const { return backups_; }
    /// A backup that names a phone other than the connected one.
    bool isOtherPhones(const gridmoor::Backup& backup) const;
    /// Lists the backups and opens their card.
    void showBackups();
    bool showingBackups() const { return showingBackups_; }
    void setShowingBackups(bool value);
    int backupSelection() const { return backupSelection_; }
    void setBackupSelection(int row);

    /// A backup picked in the list: the list closes and its restore awaits confirmation.
    void pickBackup(const gridmoor::Backup& backup);
    const std::optional<gridmoor::Backup>& restoreCandidate() const { return restoreCandidate_; }
    void setRestoreCandidate(std::optional<gridmoor::Backup> backup);
    /// Writes the restore candidate back, backing up the phone's layout first when asked.
    void confirmRestore(bool backingUp);

    /// A backup shown in the preview before it is restored, read-only: the layout a restore of it
    /// would write to the phone now, and what that changes. The backup chosen in the list, or
    /// the one whose restore awaits confirmation; none otherwise, and the phone is shown.
    struct BackupLook {
        gridmoor::Backup backup;
        std::optional<gridmoor::IconState> layout;  // none when the backup cannot be read
        std::string line;                           // what differs from the phone now, or why it cannot be shown
    };
    const std::optional<BackupLook>& backupLook() const { return look_; }

    const std::optional<gridmoor::Backup>& trashCandidate() const { return trashCandidate_; }
    void setTrashCandidate(std::optional<gridmoor::Backup> backup);
    /// Moves the Trash candidate to the Trash and lists the backups again.
    void confirmTrash();

    /// Closes the cards that ask (confirm, the list, restore, Trash); a result card stays.
    void closeRequests();
    /// Closes every card and forgets the list, for a change of phone daemon.
    void reset();

    /// The run of a write: `work` on a worker while `activity` shows, then the read-back layout
    /// shown, the pending target dropped and `outcome` made of the report; or a result card
    /// with what went wrong, the pending target kept.
    void runApply(Activity activity, std::function<gridmoor::ApplyReport()> work,
                  std::function<ApplyOutcome(gridmoor::ApplyReport)> outcome);

signals:
    void changed();

private:
    std::vector<gridmoor::Backup> listBackups() const;
    // Shows the backup chosen now (read on a worker), or the phone when none is.
    void lookAtChosenBackup();
    // The applier of the connected phone, recording it in the backups it takes.
    std::shared_ptr<gridmoor::LayoutApplier> phoneApplier() const;

    ControllerContext& context_;
    WindowController& window_;
    Scheduler::Timer writerWait_;  // the next try for the phone's write lock, while another program writes
    bool waitingForWriter_ = false;
    std::shared_ptr<WriteController*> self_;  // held weakly by deliveries

    std::optional<ApplyOutcome> outcome_;
    std::vector<gridmoor::Backup> backups_;
    bool confirmingApply_ = false;
    bool showingBackups_ = false;
    std::optional<gridmoor::Backup> restoreCandidate_;
    int backupSelection_ = 0;
    std::optional<gridmoor::Backup> trashCandidate_;
    std::optional<BackupLook> look_;
    std::optional<gridmoor::Backup> looking_;  // the backup being read for the preview
};

}  // namespace arranzo
