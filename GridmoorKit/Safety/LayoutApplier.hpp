#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceKit/DeviceTransport.hpp"
#include "LayoutModel/IconState.hpp"
#include "LayoutModel/LayoutDiff.hpp"
#include "LayoutModel/Records.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "Safety/Backup.hpp"

namespace gridmoor {

/// How the applier waits for the phone to show a write. A phone applies a layout a moment
/// after it arrives, and may bring back App Library apps in more than one pass, so the layout
/// is read again after growing pauses until it matches what was written, or two reads in a
/// row agree on something other than the layout from before the write, or `bound` has passed.
struct ReadBackPacing {
    std::vector<std::chrono::milliseconds> pauses{std::chrono::milliseconds(250), std::chrono::milliseconds(500),
                                                  std::chrono::milliseconds(1000), std::chrono::milliseconds(2000)};
    std::chrono::milliseconds bound{5000};
    /// The clock and the pause; tests give ones that only pretend.
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    std::function<void(std::chrono::milliseconds)> sleep;  // none: the calling thread sleeps
};

/// The write was refused before it reached the phone.
class ApplyError : public std::exception {
public:
    enum class Kind { preflightFailed };

    explicit ApplyError(std::vector<PreflightViolation> violations);
    Kind kind() const { return Kind::preflightFailed; }
    const std::vector<PreflightViolation>& violations() const { return violations_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const ApplyError& a, const ApplyError& b) { return a.violations_ == b.violations_; }

private:
    std::vector<PreflightViolation> violations_;
    std::string description_;
};

/// The connection to the phone was lost during a write, and trying again did not bring it
/// back: what the phone holds as far as Arranzo knows, and the backup taken before.
class ApplyInterrupted : public std::exception {
public:
    enum class Phone {
        original,  ///< nothing reached the phone, or a read after the cut showed the layout from before
        target,    ///< the phone took the write, but it could not be read back
        unknown,   ///< the write may or may not have reached it, and it could not be read
    };

    ApplyInterrupted(Phone phone, DeviceError cause, std::optional<Backup> backup);
    Phone phone() const { return phone_; }
    /// How many times the step that failed was tried.
    int attempts() const { return cause_.attempts(); }
    /// The device library's error, for the log; never shown.
    const DeviceError& cause() const { return cause_; }
    const std::optional<Backup>& backup() const { return backup_; }
    /// What happened and what the phone holds now, in the user's words.
    std::string message(DeviceClass device) const;
    /// "original", "target", "unknown".
    static const char* phoneStateName(Phone phone);
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Phone phone_;
    DeviceError cause_;
    std::optional<Backup> backup_;
    std::string description_;
};

/// "The connection to your iPhone was lost (check the cable). Arranzo tried 4 times."
std::string connectionLostMessage(int attempts, DeviceClass device = DeviceClass::iPhone);

/// The only writer of layouts to the phone: read, back up, check, write, read back, compare.
/// One call is one pass; the first failing step raises its error unchanged, and nothing is
/// written after a refused check. A connection lost for good raises `ApplyInterrupted`, which
/// says what the phone holds. A write cut under way is followed by a read on a new connection:
/// the target shown is read back as usual; the layout from before means the write never
/// arrived, and it is written once more (the backup taken first stays the only one). While the
/// layout is being written, the backup store keeps a `WriteRecord` of it.
class LayoutApplier {
public:
    /// The format version of every read and write of the layout.
    static constexpr const char* formatVersion = "2";

    /// `geometry` is the phone's Home Screen: its limits are checked before every write, and
    /// what arrives since a layout was read is placed within them.
    LayoutApplier(std::shared_ptr<DeviceSession> session, BackupStoring& backups, std::string archiveName,
                  const HomeScreenGeometry& geometry, ReadBackPacing pacing = {})
        : session_(std::move(session)),
          backups_(backups),
          archiveName_(std::move(archiveName)),
          geometry_(geometry),
          pacing_(std::move(pacing)) {}

    /// The phone the backups of this applier are recorded as coming from.
    void recordPhone(std::optional<BackupPhone> phone) { phone_ = std::move(phone); }

    /// Writes `target`. With `plannedFrom`, the layout the target was made from: apps installed
    /// on the phone since that read go into a folder named `archiveName` and apps deleted since
    /// are left out, instead of the check refusing the target for them.
    ApplyReport apply(const IconState& target, bool backingUp, const std::optional<IconState>& plannedFrom = std::nullopt);
    /// Writes a backup's layout as far as the phone can still hold it: apps deleted since are
    /// left out (and reported), apps the phone gained go into a folder named `archiveName`, and
    /// widgets added since are kept beside it, on a new last page, or on the last pages with
    /// room when the backup already has the most pages.
    ApplyReport restore(const Backup& backup, bool backingUp);

    /// Writes `layout`, made for another phone, to this one as `restore` writes a backup: apps
    /// this phone lacks are left out (`removedSinceBackup`), apps only it has go into a folder
    /// named `archiveName` (`installedSince`), and its own widgets are kept beside.
    ApplyReport copy(const IconState& layout, bool backingUp);

    /// The layout a restore writes: `backup` brought up to date with `current` as above.
    static IconState restoreTarget(IconState backup, const IconState& current, const std::string& archiveName,
                                   const HomeScreenGeometry& geometry, std::vector<std::string>* removed = nullptr);
    /// `target` brought up to date with the apps and widgets the phone gained or lost between
    /// `plannedFrom` and `current`; everything else stays as the target has it.
    static IconState upToDateTarget(IconState target, const IconState& plannedFrom, const IconState& current,
                                    const std::string& archiveName, const HomeScreenGeometry& geometry,
                                    std::vector<std::string>* installed = nullptr, std::vector<std::string>* deleted = nullptr);

private:
    ApplyReport write(const IconState& current, const IconState& target, std::optional<Backup> backup);
    // Sends the layout, once more when a cut write never arrived; the layout a read after a cut
    // showed, if one was needed. `backup` is only for what an interruption reports.
    std::optional<IconState> send(const IconState& current, const IconState& target, const std::optional<Backup>& backup, int& writes);
    // Reads the layout until the phone shows `target` or has settled (see ReadBackPacing),
    // starting from `first` when a read was already made.
    IconState readBack(const IconState& before, const IconState& target, std::optional<IconState> first = std::nullopt);
    IconState readLayout();
    // Reads the phone's layout before anything is written; a lost connection leaves it as it was.
    Bytes readBeforeWriting();

    std::shared_ptr<DeviceSession> session_;
    BackupStoring& backups_;
    std::string archiveName_;
    HomeScreenGeometry geometry_;
    ReadBackPacing pacing_;
    std::optional<BackupPhone> phone_;
};

}  // namespace gridmoor
