#pragma once

#include <string>

#include "LayoutModel/HomeScreenGeometry.hpp"
#include "LayoutModel/IconState.hpp"

namespace arranzo {

/// A layout as read from a phone, with the phone's name and system version and the shape of
/// its Home Screen: what the preview draws, and what every edit, organise and write of it keeps.
struct LayoutSnapshot {
    std::string deviceName;
    std::string productVersion;
    gridmoor::IconState layout;
    gridmoor::HomeScreenGeometry geometry = gridmoor::HomeScreenGeometry::iPhone;

    friend bool operator==(const LayoutSnapshot&, const LayoutSnapshot&) = default;
};

}  // namespace arranzo
