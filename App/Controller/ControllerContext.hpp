#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classifier/GroupDefinition.hpp"
#include "Classifier/RememberedChoices.hpp"
#include "Controller/GenreSource.hpp"
#include "Controller/IconLibrary.hpp"
#include "Controller/LayoutSnapshot.hpp"
#include "Controller/Scheduler.hpp"
#include "Controller/ScreenState.hpp"
#include "LayoutModel/Records.hpp"

// The phone and the backups are the controllers' business: their headers only name them.
namespace gridmoor {
class BackupStoring;
class DeviceSession;
class DeviceTransport;
}  // namespace gridmoor

namespace arranzo {

/// Written when a snapshot folder was given at launch: preview snapshots of the first layout
/// read (raising on failure, which fails the read), then the application is asked to quit.
struct SnapshotHook {
    std::filesystem::path directory;
    std::function<void(const std::filesystem::path& directory, const LayoutSnapshot& snapshot, gridmoor::DeviceSession& session)> write;
    std::function<void()> quit;
};

/// What the window's controllers work with: the phone daemon, the stores, the icons.
struct Collaborators {
    std::shared_ptr<gridmoor::DeviceTransport> transport;
    std::shared_ptr<gridmoor::BackupStoring> backupStore;
    IconLibrary* icons = nullptr;  // shared with the views; outlives the controller
    GenreSource genreSource;
    std::optional<SnapshotHook> snapshot;
    /// Where what the user taught by moving apps is kept; none: nothing is remembered.
    std::optional<gridmoor::ChoicesFile> choices;
};

/// What the controllers of one window share: their collaborators (the demo phone swaps the
/// stores), the scheduler, the purpose groups, and the one piece of work on the phone at a time.
/// Owned by the window's controller; every feature controller holds a reference.
struct ControllerContext {
    Collaborators collaborators;
    Scheduler& scheduler;
    std::chrono::steady_clock::duration pollInterval;
    std::vector<gridmoor::GroupDefinition> groups = gridmoor::GroupDefinition::defaults();
    /// The session with the phone connected, while there is one. Only the controllers talk to
    /// the phone: no view is given it.
    std::shared_ptr<gridmoor::DeviceSession> session;
    /// A call to the phone is under way: the commands wait.
    bool busy = false;
    /// The long-running work shown in the status area.
    std::optional<Activity> activity;
    /// The window is to close once the write in progress is done.
    bool quitting = false;
};

/// A repeated look at the phone daemon, until cancelled.
struct PollLoop {
    bool cancelled = false;
    Scheduler::Timer pause;
    void cancel() {
        cancelled = true;
        pause.cancel();
    }
    /// Cancels `loop`, if any, and lets it go.
    static void stop(std::shared_ptr<PollLoop>& loop) {
        if (!loop) return;
        loop->cancel();
        loop.reset();
    }
};

/// The description of an error as the cards show it after their own words: the error's own
/// description where it has one, else the platform's text.
std::string describe(std::exception_ptr error);

}  // namespace arranzo
