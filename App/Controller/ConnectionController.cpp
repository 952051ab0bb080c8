#include "Controller/ConnectionController.hpp"

#include <algorithm>

#include "Controller/WindowController.hpp"
#include "DeviceKit/DeviceError.hpp"
#include "DeviceKit/DeviceGeometry.hpp"
#include "Launch/MigrationNotice.hpp"
#include "Localization/Text.hpp"
#include "Safety/LayoutApplier.hpp"
#include "DeviceKit/DeviceTransport.hpp"
#include "Safety/Backup.hpp"
#include "Safety/DeviceWriteLock.hpp"

namespace arranzo {

namespace {

// The format version of every layout read: the applier's.
const std::string formatVersion = gridmoor::LayoutApplier::formatVersion;

}  // namespace

std::pair<gridmoor::Bytes, LayoutSnapshot> ConnectionController::readPhone(gridmoor::DeviceSession& session,
                                                                           const std::optional<gridmoor::HomeScreenGeometry>& known) {
    std::pair<gridmoor::Bytes, LayoutSnapshot> read{session.readIconState(formatVersion),
                                                    LayoutSnapshot{session.name(), session.productVersion(), {}}};
    if (known) {
        read.second.geometry = *known;
    } else {
        // After the layout, on its connection: a device that does not know the request closes
        // it, and only the steps after this one need a new one.
        const gridmoor::GeometryReading reading = gridmoor::readHomeScreenGeometry(session);
        read.second.geometry = reading.geometry;
        for (const std::string& note : reading.notes) qInfo("arranzo: Home Screen metrics: %s", note.c_str());
    }
    return read;
}

std::optional<gridmoor::HomeScreenGeometry> ConnectionController::sessionGeometry() const {
    if (!context_.session || geometrySession_.lock() != context_.session) return std::nullopt;
    return geometry_;
}

ConnectionController::ConnectionController(ControllerContext& context, WindowController& window)
    : context_(context), window_(window), self_(std::make_shared<ConnectionController*>(this)) {}

ConnectionController::~ConnectionController() {
    stopQuietRetry();
    Loop::stop(polling_);
    Loop::stop(watching_);
}

void ConnectionController::dismissMigrationFailure() {
    migrationFailure_.reset();
    emit changed();
}

const gridmoor::IconState* ConnectionController::phoneLayout() const {
    if (phase_.kind == Phase::Case::ready && phase_.snapshot) return &phase_.snapshot->layout;
    return nullptr;
}

std::optional<gridmoor::BackupPhone> ConnectionController::backupPhone() const {
    if (udid_.empty()) return std::nullopt;
    return gridmoor::BackupPhone{udid_, phase_.snapshot ? phase_.snapshot->deviceName : std::string()};
}

void ConnectionController::reset() {
    stopQuietRetry();
    Loop::stop(polling_);
    Loop::stop(watching_);
    dropSession();
    lostConnection_ = false;
    discardedOnDisconnect_ = false;
    daemonUnreachable_ = false;
    udid_.clear();
}

void ConnectionController::setPhase(Phase phase) {
    phase_ = std::move(phase);
    emit changed();
}

void ConnectionController::start() {
    if (!migrationFailure_) migrationFailure_ = MigrationNotice::takeFailure();
    if (polling_ || context_.session || window_.demoPhone().demo() == DemoController::Demo::starting) {
        emit changed();
        return;
    }
    phase_ = Phase::searching();
    polling_ = std::make_shared<Loop>();
    poll(polling_);
    emit changed();
}

void ConnectionController::poll(const std::shared_ptr<Loop>& loop) {
    if (loop->cancelled) return;
    // The loop holds its own transport and only a weak hold on the controller.
    struct Listed {
        std::vector<gridmoor::DeviceInfo> devices;
        bool daemonUnreachable = false;
    };
    context_.scheduler.background<Listed>(
        [transport = context_.collaborators.transport] {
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
            ConnectionController& connection = **alive;
            const Listed listed = std::move(outcome).get();
            const auto& devices = listed.devices;
            connection.daemonUnreachable_ = listed.daemonUnreachable;
            if (devices.size() == 1) {
                if (connection.polling_) connection.polling_.reset();  // ends by itself, not cancelled
                connection.connect(devices.front());
                return;
            }
            connection.phase_ = devices.empty() ? Phase::searching() : Phase::choosing(devices);
            emit connection.changed();
            loop->pause = connection.context_.scheduler.after(connection.context_.pollInterval, [self, loop] {
                if (const auto again = self.lock()) (*again)->poll(loop);
            });
        });
}

void ConnectionController::connect(const gridmoor::DeviceInfo& device) {
    if (context_.busy) return;
    Loop::stop(polling_);
    stopQuietRetry();
    phase_ = Phase::connecting();
    const std::string udid = device.udid;
    udid_ = udid;
    run<std::shared_ptr<gridmoor::DeviceSession>>(
        [transport = context_.collaborators.transport, udid] { return transport->open(udid); },
        [this, udid](std::shared_ptr<gridmoor::DeviceSession> session) {
            context_.session = std::move(session);
            lostConnection_ = false;
            discardedOnDisconnect_ = false;
            watch(udid);
            read();
        });
}

void ConnectionController::read() {
    if (!context_.session || context_.busy) return;
    if (phase_.kind != Phase::Case::ready) phase_ = Phase::reading();
    context_.activity = Activity{Activity::Case::reading};
    window_.editor().clearPending();
    // The session's name and version are read on the worker too: no session call on the UI thread.
    run<std::pair<gridmoor::Bytes, LayoutSnapshot>>(
        [session = context_.session, known = sessionGeometry()] { return readPhone(*session, known); },
        [this](std::pair<gridmoor::Bytes, LayoutSnapshot> read) { landRead(std::move(read.first), std::move(read.second)); });
}

void ConnectionController::landRead(gridmoor::Bytes bytes, LayoutSnapshot snapshot) {
    snapshot.layout = gridmoor::IconState::parse(bytes);
    if (context_.collaborators.snapshot && context_.session) {
        const SnapshotHook& hook = *context_.collaborators.snapshot;
        hook.write(hook.directory, snapshot, *context_.session);  // a failure fails the read
        hook.quit();
    }
    const gridmoor::IconState layout = snapshot.layout;
    show(std::move(snapshot));
    context_.activity.reset();
    noticeInterruptedWrite(layout);
}

void ConnectionController::noticeInterruptedWrite(const gridmoor::IconState& layout) {
    if (udid_.empty() || !context_.collaborators.backupStore || context_.busy) return;
    // A run that ended while it wrote to this phone: which layout the phone holds, told once.
    std::optional<gridmoor::WriteRecord> record;
    try {
        // The record of a write another program is making now is no interrupted one.
        if (!gridmoor::DeviceWriteLock::tryTake(udid_)) return;
        record = context_.collaborators.backupStore->interruptedWrite(udid_);
        if (record) context_.collaborators.backupStore->endWrite(udid_);
    } catch (...) {  // a record that cannot be read or removed is told all the same, or not at all
    }
    if (!record) return;
    std::optional<gridmoor::Backup> backup;
    if (record->backup) backup = gridmoor::FileBackupStore::describe(*record->backup);
    if (record->holds(layout) == gridmoor::WriteRecord::Holds::original) backup.reset();  // nothing to go back to
    window_.writer().showInterruption(ApplyOutcome::Interrupted{record->message(layout, geometry_.device), std::move(backup), true});
}

namespace {

// The failures that end when the user acts on the phone (taps Trust, unlocks it), which the
// controller watches for by itself.
bool waitsForTheUser(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const gridmoor::DeviceError& e) {
        return e.kind() == gridmoor::DeviceError::Kind::notPaired || e.kind() == gridmoor::DeviceError::Kind::deviceLocked;
    } catch (...) {
        return false;
    }
}

}  // namespace

void ConnectionController::scheduleQuietRetry() {
    const int token = ++quietToken_;
    quietRetry_ = context_.scheduler.after(context_.pollInterval, [self = std::weak_ptr(self_), token] {
        const auto alive = self.lock();
        if (alive && (*alive)->quietToken_ == token) (*alive)->quietRetry(token);
    });
}

void ConnectionController::stopQuietRetry() {
    ++quietToken_;  // an attempt in flight lands nowhere
    quietRetry_.cancel();
}

void ConnectionController::quietRetry(int token) {
    if (phase_.kind != Phase::Case::failed) return;
    if (context_.busy) {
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
    context_.scheduler.background<Answer>(
        [transport = context_.collaborators.transport, session = context_.session, udid = udid_, known = sessionGeometry()]() -> Answer {
            if (!session) return Answer{transport->open(udid), std::nullopt};
            return Answer{nullptr, readPhone(*session, known)};
        },
        [self = std::weak_ptr(self_), token](Scheduler::Outcome<Answer> outcome) {
            const auto alive = self.lock();
            if (!alive) return;
            ConnectionController& connection = **alive;
            if (connection.quietToken_ != token || connection.phase_.kind != Phase::Case::failed || connection.context_.busy) return;
            try {
                Answer answer = std::move(outcome).get();
                if (answer.opened) {
                    connection.context_.session = std::move(answer.opened);
                    connection.lostConnection_ = false;
                    connection.discardedOnDisconnect_ = false;
                    connection.watch(connection.udid_);
                    connection.read();
                } else if (answer.read) {
                    connection.landRead(std::move(answer.read->first), std::move(answer.read->second));
                }
            } catch (...) {
                connection.fail(std::current_exception());  // the words follow what the phone says now
            }
            emit connection.changed();
        });
}

void ConnectionController::show(LayoutSnapshot snapshot) {
    if (!context_.session) return;  // the phone went away while it was read
    geometry_ = snapshot.geometry;
    geometrySession_ = context_.session;
    phase_ = Phase::ready(std::move(snapshot));
    loadIcons();
    // Asked once a connection, after the icons: it changes rarely, and the kept one shows meanwhile.
    if (context_.collaborators.icons && wallpaperSession_.lock() != context_.session) {
        wallpaperSession_ = context_.session;
        context_.collaborators.icons->loadWallpaper(udid_, [session = context_.session] { return session->wallpaperPNG(); });
    }
    readInstalledApps();  // apps come and go on the phone: the list is read with every layout
}

template <typename T>
void ConnectionController::run(std::function<T()> work, std::function<void(T)> apply) {
    context_.busy = true;
    emit changed();
    context_.scheduler.background<T>(std::move(work), [self = std::weak_ptr(self_), apply = std::move(apply)](Scheduler::Outcome<T> outcome) {
        const auto alive = self.lock();
        if (!alive) return;
        ConnectionController& connection = **alive;
        connection.context_.busy = false;
        try {
            apply(std::move(outcome).get());
        } catch (...) {
            connection.fail(std::current_exception());
        }
        emit connection.changed();
    });
}

void ConnectionController::fail(std::exception_ptr error) {
    context_.busy = false;
    context_.activity.reset();
    auto [message, hint] = failure(error);
    phase_ = Phase::failed(std::move(message), std::move(hint));
    // Only an untrusted or locked phone is tried again by itself: the user is busy on the phone.
    if (waitsForTheUser(error)) {
        scheduleQuietRetry();
    } else {
        stopQuietRetry();
    }
}

void ConnectionController::watch(const std::string& udid) {
    Loop::stop(watching_);
    watching_ = std::make_shared<Loop>();
    watchAfterPause(watching_, udid);
}

void ConnectionController::watchAfterPause(const std::shared_ptr<Loop>& loop, const std::string& udid) {
    if (loop->cancelled) return;
    loop->pause = context_.scheduler.after(context_.pollInterval, [self = std::weak_ptr(self_), loop, udid, transport = context_.collaborators.transport] {
        if (loop->cancelled || self.expired()) return;
        (*self.lock())->context_.scheduler.background<std::optional<std::vector<gridmoor::DeviceInfo>>>(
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
                ConnectionController& connection = **alive;
                const auto devices = std::move(outcome).get();
                const bool present = !devices || connection.context_.busy ||
                                     std::any_of(devices->begin(), devices->end(),
                                                 [&](const gridmoor::DeviceInfo& d) { return d.udid == udid; });
                if (present) {
                    connection.watchAfterPause(loop, udid);
                } else {
                    connection.disconnected();
                }
            });
    });
}

void ConnectionController::disconnected() {
    if (watching_) watching_.reset();  // ends by itself
    stopQuietRetry();
    dropSession();
    discardedOnDisconnect_ = window_.editor().pendingTarget().has_value();
    lostConnection_ = true;
    window_.editor().clearPending();
    context_.activity.reset();
    // The cards of the phone that went; a result card stays.
    window_.writer().closeRequests();
    window_.organizer().dismissStoreLookupQuestion();
    start();
}

void ConnectionController::retry() {
    stopQuietRetry();
    Loop::stop(polling_);
    Loop::stop(watching_);
    dropSession();
    start();
}

void ConnectionController::dropSession() {
    context_.session.reset();
    installedApps_.reset();
    installedAppsFailure_.reset();
    readingInstalledApps_ = false;
    // The icons still to come would be asked of the phone that is gone, each perhaps waiting
    // out the library's limit; the next layout shown loads them again.
    if (context_.collaborators.icons) context_.collaborators.icons->cancelLoading();
}

void ConnectionController::readInstalledApps() {
    if (!context_.session) return;
    readingInstalledApps_ = true;
    // Not `busy`: the preview is usable while the list comes, and the session takes one call
    // at a time by itself.
    context_.scheduler.background<std::vector<gridmoor::InstalledApp>>(
        [session = context_.session] { return session->installedApps(); },
        [self = std::weak_ptr(self_), session = context_.session](Scheduler::Outcome<std::vector<gridmoor::InstalledApp>> outcome) {
            const auto alive = self.lock();
            if (!alive) return;
            ConnectionController& connection = **alive;
            if (connection.context_.session != session) return;  // another phone, or none, by now
            connection.readingInstalledApps_ = false;
            try {
                connection.installedApps_ = std::move(outcome).get();
                connection.installedAppsFailure_.reset();
                connection.loadIcons();
            } catch (...) {
                connection.installedAppsFailure_ = failure(std::current_exception()).first;
            }
            emit connection.changed();
        });
}

void ConnectionController::loadIcons() {
    if (!context_.collaborators.icons || !context_.session || !phoneLayout()) return;
    // One load for the layout's icons and the App Library's: a new load cancels the last.
    std::vector<std::string> ids = phoneLayout()->allBundleIds();
    if (installedApps_) {
        for (const gridmoor::InstalledApp& app : *installedApps_) ids.push_back(app.bundleId);
    }
    context_.collaborators.icons->load(ids, gridmoor::IconCache::fetchFrom(context_.session));
}

}  // namespace arranzo
