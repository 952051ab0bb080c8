#include "Planner/PurposePlan.hpp"

#include <memory>
#include <unordered_map>

#include "Localization/Text.hpp"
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

std::string otherFolderName() { return tr("Other"); }

std::vector<LayoutUnit> folderUnits(const Classification& classification, const std::vector<GroupDefinition>& groups,
                                    const std::string& otherName) {
    std::vector<LayoutUnit> units;
    FolderNames names;
    const auto emit = [&](const std::string& name, const std::vector<std::string>& ids) {
        for (LayoutUnit& unit : chunkedFolders(name, ids, names)) units.push_back(std::move(unit));
    };
    const auto last = [](const GroupDefinition& group) { return group.id == GroupID::dev || group.id == GroupID::archive; };
    for (const GroupDefinition& group : groups) {
        if (!last(group)) emit(group.name(), classification.bundleIds(group.id));
    }
    std::vector<std::string> unclassified;
    for (const Assignment& a : classification.unclassified()) unclassified.push_back(a.bundleId);
    emit(otherName, unclassified);
    for (const GroupID& id : {GroupID::dev, GroupID::archive}) {
        for (const GroupDefinition& group : groups) {
            if (group.id == id) emit(group.name(), classification.bundleIds(group.id));
        }
    }
    return units;
}

Gathering purposeGathering(const Classification& classification, const std::vector<GroupDefinition>& groups,
                           const std::string& otherName) {
    auto labels = std::make_shared<std::unordered_map<std::string, std::string>>();
    for (const Assignment& a : classification.assignments) {
        std::string name = otherName;
        for (const GroupDefinition& group : groups) {
            if (a.group && group.id == *a.group) name = group.name();
        }
        labels->emplace(a.bundleId, std::move(name));
    }
    return Gathering{[labels, otherName](const std::string& id) {
                         const auto found = labels->find(id);
                         return found == labels->end() ? otherName : found->second;
                     },
                     false};
}

}  // namespace gridmoor
