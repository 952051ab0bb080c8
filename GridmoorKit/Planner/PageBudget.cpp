#include "Planner/PageBudget.hpp"

#include <algorithm>
#include <unordered_set>


namespace gridmoor {

namespace {

// The folders of `apps` by label: one label to a folder, or runs of labels with `ranges`; a
// label with more apps than a folder holds goes on in a second folder of the same name.
std::vector<LayoutUnit> folders(const std::vector<std::string>& apps, const Gathering& gathering, FolderNames& names,
                                const HomeScreenGeometry& geometry) {
    const auto maxFolderApps = static_cast<std::size_t>(geometry.maxFolderApps());
    // Consecutive apps of one label.
    struct Block {
        std::string label;
        std::vector<std::string> apps;
    };
    std::vector<Block> blocks;
    for (const std::string& id : apps) {
        std::string label = gathering.label ? gathering.label(id) : std::string();
        if (blocks.empty() || blocks.back().label != label) blocks.push_back({std::move(label), {}});
        blocks.back().apps.push_back(id);
    }
    std::vector<LayoutUnit> out;
    if (!gathering.ranges) {
        for (const Block& block : blocks) {
            for (LayoutUnit& unit : chunkedFolders(block.label, block.apps, names, geometry)) out.push_back(std::move(unit));
        }
        return out;
    }
    // Whole labels share a folder while it has room; one too big for a folder fills its own.
    std::vector<std::string> pending;
    std::string first, last;
    const auto flush = [&] {
        if (pending.empty()) return;
        out.push_back(LayoutUnit::folder(names.next(first == last ? first : first + "–" + last), std::move(pending)));
        pending.clear();
    };
    for (const Block& block : blocks) {
        if (block.apps.size() > maxFolderApps) {
            flush();
            for (LayoutUnit& unit : chunkedFolders(block.label, block.apps, names, geometry)) out.push_back(std::move(unit));
            continue;
        }
        if (pending.size() + block.apps.size() > maxFolderApps) flush();
        if (pending.empty()) first = block.label;
        last = block.label;
        pending.insert(pending.end(), block.apps.begin(), block.apps.end());
    }
    flush();
    return out;
}

std::size_t pagesOf(const IconState& state) { return state.lists.empty() ? 0 : state.lists.size() - 1; }

bool fits(const IconState& state, const HomeScreenGeometry& geometry) {
    return pagesOf(state) <= static_cast<std::size_t>(geometry.maxPages);
}

}  // namespace

std::string FolderNames::next(const std::string& name) {
    for (auto& [used, count] : used_) {
        if (used == name) return name + " " + std::to_string(++count);
    }
    used_.emplace_back(name, 1);
    return name;
}

std::vector<LayoutUnit> chunkedFolders(const std::string& name, const std::vector<std::string>& apps, FolderNames& names,
                                       const HomeScreenGeometry& geometry) {
    const auto maxFolderApps = static_cast<std::size_t>(std::max(1, geometry.maxFolderApps()));
    std::vector<LayoutUnit> out;
    for (std::size_t start = 0; start < apps.size(); start += maxFolderApps) {
        const auto begin = apps.begin() + static_cast<std::ptrdiff_t>(start);
        out.push_back(LayoutUnit::folder(names.next(name), {begin, begin + static_cast<std::ptrdiff_t>(std::min(maxFolderApps, apps.size() - start))}));
    }
    return out;
}

std::vector<LayoutUnit> gathered(const std::vector<LayoutUnit>& units, std::size_t keep, const Gathering& gathering,
                                 const HomeScreenGeometry& geometry) {
    FolderNames names;
    for (const LayoutUnit& unit : units) {
        if (const auto* folder = std::get_if<LayoutUnit::Folder>(&unit.unit)) names.next(folder->name);
    }
    std::vector<LayoutUnit> out;
    for (const LayoutUnit& unit : units) {
        const auto* run = std::get_if<LayoutUnit::Apps>(&unit.unit);
        if (!run || run->bundleIds.size() <= keep) {
            out.push_back(unit);
            continue;
        }
        // As many loose as leave room for the folders of the rest within `keep` slots.
        const std::vector<std::string>& ids = run->bundleIds;
        for (std::size_t loose = keep;; --loose) {
            FolderNames trial = names;
            std::vector<LayoutUnit> rest = folders({ids.begin() + static_cast<std::ptrdiff_t>(loose), ids.end()}, gathering, trial, geometry);
            if (loose + rest.size() <= keep || loose == 0) {
                if (loose > 0) out.push_back(LayoutUnit::apps({ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(loose)}));
                for (LayoutUnit& folder : rest) out.push_back(std::move(folder));
                names = std::move(trial);
                break;
            }
        }
    }
    return out;
}

IconState composeWithinPages(const Composer& composer, const std::vector<LayoutUnit>& units, const IconState& current,
                             const Gathering& gathering, std::size_t* gatheredApps) {
    if (gatheredApps) *gatheredApps = 0;
    const HomeScreenGeometry& geometry = composer.geometry;
    const auto fits = [&geometry](const IconState& state) { return gridmoor::fits(state, geometry); };
    IconState whole = composer.compose(units, current);
    if (fits(whole)) return whole;
    // The apps of the plan's runs that a plan of `keep` leaves out of them.
    const auto count = [&](const std::vector<LayoutUnit>& plan, std::size_t keep) {
        if (!gatheredApps) return;
        std::size_t loose = 0, planned = 0;
        for (const LayoutUnit& unit : plan) {
            if (const auto* run = std::get_if<LayoutUnit::Apps>(&unit.unit)) planned += run->bundleIds.size();
        }
        for (const LayoutUnit& unit : gathered(plan, keep, gathering, geometry)) {
            if (const auto* run = std::get_if<LayoutUnit::Apps>(&unit.unit)) loose += run->bundleIds.size();
        }
        *gatheredApps = planned - loose;
    };

    // The most apps every run may keep loose: found by halving, as fewer loose apps never
    // take more pages.
    const auto within = [&](const std::vector<LayoutUnit>& plan) -> std::optional<IconState> {
        std::size_t longest = 0;
        for (const LayoutUnit& unit : plan) {
            if (const auto* run = std::get_if<LayoutUnit::Apps>(&unit.unit)) longest = std::max(longest, run->bundleIds.size());
        }
        std::optional<IconState> best;
        std::size_t low = 0, high = longest + 1;  // `high` does not fit, or is beyond every run
        IconState none = composer.compose(gathered(plan, 0, gathering, geometry), current);
        if (!fits(none)) return std::nullopt;
        best = std::move(none);
        while (low + 1 < high) {
            const std::size_t middle = low + (high - low) / 2;
            IconState trial = composer.compose(gathered(plan, middle, gathering, geometry), current);
            if (fits(trial)) {
                low = middle;
                best = std::move(trial);
            } else {
                high = middle;
            }
        }
        count(plan, low);
        return best;
    };
    if (auto fitted = within(units)) return std::move(*fitted);

    // Widgets spread over many pages leave too little room for a page per group, or for the
    // archive's page of its own: one flow, the archive folder in it.
    std::vector<LayoutUnit> flowing;
    std::copy_if(units.begin(), units.end(), std::back_inserter(flowing),
                 [](const LayoutUnit& unit) { return !std::holds_alternative<LayoutUnit::NewPage>(unit.unit); });
    std::unordered_set<std::string> named;
    for (const LayoutUnit& unit : units) {
        if (const auto* run = std::get_if<LayoutUnit::Apps>(&unit.unit)) named.insert(run->bundleIds.begin(), run->bundleIds.end());
        if (const auto* folder = std::get_if<LayoutUnit::Folder>(&unit.unit)) named.insert(folder->apps.begin(), folder->apps.end());
    }
    std::vector<std::string> archived;
    for (std::string& id : Composer::movableBundleIds(current)) {
        if (!named.contains(id)) archived.push_back(std::move(id));
    }
    FolderNames archiveNames;
    for (LayoutUnit& folder : chunkedFolders(composer.archiveName, archived, archiveNames, geometry)) flowing.push_back(std::move(folder));
    if (auto fitted = within(flowing)) return std::move(*fitted);
    count(flowing, 0);
    return composer.compose(gathered(flowing, 0, gathering, geometry), current);
}

}  // namespace gridmoor
