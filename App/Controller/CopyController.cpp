// Copying a layout to the other iPhones connected: the card that lists them, then each checked
// phone in turn (read, back up, brought up to date as a restore is, check, write, read back),
// and one result card with every phone's outcome. A phone that fails does not stop the others.

#include "Controller/CopyController.hpp"

#include <algorithm>

#include "Controller/WindowController.hpp"
#include "DeviceKit/DeviceError.hpp"
#include "Localization/Text.hpp"
#include "Safety/DeviceWriteLock.hpp"
#include "Safety/LayoutApplier.hpp"
#include "DeviceKit/DeviceTransport.hpp"
#include "Safety/Backup.hpp"

namespace arranzo {

// Works in two rounds, a search for phones and then the copying, both run by the scheduler on
// captured values, with a second callback that brings the result back to the controller. The
// context's busy flag is raised before a round starts and lowered when its result arrives. Between
// the rounds, copyTargets_ and sessions_ hold the card's state as two lists matched by index, so
// they are filled and cleared together. Callbacks hold self_ weakly and do nothing once the
// controller is gone.
CopyController::CopyController(ControllerContext& context, WindowController& window)
    : context_(context), window_(window), self_(std::make_shared<CopyController*>(this)) {}

CopyController::~CopyController() = default;

void CopyController::requestCopyToOthers() {
    if (!window_.canAct() || !context_.session) return;
    context_.busy = true;
    emit changed();
    struct Found {
        std::vector<CopyTarget> phones;
        std::vector<std::shared_ptr<gridmoor::DeviceSession>> sessions;
    };
    // The other phones are opened to learn their names; their sessions then serve the copy.
    context_.scheduler.background<Found>(
        [transport = context_.collaborators.transport, mine = window_.connection().connectedUdid()] {
            Found found;
            // An exception from listing the phones is not caught here: it fails the whole search
            // and surfaces when the outcome is opened. Trouble with a single phone stays in that
            // phone's row.
            for (const gridmoor::DeviceInfo& device : transport->listDevices()) {
                if (device.udid == mine) continue;
                CopyTarget target{device.udid, {}, true, std::nullopt};
                std::shared_ptr<gridmoor::DeviceSession> session;
                try {
                    session = transport->open(device.udid);
                    target.name = session->name();
                } catch (...) {
                    // The open may have worked and the name failed, so the session is dropped
                    // here. An empty session thus marks a phone that cannot be copied to,
                    // whichever step threw.
                    session.reset();
                    target.checked = false;
                    target.problem = ConnectionController::failure(std::current_exception()).first;
                }
                found.phones.push_back(std::move(target));
                // Pushed even when empty, to keep both lists the same length. With phones B and C
                // found and C failing to open, phones is {B, C} and sessions is {B's, empty}.
                found.sessions.push_back(std::move(session));
            }
            return found;
        },
        [self = std::weak_ptr(self_)](Scheduler::Outcome<Found> outcome) {
            // self_ dies with the controller, so a failed lock means there is nothing left to
            // update. The lock has to come before any use of the controller.
            const auto alive = self.lock();
            if (!alive) return;
            CopyController& copier = **alive;
            // Lowered before the outcome is opened, so that a failed search also frees the window
            // for other commands.
            copier.context_.busy = false;
            try {
                Found found = std::move(outcome).get();
                if (found.phones.empty()) {
                    copier.window_.editor().showEditMessage(gridmoor::tr("Connect another iPhone to copy this layout to it."));
                } else {
                    copier.copyTargets_ = std::move(found.phones);
                    copier.sessions_ = std::move(found.sessions);
                }
            } catch (...) {
                copier.window_.editor().showEditMessage(gridmoor::tr("Couldn’t look for other iPhones: ") + describe(std::current_exception()));
            }
            emit copier.changed();
        });
}

// A row with a problem stays unchecked, as it has no session to copy through. Without a card, or
// with an index past the end (2 when two phones are listed), the call changes nothing and emits
// nothing.
void CopyController::setCopyChecked(std::size_t index, bool checked) {
    if (!copyTargets_ || index >= copyTargets_->size() || (*copyTargets_)[index].problem) return;
    (*copyTargets_)[index].checked = checked;
    emit changed();
}

void CopyController::dismissCopy() {
    copyTargets_.reset();
    sessions_.clear();
    copyResults_.reset();
    emit changed();
}

void CopyController::confirmCopy() {
    const gridmoor::IconState* phoneLayout = window_.connection().phoneLayout();
    if (!copyTargets_ || !phoneLayout) return;
    struct Chosen {
        CopyTarget target;
        std::shared_ptr<gridmoor::DeviceSession> session;
    };
    std::vector<Chosen> chosen;
    for (std::size_t i = 0; i < copyTargets_->size(); ++i) {
        // Relies on sessions_ having an entry for each target. Moving out leaves hollow entries
        // behind, which is harmless because both lists are dropped right after the loop.
        if ((*copyTargets_)[i].checked && sessions_[i]) chosen.push_back(Chosen{std::move((*copyTargets_)[i]), std::move(sessions_[i])});
    }
    copyTargets_.reset();
    sessions_.clear();
    // With nothing checked the card just closes: busy and the activity are not touched, and no
    // result card follows.
    if (chosen.empty()) return emit changed();
    // The layout proposed, else the one the phone holds now (just written, most likely).
    const gridmoor::IconState layout = window_.editor().pendingTarget() ? *window_.editor().pendingTarget() : *phoneLayout;
    context_.busy = true;
    context_.activity = Activity{Activity::Case::copying, 0, static_cast<int>(chosen.size())};
    emit changed();
    context_.scheduler.background<std::vector<CopyResult>>(
        [chosen = std::move(chosen), layout, store = context_.collaborators.backupStore, archive = gridmoor::archiveName(context_.groups)] {
            std::vector<CopyResult> results;
            for (const auto& [target, session] : chosen) {
                CopyResult result{target.udid, target.name, std::nullopt, {}, std::nullopt};
                // The try sits inside the loop so that one phone's failure becomes its own result
                // and the next phone still gets its turn.
                try {
                    // Not while another program writes to that phone.
                    const auto lock = gridmoor::DeviceWriteLock::tryTake(target.udid);
                    // The lock lives until the end of the try block, so it covers the whole copy
                    // to this phone and is released before the next one. When it is not obtained,
                    // the result is pushed here, because continue skips the push at the end of the
                    // loop.
                    if (!lock) {
                        result.error = gridmoor::writerBusyMessage(target.geometry.device);
                        results.push_back(std::move(result));
                        continue;
                    }
                    gridmoor::LayoutApplier applier(session, *store, archive, target.geometry);
                    applier.recordPhone(gridmoor::BackupPhone{target.udid, target.name});
                    result.report = applier.copy(layout, true);
                } catch (const gridmoor::ApplyError& refusal) {
                    // Caught ahead of the catch-all so that the violations are kept as a list; the
                    // general branch would reduce them to a single message.
                    result.refused = refusal.violations();
                } catch (...) {
                    result.error = ConnectionController::failure(std::current_exception()).first;
                }
                results.push_back(std::move(result));
            }
            return results;
        },
        [self = std::weak_ptr(self_)](Scheduler::Outcome<std::vector<CopyResult>> outcome) {
            const auto alive = self.lock();
            if (!alive) return;
            CopyController& copier = **alive;
            copier.context_.busy = false;
            copier.context_.activity.reset();
            try {
                // Failures of single phones are already inside the results, so the catch below
                // deals with the round failing as a whole; copyResults_ is then left as it was.
                copier.copyResults_ = std::move(outcome).get();
            } catch (...) {
                copier.window_.writer().setOutcomeFailed(gridmoor::tr("Couldn’t copy the layout: ") + describe(std::current_exception()));
            }
            emit copier.changed();
        });
}

}  // namespace arranzo
