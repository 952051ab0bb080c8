#include "Controller/ColorOrganization.hpp"

#include <unordered_set>

#include "Classifier/RuleClassifier.hpp"
#include "Planner/ColorPlan.hpp"
#include "Planner/PurposePlan.hpp"

namespace arranzo {

ColorOrganization ColorOrganization::make(const gridmoor::IconState& layout, const std::vector<gridmoor::GroupDefinition>& groups,
                                          const PNG& png, const Progress& progress) {
    const std::vector<gridmoor::AppInfo> apps = gridmoor::movableApps(layout);
    const gridmoor::Classification classification = gridmoor::RuleClassifier(gridmoor::RuleTables::bundled()).classify(apps, groups);

    ColorOrganization organization;
    organization.dev = classification.bundleIds(gridmoor::GroupID::dev);
    organization.archive = classification.bundleIds(gridmoor::GroupID::archive);
    std::unordered_set<std::string> setAside(organization.dev.begin(), organization.dev.end());
    setAside.insert(organization.archive.begin(), organization.archive.end());

    std::vector<std::string> order;
    order.reserve(apps.size());
    for (const gridmoor::AppInfo& app : apps) {
        if (!setAside.contains(app.bundleId)) order.push_back(app.bundleId);
        organization.names.emplace(app.bundleId, app.displayName);
    }
    organization.result = gridmoor::ColorSorter::sort(order, png, progress);
    organization.devFolderName = gridmoor::GroupDefinition{gridmoor::GroupID::dev}.name();
    organization.archiveName = gridmoor::archiveName(groups);
    return organization;
}

std::vector<gridmoor::LayoutUnit> ColorOrganization::layoutUnits() const {
    return gridmoor::layoutUnits(result, gridmoor::DevFolder{devFolderName, dev});
}

}  // namespace arranzo
