#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LayoutModel/HomeScreenGeometry.hpp"
#include "LayoutModel/IconState.hpp"
#include "LayoutModel/LayoutDiff.hpp"

namespace gridmoor {

// The records that travel with a layout: the phone it is on, the apps the phone has, the copies
// saved of it and what a write of it did. Plain values, which the device and safety libraries
// fill and the window shows.

/// A phone known to the USB multiplexing daemon. Its identity in lists is `udid`.
struct DeviceInfo {
    /// The unique device identifier, as the daemon reports it (its serial-number property).
    std::string udid;
    /// The daemon's handle for this attachment; it changes when the phone is plugged in again.
    std::uint32_t deviceId = 0;
    /// True for a USB attachment; false for a network one or an unknown kind.
    bool isUSB = false;

    friend bool operator==(const DeviceInfo&, const DeviceInfo&) = default;
};

/// An app installed on a phone that a Home Screen can show, whether or not a page holds it.
struct InstalledApp {
    std::string bundleId;
    std::string name;     // the phone's display name; the bundle id when it gives none
    std::string version;  // empty when the phone gives none
    bool system = false;  // one of the phone's own apps rather than one the user installed

    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

using BackupDate = std::chrono::system_clock::time_point;

/// The phone a backup was taken from.
struct BackupPhone {
    std::string udid;
    std::string name;  // as the phone called itself then; may be empty

    friend bool operator==(const BackupPhone&, const BackupPhone&) = default;
};

/// One saved copy of the phone's layout. Its identity in lists is `url`.
struct Backup {
    std::filesystem::path url;
    BackupDate date;
    std::int64_t size = 0;
    /// None for a backup that does not say (one saved before backups named their phone).
    std::optional<BackupPhone> phone;
    /// The Home Screen the backup was taken on; none for a backup that does not say (one saved
    /// before backups recorded it, or copied without its record).
    std::optional<HomeScreenGeometry> geometry;

    friend bool operator==(const Backup&, const Backup&) = default;
};

/// What an apply or restore did: the backup it took, what it wrote, what the phone then held.
struct ApplyReport {
    std::optional<Backup> backup;
    IconState expected;
    IconState actual;
    LayoutDiff diff;
    /// On a restore: apps of the backup that the phone no longer has, left out of what was
    /// written, ascending.
    std::vector<std::string> removedSinceBackup;
    /// On an apply: apps installed on the phone since the layout the target was planned from,
    /// put in the archive folder, and apps deleted since, left out; ascending.
    std::vector<std::string> installedSince, deletedSince;
    /// How many times the layout was sent: 2 when a write cut on its way never arrived and was
    /// sent again.
    int writes = 1;

    /// Apps the phone holds that the written layout did not: brought back by iOS, reported apart.
    const std::vector<std::string>& addedByiOS() const { return diff.added; }
    /// Widgets and other kept items written but not read back: the phone dropped them.
    std::int64_t lostOtherItems() const {
        const auto sent = static_cast<std::int64_t>(expected.otherItemCount()), read = static_cast<std::int64_t>(actual.otherItemCount());
        return sent > read ? sent - read : 0;
    }
    /// The phone holds what was written, apart from apps it added itself; no widget was lost.
    bool isVerified() const { return diff.missing.empty() && diff.moved.empty() && diff.reordered.empty() && lostOtherItems() == 0; }
};

/// "2 apps installed since were put in Archive · 1 deleted app left out"; empty when the phone
/// did not change between the read the target was planned from and the write.
std::string phoneChangedSummary(const ApplyReport& report, const std::string& archiveName);

}  // namespace gridmoor
