#pragma once

#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "AppCatalog/ITunesLookup.hpp"
#include "Classifier/GroupDefinition.hpp"
#include "Controller/IconLibrary.hpp"
#include "Controller/LayoutSnapshot.hpp"
#include "Controller/Scheduler.hpp"
#include "DeviceKit/DeviceTransport.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "Safety/Backup.hpp"
#include "Safety/LayoutApplier.hpp"

namespace arranzo {

/// Where the connection stands.
struct Phase {
    enum class Case { searching, choosing, connecting, reading, ready, failed };
    Case kind = Case::searching;
    std::vector<gridmoor::DeviceInfo> devices;  // choosing
    std::optional<LayoutSnapshot> snapshot;     // ready
    std::string message;                        // failed
    std::optional<std::string> hint;            // failed

    static Phase searching() { return {}; }
    static Phase choosing(std::vector<gridmoor::DeviceInfo> devices) { return {Case::choosing, std::move(devices), {}, {}, {}}; }
    static Phase connecting() { return {Case::connecting, {}, {}, {}, {}}; }
    static Phase reading() { return {Case::reading, {}, {}, {}, {}}; }
    static Phase ready(LayoutSnapshot snapshot) { return {Case::ready, {}, std::move(snapshot), {}, {}}; }
    static Phase failed(std::string message, std::optional<std::string> hint) {
        return {Case::failed, {}, {}, std::move(message), std::move(hint)};
    }
    friend bool operator==(const Phase&, const Phase&) = default;
};

/// The long-running work in progress, shown in the status area.
struct Activity {
    enum class Case { analyzingColors, reading, sorting, applying, restoring };
    Case kind = Case::reading;
    int done = 0, total = 0;  // analyzingColors
    friend bool operator==(const Activity&, const Activity&) = default;
};

/// The content of the result card.
struct ApplyOutcome {
    struct Applied {
        gridmoor::ApplyReport report;
    };
    struct Restored {
        gridmoor::ApplyReport report;
        gridmoor::Backup from;
    };
    struct Refused {
        std::vector<gridmoor::PreflightViolation> violations;
    };
    struct Failed {
        std::string text;
    };
    std::variant<Applied, Restored, Refused, Failed> value;
};

/// The card covering the screen, derived from the controller's fields.
struct Modal {
    enum class Case { migrationFailure, outcome, confirmRestore, confirmTrash, confirmApply, backups };
    Case kind;
    std::string reason;                     // migrationFailure
    std::optional<gridmoor::Backup> backup;  // confirmRestore, confirmTrash
};

/// Written when a snapshot folder was given at launch: preview snapshots of the first layout
/// read (raising on failure, which fails the read), then the application is asked to quit.
struct SnapshotHook {
    std::filesystem::path directory;
    std::function<void(const std::filesystem::path& directory, const LayoutSnapshot& snapshot, gridmoor::DeviceSession& session)> write;
    std::function<void()> quit;
};

/// App Store genres for bundle ids; called on a worker; may raise.
using GenreSource = std::function<gridmoor::GenreMap(const std::vector<std::string>& bundleIds)>;

/// The controller behind one window: the connection to one phone and everything the screen
/// shows. Lives on the UI thread; every device call runs on a worker through the scheduler.
/// Views read its fields and call its operations; `changed` tells them to look again.
class ConnectionModel final : public QObject {
    Q_OBJECT

public:
    struct Collaborators {
        std::shared_ptr<gridmoor::DeviceTransport> transport;
        std::shared_ptr<gridmoor::BackupStoring> backupStore;
        IconLibrary* icons = nullptr;  // shared with the views; outlives the controller
        GenreSource genreSource;
        std::optional<SnapshotHook> snapshot;
    };

    ConnectionModel(Collaborators collaborators, Scheduler& scheduler,
                    std::chrono::steady_clock::duration pollInterval = std::chrono::seconds(2), QObject* parent = nullptr);
    ~ConnectionModel() override;

    // The fields, in the order views and later flows rely on.
    const Phase& phase() const { return phase_; }
    bool lostConnection() const { return lostConnection_; }
    bool discardedOnDisconnect() const { return discardedOnDisconnect_; }
    bool busy() const { return busy_; }
    const std::optional<gridmoor::IconState>& pendingTarget() const { return pendingTarget_; }
    const std::optional<std::string>& pendingOrigin() const { return pendingOrigin_; }
    int editCount() const { return editCount_; }
    const std::optional<std::string>& editMessage() const { return editMessage_; }
    int editMessageToken() const { return editMessageToken_; }
    const std::optional<ApplyOutcome>& outcome() const { return outcome_; }
    const std::vector<gridmoor::Backup>& backups() const { return backups_; }
    const std::optional<Activity>& activity() const { return activity_; }
    bool confirmingApply() const { return confirmingApply_; }
    bool showingBackups() const { return showingBackups_; }
    const std::optional<gridmoor::Backup>& restoreCandidate() const { return restoreCandidate_; }
    int backupSelection() const { return backupSelection_; }
    const std::optional<gridmoor::Backup>& trashCandidate() const { return trashCandidate_; }
    const std::optional<std::string>& migrationFailure() const { return migrationFailure_; }
    const std::vector<gridmoor::GroupDefinition>& groups() const { return groups_; }
    IconLibrary* icons() const { return collaborators_.icons; }
    const std::shared_ptr<gridmoor::DeviceSession>& session() const { return session_; }
    bool isPolling() const { return polling_ != nullptr; }
    bool isWatching() const { return watching_ != nullptr; }
    std::chrono::steady_clock::duration pollInterval() const { return pollInterval_; }

    std::optional<Modal> modal() const;
    /// Ready, not busy and no card up: the organize and apply commands may start.
    bool canAct() const;

    /// Begins or resumes looking for a phone; takes a pending migration notice first.
    void start();
    /// Drops the connection and looks again.
    void retry();
    /// Opens a session with `device`; nothing while busy.
    void connect(const gridmoor::DeviceInfo& device);
    /// Reads the layout again from the connected phone; nothing without a session or while busy.
    void read();
    /// Stores a proposed layout and how it came about; the edit count starts again.
    void setPending(gridmoor::IconState target, std::string origin);
    /// Drops the pending target, its origin and its edit count.
    void clearPending();

    /// The texts of a failed device operation: a message and, for the errors a user can act on, a hint.
    static std::pair<std::string, std::optional<std::string>> failure(std::exception_ptr error);

signals:
    void changed();

private:
    struct Loop;

    void poll(const std::shared_ptr<Loop>& loop);
    void watch(const std::string& udid);
    void watchAfterPause(const std::shared_ptr<Loop>& loop, const std::string& udid);
    void disconnected();
    void show(LayoutSnapshot snapshot);
    void fail(std::exception_ptr error);
    void stop(std::shared_ptr<Loop>& loop);
    template <typename T>
    void run(std::function<T()> work, std::function<void(T)> apply);

    Collaborators collaborators_;
    Scheduler& scheduler_;
    std::chrono::steady_clock::duration pollInterval_;
    std::shared_ptr<ConnectionModel*> self_;  // held weakly by loops and deliveries

    Phase phase_;
    bool lostConnection_ = false;
    bool discardedOnDisconnect_ = false;
    bool busy_ = false;
    std::optional<gridmoor::IconState> pendingTarget_;
    std::optional<std::string> pendingOrigin_;
    int editCount_ = 0;
    std::optional<std::string> editMessage_;
    int editMessageToken_ = 0;
    std::optional<ApplyOutcome> outcome_;
    std::vector<gridmoor::Backup> backups_;
    std::optional<Activity> activity_;
    bool confirmingApply_ = false;
    bool showingBackups_ = false;
    std::optional<gridmoor::Backup> restoreCandidate_;
    int backupSelection_ = 0;
    std::optional<gridmoor::Backup> trashCandidate_;
    std::optional<std::string> migrationFailure_;
    std::vector<gridmoor::GroupDefinition> groups_;
    std::shared_ptr<gridmoor::DeviceSession> session_;
    std::shared_ptr<Loop> polling_;
    std::shared_ptr<Loop> watching_;
};

}  // namespace arranzo
