#pragma once

#include <array>
#include <string_view>

namespace gridmoor {

/// The kind of device, as lockdown's "DeviceClass" names it: it decides how the device is drawn
/// and named, and its Home Screen's defaults.
enum class DeviceClass { iPhone, iPad };

/// The shape of a device's Home Screen: its page grid, its dock, its folders, how many pages
/// it takes and its screen. Everything that lays out, checks or draws a page asks this value,
/// so that a device with another grid changes it in one place.
struct HomeScreenGeometry {
    DeviceClass device = DeviceClass::iPhone;
    int columns = 0;
    int rows = 0;
    int dockSlots = 0;
    int folderColumns = 0;
    int folderRows = 0;
    /// The most Home Screen pages the device keeps.
    int maxPages = 0;
    /// The most pages one folder has.
    int maxFolderPages = 0;
    /// The portrait screen, in points.
    double screenWidth = 0;
    double screenHeight = 0;

    constexpr int slotsPerPage() const { return columns * rows; }
    constexpr int slotsPerFolderPage() const { return folderColumns * folderRows; }
    /// The most apps one folder holds: every page of it full.
    constexpr int maxFolderApps() const { return maxFolderPages * slotsPerFolderPage(); }

    friend constexpr bool operator==(const HomeScreenGeometry&, const HomeScreenGeometry&) = default;

    /// A current iPhone, as the phone reports it: 6 rows of 4, a dock of 4, folders of 3 × 3
    /// pages, 15 pages of each, on a 393 × 852 point screen.
    static const HomeScreenGeometry iPhone;
    /// An iPad, as it is taken when it does not say: 6 rows of 5 in portrait, a dock of up to 14,
    /// folders of 4 × 4 pages, 15 pages of each, on an 820 × 1180 point screen.
    static const HomeScreenGeometry iPad;
};

inline constexpr HomeScreenGeometry HomeScreenGeometry::iPhone{
    .columns = 4,
    .rows = 6,
    .dockSlots = 4,
    .folderColumns = 3,
    .folderRows = 3,
    .maxPages = 15,
    .maxFolderPages = 15,
    .screenWidth = 393,
    .screenHeight = 852,
};

inline constexpr HomeScreenGeometry HomeScreenGeometry::iPad{
    .device = DeviceClass::iPad,
    .columns = 5,
    .rows = 6,
    .dockSlots = 14,
    .folderColumns = 4,
    .folderRows = 4,
    .maxPages = 15,
    .maxFolderPages = 15,
    .screenWidth = 820,
    .screenHeight = 1180,
};

/// The block of slots a widget takes on a page, by the "gridSize" its entry names.
struct WidgetSize {
    std::string_view gridSize;
    int columns = 0;
    int rows = 0;
};

/// The widget sizes the phone names; a size not in the table counts as the largest.
inline constexpr std::array<WidgetSize, 3> widgetSizes{{
    {"small", 2, 2},
    {"medium", 4, 2},
    {"large", 4, 4},
}};

}  // namespace gridmoor
