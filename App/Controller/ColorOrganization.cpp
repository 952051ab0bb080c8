#include "Controller/ColorOrganization.hpp"

#include "Planner/AlphabeticalPlan.hpp"
#include "Planner/ColorPlan.hpp"
#include "Planner/PurposePlan.hpp"

namespace arranzo {

ColorOrganization ColorOrganization::make(const gridmoor::IconState& layout, const std::vector<gridmoor::GroupDefinition>& groups,
                                          const PNG& png, const Progress& progress) {
    gridmoor::SortableApps sortable = gridmoor::SortableApps::of(layout, groups);
    ColorOrganization organization;
    organization.dev = std::move(sortable.dev);
    organization.archive = std::move(sortable.archive);
    for (const gridmoor::AppInfo& app : gridmoor::movableApps(layout)) organization.names.emplace(app.bundleId, app.displayName);
    std::vector<std::string> order;
    order.reserve(sortable.apps.size());
    for (const gridmoor::AppInfo& app : sortable.apps) order.push_back(app.bundleId);
    organization.result = gridmoor::ColorSorter::sort(order, png, progress);
    organization.devFolderName = gridmoor::GroupDefinition{gridmoor::GroupID::dev}.name();
    organization.archiveName = gridmoor::archiveName(groups);
    return organization;
}

std::vector<gridmoor::LayoutUnit> ColorOrganization::layoutUnits() const {
    return gridmoor::layoutUnits(result, gridmoor::DevFolder{devFolderName, dev});
}

}  // namespace arranzo
