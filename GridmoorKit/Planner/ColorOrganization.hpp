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

namespace gridmoor {

/// What organising by colour works from: the movable apps in colour order, with the
/// development apps kept apart for their own folder and the archive apps left out, so that the
/// composer gathers them into the archive folder.
struct ColorOrganization {
    ColorSortResult result;
    std::string devFolderName;
    std::string archiveName;
    std::vector<std::string> dev;      // classification order
    std::vector<std::string> archive;  // classification order
    std::unordered_map<std::string, std::string> names;  // bundle id → display name
    /// The user's folders, kept whole: each sorts by its first app's icon.
    std::vector<LayoutUnit::Folder> kept;

    using PNG = std::function<std::optional<Bytes>(const std::string& bundleId)>;
    using Progress = std::function<void(std::size_t done, std::size_t total)>;

    /// Classifies the movable apps of `layout` outside the `kept` folders with the built-in rules,
    /// then sorts all but the development and archive apps, and the first app of each kept folder, by the colours of the icons `png` gives (none: no icon),
    /// telling `progress` after each app. Runs on the calling thread; raises what the
    /// classifier raises.
    static ColorOrganization make(const IconState& layout, const std::vector<GroupDefinition>& groups,
                                  const PNG& png, const Progress& progress, std::vector<LayoutUnit::Folder> kept = {});

    /// The colour plan: coloured icons, then on a fresh page the white and icon-less ones,
    /// then the development folder; each kept folder where its first app's icon sorts.
    std::vector<LayoutUnit> layoutUnits() const;
};

}  // namespace gridmoor
