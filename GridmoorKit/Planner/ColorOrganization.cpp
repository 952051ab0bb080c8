#include "Planner/ColorOrganization.hpp"

#include "Planner/AlphabeticalPlan.hpp"
#include "Planner/ColorPlan.hpp"
#include "Planner/PurposePlan.hpp"
#include "Planner/UserFolders.hpp"

namespace gridmoor {

ColorOrganization ColorOrganization::make(const IconState& layout, const std::vector<GroupDefinition>& groups,
                                          const PNG& png, const Progress& progress, std::vector<LayoutUnit::Folder> kept) {
    SortableApps sortable = SortableApps::of(layout, groups, appsIn(kept));
    ColorOrganization organization;
    organization.dev = std::move(sortable.dev);
    organization.archive = std::move(sortable.archive);
    for (const AppInfo& app : movableApps(layout)) organization.names.emplace(app.bundleId, app.displayName);
    std::vector<std::string> order;
    order.reserve(sortable.apps.size());
    for (const AppInfo& app : sortable.apps) order.push_back(app.bundleId);
    for (const LayoutUnit::Folder& folder : kept) order.push_back(folder.apps.front());
    organization.result = ColorSorter::sort(order, png, progress);
    organization.devFolderName = GroupDefinition{GroupID::dev}.name();
    organization.archiveName = gridmoor::archiveName(groups);
    organization.kept = std::move(kept);
    return organization;
}

std::vector<LayoutUnit> ColorOrganization::layoutUnits() const {
    return withFoldersAtTheirFirstApps(gridmoor::layoutUnits(result, DevFolder{devFolderName, dev}), kept);
}

}  // namespace gridmoor
