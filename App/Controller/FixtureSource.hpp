#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "Classifier/GroupID.hpp"
#include "Controller/LayoutSnapshot.hpp"
#include "DeviceKit/DeviceInfo.hpp"
#include "PropertyList/Value.hpp"

namespace arranzo {

/// Readers of a fixture directory: a folder that stands in for a phone.
///
///     current_raw.json        the Home Screen layout, as the phone's tree in JSON
///     installed-apps.json     the installed apps: {"apps": [{"bundleId", "name", "version",
///                             "system", "hidden"}]}, those only in the App Library too
///     icons/<bundle id>.png   one icon per app
///     wallpaper.png           the Home Screen wallpaper, as the phone renders it
///     itunes-lookup.json      an App Store lookup answer
///     manual-groups.json      group id → bundle ids, sorted by hand
///     device.json             the kind of device and its grid: {"deviceClass": "iPad",
///                             "homeScreenMetrics": {…}}, as lockdown and the home-screen
///                             service answer them; without it, a current iPhone
///
/// Every file is optional; a missing one fails only what needs it.
namespace FixtureSource {

/// Where the icon cache of a fixture launch lives: <temporary folder>/Arranzo-fixture-icons.
std::filesystem::path cacheDirectory();

/// What "device.json" says of the device: lockdown's class ("" when it says none) and the
/// answer to "getHomeScreenIconMetrics" (none when it gives none). Nothing for a missing file;
/// an unreadable one raises as `snapshot` does.
struct Device {
    std::string deviceClass;
    std::optional<gridmoor::plist::Value> homeScreenMetrics;
};
Device device(const std::filesystem::path& directory);

/// The layout of "current_raw.json", with device name "Fixture" and product version
/// "current_raw.json", on the grid "device.json" gives. Raises `gridmoor::FileError` for a missing or unreadable file,
/// `gridmoor::plist::Error` for invalid JSON, `gridmoor::IconStateError` for a wrong shape.
LayoutSnapshot snapshot(const std::filesystem::path& directory);

/// A function from bundle id to the bytes of <directory>/<bundle id>.png; empty bytes when
/// that file cannot be read, and for an id that would name a file outside the directory.
std::function<gridmoor::Bytes(const std::string& bundleId)> iconFetch(const std::filesystem::path& directory);

/// The bytes of "wallpaper.png", unchecked; none when it cannot be read or is larger than any
/// phone's wallpaper could be.
gridmoor::Bytes wallpaper(const std::filesystem::path& directory);

/// The apps of "installed-apps.json" that a Home Screen can show (not those marked "hidden"),
/// each once, at most 10000. Absent when the file cannot be read or is not an object with an
/// array "apps"; an entry without a string "bundleId" is passed over.
std::optional<std::vector<gridmoor::InstalledApp>> installedApps(const std::filesystem::path& directory);

/// "manual-groups.json" inverted: bundle id → group. Absent when the file cannot be read or
/// is not an object of arrays of strings. An id listed under two groups keeps the first.
std::optional<std::unordered_map<std::string, gridmoor::GroupID>> manualGroups(const std::filesystem::path& directory);

}  // namespace FixtureSource

}  // namespace arranzo
