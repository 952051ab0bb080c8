// The controller's writes to the phone: applying the pending target, restoring a backup, and
// the backups' list and Trash, with the cards that ask and answer.

#include <algorithm>
#include <tuple>

#include "Controller/ConnectionModel.hpp"
#include "DeviceKit/DeviceError.hpp"
#include "Localization/Text.hpp"

namespace arranzo {

void ConnectionModel::requestApply() {
    if (!canAct() || !pending_.target()) return;
    confirmingApply_ = true;
    emit changed();
}

void ConnectionModel::confirmApply(bool backingUp) {
    confirmingApply_ = false;
    emit changed();
    if (!session_ || !pending_.target() || busy_) return;
    auto applier =
        std::make_shared<gridmoor::LayoutApplier>(session_, *collaborators_.backupStore, gridmoor::archiveName(groups_), geometry_);
    applier->recordPhone(backupPhone());
    // The pending target was made from the layout shown; apps installed or deleted on the phone
    // since are the phone's doing, not the target's.
    std::optional<gridmoor::IconState> plannedFrom;
    if (phase_.snapshot) plannedFrom = phase_.snapshot->layout;
    runApply(
        Activity{Activity::Case::applying},
        [applier, store = collaborators_.backupStore, target = *pending_.target(), backingUp, plannedFrom, learn = learning()] {
            gridmoor::ApplyReport report = applier->apply(target, backingUp, plannedFrom);
            if (learn) learn(target);  // what the user put where, not what the phone shows back
            return report;
        },
        [](gridmoor::ApplyReport report) { return ApplyOutcome{ApplyOutcome::Applied{std::move(report)}}; });
}

void ConnectionModel::confirmRestore(bool backingUp) {
    if (!restoreCandidate_) return;
    const gridmoor::Backup backup = *restoreCandidate_;
    restoreCandidate_.reset();
    emit changed();
    if (!session_ || busy_) return;
    auto applier =
        std::make_shared<gridmoor::LayoutApplier>(session_, *collaborators_.backupStore, gridmoor::archiveName(groups_), geometry_);
    applier->recordPhone(backupPhone());
    runApply(
        Activity{Activity::Case::restoring},
        [applier, store = collaborators_.backupStore, backup, backingUp] { return applier->restore(backup, backingUp); },
        [backup](gridmoor::ApplyReport report) { return ApplyOutcome{ApplyOutcome::Restored{std::move(report), backup}}; });
}

std::optional<gridmoor::BackupPhone> ConnectionModel::backupPhone() const {
    if (udid_.empty()) return std::nullopt;
    return gridmoor::BackupPhone{udid_, phase_.snapshot ? phase_.snapshot->deviceName : std::string()};
}

void ConnectionModel::runApply(Activity activity, std::function<gridmoor::ApplyReport()> work,
                               std::function<ApplyOutcome(gridmoor::ApplyReport)> outcome) {
    if (!session_) return;
    busy_ = true;
    activity_ = activity;
    emit changed();
    struct Written {
        gridmoor::ApplyReport report;
        LayoutSnapshot header;  // the session's name and version; the layout is the report's
    };
    scheduler_.background<Written>(
        [work = std::move(work), session = session_] {
            gridmoor::ApplyReport report = work();
            return Written{std::move(report), LayoutSnapshot{session->name(), session->productVersion(), {}}};
        },
        [self = std::weak_ptr(self_), outcome = std::move(outcome)](Scheduler::Outcome<Written> result) {
            const auto alive = self.lock();
            if (!alive) return;
            ConnectionModel& model = **alive;
            model.busy_ = false;
            model.activity_.reset();
            try {
                Written written = std::move(result).get();
                model.clearPending();  // what was written is now the phone's layout
                LayoutSnapshot snapshot = std::move(written.header);
                snapshot.layout = written.report.actual;
                model.show(std::move(snapshot));
                model.outcome_ = outcome(std::move(written.report));
            } catch (const gridmoor::ApplyError& refused) {
                model.outcome_ = ApplyOutcome{ApplyOutcome::Refused{refused.violations()}};
            } catch (...) {
                // The card has room for what to do about it too.
                const auto [message, hint] = failure(std::current_exception());
                model.setOutcomeFailed(hint ? message + " " + *hint : message);
            }
            emit model.changed();
        });
}

std::vector<gridmoor::Backup> ConnectionModel::listBackups() const {
    std::vector<gridmoor::Backup> backups;
    try {
        backups = collaborators_.backupStore->list();
    } catch (...) {  // an unreadable folder lists nothing
        return {};
    }
    // The connected phone's own first; then those that do not say (older backups, most likely
    // this phone's too); then each other phone's together, by its name. Newest first within each.
    const auto rank = [this](const gridmoor::Backup& b) {
        if (!b.phone) return 1;
        return !udid_.empty() && b.phone->udid == udid_ ? 0 : 2;
    };
    std::stable_sort(backups.begin(), backups.end(), [&](const gridmoor::Backup& a, const gridmoor::Backup& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        if (rank(a) == 2 && a.phone != b.phone) {
            return std::tie(a.phone->name, a.phone->udid) < std::tie(b.phone->name, b.phone->udid);
        }
        return false;  // the store's order: newest first
    });
    return backups;
}

bool ConnectionModel::isOtherPhones(const gridmoor::Backup& backup) const {
    return backup.phone && !udid_.empty() && backup.phone->udid != udid_;
}

void ConnectionModel::showBackups() {
    if (!canAct()) return;
    backups_ = listBackups();
    if (backupSelection_ != 0) backupSelection_ = 0;
    showingBackups_ = true;
    emit changed();
}

void ConnectionModel::confirmTrash() {
    if (!trashCandidate_) return;
    const gridmoor::Backup backup = *trashCandidate_;
    trashCandidate_.reset();
    try {
        // The store raises unless the file is in the Trash; where exactly is not needed here.
        collaborators_.backupStore->trash(backup);
    } catch (...) {
        setOutcomeFailed(gridmoor::tr("Couldn’t move the backup to the Trash: ") + describe(std::current_exception()));
    }
    backups_ = listBackups();
    backupSelection_ = std::max(0, std::min(backupSelection_, static_cast<int>(backups_.size()) - 1));
    emit changed();
}

void ConnectionModel::setOutcomeFailed(std::string text) { outcome_ = ApplyOutcome{ApplyOutcome::Failed{std::move(text)}}; }

void ConnectionModel::setConfirmingApply(bool value) {
    confirmingApply_ = value;
    emit changed();
}

void ConnectionModel::setShowingBackups(bool value) {
    showingBackups_ = value;
    emit changed();
}

void ConnectionModel::pickBackup(const gridmoor::Backup& backup) {
    showingBackups_ = false;
    restoreCandidate_ = backup;
    emit changed();
}

void ConnectionModel::setRestoreCandidate(std::optional<gridmoor::Backup> backup) {
    restoreCandidate_ = std::move(backup);
    emit changed();
}

void ConnectionModel::setTrashCandidate(std::optional<gridmoor::Backup> backup) {
    trashCandidate_ = std::move(backup);
    emit changed();
}

void ConnectionModel::setBackupSelection(int row) {
    backupSelection_ = row;
    emit changed();
}

void ConnectionModel::closeOutcome() {
    outcome_.reset();
    emit changed();
}

void ConnectionModel::dismissMigrationFailure() {
    migrationFailure_.reset();
    emit changed();
}

}  // namespace arranzo
