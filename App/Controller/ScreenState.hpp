#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Controller/LayoutSnapshot.hpp"
#include "LayoutModel/Records.hpp"
#include "LayoutModel/WritePreflight.hpp"

namespace arranzo {

// What the controller tells its screen: the connection's phase, the work under way, the card up.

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
    enum class Case { analyzingColors, reading, lookingUp, sorting, applying, restoring, copying, waitingForWriter };
    Case kind = Case::reading;
    int done = 0, total = 0;  // analyzingColors; copying: the phones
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
    /// A write whose connection was lost for good, or one an earlier run left unfinished: what
    /// the phone holds, in words, and the backup taken before it, offered for a restore.
    struct Interrupted {
        std::string text;
        std::optional<gridmoor::Backup> backup;
        bool earlierRun = false;  // found at this read, left by a run that ended while it wrote
    };
    std::variant<Applied, Restored, Refused, Failed, Interrupted> value;

    /// Tells one result card from the next: the backup's file URL for a write that took one,
    /// else "written " + the number of ids written; "refused " + the violations; "failed " + the text.
    std::string id() const;
};

/// The card covering the screen, derived from the controller's fields.
struct Modal {
    enum class Case {
        migrationFailure, outcome, confirmRestore, confirmTrash, confirmApply, backups, storeLookupQuestion, forgetChoices,
        copyToPhones,  // the other phones, to check
        copyResult,    // each phone's outcome
        switchToPhone, // a real iPhone connected while the demo runs
    };
    Case kind;
    std::string reason;                     // migrationFailure
    std::optional<gridmoor::Backup> backup;  // confirmRestore, confirmTrash
    std::size_t count = 0;                  // forgetChoices: how many there are
};

/// Another phone a layout may be copied to: its name (it was opened to learn it), and whether
/// it is checked; one that could not be opened says why and cannot be.
struct CopyTarget {
    std::string udid;
    std::string name;
    bool checked = true;
    std::optional<std::string> problem;
    /// Its Home Screen, whose limits the copy keeps.
    gridmoor::HomeScreenGeometry geometry = gridmoor::HomeScreenGeometry::iPhone;
};

/// What copying did on one phone: written (its report, with its backup), refused by the check,
/// or failed.
struct CopyResult {
    std::string udid;
    std::string name;
    std::optional<gridmoor::ApplyReport> report;
    std::vector<gridmoor::PreflightViolation> refused;
    std::optional<std::string> error;

    /// "Everything made it", "3 apps it doesn’t have were left out · 1 app only it has went into
    /// a folder", the refusal or the error.
    std::string summary() const;
};

}  // namespace arranzo
