#include "Planner/PurposePlan.hpp"

#include <unordered_map>

#include "Planner/Composer.hpp"

namespace gridmoor {

namespace {

void collectNames(const IconList& items, std::unordered_map<std::string, std::string>& names) {
    for (const IconItem& item : items) {
        if (const auto* app = item.app()) {
            names.try_emplace(app->bundleId, item.displayName().value_or(app->bundleId));
        } else if (const auto* folder = item.folder()) {
            for (const IconList& page : folder->pages) collectNames(page, names);
        }
    }
}

}  // namespace

std::vector<AppInfo> movableApps(const IconState& layout) {
    std::unordered_map<std::string, std::string> names;
    for (const IconList& page : layout.pages()) collectNames(page, names);  // the dock is not walked
    std::vector<AppInfo> apps;
    for (std::string& id : Composer::movableBundleIds(layout)) {
        const auto name = names.find(id);
        std::string displayName = name == names.end() ? id : name->second;
        apps.push_back(AppInfo{std::move(id), std::move(displayName), std::nullopt});
    }
    return apps;
}

std::vector<LayoutUnit> layoutUnits(const Classification& classification, const std::vector<GroupDefinition>& groups) {
    std::vector<LayoutUnit> units;
    const auto emit = [&](std::vector<std::string> ids) {
        if (ids.empty()) return;
        units.push_back(LayoutUnit::newPage());
        units.push_back(LayoutUnit::apps(std::move(ids)));
    };
    for (const GroupDefinition& group : groups) {
        if (group.id != GroupID::archive) emit(classification.bundleIds(group.id));
    }
    std::vector<std::string> unclassified;
    for (const Assignment& a : classification.unclassified()) unclassified.push_back(a.bundleId);
    emit(std::move(unclassified));
    return units;
}

}  // namespace gridmoor
