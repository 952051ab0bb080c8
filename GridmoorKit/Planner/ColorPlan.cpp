#include "Planner/ColorPlan.hpp"

#include <cmath>
#include <memory>
#include <unordered_map>

#include "Localization/Text.hpp"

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

std::string colorFamily(const IconPalette& palette) {
    const HSV b = palette.background.hsv();
    if (b.v < ColorSorter::darkBackgroundValue || b.s < ColorSorter::greySaturation) return tr("Black & Grey");
    // Boundaries on the hue circle; red spans 0, where the colour order starts a little before it.
    const double h = std::fmod(b.h + ColorSorter::hueShift, 1.0);
    if (h < 0.08) return tr("Red");
    if (h < 0.15) return tr("Orange");
    if (h < 0.23) return tr("Yellow");
    if (h < 0.49) return tr("Green");
    if (h < 0.74) return tr("Blue");
    if (h < 0.87) return tr("Purple");
    return tr("Pink");
}

std::span<const char* const> colorFolderTexts() {
    static constexpr const char* texts[] = {trLater("Red"),   trLater("Orange"), trLater("Yellow"),       trLater("Green"), trLater("Blue"),
                                            trLater("Purple"), trLater("Pink"),   trLater("Black & Grey"), trLater("White"), trLater("Other")};
    return texts;
}

Gathering colorGathering(const ColorSortResult& result) {
    auto families = std::make_shared<std::unordered_map<std::string, std::string>>();
    for (const ColorSortEntry& e : result.background) families->emplace(e.bundleId, colorFamily(e.palette));
    for (const ColorSortEntry& e : result.white) families->emplace(e.bundleId, tr("White"));
    return Gathering{[families](const std::string& id) {
                         const auto found = families->find(id);
                         return found == families->end() ? tr("Other") : found->second;
                     },
                     false};
}

}  // namespace gridmoor
