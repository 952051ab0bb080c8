#pragma once

#include <string>
#include <vector>

#include "LayoutModel/HomeScreenGeometry.hpp"

namespace gridmoor {

class DeviceSession;

/// A device's Home Screen as it was asked for, and what the log should be told about it.
struct GeometryReading {
    HomeScreenGeometry geometry;
    /// Why a value is its class's default instead of the device's ("homeScreenIconColumns: 12 is
    /// out of 3–8", "the iPad did not answer …"); empty when the device's whole answer was used.
    std::vector<std::string> notes;
};

/// Asks the device for its Home Screen's metrics, once; run it after the layout's read, on the
/// same connection. Never raises: a device that answers nothing (it closed the connection, which
/// the next step replaces) or badly gets its class's default for what it did not give.
GeometryReading readHomeScreenGeometry(DeviceSession& session);

}  // namespace gridmoor
