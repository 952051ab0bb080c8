#include "DeviceKit/DeviceError.hpp"

#include "Localization/Text.hpp"
#include "gridmoor_core.h"

namespace gridmoor {

std::string_view kindName(DeviceError::Kind kind) {
    switch (kind) {
        case DeviceError::Kind::invalidArgument: return "invalidArgument";
        case DeviceError::Kind::deviceNotFound: return "deviceNotFound";
        case DeviceError::Kind::notPaired: return "notPaired";
        case DeviceError::Kind::deviceLocked: return "deviceLocked";
        case DeviceError::Kind::timeout: return "timeout";
        case DeviceError::Kind::plist: return "plist";
        case DeviceError::Kind::idevice: return "idevice";
    }
    return "idevice";
}

DeviceError::DeviceError(Kind kind, std::string message, int attempts)
    : kind_(kind),
      message_(std::move(message)),
      attempts_(attempts),
      description_(std::string(kindName(kind)) + "(\"" + message_ + "\")") {}

DeviceError DeviceError::fromLastCoreError(std::int32_t code) {
    const char* text = gm_last_error_message();
    DeviceError error = fromCoreError(code, text ? text : "");
    error.attempts_ = gm_last_error_attempts();
    return error;
}

DeviceError DeviceError::fromCoreError(std::int32_t code, std::string message) {
    switch (code) {
        case GM_ERR_INVALID_ARGUMENT: return DeviceError(Kind::invalidArgument, std::move(message));
        case GM_ERR_NOT_FOUND: return DeviceError(Kind::deviceNotFound, std::move(message));
        case GM_ERR_NOT_PAIRED: return DeviceError(Kind::notPaired, std::move(message));
        case GM_ERR_LOCKED: return DeviceError(Kind::deviceLocked, std::move(message));
        case GM_ERR_TIMEOUT: return DeviceError(Kind::timeout, std::move(message));
        case GM_ERR_PLIST: return DeviceError(Kind::plist, std::move(message));
        default: return DeviceError(Kind::idevice, std::move(message));
    }
}

std::string daemonUnreachableAdvice() {
    return tr("Arranzo can’t reach usbmuxd, the system service that talks to iPhones over USB. On Debian and Ubuntu, "
              "install it with “sudo apt install usbmuxd”, then plug your iPhone in again.");
}

bool DeviceError::isDaemonUnreachable() const {
    return kind_ == Kind::idevice && message_.find(GM_DAEMON_UNREACHABLE_TEXT) != std::string::npos;
}

}  // namespace gridmoor

namespace gridmoor {

bool DeviceError::isConnectionLost() const {
    return kind_ == Kind::idevice && message_.find(GM_CONNECTION_LOST_TEXT) != std::string::npos && !isDaemonUnreachable();
}

}  // namespace gridmoor
