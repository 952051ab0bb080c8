#include "Planner/ColorPlan.hpp"

namespace gridmoor {

std::vector<LayoutUnit> layoutUnits(const ColorSortResult& result, const DevFolder& devFolder) {
    std::vector<std::string> front, back;
    for (const ColorSortEntry& e : result.background) front.push_back(e.bundleId);
    for (const ColorSortEntry& e : result.white) back.push_back(e.bundleId);
    back.insert(back.end(), result.missing.begin(), result.missing.end());

    std::vector<LayoutUnit> units;
    if (!front.empty()) units.push_back(LayoutUnit::apps(std::move(front)));
    if (!back.empty()) {
        if (!units.empty()) units.push_back(LayoutUnit::newPage());
        units.push_back(LayoutUnit::apps(std::move(back)));
    }
    if (!devFolder.apps.empty()) units.push_back(LayoutUnit::folder(devFolder.name, devFolder.apps));
    return units;
}

}  // namespace gridmoor
