#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "LayoutModel/HomeScreenGeometry.hpp"
#include "PropertyList/Value.hpp"

namespace gridmoor {

/// "iPad" is an iPad; anything else (an "iPhone", an "iPod", nothing) is taken as an iPhone.
DeviceClass deviceClassNamed(std::string_view deviceClass);
/// The name lockdown gives the class: "iPhone" or "iPad".
std::string_view deviceClassName(DeviceClass kind);
/// The name of the class's system, which the version numbers: "iOS" or "iPadOS".
std::string_view systemName(DeviceClass kind);

/// The Home Screen a device of `kind` has when it does not say: an iPhone's 4 × 6 with a dock
/// of 4 and 3 × 3 folders; an iPad's 5 × 6 with a dock of up to 14 and 4 × 4 folders.
const HomeScreenGeometry& defaultGeometry(DeviceClass kind);

/// What a device's answer to the home-screen service's "getHomeScreenIconMetrics" gives.
struct HomeScreenMetrics {
    /// The device's Home Screen: what it reported where that is sane, its class's default elsewhere.
    HomeScreenGeometry geometry;
    /// What of the answer was not used and why ("homeScreenIconColumns: 12 is out of 3–8"),
    /// for the log; empty when all of it was.
    std::vector<std::string> ignored;

    /// Reads `answer`, a dictionary of counts and sizes (integers or reals, either for any key).
    /// A count is used only when whole and in its range (columns and rows 3–8, dock 1–20,
    /// folder columns and rows 2–6); the page grid, the folder grid and the screen are used whole
    /// or not at all, so that a half-reported grid never mixes with a default. The page limits
    /// are the device's when it reports fewer than the default's 15, never more. An answer that
    /// is no dictionary gives the default, said once.
    static HomeScreenMetrics read(const plist::Value& answer, DeviceClass kind);
};

/// A geometry as a record kept with a layout (in a backup, in a layout file): the answer a
/// device with this Home Screen gives, in its own keys, and "deviceClass" beside them.
plist::Dictionary geometryRecord(const HomeScreenGeometry& geometry);
/// A record read back: its class's default for what it does not give sanely (`ignored` says
/// what), so that a damaged record never yields an impossible grid. Raises nothing.
HomeScreenMetrics geometryFromRecord(const plist::Value& record);

}  // namespace gridmoor
