#pragma once

#include <cstddef>
#include <vector>

#include "Classifier/Classification.hpp"
#include "Classifier/GroupDefinition.hpp"
#include "Classifier/RememberedChoices.hpp"
#include "LayoutModel/HomeScreenGeometry.hpp"
#include "LayoutModel/IconState.hpp"
#include "Planner/LayoutUnit.hpp"
#include "Planner/PageBudget.hpp"

namespace gridmoor {

/// Organising by purpose once the apps have their genres: the apps sorted into the groups by
/// the bundled rules and what the user taught, and the user's folders kept whole (with the apps
/// remembered into them). What the plan makes of it (groups on pages, or each in a folder) and
/// how pages that run short gather apps follow from it.
struct PurposeOrganization {
    Classification classification;
    std::vector<LayoutUnit::Folder> kept;  // the user's folders, whole; none unless asked to keep them
    std::size_t remembered = 0;            // apps placed where an earlier choice put them

    /// Sorts `apps` (the movable apps of `layout`, with the genres found) into `groups`.
    /// With `keepFolders`, the user's folders of `layout` stand whole, and the apps `choices`
    /// puts into one of them by name join it, within a folder of `geometry`.
    static PurposeOrganization make(const IconState& layout, const std::vector<AppInfo>& apps, const std::vector<GroupDefinition>& groups,
                                    const RememberedChoices& choices, bool keepFolders, const HomeScreenGeometry& geometry);

    /// The plan: each group's apps on pages of their own, or (`intoFolders`) each group in a
    /// folder named after it, side by side from the first page on.
    std::vector<LayoutUnit> units(const std::vector<GroupDefinition>& groups, bool intoFolders, const HomeScreenGeometry& geometry) const;
    /// How the composer gathers apps into folders when the pages run short.
    Gathering gathering(const std::vector<GroupDefinition>& groups) const;
    /// How many groups hold an app.
    std::size_t groupsUsed() const;
};

}  // namespace gridmoor
