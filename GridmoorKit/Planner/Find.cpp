#include "Planner/Find.hpp"

#include "Planner/AlphabeticalPlan.hpp"

namespace gridmoor {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::vector<FindMatch> findApps(const IconState& layout, const std::string& query) {
    const std::u32string wanted = foldedName(trimmed(query));
    std::vector<FindMatch> matches;
    if (wanted.empty()) return matches;
    const auto matching = [&](const IconItem& item) {
        const auto* app = item.app();
        if (!app) return false;
        if (foldedName(app->bundleId).find(wanted) != std::u32string::npos) return true;
        const auto name = item.displayName();
        return name && foldedName(*name).find(wanted) != std::u32string::npos;
    };
    for (std::size_t list = 0; list < layout.lists.size(); ++list) {
        const std::optional<std::int64_t> page = list == 0 ? std::nullopt : std::optional(static_cast<std::int64_t>(list) - 1);
        for (std::size_t slot = 0; slot < layout.lists[list].size(); ++slot) {
            const IconItem& item = layout.lists[list][slot];
            if (matching(item)) matches.push_back({item.app()->bundleId, page, std::nullopt, 0});
            const auto* folder = item.folder();
            if (!folder) continue;
            for (std::size_t folderPage = 0; folderPage < folder->pages.size(); ++folderPage) {
                for (const IconItem& inner : folder->pages[folderPage]) {
                    if (!matching(inner)) continue;
                    matches.push_back({inner.app()->bundleId, page, FolderPath{static_cast<std::int64_t>(list), static_cast<std::int64_t>(slot)},
                                       static_cast<std::int64_t>(folderPage)});
                }
            }
        }
    }
    return matches;
}

}  // namespace gridmoor
