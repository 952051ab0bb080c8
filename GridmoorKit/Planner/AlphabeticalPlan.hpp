#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Classifier/Classification.hpp"
#include "Classifier/GroupDefinition.hpp"
#include "LayoutModel/IconState.hpp"
#include "Planner/ColorPlan.hpp"
#include "Planner/LayoutUnit.hpp"
#include "Planner/PageBudget.hpp"

namespace gridmoor {

/// The movable apps of a sort that is no purpose plan (by colour, from A to Z): the development
/// apps kept apart for their own folder, the archive apps left out so that the composer gathers
/// them into the archive folder, and the rest in the composer's order. Classified by the
/// built-in rules alone; raises what the classifier raises.
struct SortableApps {
    std::vector<AppInfo> apps;
    std::vector<std::string> dev;      // classification order
    std::vector<std::string> archive;  // classification order

    /// The apps of the user's `kept` folders are left out: their folders stand whole.
    static SortableApps of(const IconState& layout, const std::vector<GroupDefinition>& groups,
                           const std::set<std::string>& kept = {});
};

/// How two display names compare: below zero when the first comes first.
using NameOrder = std::function<int(const std::string& first, const std::string& second)>;

/// The built-in name order, for where the platform's collation is not at hand: Latin letters
/// with their case and accents folded ("éclair" beside "Eclair", before "Ecole"), digit runs by
/// their value ("App 2" before "App 10"), then the names as written.
int foldedNameOrder(const std::string& first, const std::string& second);

/// A name as the built-in order compares it: Latin letters without case and accents (ß, æ and œ
/// as two letters), everything else as it is.
std::u32string foldedName(const std::string& name);

/// The A–Z plan: `apps` by display name in `order` (ties by bundle id), then the development
/// folder when it has apps.
std::vector<LayoutUnit> alphabeticalUnits(std::vector<AppInfo> apps, const DevFolder& devFolder, const NameOrder& order);

/// The A–Z plan with the user's `kept` folders sorted among `apps` by their own names.
std::vector<LayoutUnit> alphabeticalUnits(std::vector<AppInfo> apps, const std::vector<LayoutUnit::Folder>& kept, const DevFolder& devFolder,
                                          const NameOrder& order);

/// The A–Z plan's gathering: folders by ranges of initials ("A–C"), a name's initial being its
/// first letter without case and accents, "#" for a digit.
Gathering alphabeticalGathering(const std::vector<AppInfo>& apps);

}  // namespace gridmoor
