#pragma once

#include <cstdint>
#include <string>

namespace gridmoor {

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

}  // namespace gridmoor
