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
        // A device that does not know the question hangs up as a cut cable does: either way,
        // plain words.
        const std::string why = e.isConnectionLost() ? "it closed the connection without an answer" : e.description();
        return {defaultGeometry(kind), {"the " + device + " gave no Home Screen metrics (" + why + "); its default grid is used"}};
    }
    try {
        HomeScreenMetrics metrics = HomeScreenMetrics::read(plist::read(answer), kind);
        return {metrics.geometry, std::move(metrics.ignored)};
    } catch (const plist::Error& e) {
        return {defaultGeometry(kind), {"the " + device + "'s Home Screen metrics could not be read (" + e.what() + "); its default grid is used"}};
    }
}

}  // namespace gridmoor
