#include "DeviceKit/DeviceError.hpp"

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

DeviceError::DeviceError(Kind kind, std::string message)
    : kind_(kind),
      message_(std::move(message)),
      description_(std::string(kindName(kind)) + "(\"" + message_ + "\")") {}

}  // namespace gridmoor
