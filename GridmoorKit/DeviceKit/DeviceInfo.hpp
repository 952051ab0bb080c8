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

}  // namespace gridmoor
