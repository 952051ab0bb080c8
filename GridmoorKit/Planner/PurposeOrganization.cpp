#include "Planner/PurposeOrganization.hpp"

#include <set>
#include <string>
#include <unordered_set>
#include <variant>

#include "Classifier/RuleClassifier.hpp"
#include "Planner/PurposePlan.hpp"
#include "Planner/UserFolders.hpp"

namespace gridmoor {

PurposeOrganization PurposeOrganization::make(const IconState& layout, const std::vector<AppInfo>& apps,
                                              const std::vector<GroupDefinition>& groups, const RememberedChoices& choices,
                                              bool keepFolders, const HomeScreenGeometry& geometry) {
    PurposeOrganization sorted;
    sorted.classification = RuleClassifier(RuleTables::bundled(), choices).classify(apps, groups);
    std::set<std::string> joined;
    if (keepFolders) {
        std::vector<std::string> ids;
        for (const AppInfo& app : apps) ids.push_back(app.bundleId);
        sorted.kept = withRememberedApps(userFolders(layout, groups), choices, ids, geometry, &joined);
    }
    // An app a choice sorted into a group counts unless a kept folder holds it anyway.
    const std::set<std::string> keptApps = appsIn(sorted.kept);
    for (const Assignment& a : sorted.classification.assignments) {
        const bool byChoice = std::holds_alternative<ClassificationReason::Remembered>(a.reason.reason);
        if (byChoice && !keptApps.contains(a.bundleId)) ++sorted.remembered;
    }
    sorted.remembered += joined.size();
    return sorted;
}

std::vector<LayoutUnit> PurposeOrganization::units(const std::vector<GroupDefinition>& groups, bool intoFolders,
                                                   const HomeScreenGeometry& geometry) const {
    if (intoFolders) return folderUnits(classification, groups, otherFolderName(), geometry, kept);
    return layoutUnits(classification, groups, kept);
}

Gathering PurposeOrganization::gathering(const std::vector<GroupDefinition>& groups) const {
    return purposeGathering(classification, groups, otherFolderName());
}

std::size_t PurposeOrganization::groupsUsed() const {
    std::unordered_set<std::string> used;
    for (const Assignment& a : classification.assignments) {
        if (a.group) used.insert(a.group->rawValue());
    }
    return used.size();
}

}  // namespace gridmoor
