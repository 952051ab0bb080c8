// Writing to the phone: applying the pending target, restoring a backup, and the backups' list
// and Trash, with the cards that ask and answer.

#include "Controller/WriteController.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>

#include "Controller/WindowController.hpp"
#include "DeviceKit/DeviceError.hpp"
#include "LayoutModel/LayoutDiff.hpp"
#include "Localization/Text.hpp"
#include "Safety/LayoutApplier.hpp"
#include "DeviceKit/DeviceTransport.hpp"
#include "Safety/Backup.hpp"
#include "Safety/DeviceWriteLock.hpp"

namespace arranzo {

// `self_` holds only this object's address. Timers and worker deliveries keep weak pointers to it,
// so after the controller is destroyed their `lock()` fails and they do nothing.
WriteController::WriteController(ControllerContext& context, WindowController& window)
    : context_(context), window_(window), self_(std::make_shared<WriteController*>(this)) {}

WriteController::~WriteController() = default;

// Emits nothing, so the caller has to tell the views.
void WriteController::closeRequests() {
    confirmingApply_ = false;
    restoreCandidate_.reset();
    showingBackups_ = false;
    trashCandidate_.reset();
    // Comes after the candidate and the list are cleared: with nothing chosen any more, it drops
    // the preview and the view returns to the phone.
    lookAtChosenBackup();
}

void WriteController::reset() {
    closeRequests();
    outcome_.reset();
    backups_.clear();
}

// Built anew for each write, so it takes the session, group names and geometry of this moment.
std::shared_ptr<gridmoor::LayoutApplier> WriteController::phoneApplier() const {
    const ConnectionController& connection = window_.connection();
    auto applier = std::make_shared<gridmoor::LayoutApplier>(context_.session, *context_.collaborators.backupStore,
                                                             gridmoor::archiveName(context_.groups), connection.geometry());
    // Must happen before the applier is used: the phone named in a backup is what `listBackups`
    // and `isOtherPhones` compare later.
    applier->recordPhone(connection.backupPhone());
    return applier;
}

// `canAct` is false while any card is up, so this question cannot open on top of another one.
void WriteController::requestApply() {
    if (!window_.canAct() || !window_.editor().pendingTarget()) return;
    confirmingApply_ = true;
    emit changed();
}

// The card closes first, whether or not a write follows. The conditions of `requestApply` may have
// changed while the card stood open, so session, target and `busy` are looked at again.
void WriteController::confirmApply(bool backingUp) {
    confirmingApply_ = false;
    emit changed();
    if (!context_.session || !window_.editor().pendingTarget() || context_.busy) return;
    const std::shared_ptr<gridmoor::LayoutApplier> applier = phoneApplier();
    // The pending target was made from the layout shown; apps installed or deleted on the phone
    // since are the phone's doing, not the target's.
    std::optional<gridmoor::IconState> plannedFrom;
    if (const auto& shown = window_.connection().phase().snapshot) plannedFrom = shown->layout;
    runApply(
        Activity{Activity::Case::applying},
        [applier, store = context_.collaborators.backupStore, target = *window_.editor().pendingTarget(), backingUp, plannedFrom,
         learn = window_.organizer().learning()] {
            // A refused or interrupted write throws out of this call, so the line below is reached
            // only after a completed one and a failed write teaches nothing.
            gridmoor::ApplyReport report = applier->apply(target, backingUp, plannedFrom);
            if (learn) learn(target);  // what the user put where, not what the phone shows back
            return report;
        },
        [](gridmoor::ApplyReport report) { return ApplyOutcome{ApplyOutcome::Applied{std::move(report)}}; });
}

void WriteController::confirmRestore(bool backingUp) {
    if (!restoreCandidate_) return;
    // A copy, because the reset on the next line empties the candidate and the worker still needs
    // the backup.
    const gridmoor::Backup backup = *restoreCandidate_;
    restoreCandidate_.reset();
    // With the candidate gone, the preview falls back to the row chosen in the list if that is
    // open, else to the phone.
    lookAtChosenBackup();
    emit changed();
    if (!context_.session || context_.busy) return;
    const std::shared_ptr<gridmoor::LayoutApplier> applier = phoneApplier();
    runApply(
        Activity{Activity::Case::restoring},
        [applier, store = context_.collaborators.backupStore, backup, backingUp] { return applier->restore(backup, backingUp); },
        [backup](gridmoor::ApplyReport report) { return ApplyOutcome{ApplyOutcome::Restored{std::move(report), backup}}; });
}

// Runs on the UI thread, once per try: with the lock held elsewhere it schedules itself again with
// the same arguments, otherwise it sends `work` to a worker and deals with the result back here.
void WriteController::runApply(Activity activity, std::function<gridmoor::ApplyReport()> work,
                               std::function<ApplyOutcome(gridmoor::ApplyReport)> outcome) {
    if (!context_.session) {
        // Only a retry has `busy` and the activity set by an earlier pass of its own, and must
        // undo them before giving up. On a first call they may belong to other work and stay as
        // they are.
        if (waitingForWriter_) {  // the phone went while another program wrote to it
            waitingForWriter_ = false;
            context_.busy = false;
            context_.activity.reset();
            emit changed();
        }
        return;
    }
    // One writer per phone: while another program (arranzoctl, a second window) writes to it,
    // the write waits, says so, and tries again every half second.
    std::shared_ptr<gridmoor::DeviceWriteLock> lock;
    try {
        // Two different failures: an empty result means another writer holds the lock, so the
        // write waits; an exception means the lock cannot be had at all, and the write goes on
        // with `lock` null.
        auto taken = gridmoor::DeviceWriteLock::tryTake(window_.connection().connectedUdid());
        if (!taken) {
            waitingForWriter_ = true;
            context_.busy = true;
            context_.activity = Activity{Activity::Case::waitingForWriter};
            emit changed();
            // The retry carries the activity asked for, not the waiting one shown meanwhile, so
            // the try that gets the lock shows applying or restoring. `work` and `outcome` are
            // copied, as a further retry may need them again.
            writerWait_ = context_.scheduler.after(std::chrono::milliseconds(500), [self = std::weak_ptr(self_), activity, work, outcome] {
                if (const auto alive = self.lock()) (*alive)->runApply(activity, work, outcome);
            });
            return;
        }
        lock = std::make_shared<gridmoor::DeviceWriteLock>(std::move(*taken));
    } catch (const std::exception& e) {
        // A runtime folder that cannot hold the lock does not stop the write.
        qWarning("arranzo: the phone's write lock cannot be taken: %s", e.what());
    }
    waitingForWriter_ = false;
    context_.busy = true;
    context_.activity = activity;
    emit changed();
    struct Written {
        gridmoor::ApplyReport report;
        LayoutSnapshot header;  // the session's name and version; the layout is the report's
    };
    // The closure holds `lock` without using it: this function returns at once, and the shared
    // pointer is what keeps other writers out while the work runs.
    context_.scheduler.background<Written>(
        [work = std::move(work), session = context_.session, lock] {
            gridmoor::ApplyReport report = work();
            return Written{std::move(report), LayoutSnapshot{session->name(), session->productVersion(), {}}};
        },
        [self = std::weak_ptr(self_), outcome = std::move(outcome)](Scheduler::Outcome<Written> result) {
            const auto alive = self.lock();
            if (!alive) return;
            WriteController& writer = **alive;
            // Cleared before the result is looked at, so the window is usable again whichever
            // branch below is taken.
            writer.context_.busy = false;
            writer.context_.activity.reset();
            try {
                // `get` rethrows what the worker threw. As the first step of the block it makes a
                // failure skip everything below, so the pending target and the layout on screen
                // stay as they were.
                Written written = std::move(result).get();
                writer.window_.editor().clearPending();  // what was written is now the phone's layout
                LayoutSnapshot snapshot = std::move(written.header);
                // Copied rather than moved, because the whole report goes into the outcome a few
                // lines down.
                snapshot.layout = written.report.actual;
                snapshot.geometry = writer.window_.connection().geometry();
                writer.window_.connection().show(std::move(snapshot));
                writer.outcome_ = outcome(std::move(written.report));
            } catch (const gridmoor::ApplyError& refused) {
                // The refusal has its own card listing the violations; this handler and the next
                // must stand before the catch-all, which would turn both into a plain failure
                // text.
                writer.outcome_ = ApplyOutcome{ApplyOutcome::Refused{refused.violations()}};
            } catch (const gridmoor::ApplyInterrupted& lost) {
                qWarning("arranzo: the write was interrupted (%s): %s", lost.what(), lost.cause().description().c_str());
                // A phone that still has its earlier layout needs no restore.
                std::optional<gridmoor::Backup> backup;
                if (lost.phone() != gridmoor::ApplyInterrupted::Phone::original) backup = lost.backup();
                writer.outcome_ = ApplyOutcome{
                    ApplyOutcome::Interrupted{lost.message(writer.window_.connection().geometry().device), std::move(backup), false}};
            } catch (...) {
                // The card has room for what to do about it too.
                const auto [message, hint] = ConnectionController::failure(std::current_exception());
                writer.setOutcomeFailed(hint ? message + " " + *hint : message);
            }
            emit writer.changed();
        });
}

std::vector<gridmoor::Backup> WriteController::listBackups() const {
    std::vector<gridmoor::Backup> backups;
    try {
        backups = context_.collaborators.backupStore->list();
    } catch (...) {  // an unreadable folder lists nothing
        return {};
    }
    // The connected phone's own first; then those that do not say (older backups, most likely
    // this phone's too); then each other phone's together, by its name. Newest first within each.
    const std::string& udid = window_.connection().connectedUdid();
    // With phone A connected, a backup of A ranks 0, one naming no phone 1, one of phone B 2. With
    // no phone known, each named backup ranks 2 and the unnamed ones lead.
    const auto rank = [&udid](const gridmoor::Backup& b) {
        if (!b.phone) return 1;
        return !udid.empty() && b.phone->udid == udid ? 0 : 2;
    };
    // The sort must be stable, since backups that compare equal keep the store's order. With A
    // connected, B-new, unnamed, A-new, B-old, A-old becomes A-new, A-old, unnamed, B-new, B-old.
    std::stable_sort(backups.begin(), backups.end(), [&](const gridmoor::Backup& a, const gridmoor::Backup& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        // The ranks are equal here, so both are 2 and both name a phone; that is what allows the
        // dereferences below.
        if (rank(a) == 2 && a.phone != b.phone) {
            return std::tie(a.phone->name, a.phone->udid) < std::tie(b.phone->name, b.phone->udid);
        }
        return false;  // the store's order: newest first
    });
    return backups;
}

// False when the backup names no phone or no connected phone is known: only a definite mismatch
// counts.
bool WriteController::isOtherPhones(const gridmoor::Backup& backup) const {
    const std::string& udid = window_.connection().connectedUdid();
    return backup.phone && !udid.empty() && backup.phone->udid != udid;
}

void WriteController::showBackups() {
    if (!window_.canAct()) return;
    backups_ = listBackups();
    if (backupSelection_ != 0) backupSelection_ = 0;
    showingBackups_ = true;
    // Needs the list, the row and `showingBackups_` set beforehand, as it reads all three to find
    // the backup to preview.
    lookAtChosenBackup();
    emit changed();
}

void WriteController::confirmTrash() {
    if (!trashCandidate_) return;
    // Copied before the reset, which closes the question whatever the store then does.
    const gridmoor::Backup backup = *trashCandidate_;
    trashCandidate_.reset();
    try {
        // The store raises unless the file is in the Trash; where exactly is not needed here.
        context_.collaborators.backupStore->trash(backup);
    } catch (...) {
        setOutcomeFailed(gridmoor::tr("Couldn’t move the backup to the Trash: ") + describe(std::current_exception()));
    }
    // Read again after a failure too, so the list shows what the store really holds.
    backups_ = listBackups();
    // Keeps the row inside the shorter list: with row 2 of three trashed, min(2, 1) gives row 1.
    // An empty list gives -1, raised to 0. The size is cast first because an unsigned 0 - 1 would
    // wrap round.
    backupSelection_ = std::max(0, std::min(backupSelection_, static_cast<int>(backups_.size()) - 1));
    // The same row may now hold another backup, so the preview has to follow.
    lookAtChosenBackup();
    emit changed();
}

// Emits nothing, unlike `showInterruption`; callers emit `changed` once their other state is
// settled.
void WriteController::setOutcomeFailed(std::string text) { outcome_ = ApplyOutcome{ApplyOutcome::Failed{std::move(text)}}; }

void WriteController::showInterruption(ApplyOutcome::Interrupted interrupted) {
    outcome_ = ApplyOutcome{std::move(interrupted)};
    emit changed();
}

void WriteController::setConfirmingApply(bool value) {
    confirmingApply_ = value;
    emit changed();
}

void WriteController::setShowingBackups(bool value) {
    showingBackups_ = value;
    lookAtChosenBackup();
    emit changed();
}

void WriteController::pickBackup(const gridmoor::Backup& backup) {
    showingBackups_ = false;
    restoreCandidate_ = backup;
    // When the picked backup is the one already previewed, this finds it in `look_` and reads
    // nothing again.
    lookAtChosenBackup();
    emit changed();
}

void WriteController::setRestoreCandidate(std::optional<gridmoor::Backup> backup) {
    restoreCandidate_ = std::move(backup);
    lookAtChosenBackup();
    emit changed();
}

// The preview is left alone, since a Trash candidate plays no part in choosing it.
void WriteController::setTrashCandidate(std::optional<gridmoor::Backup> backup) {
    trashCandidate_ = std::move(backup);
    emit changed();
}

void WriteController::setBackupSelection(int row) {
    // Stored unchecked; a row outside the list simply selects nothing in `lookAtChosenBackup`.
    backupSelection_ = row;
    lookAtChosenBackup();
    emit changed();
}

namespace {

// What a restore writing `target` over `current` changes, in a line: the apps put elsewhere,
// those the phone no longer has (`removed`), those it gained since (gathered in a folder).
std::string differenceLine(const gridmoor::IconState& current, const gridmoor::IconState& target, const std::vector<std::string>& removed,
                           const std::vector<std::string>& savedApps) {
    // Counts rather than a set, so that an id occurring several times is matched one for one.
    std::unordered_map<std::string, std::int64_t> inBackup;
    for (const std::string& id : savedApps) ++inBackup[id];
    std::set<std::string> added;
    for (const std::string& id : current.allBundleIds()) {
        // Each app on the phone uses up one saved occurrence. With a, a, b saved and a, a, a, c on
        // the phone, the third a and c find none left and count as added.
        if (inBackup[id]-- <= 0) added.insert(id);
    }
    const gridmoor::LayoutDiff diff(current, target);
    // Added apps are left out, since they get their own part of the line: with a, c, d moved and c
    // added, two are elsewhere.
    const auto elsewhere = static_cast<std::size_t>(
        std::count_if(diff.moved.begin(), diff.moved.end(), [&](const std::string& id) { return !added.contains(id); }));
    std::vector<std::string> parts;
    if (elsewhere > 0) parts.push_back(gridmoor::trn("%n app elsewhere", "%n apps elsewhere", elsewhere));
    // A mere change of order is worth telling only when no app goes elsewhere.
    if (elsewhere == 0 && !diff.reordered.empty()) parts.push_back(gridmoor::tr("apps in another order"));
    if (!removed.empty()) parts.push_back(gridmoor::trn("%n app no longer installed", "%n apps no longer installed", removed.size()));
    if (!added.empty()) parts.push_back(gridmoor::trn("%n app installed since", "%n apps installed since", added.size()));
    if (parts.empty()) return gridmoor::tr("The same layout as now");
    std::string line = parts.front();
    // Joins the parts, for example "2 apps elsewhere · 1 app installed since".
    for (std::size_t i = 1; i < parts.size(); ++i) line += " · " + parts[i];
    return line;
}

}  // namespace

// Called after each change of candidate, list or row. It works out the chosen backup from that
// state, the restore candidate coming before the list's row, and starts a read only when one is
// needed.
void WriteController::lookAtChosenBackup() {
    std::optional<gridmoor::Backup> chosen = restoreCandidate_;
    // The range check covers an empty list, where the selection is 0 and there is no row 0.
    if (!chosen && showingBackups_ && backupSelection_ >= 0 && backupSelection_ < static_cast<int>(backups_.size())) {
        chosen = backups_[static_cast<std::size_t>(backupSelection_)];
    }
    const gridmoor::IconState* current = window_.connection().phoneLayout();
    if (!chosen || !current) {
        look_.reset();
        // Also disowns a read under way: its delivery finds `looking_` empty and is dropped.
        looking_.reset();
        return;
    }
    // Already shown or already being read, so repeated calls cost nothing.
    if ((look_ && look_->backup == *chosen) || looking_ == chosen) return;
    // `look_` is not cleared here, so the earlier preview stays on screen until the new one
    // arrives.
    looking_ = chosen;
    // Read and brought up to date on a worker: arrow keys down a long list never wait for a file.
    context_.scheduler.background<BackupLook>(
        [store = context_.collaborators.backupStore, backup = *chosen, current = *current, archive = gridmoor::archiveName(context_.groups),
         geometry = window_.connection().geometry()] {
            BackupLook look{backup, std::nullopt, {}};
            try {
                gridmoor::IconState saved = gridmoor::IconState::parse(store->load(backup));
                // Taken before `saved` is moved into `restoreTarget` below; the difference line
                // needs the ids as they were in the backup.
                const std::vector<std::string> savedApps = saved.allBundleIds();
                std::vector<std::string> removed;
                // Also fills `removed`, which the next line reports, so the two calls cannot
                // change places.
                look.layout = gridmoor::LayoutApplier::restoreTarget(std::move(saved), current, archive, geometry, &removed);
                look.line = differenceLine(current, *look.layout, removed, savedApps);
            } catch (const std::exception&) {
                // A bad file still yields a look, with no layout and this line, so the card can
                // say why nothing is shown.
                look.line = gridmoor::tr("This backup can’t be read.");
            }
            return look;
        },
        [self = std::weak_ptr(self_), backup = *chosen](Scheduler::Outcome<BackupLook> outcome) {
            const auto alive = self.lock();
            if (!alive) return;
            WriteController& writer = **alive;
            // Going from row 1 to row 3 before any read ends leaves `looking_` at the third
            // backup, and the two earlier deliveries stop here.
            if (writer.looking_ != backup) return;  // another was chosen meanwhile
            writer.looking_.reset();
            try {
                writer.look_ = std::move(outcome).get();
            } catch (...) {
                writer.look_.reset();
            }
            emit writer.changed();
        });
}

void WriteController::closeOutcome() {
    outcome_.reset();
    emit changed();
}

}  // namespace arranzo
