#include "Planner/Composer.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "LayoutModel/HomeScreenGrid.hpp"
#include "LayoutModel/Walk.hpp"

namespace gridmoor {

namespace {

std::string describe(ComposerError::Kind kind, const std::string& id) {
    const char* name = kind == ComposerError::Kind::unknownApp  ? "unknownApp"
                       : kind == ComposerError::Kind::fixedItem ? "fixedItem"
                                                                : "duplicateInUnits";
    return std::string(name) + "(bundleId: \"" + id + "\")";
}

// Views into the layout being composed, which outlives every use of them: copying thousands
// of bundle ids into hash tables cost more than the composing itself.
using IdSet = std::unordered_set<std::string_view>;
using RawMap = std::unordered_map<std::string_view, const plist::Dictionary*>;

// The raw dictionary of every app, the first icon in document order giving it.
void collectRaws(const IconList& items, RawMap& raws) {
    for (const IconItem& item : items) {
        if (const auto* app = item.app()) {
            raws.try_emplace(app->bundleId, &app->raw);
        } else if (const auto* folder = item.folder()) {
            for (const IconList& page : folder->pages) collectRaws(page, raws);
        }
    }
}

// Keys that belong to one folder alone and never go into another: its contents, its name and
// anything that identifies it.
bool isPerFolderKey(std::string_view key) {
    return key == "iconLists" || key == "displayName" || key.find("dentifier") != std::string_view::npos ||
           key.ends_with("ID") || key.ends_with("UUID");
}

// The dictionary a new folder starts from: the keys of the first folder standing directly in
// a list that every such folder shares with the same value (the phone's general folder keys),
// never one folder's own contents, name or identity.
plist::Dictionary folderTemplate(const IconState& state) {
    std::vector<const plist::Dictionary*> raws;
    for (const IconList& list : state.lists) {
        for (const IconItem& item : list) {
            if (const auto* folder = item.folder()) raws.push_back(&folder->raw);
        }
    }
    if (raws.empty()) return plist::Dictionary{{"listType", "folder"}};
    plist::Dictionary shared;
    for (const plist::Dictionary::Entry& entry : *raws.front()) {
        if (isPerFolderKey(entry.first)) continue;
        const bool everywhere = std::all_of(raws.begin() + 1, raws.end(), [&entry](const plist::Dictionary* raw) {
            const plist::Value* other = raw->find(entry.first);
            return other && *other == entry.second;
        });
        if (everywhere) shared.append(entry.first, entry.second);
    }
    if (!shared.contains("listType")) shared.set("listType", "folder");
    return shared;
}

// The dictionaries of the folders on the pages, by name in document order: a composed folder
// of the same name continues the first one not yet continued, keeping its own keys.
class FolderDictionaries {
public:
    FolderDictionaries(const IconState& state, plist::Dictionary templateRaw) : template_(std::move(templateRaw)) {
        for (std::size_t list = 1; list < state.lists.size(); ++list) {
            for (const IconItem& item : state.lists[list]) {
                collect(item);
            }
        }
    }

    plist::Dictionary take(const std::string& name) {
        const auto found = byName_.find(name);
        if (found == byName_.end() || found->second.empty()) return template_;
        plist::Dictionary raw = std::move(found->second.front());
        found->second.erase(found->second.begin());
        raw.erase("iconLists");
        return raw;
    }

private:
    void collect(const IconItem& item) {
        const auto* folder = item.folder();
        if (!folder) return;
        byName_[folder->name].push_back(folder->raw);
        for (const IconList& page : folder->pages) {
            for (const IconItem& inner : page) collect(inner);
        }
    }

    plist::Dictionary template_;
    std::unordered_map<std::string, std::vector<plist::Dictionary>> byName_;
};

std::vector<IconList> chunked(IconList items, std::size_t size) {
    std::vector<IconList> pages;
    for (std::size_t start = 0; start < items.size(); start += size) {
        const auto begin = items.begin() + static_cast<std::ptrdiff_t>(start);
        pages.emplace_back(std::make_move_iterator(begin),
                           std::make_move_iterator(begin + static_cast<std::ptrdiff_t>(std::min(size, items.size() - start))));
    }
    if (pages.empty()) pages.emplace_back();
    return pages;
}

IconItem makeFolder(const std::string& name, IconList items, plist::Dictionary raw, const HomeScreenGeometry& geometry) {
    raw.set("displayName", name);
    const auto perPage = static_cast<std::size_t>(std::max(1, geometry.slotsPerFolderPage()));
    return IconItem::Folder{name, chunked(std::move(items), perPage), std::move(raw)};
}

// An item and, for a folder, everything in it, depth first.
void flatten(const IconItem& item, std::vector<const IconItem*>& out) {
    out.push_back(&item);
    if (const auto* folder = item.folder()) {
        for (const IconList& page : folder->pages) {
            for (const IconItem& inner : page) flatten(inner, out);
        }
    }
}

// The ids of apps in the dock or with more than one icon.
IdSet fixedIds(const IconState& state) {
    IdSet seen, fixed;
    seen.reserve(1024);
    for (const IconList& list : state.lists) {
        forEachBundleId(list, [&](const std::string& id) {
            if (!seen.insert(id).second) fixed.insert(id);
        });
    }
    forEachBundleId(state.dock(), [&](const std::string& id) { fixed.insert(id); });
    return fixed;
}

// The ids of the pages' apps that are not fixed, each once, in document order.
std::vector<std::string_view> movableIds(const IconState& state, const IdSet& fixed) {
    std::vector<std::string_view> movable;
    for (std::size_t list = 1; list < state.lists.size(); ++list) {
        forEachBundleId(state.lists[list], [&](const std::string& id) {
            if (!fixed.contains(id)) movable.push_back(id);
        });
    }
    return movable;
}

// Items that stay where they are, per page list number: (slot, item) in recorded order.
using FixedSlots = std::map<std::size_t, std::vector<std::pair<std::size_t, IconItem>>>;

// The user's folders a plan keeps whole, by their place: what they hold travels with them.
using KeptPlaces = std::set<std::pair<std::size_t, std::size_t>>;

bool holdsFolder(const IconItem::Folder& folder) {
    return std::any_of(folder.pages.begin(), folder.pages.end(), [](const IconList& page) {
        return std::any_of(page.begin(), page.end(), [](const IconItem& item) { return item.folder() != nullptr; });
    });
}

KeptPlaces keptPlaces(const std::vector<LayoutUnit>& units, const IconState& state) {
    KeptPlaces places;
    for (const LayoutUnit& unit : units) {
        const auto* folder = std::get_if<LayoutUnit::Folder>(&unit.unit);
        if (!folder || !folder->source) continue;
        const auto [list, slot] = *folder->source;
        if (list < 1 || list >= state.lists.size() || slot >= state.lists[list].size()) continue;
        // A folder within a folder, which the phone never makes, is taken apart as before.
        if (const auto* original = state.lists[list][slot].folder(); original && !holdsFolder(*original)) places.emplace(list, slot);
    }
    return places;
}

FixedSlots fixedSlots(const IconState& state, const IdSet& fixed, const KeptPlaces& kept) {
    FixedSlots slots;
    for (std::size_t list = 1; list < state.lists.size(); ++list) {
        for (std::size_t slot = 0; slot < state.lists[list].size(); ++slot) {
            if (kept.contains({list, slot})) continue;
            std::vector<const IconItem*> elements;
            flatten(state.lists[list][slot], elements);
            for (const IconItem* element : elements) {
                // An app with an icon in the dock keeps its page icons here too: dropping them
                // would lose an icon, and the preflight would refuse every organised layout.
                const auto* app = element->app();
                if (element->other() || (app && fixed.contains(app->bundleId))) slots[list].emplace_back(slot, *element);
            }
        }
    }
    return slots;
}

// The pages being filled: flowed items only, leaving room on each page for its fixed items.
class PageFlow {
public:
    PageFlow(const FixedSlots& fixed, bool keepPages, const HomeScreenGeometry& geometry)
        : geometry_(geometry), keepPages_(keepPages), pages_(1) {
        for (const auto& [listNumber, items] : fixed) {
            auto& blocks = fixedBlocks_[listNumber];
            for (const auto& [slot, item] : items) blocks.emplace_back(slot, HomeScreenGrid::span(item));
        }
    }

    void append(IconItem item) {
        // A page that cannot take one more item is passed by, even when its fixed items
        // alone fill it.
        while (!fits(pages_.size(), pages_.back().size() + 1)) pages_.emplace_back();
        pages_.back().push_back(std::move(item));
    }

    /// A plan's break leaves the current page only once something has flowed onto it: its apps
    /// start beside the widgets of a page that holds nothing else. Recomposing page by page,
    /// every break but the leading one starts the next page.
    void breakPage() {
        const bool leading = breaks_++ == 0 && pages_.size() == 1 && pages_.back().empty();
        if (keepPages_ ? leading : pages_.back().empty()) return;
        pages_.emplace_back();
    }

    /// Continue on a page with nothing on it yet, fixed items included.
    void freshPage() {
        if (pages_.back().empty() && !fixedBlocks_.contains(pages_.size())) return;
        pages_.emplace_back();
    }

    void padTo(std::size_t count) {
        while (pages_.size() < count) pages_.emplace_back();
    }

    std::vector<IconList>& pages() { return pages_; }

    /// Where the fixed items of page `listNumber` go among its `flowed` items: an index into the
    /// page for each, in recorded order, each counted with the ones before it inserted.
    std::vector<std::size_t> placesOnPage(std::size_t listNumber, std::size_t flowed) const {
        const auto& blocks = fixedBlocks_.at(listNumber);
        if (auto places = fixedPlaces(flowed, blocks)) return *places;
        std::vector<std::size_t> recorded;  // the phone's own page, overflowing as it did
        for (std::size_t k = 0; k < blocks.size(); ++k) recorded.push_back(std::min(blocks[k].first, flowed + k));
        return recorded;
    }

private:
    using Blocks = std::vector<std::pair<std::size_t, HomeScreenGrid::Span>>;

    bool fits(std::size_t listNumber, std::size_t flowed) const {
        const auto found = fixedBlocks_.find(listNumber);
        if (found == fixedBlocks_.end()) return flowed <= static_cast<std::size_t>(geometry_.slotsPerPage());
        return fixedPlaces(flowed, found->second).has_value();
    }

    bool standsWithinRows(std::size_t flowed, const Blocks& blocks, const std::vector<std::size_t>& places) const {
        std::vector<HomeScreenGrid::Span> page(flowed);
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            page.insert(page.begin() + static_cast<std::ptrdiff_t>(places[k]), blocks[k].second);
        }
        return HomeScreenGrid::rowsReached(HomeScreenGrid::arrange(page, geometry_)) <= geometry_.rows;
    }

    // Places for the fixed items that let the page stand within its rows as the phone arranges
    // it, or none. Each goes at its recorded slot when it can; counting slots is not enough,
    // since a widget after the icons starts on a fresh row, so a widget that would reach below
    // the page moves up, as little as it takes; else the widgets stand first.
    std::optional<std::vector<std::size_t>> fixedPlaces(std::size_t flowed, const Blocks& blocks) const {
        std::size_t slots = flowed;
        for (const auto& [slot, span] : blocks) slots += static_cast<std::size_t>(span.slotCount());
        if (slots > static_cast<std::size_t>(geometry_.slotsPerPage())) return std::nullopt;
        std::vector<std::size_t> places;
        for (std::size_t k = 0; k < blocks.size(); ++k) places.push_back(std::min(blocks[k].first, flowed + k));
        if (standsWithinRows(flowed, blocks, places)) return places;
        for (std::size_t k = blocks.size(); k-- > 0;) {
            const std::size_t floor = k == 0 ? 0 : places[k - 1] + 1;
            for (std::size_t at = places[k]; at-- > floor;) {
                std::vector<std::size_t> trial = places;
                trial[k] = at;
                if (standsWithinRows(flowed, blocks, trial)) return trial;
            }
        }
        std::vector<std::size_t> first(blocks.size());
        for (std::size_t k = 0; k < blocks.size(); ++k) first[k] = k;
        if (standsWithinRows(flowed, blocks, first)) return first;
        return std::nullopt;
    }

    const HomeScreenGeometry& geometry_;
    bool keepPages_;
    std::size_t breaks_ = 0;
    std::map<std::size_t, Blocks> fixedBlocks_;
    std::vector<IconList> pages_;
};

// The user's folder `original` composed again whole: its pages as they were, each of `unit`'s
// apps it holds made by `appItem` in its place and everything else it holds (web clips, apps
// with another icon) copied; apps of `unit` it did not hold follow on its last page, a folder
// page full to a page. An app of its own that the plan put elsewhere is left out here.
template <typename AppItem>
IconItem keptFolder(const LayoutUnit::Folder& unit, const IconItem& original, const AppItem& appItem, const IdSet& fixed,
                    plist::Dictionary raw, const HomeScreenGeometry& geometry) {
    const auto perPage = static_cast<std::size_t>(std::max(1, geometry.slotsPerFolderPage()));
    const std::unordered_set<std::string_view> wanted(unit.apps.begin(), unit.apps.end());
    std::unordered_set<std::string_view> held;
    std::vector<IconList> pages;
    for (const IconList& page : original.folder()->pages) {
        IconList items;
        for (const IconItem& item : page) {
            const auto* app = item.app();
            if (app && wanted.contains(app->bundleId)) {
                if (held.insert(app->bundleId).second) items.push_back(appItem(app->bundleId));
            } else if (!app || fixed.contains(app->bundleId)) {
                items.push_back(item);  // what no plan moves stays in its folder
            }  // a movable app the plan took out goes where the plan put it
        }
        if (!items.empty()) pages.push_back(std::move(items));
    }
    for (const std::string& id : unit.apps) {
        if (held.contains(id)) continue;
        if (pages.empty() || pages.back().size() >= perPage) pages.emplace_back();
        pages.back().push_back(appItem(id));
    }
    if (pages.empty()) pages.emplace_back();
    raw.set("displayName", unit.name);
    return IconItem::Folder{unit.name, std::move(pages), std::move(raw)};
}

void appendFolderIds(const IconItem::Folder& folder, const IdSet& fixed,
                     std::vector<std::string>& out) {
    for (const IconList& page : folder.pages) {
        for (const IconItem& item : page) {
            if (const auto* app = item.app(); app && !fixed.contains(app->bundleId)) out.push_back(app->bundleId);
        }
    }
}

}  // namespace

ComposerError::ComposerError(Kind kind, std::string bundleId)
    : kind_(kind), bundleId_(std::move(bundleId)), description_(describe(kind_, bundleId_)) {}

std::unordered_set<std::string> Composer::fixedBundleIds(const IconState& state) {
    std::unordered_set<std::string> out;
    for (std::string_view id : fixedIds(state)) out.emplace(id);
    return out;
}

std::vector<std::string> Composer::movableBundleIds(const IconState& state) {
    std::vector<std::string> out;
    for (std::string_view id : movableIds(state, fixedIds(state))) out.emplace_back(id);
    return out;
}

IconState Composer::compose(const std::vector<LayoutUnit>& units, const IconState& current) const {
    RawMap raws;
    raws.reserve(1024);
    for (const IconList& list : current.lists) collectRaws(list, raws);
    const IdSet fixed = fixedIds(current);
    FolderDictionaries dictionaries(current, folderTemplate(current));
    const KeptPlaces kept = keptPlaces(units, current);
    const FixedSlots slots = fixedSlots(current, fixed, kept);
    IdSet placed;
    placed.reserve(raws.size());
    PageFlow flow(slots, keepPages, geometry);

    KeptPlaces composedKept;  // a second unit naming the same folder gets none of its contents
    const auto appItem = [&](std::string_view id) -> IconItem {
        const auto raw = raws.find(id);
        if (raw == raws.end()) throw ComposerError(ComposerError::Kind::unknownApp, std::string(id));
        if (fixed.contains(id)) throw ComposerError(ComposerError::Kind::fixedItem, std::string(id));
        if (!placed.insert(id).second) throw ComposerError(ComposerError::Kind::duplicateInUnits, std::string(id));
        return IconItem::App{std::string(id), *raw->second};
    };

    for (const LayoutUnit& unit : units) {
        if (const auto* apps = std::get_if<LayoutUnit::Apps>(&unit.unit)) {
            for (const std::string& id : apps->bundleIds) flow.append(appItem(id));
        } else if (const auto* folder = std::get_if<LayoutUnit::Folder>(&unit.unit)) {
            if (folder->source && kept.contains({folder->source->list, folder->source->slot}) &&
                composedKept.emplace(folder->source->list, folder->source->slot).second) {
                flow.append(keptFolder(*folder, current.lists[folder->source->list][folder->source->slot], appItem, fixed,
                                       dictionaries.take(folder->name), geometry));
                continue;
            }
            IconList items;
            for (const std::string& id : folder->apps) items.push_back(appItem(id));
            flow.append(makeFolder(folder->name, std::move(items), dictionaries.take(folder->name), geometry));
        } else {
            flow.breakPage();
        }
    }

    if (!slots.empty()) flow.padTo(slots.rbegin()->first);

    IconList leftovers;
    for (std::string_view id : movableIds(current, fixed)) {
        if (!placed.contains(id)) leftovers.push_back(appItem(id));
    }
    if (!leftovers.empty()) {
        flow.freshPage();  // the archive keeps a page of its own, which the user may hide
        flow.append(makeFolder(archiveName, std::move(leftovers), dictionaries.take(archiveName), geometry));
    }

    std::vector<IconList>& pages = flow.pages();
    for (const auto& [listNumber, items] : slots) {
        IconList& page = pages[listNumber - 1];
        const std::vector<std::size_t> places = flow.placesOnPage(listNumber, page.size());
        for (std::size_t k = 0; k < items.size(); ++k) page.insert(page.begin() + static_cast<std::ptrdiff_t>(places[k]), items[k].second);
    }

    IconState result;
    result.lists.reserve(pages.size() + 1);
    result.lists.push_back(current.dock());
    for (IconList& page : pages) {
        if (!page.empty()) result.lists.push_back(std::move(page));
    }
    return result;
}

IconItem Composer::archiveFolder(const std::vector<std::string>& bundleIds, const IconState& state) const {
    RawMap raws;
    for (const IconList& list : state.lists) collectRaws(list, raws);
    IconList items;
    for (const std::string& id : bundleIds) {
        const auto raw = raws.find(id);
        if (raw == raws.end()) throw ComposerError(ComposerError::Kind::unknownApp, id);
        items.push_back(IconItem::App{id, *raw->second});
    }
    return makeFolder(archiveName, std::move(items), folderTemplate(state), geometry);
}

std::vector<LayoutUnit> layoutUnits(const IconState& state) {
    const IdSet fixed = fixedIds(state);
    std::vector<LayoutUnit> units;
    for (const IconList& page : state.pages()) {
        units.push_back(LayoutUnit::newPage());
        std::vector<std::string> run;
        for (const IconItem& item : page) {
            if (const auto* app = item.app()) {
                if (!fixed.contains(app->bundleId)) run.push_back(app->bundleId);
            } else if (const auto* folder = item.folder()) {
                if (!run.empty()) units.push_back(LayoutUnit::apps(std::exchange(run, {})));
                std::vector<std::string> ids;
                appendFolderIds(*folder, fixed, ids);
                units.push_back(LayoutUnit::folder(folder->name, std::move(ids)));
            }
        }
        if (!run.empty()) units.push_back(LayoutUnit::apps(std::move(run)));
    }
    return units;
}

}  // namespace gridmoor
