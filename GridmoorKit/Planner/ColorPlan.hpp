#pragma once

#include <string>
#include <vector>

#include "ColorSort/ColorSorter.hpp"
#include "Planner/LayoutUnit.hpp"

namespace gridmoor {

/// The development folder a colour plan ends with.
struct DevFolder {
    std::string name;
    std::vector<std::string> apps;
};

/// The colour plan: the coloured icons, then on a fresh page the white ones and the apps
/// without an icon, then the development folder when it has apps.
std::vector<LayoutUnit> layoutUnits(const ColorSortResult& result, const DevFolder& devFolder);

}  // namespace gridmoor
