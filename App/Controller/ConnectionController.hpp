#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Controller/ControllerContext.hpp"

namespace arranzo {

class WindowController;

/// The connection to one phone: looking for it, opening it, reading its layout (and its
/// installed apps, for the App Library), noticing it go, and trying again by itself while it
/// waits for Trust or an unlock. Every device call runs on a worker through the scheduler.
class ConnectionController final : public QObject {
    Q_OBJECT

public:
    ConnectionController(ControllerContext& context, WindowController& window);
    ~ConnectionController() override;

    const Phase& phase() const { return phase_; }
    bool lostConnection() const { return lostConnection_; }
    bool discardedOnDisconnect() const { return discardedOnDisconnect_; }
    /// The last search could not reach the phone daemon at all (not installed or not running).
    bool daemonUnreachable() const { return daemonUnreachable_; }
    /// The udid of the phone connected last; empty before any.
    const std::string& connectedUdid() const { return udid_; }
    /// The Home Screen of the phone shown last: what the preview draws and every edit keeps.
    const gridmoor::HomeScreenGeometry& geometry() const { return geometry_; }
    /// A session with the phone is open.
    bool hasSession() const { return context_.session != nullptr; }
    bool isPolling() const { return polling_ != nullptr; }
    bool isWatching() const { return watching_ != nullptr; }
    std::chrono::steady_clock::duration pollInterval() const { return context_.pollInterval; }
    /// Why moving the earlier product's data failed, told once at the first start.
    const std::optional<std::string>& migrationFailure() const { return migrationFailure_; }
    void dismissMigrationFailure();

    /// Begins or resumes looking for a phone; takes a pending migration notice first.
    void start();
    /// Drops the connection and looks again. An untrusted or locked phone is also tried again by
    /// itself every poll interval, until it answers or fails otherwise.
    void retry();
    /// Opens a session with `device`; nothing while busy.
    void connect(const gridmoor::DeviceInfo& device);
    /// Reads the layout again from the connected phone; nothing without a session or while busy.
    void read();

    /// The phone's layout while one is shown; what edits start from when nothing is pending.
    const gridmoor::IconState* phoneLayout() const;
    /// The connected phone, as its backups record it.
    std::optional<gridmoor::BackupPhone> backupPhone() const;
    /// Reads the phone's layout, with its name and version, and its Home Screen's grid unless
    /// `known` (this session has given it already); on a worker.
    static std::pair<gridmoor::Bytes, LayoutSnapshot> readPhone(gridmoor::DeviceSession& session,
                                                                const std::optional<gridmoor::HomeScreenGeometry>& known);
    /// The grid the connected session gave with its first layout; none before that.
    std::optional<gridmoor::HomeScreenGeometry> sessionGeometry() const;
    /// Shows a layout the phone holds now (read, or read back after a write) and loads its icons
    /// and installed apps; nothing once the phone has gone.
    void show(LayoutSnapshot snapshot);

    /// The phone's installed apps, read after each layout (none before, or when it could not
    /// say), and why the last read of them failed.
    const std::optional<std::vector<gridmoor::InstalledApp>>& installedApps() const { return installedApps_; }
    bool readingInstalledApps() const { return readingInstalledApps_; }
    const std::optional<std::string>& installedAppsFailure() const { return installedAppsFailure_; }
    /// Asks the phone again which apps it has installed, on a worker; their icons follow.
    void readInstalledApps();

    /// Ends the connection, its loops and what it read, for a change of phone daemon.
    void reset();
    /// Where the demo phone stands while no daemon is looked at: connecting while it starts,
    /// failed when it ends.
    void setPhase(Phase phase);

    /// What to do when no phone daemon answers at all, in the user's words.
    static std::string daemonUnreachableAdvice();
    /// The texts of a failed device operation: a message and, for the errors a user can act on, a hint.
    static std::pair<std::string, std::optional<std::string>> failure(std::exception_ptr error);

signals:
    void changed();

private:
    using Loop = PollLoop;

    void poll(const std::shared_ptr<Loop>& loop);
    void watch(const std::string& udid);
    void watchAfterPause(const std::shared_ptr<Loop>& loop, const std::string& udid);
    void disconnected();
    void dropSession();
    void fail(std::exception_ptr error);
    // The end of a read: the layout parsed and shown (raises for bytes that are no layout).
    void landRead(gridmoor::Bytes bytes, LayoutSnapshot snapshot);
    // Tells of a write to this phone that an earlier run left unfinished, and forgets it.
    void noticeInterruptedWrite(const gridmoor::IconState& layout);
    // While the phone waits for Trust or an unlock, it is tried again every poll interval.
    void scheduleQuietRetry();
    void stopQuietRetry();
    void quietRetry(int token);
    // Loads the icons of the phone's layout and of the App Library, as one load.
    void loadIcons();
    template <typename T>
    void run(std::function<T()> work, std::function<void(T)> apply);

    ControllerContext& context_;
    WindowController& window_;
    std::shared_ptr<ConnectionController*> self_;  // held weakly by loops and deliveries

    Phase phase_;
    bool lostConnection_ = false;
    bool daemonUnreachable_ = false;
    bool discardedOnDisconnect_ = false;
    gridmoor::HomeScreenGeometry geometry_ = gridmoor::HomeScreenGeometry::iPhone;
    std::weak_ptr<gridmoor::DeviceSession> geometrySession_;  // the session `geometry_` was read from
    std::shared_ptr<Loop> polling_;
    std::shared_ptr<Loop> watching_;
    std::string udid_;  // of the phone last connected to
    std::weak_ptr<gridmoor::DeviceSession> wallpaperSession_;  // the connection the wallpaper was asked on
    Scheduler::Timer quietRetry_;
    int quietToken_ = 0;  // of the quiet retry that may land
    std::optional<std::string> migrationFailure_;
    std::optional<std::vector<gridmoor::InstalledApp>> installedApps_;
    bool readingInstalledApps_ = false;
    std::optional<std::string> installedAppsFailure_;
};

}  // namespace arranzo
