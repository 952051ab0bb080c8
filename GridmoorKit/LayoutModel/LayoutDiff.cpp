#include "LayoutModel/LayoutDiff.hpp"

#include <map>
#include <unordered_map>
#include <unordered_set>

namespace gridmoor {

namespace {

using KeyIndex = std::unordered_map<std::string_view, const Placement*>;

KeyIndex indexByKey(const std::vector<Placement>& placements) {
    KeyIndex index;
    index.reserve(placements.size());
    for (const Placement& p : placements) index.emplace(p.key, &p);
    return index;
}

}  // namespace

LayoutDiff::LayoutDiff(const IconState& expected, const IconState& actual) {
    const std::vector<Placement> expectedPlacements = expected.placements();
    const std::vector<Placement> actualPlacements = actual.placements();
    const KeyIndex expectedByKey = indexByKey(expectedPlacements);
    const KeyIndex actualByKey = indexByKey(actualPlacements);

    for (const Placement& p : actualPlacements) {
        if (!p.isFolder && !expectedByKey.contains(p.key)) added.push_back(p.bundleId);
    }
    std::unordered_set<std::string_view> movedKeys;
    movedKeys.reserve(expectedPlacements.size() / 8);
    for (const Placement& p : expectedPlacements) {
        if (p.isFolder) continue;
        const auto there = actualByKey.find(p.key);
        if (there == actualByKey.end()) {
            missing.push_back(p.bundleId);
        } else if (there->second->container != p.container) {
            moved.push_back(p.bundleId);
            movedKeys.insert(p.key);
        }
    }

    // The order of what stayed: each container's common, unmoved keys, side by side.
    const auto isCommon = [&](const Placement& p, const KeyIndex& other) {
        return other.contains(p.key) && !movedKeys.contains(p.key);
    };
    std::map<std::string_view, std::vector<std::string_view>> expectedOrder;  // ascending containers
    for (const Placement& p : expectedPlacements) {
        if (isCommon(p, actualByKey)) expectedOrder[p.container].push_back(p.key);
    }
    std::unordered_map<std::string_view, std::vector<std::string_view>> actualOrder;
    for (const Placement& p : actualPlacements) {
        if (isCommon(p, expectedByKey)) actualOrder[p.container].push_back(p.key);
    }
    for (const auto& [container, keys] : expectedOrder) {
        const auto there = actualOrder.find(container);
        if (there == actualOrder.end() || there->second != keys) reordered.emplace_back(container);
    }
}

}  // namespace gridmoor
