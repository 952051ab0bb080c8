#include "Classifier/GroupDefinition.hpp"

#include "Localization/Text.hpp"

namespace gridmoor {

const char* GroupDefinition::englishName(const GroupID& id) {
    if (id == GroupID::work) return trLater("Work");
    if (id == GroupID::life) return trLater("Life & Family");
    if (id == GroupID::money) return trLater("Money");
    if (id == GroupID::media) return trLater("Media & Social");
    if (id == GroupID::dev) return trLater("Dev & Testing");
    // Also the folder name for leftover apps on the iPhone.
    if (id == GroupID::archive) return trLater("Archive");
    return nullptr;
}

std::optional<std::string> GroupDefinition::defaultName(const GroupID& id) {
    if (const char* english = englishName(id)) return tr(english);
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
