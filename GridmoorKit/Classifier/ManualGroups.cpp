#include "Classifier/ManualGroups.hpp"

#include <nlohmann/json.hpp>

namespace gridmoor {

std::optional<std::unordered_map<std::string, GroupID>> parseManualGroups(std::string_view text) {
    const auto json = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    std::unordered_map<std::string, GroupID> groups;
    for (const auto& [group, ids] : json.items()) {
        if (!ids.is_array()) return std::nullopt;
        for (const auto& id : ids) {
            if (!id.is_string()) return std::nullopt;
            groups.try_emplace(id.get<std::string>(), GroupID(group));
        }
    }
    return groups;
}

}  // namespace gridmoor
