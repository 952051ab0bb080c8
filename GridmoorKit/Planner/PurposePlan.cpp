#include "Planner/PurposePlan.hpp"

#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "Localization/Text.hpp"
#include "Planner/Composer.hpp"
#include "Planner/UserFolders.hpp"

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

namespace {

// The kept folders by where they go: a group's raw value, or "" with the archive's and the
// unclassified ones.
std::map<std::string, std::vector<LayoutUnit>> keptByGroup(const Classification& classification, const std::vector<LayoutUnit::Folder>& kept) {
    std::map<std::string, std::vector<LayoutUnit>> placed;
    for (const LayoutUnit::Folder& folder : kept) {
        const std::optional<GroupID> group = majorityGroup(folder, classification);
        placed[group && *group != GroupID::archive ? group->rawValue() : std::string()].push_back(LayoutUnit{folder});
    }
    return placed;
}

// The ids of `group` (or the unclassified ones) that stand in no kept folder.
std::vector<std::string> loose(const Classification& classification, const std::optional<GroupID>& group, const std::set<std::string>& keptApps) {
    std::vector<std::string> ids;
    for (const Assignment& a : classification.assignments) {
        if (a.group == group && !keptApps.contains(a.bundleId)) ids.push_back(a.bundleId);
    }
    return ids;
}

}  // namespace

std::vector<LayoutUnit> layoutUnits(const Classification& classification, const std::vector<GroupDefinition>& groups,
                                    const std::vector<LayoutUnit::Folder>& kept) {
    const std::set<std::string> keptApps = appsIn(kept);
    std::map<std::string, std::vector<LayoutUnit>> folders = keptByGroup(classification, kept);
    std::vector<LayoutUnit> units;
    const auto emit = [&](std::vector<std::string> ids, std::vector<LayoutUnit>& keptHere, bool foldersFirst) {
        if (ids.empty() && keptHere.empty()) return;
        units.push_back(LayoutUnit::newPage());
        if (!foldersFirst && !ids.empty()) units.push_back(LayoutUnit::apps(std::move(ids)));
        for (LayoutUnit& folder : keptHere) units.push_back(std::move(folder));
        if (foldersFirst && !ids.empty()) units.push_back(LayoutUnit::apps(std::move(ids)));
    };
    for (const GroupDefinition& group : groups) {
        if (group.id != GroupID::archive) emit(loose(classification, group.id, keptApps), folders[group.id.rawValue()], true);
    }
    emit(loose(classification, std::nullopt, keptApps), folders[std::string()], false);
    return units;
}

std::string otherFolderName() { return tr(otherFolderText); }

std::vector<LayoutUnit> folderUnits(const Classification& classification, const std::vector<GroupDefinition>& groups,
                                    const std::string& otherName, const HomeScreenGeometry& geometry,
                                    const std::vector<LayoutUnit::Folder>& kept) {
    const std::set<std::string> keptApps = appsIn(kept);
    std::map<std::string, std::vector<LayoutUnit>> folders = keptByGroup(classification, kept);
    std::vector<LayoutUnit> units;
    FolderNames names;
    const auto emit = [&](const std::string& name, const std::vector<std::string>& ids, std::vector<LayoutUnit>& keptHere) {
        for (LayoutUnit& unit : chunkedFolders(name, ids, names, geometry)) units.push_back(std::move(unit));
        for (LayoutUnit& folder : keptHere) units.push_back(std::move(folder));
        keptHere.clear();
    };
    std::vector<LayoutUnit> none;
    const auto last = [](const GroupDefinition& group) { return group.id == GroupID::dev || group.id == GroupID::archive; };
    for (const GroupDefinition& group : groups) {
        if (!last(group)) emit(group.name(), loose(classification, group.id, keptApps), folders[group.id.rawValue()]);
    }
    emit(otherName, loose(classification, std::nullopt, keptApps), folders[std::string()]);
    for (const GroupID& id : {GroupID::dev, GroupID::archive}) {
        for (const GroupDefinition& group : groups) {
            if (group.id == id) emit(group.name(), loose(classification, group.id, keptApps), id == GroupID::dev ? folders[id.rawValue()] : none);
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
