#include "Controller/ManualEdits.hpp"

#include <algorithm>

#include "Planner/Composer.hpp"

namespace arranzo {

gridmoor::IconState ManualEdits::archiving(const std::string& bundleId, const gridmoor::IconState& target,
                                           const gridmoor::IconState& current, const std::string& archiveName,
                                           const gridmoor::HomeScreenGeometry& geometry) {
    using gridmoor::LayoutUnit;
    const auto without = [&](std::vector<std::string> ids) {
        std::erase(ids, bundleId);
        return ids;
    };
    std::vector<LayoutUnit> units;
    for (LayoutUnit& unit : gridmoor::layoutUnits(target)) {
        if (auto* apps = std::get_if<LayoutUnit::Apps>(&unit.unit)) {
            units.push_back(LayoutUnit::apps(without(std::move(apps->bundleIds))));  // kept even when empty
        } else if (auto* folder = std::get_if<LayoutUnit::Folder>(&unit.unit)) {
            if (folder->name != archiveName) units.push_back(LayoutUnit::folder(folder->name, without(std::move(folder->apps))));
        } else {
            units.push_back(std::move(unit));
        }
    }
    gridmoor::Composer composer{geometry, archiveName};
    composer.keepPages = true;
    return composer.compose(units, current);
}

}  // namespace arranzo
