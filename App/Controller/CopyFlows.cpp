// Copying a layout to the other iPhones connected: the card that lists them, then each checked
// phone in turn (read, back up, brought up to date as a restore is, check, write, read back),
// and one result card with every phone's outcome. A phone that fails does not stop the others.

#include <algorithm>

#include "Controller/ConnectionModel.hpp"
#include "DeviceKit/DeviceError.hpp"
#include "Localization/Text.hpp"

namespace arranzo {

// Offers the phones found, copies to the checked ones and words the outcome of each copy. A search
// fills copyTargets_, where each target carries its own session; confirming moves the chosen
// targets into the background work, whose results land in copyResults_ and are put into words by
// CopyResult::summary. The busy flag is raised before either round of work and lowered on
// delivery, which is skipped if the model has gone in the meantime.
void ConnectionModel::requestCopyToOthers() {
    if (!canAct() || !session_) return;
    busy_ = true;
    emit changed();
    struct Found {
        std::vector<CopyTarget> phones;
    };
    // The other phones are opened to learn their names; their sessions then serve the copy.
    scheduler_.background<Found>(
        [transport = collaborators_.transport, mine = udid_] {
            Found found;
            for (const gridmoor::DeviceInfo& device : transport->listDevices()) {
                if (device.udid == mine) continue;
                // Starts out checked, with no name and no session. If opening throws, the name
                // stays empty and the row is known by its udid and problem.
                CopyTarget target{device.udid, {}, nullptr, true, std::nullopt};
                try {
                    target.session = transport->open(device.udid);
                    target.name = target.session->name();
                } catch (...) {
                    // The session may still be set if it was the name that failed. Unchecking the
                    // row keeps it out of the copy, and the problem stops setCopyChecked from
                    // checking it again.
                    target.checked = false;
                    target.problem = failure(std::current_exception()).first;
                }
                found.phones.push_back(std::move(target));
            }
            return found;
        },
        [self = std::weak_ptr(self_)](Scheduler::Outcome<Found> outcome) {
            const auto alive = self.lock();
            if (!alive) return;
            ConnectionModel& model = **alive;
            // Comes before the outcome is opened, since opening it may throw and the model must
            // not stay busy.
            model.busy_ = false;
            try {
                Found found = std::move(outcome).get();
                if (found.phones.empty()) {
                    model.showEditMessage(gridmoor::tr("Connect another iPhone to copy this layout to it."));
                } else {
                    model.copyTargets_ = std::move(found.phones);
                }
            } catch (...) {
                model.showEditMessage(gridmoor::tr("Couldn’t look for other iPhones: ") + describe(std::current_exception()));
            }
            emit model.changed();
        });
}

// Ignores a row with a problem, which keeps the rule that a checked row is one whose phone was
// opened and named.
void ConnectionModel::setCopyChecked(std::size_t index, bool checked) {
    if (!copyTargets_ || index >= copyTargets_->size() || (*copyTargets_)[index].problem) return;
    (*copyTargets_)[index].checked = checked;
    emit changed();
}

// Serves both cards, so it clears the targets and the results alike. Dropping the targets also
// lets go of the sessions they hold.
void ConnectionModel::dismissCopy() {
    copyTargets_.reset();
    copyResults_.reset();
    emit changed();
}

// Needs both an open card and a known phone layout, even when a pending target is what gets
// copied. The layout is copied by value, so later edits do not reach the work under way.
void ConnectionModel::confirmCopy() {
    if (!copyTargets_ || !phoneLayout()) return;
    std::vector<CopyTarget> chosen;
    for (CopyTarget& target : *copyTargets_) {
        // The moved targets take their sessions along, which keeps them alive in the background
        // work after copyTargets_ is reset.
        if (target.checked && target.session) chosen.push_back(std::move(target));
    }
    copyTargets_.reset();
    if (chosen.empty()) return emit changed();
    // The layout proposed, else the one the phone holds now (just written, most likely).
    const gridmoor::IconState layout = pending_.target() ? *pending_.target() : *phoneLayout();
    busy_ = true;
    activity_ = Activity{Activity::Case::copying, 0, static_cast<int>(chosen.size())};
    emit changed();
    scheduler_.background<std::vector<CopyResult>>(
        [chosen = std::move(chosen), layout, store = collaborators_.backupStore, archive = gridmoor::archiveName(groups_)] {
            std::vector<CopyResult> results;
            for (const CopyTarget& target : chosen) {
                CopyResult result{target.udid, target.name, std::nullopt, {}, std::nullopt};
                try {
                    gridmoor::LayoutApplier applier(target.session, *store, archive, target.geometry);
                    // Told before copy is called, as that call does all the work on the phone, its
                    // backup included.
                    applier.recordPhone(gridmoor::BackupPhone{target.udid, target.name});
                    result.report = applier.copy(layout, true);
                } catch (const gridmoor::ApplyError& refusal) {
                    // A refusal keeps its separate violations, which summary later joins into one
                    // line; other exceptions end up as a single text in error.
                    result.refused = refusal.violations();
                } catch (...) {
                    result.error = failure(std::current_exception()).first;
                }
                results.push_back(std::move(result));
            }
            return results;
        },
        [self = std::weak_ptr(self_)](Scheduler::Outcome<std::vector<CopyResult>> outcome) {
            const auto alive = self.lock();
            if (!alive) return;
            ConnectionModel& model = **alive;
            model.busy_ = false;
            model.activity_.reset();
            try {
                model.copyResults_ = std::move(outcome).get();
            } catch (...) {
                model.setOutcomeFailed(gridmoor::tr("Couldn’t copy the layout: ") + describe(std::current_exception()));
            }
            emit model.changed();
        });
}

// The first match wins: an error, then a refusal, then the report. A result with none of them
// gives an empty string.
std::string CopyResult::summary() const {
    if (error) return *error;
    if (!refused.empty()) {
        std::string text = gridmoor::tr("Not written: ");
        for (std::size_t i = 0; i < refused.size(); ++i) text += (i ? "; " : "") + refused[i].message();
        return text;
    }
    if (!report) return {};
    std::string text;
    // The singular text has no %1, so the number shows up only in the plural one.
    if (const std::size_t n = report->removedSinceBackup.size(); n > 0) {
        text = gridmoor::formatText(gridmoor::tr(n == 1 ? "1 app it doesn’t have was left out" : "%1 apps it doesn’t have were left out"),
                                    {std::to_string(n)});
    }
    if (const std::size_t n = report->installedSince.size(); n > 0) {
        // The dot is added only when something precedes it. Two apps left out and one put into a
        // folder give "2 apps it doesn’t have were left out · 1 app only it has went into a
        // folder".
        if (!text.empty()) text += " · ";
        text += gridmoor::formatText(gridmoor::tr(n == 1 ? "1 app only it has went into a folder" : "%1 apps only it has went into a folder"),
                                     {std::to_string(n)});
    }
    // Checked after the counts so that the mismatch is added to them instead of replacing them. It
    // has two wordings because it either opens the line with a capital or continues it.
    if (!report->isVerified()) {
        return text.empty() ? gridmoor::tr("It shows something else than was written") : text + " · " + gridmoor::tr("it shows something else");
    }
    // An empty text here means the copy was verified, with no app left out and none put into a
    // folder.
    return text.empty() ? gridmoor::tr("Everything made it") : text;
}

}  // namespace arranzo
