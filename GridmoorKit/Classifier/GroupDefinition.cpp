#include "Classifier/GroupDefinition.hpp"

#include "Localization/Text.hpp"

namespace gridmoor {

std::optional<std::string> GroupDefinition::defaultName(const GroupID& id) {
    if (id == GroupID::work) return tr("Work");
    if (id == GroupID::life) return tr("Life & Family");
    if (id == GroupID::money) return tr("Money");
    if (id == GroupID::media) return tr("Media & Social");
    if (id == GroupID::dev) return tr("Dev & Testing");
    // Also the folder name for leftover apps on the iPhone.
    if (id == GroupID::archive) return tr("Archive");
    return std::nullopt;
}

std::string GroupDefinition::name() const { return defaultName(id).value_or(id.rawValue()); }

const std::vector<GroupDefinition>& GroupDefinition::defaults() {
    static const std::vector<GroupDefinition> groups = {
        {GroupID::work}, {GroupID::life}, {GroupID::money}, {GroupID::media}, {GroupID::dev}, {GroupID::archive},
    };
    return groups;
}

std::string archiveName(const std::vector<GroupDefinition>& groups) {
    for (const GroupDefinition& group : groups) {
        if (group.id == GroupID::archive) return group.name();
    }
    return *GroupDefinition::defaultName(GroupID::archive);
}

}  // namespace gridmoor
