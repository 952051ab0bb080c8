/*
 * Runs the life of one phone connection: a polling search lists phones until exactly one is there,
 * connect opens a session with it, read fetches the layout, and show makes it the ready phase.
 * Device calls are handed to the scheduler with a second closure that brings the result back to
 * the model. Once a session is open, a watch loop keeps looking for the phone's udid and starts
 * the search again when it is gone. Failed opens and reads end in fail, which also decides whether
 * a quiet retry follows. Late results are dropped through a weak hold on self_, a loop's cancelled
 * flag or the quiet retry's token.
 */
#include "Controller/ConnectionModel.hpp"

#include <algorithm>

#include "DeviceKit/DeviceError.hpp"
#include "Launch/MigrationNotice.hpp"
#include "LayoutModel/IconStateError.hpp"
#include "Localization/Text.hpp"
#include "Planner/Composer.hpp"

namespace arranzo {

namespace {

// The format version of every layout read: the applier's.
const std::string formatVersion = gridmoor::LayoutApplier::formatVersion;

}  // namespace

// Rethrows the error to pick its text by type. The pointer must not be null, since
// std::rethrow_exception requires an exception. Handlers are tried from top to bottom, so the
// general std::exception has to stay below the specific types.
std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const gridmoor::DeviceError& e) {
        if (e.isConnectionLost()) return gridmoor::tr("Arranzo lost the connection to your iPhone. Check the cable and try again.");
        return e.description();
    } catch (const gridmoor::IconStateError& e) {
        return e.description();
    } catch (const gridmoor::ComposerError& e) {
        return e.description();
    } catch (const gridmoor::EditError& e) {
        return e.description();
    } catch (const std::exception& e) {  // platform errors keep the platform's text
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Nothing is searched for until start is called. self_ is a shared pointer to the model's own
// address: closures keep weak copies of it, and those expire when the model is destroyed.
ConnectionModel::ConnectionModel(Collaborators collaborators, Scheduler& scheduler, std::chrono::steady_clock::duration pollInterval,
                                 QObject* parent)
    : QObject(parent),
      collaborators_(std::move(collaborators)),
      scheduler_(scheduler),
      pollInterval_(pollInterval),
      self_(std::make_shared<ConnectionModel*>(this)),
      groups_(gridmoor::GroupDefinition::defaults()) {}

ConnectionModel::~ConnectionModel() {
    stop(realWatch_);
    stopQuietRetry();
    stop(polling_);
    stop(watching_);
    editMessageTimer_.cancel();
}

// The order of the tests is the priority of the cards, as one is given at a time. If outcome_ and
// showingBackups_ are both set, the result card is returned first, and the backups card only once
// outcome_ is cleared.
std::optional<Modal> ConnectionModel::modal() const {
    if (migrationFailure_) return Modal{Modal::Case::migrationFailure, *migrationFailure_, {}};
    if (outcome_) return Modal{Modal::Case::outcome, {}, {}};
    if (restoreCandidate_) return Modal{Modal::Case::confirmRestore, {}, restoreCandidate_};
    if (trashCandidate_) return Modal{Modal::Case::confirmTrash, {}, trashCandidate_};
    if (confirmingApply_) return Modal{Modal::Case::confirmApply, {}, {}};
    if (showingBackups_) return Modal{Modal::Case::backups, {}, {}};
    if (askingStoreLookupFor_) return Modal{Modal::Case::storeLookupQuestion, {}, {}};
    if (forgettingChoices_) return Modal{Modal::Case::forgetChoices, {}, {}, *forgettingChoices_};
    if (copyTargets_) return Modal{Modal::Case::copyToPhones, {}, {}};
    if (copyResults_) return Modal{Modal::Case::copyResult, {}, {}};
    if (realPhoneOffer_) return Modal{Modal::Case::switchToPhone, {}, {}};
    return std::nullopt;
}

void ConnectionModel::setQuitting() {
    if (quitting_) return;
    quitting_ = true;
    emit changed();
}

// busy_ is tested besides the phase because reading again from a ready phone leaves the phase at
// ready while the worker runs.
bool ConnectionModel::canAct() const { return phase_.kind == Phase::Case::ready && !busy_ && !modal() && !quitting_; }

void ConnectionModel::start() {
    if (!migrationFailure_) migrationFailure_ = MigrationNotice::takeFailure();
    // A running search, an open session or a starting demo is left as it is, so calling start
    // twice does not make two loops. The signal is still sent because a migration notice may just
    // have been taken.
    if (polling_ || session_ || demo_ == Demo::starting) {
        emit changed();
        return;
    }
    phase_ = Phase::searching();
    // Each search gets a Loop of its own, so the cancelled flag of an earlier one stays set for
    // the closures that still hold it.
    polling_ = std::make_shared<Loop>();
    poll(polling_);
    emit changed();
}

// One round of the search. No phone means searching, one is connected to at once, and several are
// offered as a choice while the rounds go on. With two phones listed the phase is choosing; if one
// is unplugged, the next round lists one and connects to it.
void ConnectionModel::poll(const std::shared_ptr<Loop>& loop) {
    if (loop->cancelled) return;
    // The loop holds its own transport and only a weak hold on the controller.
    struct Listed {
        std::vector<gridmoor::DeviceInfo> devices;
        bool daemonUnreachable = false;
    };
    scheduler_.background<Listed>(
        [transport = collaborators_.transport] {
            try {
                return Listed{transport->listDevices(), false};
            } catch (const gridmoor::DeviceError& e) {  // a failing list counts as no phone
                return Listed{{}, e.isDaemonUnreachable()};
            } catch (...) {
                return Listed{};
            }
        },
        [self = std::weak_ptr(self_), loop](Scheduler::Outcome<Listed> outcome) {
            const auto alive = self.lock();
            if (!alive || loop->cancelled) return;
            ConnectionModel& model = **alive;
            const Listed listed = std::move(outcome).get();
            const auto& devices = listed.devices;
            model.daemonUnreachable_ = listed.daemonUnreachable;
            if (devices.size() == 1) {
                if (model.polling_) model.polling_.reset();  // ends by itself, not cancelled
                model.connect(devices.front());
                return;
            }
            model.phase_ = devices.empty() ? Phase::searching() : Phase::choosing(devices);
            emit model.changed();
            // The next round is timed only after this one has landed, so a slow listing never
            // overlaps with another of the same loop. The timer is kept in the loop so that
            // cancelling the loop stops it too.
            loop->pause = model.scheduler_.after(model.pollInterval_, [self, loop] {
                if (const auto again = self.lock()) (*again)->poll(loop);
            });
        });
}

// Takes the member by reference so that it ends up null, which is what isPolling and isWatching
// test. Closures with their own copy of the pointer still see the cancelled flag.
void ConnectionModel::stop(std::shared_ptr<Loop>& loop) {
    if (!loop) return;
    loop->cancel();
    loop.reset();
}

void ConnectionModel::connect(const gridmoor::DeviceInfo& device) {
    if (busy_) return;
    stop(polling_);
    stopQuietRetry();
    phase_ = Phase::connecting();
    const std::string udid = device.udid;
    // Kept before the phone has answered, because quietRetry opens this udid when the first
    // attempt fails without a session.
    udid_ = udid;
    // The result type is spelled out because it cannot be deduced from a lambda passed as a
    // std::function.
    run<std::shared_ptr<gridmoor::DeviceSession>>(
        [transport = collaborators_.transport, udid] { return transport->open(udid); },
        [this, udid](std::shared_ptr<gridmoor::DeviceSession> session) {
            session_ = std::move(session);
            lostConnection_ = false;
            discardedOnDisconnect_ = false;
            watch(udid);
            // This starts a second run from inside the first one's apply. It gets through because
            // run clears busy_ before calling apply; otherwise read would return at once.
            read();
        });
}

void ConnectionModel::read() {
    if (!session_ || busy_) return;
    // A ready phone stays in the ready phase, so its present layout remains available while the
    // new one is read.
    if (phase_.kind != Phase::Case::ready) phase_ = Phase::reading();
    activity_ = Activity{Activity::Case::reading};
    clearPending();
    // The session's name and version are read on the worker too: no session call on the UI thread.
    run<std::pair<gridmoor::Bytes, LayoutSnapshot>>(
        [session = session_] {
            // The closure owns a share of the session, so dropSession can let go of it on the
            // model while the worker is still using it.
            return std::pair{session->readIconState(formatVersion), LayoutSnapshot{session->name(), session->productVersion(), {}}};
        },
        [this](std::pair<gridmoor::Bytes, LayoutSnapshot> read) { landRead(std::move(read.first), std::move(read.second)); });
}

// Shared by read and quietRetry, both of which call it inside a try block: an exception from
// parsing or from the snapshot hook reaches fail, and the layout is not shown.
void ConnectionModel::landRead(gridmoor::Bytes bytes, LayoutSnapshot snapshot) {
    snapshot.layout = gridmoor::IconState::parse(bytes);
    if (collaborators_.snapshot && session_) {
        const SnapshotHook& hook = *collaborators_.snapshot;
        hook.write(hook.directory, snapshot, *session_);  // a failure fails the read
        hook.quit();
    }
    show(std::move(snapshot));
    activity_.reset();
}

namespace {

// The failures that end when the user acts on the phone (taps Trust, unlocks it), which the
// controller watches for by itself.
bool waitsForTheUser(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const gridmoor::DeviceError& e) {
        // A locked phone gives true and is tried again; a timeout gives false and waits for the
        // user to press on.
        return e.kind() == gridmoor::DeviceError::Kind::notPaired || e.kind() == gridmoor::DeviceError::Kind::deviceLocked;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Taking a new token makes earlier timers and attempts stale. If the token goes from 4 to 5, a
// timer or answer still carrying 4 no longer matches and does nothing.
void ConnectionModel::scheduleQuietRetry() {
    const int token = ++quietToken_;
    quietRetry_ = scheduler_.after(pollInterval_, [self = std::weak_ptr(self_), token] {
        const auto alive = self.lock();
        if (alive && (*alive)->quietToken_ == token) (*alive)->quietRetry(token);
    });
}

// Cancelling the timer alone would not reach an attempt already on a worker, which is why the
// token moves as well.
void ConnectionModel::stopQuietRetry() {
    ++quietToken_;  // an attempt in flight lands nowhere
    quietRetry_.cancel();
}

// Goes straight to the scheduler instead of through run, which would set busy_ and block connect
// and read while the phone is merely being tried. An attempt that finds other work under way puts
// itself off by one interval.
void ConnectionModel::quietRetry(int token) {
    if (phase_.kind != Phase::Case::failed) return;
    if (busy_) {
        scheduleQuietRetry();
        return;
    }
    // With a session, the layout is read again; without one, the phone is opened, which reads
    // its pairing record and starts a session only once there is one. The screen keeps saying
    // what is wrong until the phone answers.
    struct Answer {
        std::shared_ptr<gridmoor::DeviceSession> opened;
        std::optional<std::pair<gridmoor::Bytes, LayoutSnapshot>> read;
    };
    scheduler_.background<Answer>(
        [transport = collaborators_.transport, session = session_, udid = udid_]() -> Answer {
            if (!session) return Answer{transport->open(udid), std::nullopt};
            return Answer{nullptr, std::pair{session->readIconState(formatVersion), LayoutSnapshot{session->name(), session->productVersion(), {}}}};
        },
        [self = std::weak_ptr(self_), token](Scheduler::Outcome<Answer> outcome) {
            const auto alive = self.lock();
            if (!alive) return;
            ConnectionModel& model = **alive;
            // Everything is tested again because the user may have connected, retried or started
            // other work while the worker waited for the phone.
            if (model.quietToken_ != token || model.phase_.kind != Phase::Case::failed || model.busy_) return;
            try {
                Answer answer = std::move(outcome).get();
                if (answer.opened) {
                    model.session_ = std::move(answer.opened);
                    model.lostConnection_ = false;
                    model.discardedOnDisconnect_ = false;
                    model.watch(model.udid_);
                    model.read();
                } else if (answer.read) {
                    model.landRead(std::move(answer.read->first), std::move(answer.read->second));
                }
            } catch (...) {
                // For a phone still untrusted or locked, fail schedules the next attempt, and this
                // is what keeps the retries going.
                model.fail(std::current_exception());  // the words follow what the phone says now
            }
            emit model.changed();
        });
}

void ConnectionModel::show(LayoutSnapshot snapshot) {
    if (!session_) return;  // the phone went away while it was read
    // Copied first, because the next line moves the snapshot into the phase.
    geometry_ = snapshot.geometry;
    phase_ = Phase::ready(std::move(snapshot));
    loadIcons();
    readInstalledApps();  // apps come and go on the phone: the list is read with every layout
}

// Runs work on a worker and apply with its result, sending changed at the start and after landing.
// It does not test busy_ itself, so callers such as connect and read do that first. An exception
// from either work or apply ends in fail.
template <typename T>
void ConnectionModel::run(std::function<T()> work, std::function<void(T)> apply) {
    busy_ = true;
    emit changed();
    scheduler_.background<T>(std::move(work), [self = std::weak_ptr(self_), apply = std::move(apply)](Scheduler::Outcome<T> outcome) {
        const auto alive = self.lock();
        if (!alive) return;
        ConnectionModel& model = **alive;
        // Cleared before apply so that apply can start a further run, which sets it again.
        model.busy_ = false;
        try {
            apply(std::move(outcome).get());
        } catch (...) {
            model.fail(std::current_exception());
        }
        emit model.changed();
    });
}

// Turns an error into the failed phase. The session is kept: after a read refused by a locked
// phone, quietRetry reads again over the same session, while a failed first open leaves none and
// the phone is opened anew.
void ConnectionModel::fail(std::exception_ptr error) {
    busy_ = false;
    activity_.reset();
    auto [message, hint] = failure(error);
    phase_ = Phase::failed(std::move(message), std::move(hint));
    // Only an untrusted or locked phone is tried again by itself: the user is busy on the phone.
    if (waitsForTheUser(error)) {
        scheduleQuietRetry();
    } else {
        stopQuietRetry();
    }
}

// Stops the previous watch first, so one loop at a time follows the connected phone.
void ConnectionModel::watch(const std::string& udid) {
    stop(watching_);
    watching_ = std::make_shared<Loop>();
    watchAfterPause(watching_, udid);
}

// One round: wait an interval, list the phones, then either arm the next round or report the phone
// gone. At the default interval of 2 seconds, an unplugged phone is noticed about 2 seconds later
// at most, plus the time the listing takes, unless the model is busy.
void ConnectionModel::watchAfterPause(const std::shared_ptr<Loop>& loop, const std::string& udid) {
    if (loop->cancelled) return;
    loop->pause = scheduler_.after(pollInterval_, [self = std::weak_ptr(self_), loop, udid, transport = collaborators_.transport] {
        if (loop->cancelled || self.expired()) return;
        (*self.lock())->scheduler_.background<std::optional<std::vector<gridmoor::DeviceInfo>>>(
            [transport]() -> std::optional<std::vector<gridmoor::DeviceInfo>> {
                try {
                    return transport->listDevices();
                } catch (...) {  // a failing list never counts as a disconnect
                    return std::nullopt;
                }
            },
            [self, loop, udid](Scheduler::Outcome<std::optional<std::vector<gridmoor::DeviceInfo>>> outcome) {
                const auto alive = self.lock();
                if (!alive || loop->cancelled) return;
                ConnectionModel& model = **alive;
                const auto devices = std::move(outcome).get();
                // No list at all means the answer is unknown and counts as present, whereas an
                // empty list means the phone is gone. While busy, absence is ignored, so the
                // running operation ends with its own result and a later round decides.
                const bool present = !devices || model.busy_ ||
                                     std::any_of(devices->begin(), devices->end(),
                                                 [&](const gridmoor::DeviceInfo& d) { return d.udid == udid; });
                if (present) {
                    model.watchAfterPause(loop, udid);
                } else {
                    model.disconnected();
                }
            });
    });
}

void ConnectionModel::disconnected() {
    if (watching_) watching_.reset();  // ends by itself
    stopQuietRetry();
    dropSession();
    // Must come before clearPending, after which there would be no target left to report as
    // discarded.
    discardedOnDisconnect_ = pending_.target().has_value();
    lostConnection_ = true;
    clearPending();
    activity_.reset();
    confirmingApply_ = false;
    restoreCandidate_.reset();
    showingBackups_ = false;
    trashCandidate_.reset();
    askingStoreLookupFor_.reset();
    // The session has to be dropped by now, as start does not search while one is held. outcome_
    // is not cleared above, so a result card can outlive the connection.
    start();
}

// The search and the session both have to go first, or start would return without searching.
// Unlike disconnected, this leaves lostConnection_ and the pending target alone; the target goes
// with the next read.
void ConnectionModel::retry() {
    stopQuietRetry();
    stop(polling_);
    stop(watching_);
    dropSession();
    start();
}

// Releases only the model's hold on the session; a worker that captured it keeps it alive until
// its call returns. What was read about installed apps belongs to that phone and goes too.
void ConnectionModel::dropSession() {
    session_.reset();
    installedApps_.reset();
    installedAppsFailure_.reset();
    readingInstalledApps_ = false;
    // The icons still to come would be asked of the phone that is gone, each perhaps waiting
    // out the library's limit; the next layout shown loads them again.
    if (collaborators_.icons) collaborators_.icons->cancelLoading();
}

std::pair<std::string, std::optional<std::string>> ConnectionModel::failure(std::exception_ptr error) {
    using Kind = gridmoor::DeviceError::Kind;
    try {
        std::rethrow_exception(error);
    } catch (const gridmoor::DeviceError& e) {
        // The kinds named here keep their own texts even if they also count as a lost connection,
        // since that is tested only in the default case. Other kinds show their own description
        // without a hint.
        switch (e.kind()) {
            case Kind::deviceNotFound: return {gridmoor::tr("Your iPhone was disconnected."), gridmoor::tr("Plug the USB cable back in.")};
            case Kind::notPaired:
                return {gridmoor::tr("Your iPhone doesn’t trust this Mac yet."),
                        gridmoor::tr("Unlock your iPhone. When “Trust This Computer?” appears, tap Trust, enter your passcode, and try "
                                     "again. If it doesn’t appear, unplug the cable and plug it back in.")};
            case Kind::deviceLocked: return {gridmoor::tr("Your iPhone is locked."), gridmoor::tr("Unlock it and try again.")};
            case Kind::timeout:
                return {gridmoor::tr("Your iPhone isn’t responding."), gridmoor::tr("Reconnect the cable, unlock your iPhone, and try again.")};
            default:
                if (e.isConnectionLost()) {
                    return {gridmoor::tr("Arranzo lost the connection to your iPhone."), gridmoor::tr("Check the cable and try again.")};
                }
                return {e.description(), std::nullopt};
        }
    } catch (...) {
        // Errors that are not DeviceErrors get their text from describe, which returns a single
        // string, so there is no hint. The current exception is still available because this runs
        // inside the handler.
        return {describe(std::current_exception()), std::nullopt};
    }
}

}  // namespace arranzo
