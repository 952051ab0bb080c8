#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Classifier/GroupDefinition.hpp"
#include "ColorSort/ColorSorter.hpp"
#include "LayoutModel/IconState.hpp"
#include "Planner/LayoutUnit.hpp"

namespace arranzo {

/// What organising by colour works from: the movable apps in colour order, with the
/// development apps kept apart for their own folder and the archive apps left out, so that the
/// composer gathers them into the archive folder.
struct ColorOrganization {
    gridmoor::ColorSortResult result;
    std::string devFolderName;
    std::string archiveName;
    std::vector<std::string> dev;      // classification order
    std::vector<std::string> archive;  // classification order
    std::unordered_map<std::string, std::string> names;  // bundle id → display name

    using PNG = std::function<std::optional<gridmoor::Bytes>(const std::string& bundleId)>;
    using Progress = std::function<void(std::size_t done, std::size_t total)>;

    /// Classifies the movable apps of `layout` with the built-in rules, then sorts all but the
    /// development and archive apps by the colours of the icons `png` gives (none: no icon),
    /// telling `progress` after each app. Runs on the calling thread; raises what the
    /// classifier raises.
    static ColorOrganization make(const gridmoor::IconState& layout, const std::vector<gridmoor::GroupDefinition>& groups,
                                  const PNG& png, const Progress& progress);

    /// The colour plan: coloured icons, then on a fresh page the white and icon-less ones,
    /// then the development folder.
    std::vector<gridmoor::LayoutUnit> layoutUnits() const;
};

}  // namespace arranzo
