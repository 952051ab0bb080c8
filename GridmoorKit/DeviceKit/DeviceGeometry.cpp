#include "DeviceKit/DeviceGeometry.hpp"

#include "DeviceKit/DeviceTransport.hpp"
#include "LayoutModel/HomeScreenMetrics.hpp"
#include "PropertyList/Codec.hpp"

namespace gridmoor {

GeometryReading readHomeScreenGeometry(DeviceSession& session) {
    const DeviceClass kind = deviceClassNamed(session.deviceClass());
    const std::string device(deviceClassName(kind));
    Bytes answer;
    try {
        answer = session.homeScreenMetrics();
    } catch (const DeviceError& e) {
        return {defaultGeometry(kind), {"the " + device + " gave no Home Screen metrics (" + e.description() + "); its default grid is used"}};
    }
    try {
        HomeScreenMetrics metrics = HomeScreenMetrics::read(plist::read(answer), kind);
        return {metrics.geometry, std::move(metrics.ignored)};
    } catch (const plist::Error& e) {
        return {defaultGeometry(kind), {"the " + device + "'s Home Screen metrics could not be read (" + e.what() + "); its default grid is used"}};
    }
}

}  // namespace gridmoor
