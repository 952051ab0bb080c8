#include "Diagnostics/ModeSupport.hpp"

#include "DeviceKit/IdeviceTransport.hpp"

namespace arranzo::Diagnostics {

int probe() {
    try {
        const auto devices = gridmoor::IdeviceTransport().listDevices();
        log("probe ok: " + std::to_string(devices.size()) + " device(s)");
        return 0;
    } catch (...) {
        log("probe failed: " + error(std::current_exception()));
        return 1;
    }
}

}  // namespace arranzo::Diagnostics
