#include "Planner/Composer.hpp"

#include <unordered_map>

namespace gridmoor {

std::unordered_set<std::string> Composer::fixedBundleIds(const IconState& state) {
    std::unordered_set<std::string> fixed;
    std::unordered_map<std::string, int> icons;
    for (const std::string& id : state.allBundleIds()) {
        if (++icons[id] > 1) fixed.insert(id);
    }
    for (const IconItem& item : state.dock()) {
        for (std::string& id : item.allBundleIds()) fixed.insert(std::move(id));
    }
    return fixed;
}

std::vector<std::string> Composer::movableBundleIds(const IconState& state) {
    const auto fixed = fixedBundleIds(state);
    std::vector<std::string> movable;
    for (std::size_t list = 1; list < state.lists.size(); ++list) {
        for (const IconItem& item : state.lists[list]) {
            for (std::string& id : item.allBundleIds()) {
                if (!fixed.contains(id)) movable.push_back(std::move(id));
            }
        }
    }
    return movable;
}

}  // namespace gridmoor
