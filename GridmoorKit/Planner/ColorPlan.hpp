#pragma once

#include <span>
#include <string>
#include <vector>

#include "ColorSort/ColorSorter.hpp"
#include "Planner/LayoutUnit.hpp"
#include "Planner/PageBudget.hpp"

namespace gridmoor {

/// The development folder a colour plan ends with.
struct DevFolder {
    std::string name;
    std::vector<std::string> apps;
};

/// The colour plan: the coloured icons, then on a fresh page the white ones and the apps
/// without an icon, then the development folder when it has apps.
std::vector<LayoutUnit> layoutUnits(const ColorSortResult& result, const DevFolder& devFolder);

/// The colour family of a coloured or dark icon, as a folder name: "Red", "Orange", "Yellow",
/// "Green", "Blue", "Purple", "Pink", or "Black & Grey".
std::string colorFamily(const IconPalette& palette);

/// The names of the colour plan's folders in English, as `tr` takes them: every colour family,
/// "White" and "Other".
std::span<const char* const> colorFolderTexts();

/// The colour plan's gathering: folders by colour family, "White" for the white icons, "Other"
/// for the apps without an icon.
Gathering colorGathering(const ColorSortResult& result);

}  // namespace gridmoor
