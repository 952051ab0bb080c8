#include "Planner/LayoutEditor.hpp"

#include <algorithm>
#include <unordered_set>

#include "LayoutModel/HomeScreenGrid.hpp"
#include "LayoutModel/Walk.hpp"
#include "Localization/Text.hpp"

namespace gridmoor {

namespace {

struct Describe {
    std::string operator()(const EditError::InDock&) const { return tr("Apps in the Dock can’t be moved."); }
    std::string operator()(const EditError::MultipleIcons&) const { return tr("Apps with more than one icon can’t be moved."); }
    std::string operator()(const EditError::UnknownApp& e) const {
        return formatText(tr("This app isn’t in the layout: %1"), {e.bundleId});
    }
    std::string operator()(const EditError::PageFull& e) const {
        return formatText(tr("Page %1 is full (%2 spots)."), {numberText(e.list), numberText(e.capacity)});
    }
    std::string operator()(const EditError::PageNotFound& e) const {
        return formatText(tr("Page %1 doesn’t exist."), {numberText(e.list)});
    }
    std::string operator()(const EditError::FolderNotFound&) const { return tr("Couldn’t find the folder."); }
    std::string operator()(const EditError::Dock&) const { return tr("Apps can’t be dropped on the Dock."); }
    std::string operator()(const EditError::TooManyPages& e) const {
        return formatText(tr("An iPhone can’t have more than %1 pages."), {numberText(e.max)});
    }
    std::string operator()(const EditError::FolderInDock&) const { return tr("Folders can’t be made in the Dock."); }
    std::string operator()(const EditError::SameApp&) const { return tr("An app can’t be put in a folder with itself."); }
    std::string operator()(const EditError::NoRoom& e) const {
        return formatText(trn("There isn’t room for %n app from page %1 on.", "There isn’t room for %n apps from page %1 on.", e.count), {numberText(e.list)});
    }
    std::string operator()(const EditError::FolderFull& e) const {
        return trn("A folder holds at most %n app.", "A folder holds at most %n apps.", static_cast<std::uint64_t>(e.max));
    }
    std::string operator()(const EditError::PageNotEmpty& e) const {
        return formatText(tr("Page %1 isn’t empty: only an empty page can be deleted."), {numberText(e.list)});
    }
    std::string operator()(const EditError::LastPage&) const { return tr("The Home Screen keeps at least one page."); }
    std::string operator()(const EditError::TooFewApps&) const { return tr("A folder needs at least two apps."); }
    std::string operator()(const EditError::AlreadyPlaced& e) const {
        return formatText(tr("“%1” is already on your Home Screen."), {e.bundleId});
    }
};


IconList flattenedFolder(const IconItem::Folder& folder) {
    IconList items;
    for (const IconList& page : folder.pages) items.insert(items.end(), page.begin(), page.end());
    return items;
}

// The folder holding `items`, cut into the folder pages of `geometry`; no items give a folder
// with no pages.
IconItem::Folder refolded(const IconItem::Folder& folder, IconList items, const HomeScreenGeometry& geometry) {
    const auto folderPageSize = static_cast<std::size_t>(std::max(1, geometry.slotsPerFolderPage()));
    IconItem::Folder result{folder.name, {}, folder.raw};
    for (std::size_t start = 0; start < items.size(); start += folderPageSize) {
        const auto begin = items.begin() + static_cast<std::ptrdiff_t>(start);
        result.pages.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(std::min(folderPageSize, items.size() - start)));
    }
    return result;
}

// Where an app is: loose on a page, or in a folder standing on a page at position `position`.
struct Location {
    std::size_t list;
    std::size_t slot;
    std::optional<std::size_t> position;
};

std::optional<Location> locate(const std::string& bundleId, const IconState& layout) {
    for (std::size_t list = 1; list < layout.lists.size(); ++list) {
        for (std::size_t slot = 0; slot < layout.lists[list].size(); ++slot) {
            const IconItem& item = layout.lists[list][slot];
            if (const auto* app = item.app(); app && app->bundleId == bundleId) return Location{list, slot, std::nullopt};
            if (const auto* folder = item.folder()) {
                std::size_t position = 0;
                for (const IconList& page : folder->pages) {
                    for (const IconItem& inner : page) {
                        if (const auto* app = inner.app(); app && app->bundleId == bundleId) return Location{list, slot, position};
                        ++position;
                    }
                }
            }
        }
    }
    return std::nullopt;
}

// Removes the app standing loose at `from` from its page and hands it over.
IconItem takeLoose(IconState& layout, const Location& from) {
    IconList& page = layout.lists[from.list];
    IconItem item = std::move(page[from.slot]);
    page.erase(page.begin() + static_cast<std::ptrdiff_t>(from.slot));
    return item;
}

// Removes the app at `from` from its page or its folder and hands it over.
IconItem takeOut(IconState& layout, const Location& from, const HomeScreenGeometry& geometry) {
    if (!from.position) return takeLoose(layout, from);
    IconList& page = layout.lists[from.list];
    IconItem::Folder& folder = *page[from.slot].folder();
    IconList items = flattenedFolder(folder);
    IconItem item = std::move(items[*from.position]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(*from.position));
    folder = refolded(folder, std::move(items), geometry);
    return item;
}

bool folderIsEmpty(const IconItem::Folder& folder) {
    return std::all_of(folder.pages.begin(), folder.pages.end(), [](const IconList& page) { return page.empty(); });
}

IconState cleaned(IconState layout) {
    IconState result;
    result.lists.push_back(std::move(layout.lists[0]));
    for (std::size_t list = 1; list < layout.lists.size(); ++list) {
        IconList page;
        for (IconItem& item : layout.lists[list]) {
            if (const auto* folder = item.folder(); folder && folderIsEmpty(*folder)) continue;
            page.push_back(std::move(item));
        }
        if (!page.empty()) result.lists.push_back(std::move(page));
    }
    return result;
}

std::size_t clampedIndex(std::optional<std::int64_t> index, std::size_t size) {
    if (!index || *index < 0 || static_cast<std::size_t>(*index) > size) return size;
    return static_cast<std::size_t>(*index);
}

// Each id once, in its first place.
std::vector<std::string> distinct(const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (const std::string& id : ids) {
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
    return out;
}

// Refuses an id that cannot be moved or is not in the layout, in the order `move` checks them.
void checkMovable(const std::vector<std::string>& ids, const IconState& layout) {
    for (const std::string& id : ids) {
        if (auto reason = LayoutEditor::fixedReason(id, layout)) throw *reason;
    }
}

void checkFound(const std::vector<std::string>& ids, const IconState& layout) {
    for (const std::string& id : ids) {
        if (!locate(id, layout)) throw EditError(EditError::UnknownApp{id});
    }
}

void checkTarget(const DropTarget& target, const IconState& layout) {
    const auto listCount = static_cast<std::int64_t>(layout.lists.size());
    if (const auto* page = std::get_if<DropTarget::Page>(&target.target)) {
        if (page->list == 0) throw EditError(EditError::Dock{});
        if (page->list < 0 || page->list >= listCount) throw EditError(EditError::PageNotFound{page->list});
        return;
    }
    const FolderPath& path = std::get<DropTarget::Folder>(target.target).path;
    if (path.list == 0) throw EditError(EditError::Dock{});
    const bool exists = path.list > 0 && path.list < listCount && path.slot >= 0 &&
                        path.slot < static_cast<std::int64_t>(layout.lists[path.list].size()) && layout.lists[path.list][path.slot].folder();
    if (!exists) throw EditError(EditError::FolderNotFound{path});
}

// How many of `ids` stand loose on page `list` before `slot`.
std::size_t looseBefore(const std::unordered_set<std::string>& ids, const IconState& layout, std::size_t list, std::size_t slot) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < slot && k < layout.lists[list].size(); ++k) {
        const auto* app = layout.lists[list][k].app();
        n += app && ids.contains(app->bundleId);
    }
    return n;
}

// Takes every app of `ids` out of the pages and their folders, by id; leaves empty folders
// and pages for `cleaned`, so that places counted before stay valid.
std::unordered_map<std::string, IconItem> takeOutAll(IconState& layout, const std::unordered_set<std::string>& ids,
                                                     const HomeScreenGeometry& geometry) {
    std::unordered_map<std::string, IconItem> taken;
    for (std::size_t list = 1; list < layout.lists.size(); ++list) {
        IconList kept;
        for (IconItem& item : layout.lists[list]) {
            if (const auto* app = item.app(); app && ids.contains(app->bundleId)) {
                taken.emplace(app->bundleId, std::move(item));
                continue;
            }
            if (auto* folder = item.folder()) {
                IconList inside;
                bool changed = false;
                for (IconItem& inner : flattenedFolder(*folder)) {
                    if (const auto* app = inner.app(); app && ids.contains(app->bundleId)) {
                        taken.emplace(app->bundleId, std::move(inner));
                        changed = true;
                    } else {
                        inside.push_back(std::move(inner));
                    }
                }
                if (changed) *folder = refolded(*folder, std::move(inside), geometry);
            }
            kept.push_back(std::move(item));
        }
        layout.lists[list] = std::move(kept);
    }
    return taken;
}

std::size_t roomOn(const IconList& page, const HomeScreenGeometry& geometry) {
    const std::size_t used = HomeScreenGrid::slotsUsed(page);
    const auto slots = static_cast<std::size_t>(geometry.slotsPerPage());
    return used >= slots ? 0 : slots - used;
}

}  // namespace

EditError::EditError(Case errorCase) : case_(std::move(errorCase)), description_(std::visit(Describe{}, case_)) {}

std::unordered_map<std::string, EditError> LayoutEditor::fixedReasons(const IconState& layout) {
    std::unordered_map<std::string, EditError> reasons;
    std::unordered_map<std::string, int> icons;
    for (const std::string& id : layout.allBundleIds()) {
        if (++icons[id] == 2) reasons.insert_or_assign(id, EditError(EditError::MultipleIcons{id}));
    }
    for (const IconItem& item : layout.dock()) {
        for (const std::string& id : item.allBundleIds()) reasons.insert_or_assign(id, EditError(EditError::InDock{id}));
    }
    return reasons;
}

// The same answer as fixedReasons(layout)[bundleId], without building the whole map: a
// move asks for one app.
std::optional<EditError> LayoutEditor::fixedReason(const std::string& bundleId, const IconState& layout) {
    const auto countIn = [&](const IconList& items) {
        std::size_t n = 0;
        forEachBundleId(items, [&](const std::string& id) { n += id == bundleId; });
        return n;
    };
    if (countIn(layout.dock()) > 0) return EditError(EditError::InDock{bundleId});
    std::size_t icons = 0;
    for (const IconList& list : layout.lists) icons += countIn(list);
    if (icons > 1) return EditError(EditError::MultipleIcons{bundleId});
    return std::nullopt;
}

IconState LayoutEditor::move(const std::string& bundleId, const DropTarget& target, const IconState& layout,
                             const HomeScreenGeometry& geometry) {
    if (auto reason = fixedReason(bundleId, layout)) throw *reason;
    checkTarget(target, layout);

    const auto from = locate(bundleId, layout);
    if (!from) throw EditError(EditError::UnknownApp{bundleId});

    IconState result = layout;
    IconItem moving = takeOut(result, *from, geometry);

    if (const auto* page = std::get_if<DropTarget::Page>(&target.target)) {
        const auto list = static_cast<std::size_t>(page->list);
        std::optional<std::int64_t> index = page->index;
        if (!from->position && from->list == list && index && static_cast<std::int64_t>(from->slot) < *index) --*index;
        IconList& destination = result.lists[list];
        if (HomeScreenGrid::slotsUsed(destination) >= static_cast<std::size_t>(geometry.slotsPerPage())) {
            throw EditError(EditError::PageFull{page->list, geometry.slotsPerPage()});
        }
        destination.insert(destination.begin() + static_cast<std::ptrdiff_t>(clampedIndex(index, destination.size())), std::move(moving));
    } else {
        const auto& drop = std::get<DropTarget::Folder>(target.target);
        auto list = static_cast<std::size_t>(drop.path.list);
        auto slot = static_cast<std::size_t>(drop.path.slot);
        std::optional<std::int64_t> index = drop.index;
        if (!from->position && from->list == list && from->slot < slot) --slot;
        if (from->position && from->list == list && from->slot == slot && index &&
            static_cast<std::int64_t>(*from->position) < *index) {
            --*index;
        }
        IconItem::Folder& folder = *result.lists[list][slot].folder();
        IconList items = flattenedFolder(folder);
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(clampedIndex(index, items.size())), std::move(moving));
        folder = refolded(folder, std::move(items), geometry);
    }
    return cleaned(std::move(result));
}

IconState LayoutEditor::moveApps(const std::vector<std::string>& bundleIds, const DropTarget& target, const IconState& layout,
                                 const HomeScreenGeometry& geometry) {
    const std::vector<std::string> ids = distinct(bundleIds);
    if (ids.empty()) return layout;
    if (ids.size() == 1) return move(ids.front(), target, layout, geometry);
    checkMovable(ids, layout);
    checkTarget(target, layout);
    checkFound(ids, layout);
    const std::unordered_set<std::string> moving(ids.begin(), ids.end());

    IconState result = layout;
    if (const auto* page = std::get_if<DropTarget::Page>(&target.target)) {
        const auto first = static_cast<std::size_t>(page->list);
        std::optional<std::int64_t> index = page->index;
        if (index && *index > 0) *index -= static_cast<std::int64_t>(looseBefore(moving, layout, first, static_cast<std::size_t>(*index)));
        std::unordered_map<std::string, IconItem> taken = takeOutAll(result, moving, geometry);
        // The run fills the page's free slots, then flows onto the start of the pages after it.
        std::size_t next = 0, list = first, at = clampedIndex(index, result.lists[first].size());
        while (next < ids.size()) {
            if (list >= result.lists.size()) {
                if (static_cast<std::int64_t>(result.lists.size()) - 1 >= geometry.maxPages) {
                    throw EditError(EditError::NoRoom{page->list, ids.size()});
                }
                result.lists.emplace_back();
            }
            IconList& destination = result.lists[list];
            const std::size_t count = std::min(roomOn(destination, geometry), ids.size() - next);
            for (std::size_t k = 0; k < count; ++k, ++next) {
                destination.insert(destination.begin() + static_cast<std::ptrdiff_t>(at + k), std::move(taken.at(ids[next])));
            }
            ++list;
            at = 0;
        }
    } else {
        const auto& drop = std::get<DropTarget::Folder>(target.target);
        const auto list = static_cast<std::size_t>(drop.path.list);
        const auto slot = static_cast<std::size_t>(drop.path.slot);
        std::optional<std::int64_t> index = drop.index;
        if (index && *index > 0) {
            // Apps of the selection already in this folder before the index leave their places.
            const IconList before = flattenedFolder(*layout.lists[list][slot].folder());
            std::int64_t leaving = 0;
            for (std::int64_t k = 0; k < *index && k < static_cast<std::int64_t>(before.size()); ++k) {
                const auto* app = before[static_cast<std::size_t>(k)].app();
                leaving += app && moving.contains(app->bundleId);
            }
            *index -= leaving;
        }
        const std::size_t folderSlot = slot - looseBefore(moving, layout, list, slot);
        std::unordered_map<std::string, IconItem> taken = takeOutAll(result, moving, geometry);
        IconItem::Folder& folder = *result.lists[list][folderSlot].folder();
        IconList items = flattenedFolder(folder);
        if (items.size() + ids.size() > static_cast<std::size_t>(geometry.maxFolderApps())) {
            throw EditError(EditError::FolderFull{geometry.maxFolderApps()});
        }
        const std::size_t at = clampedIndex(index, items.size());
        for (std::size_t k = 0; k < ids.size(); ++k) {
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(at + k), std::move(taken.at(ids[k])));
        }
        folder = refolded(folder, std::move(items), geometry);
    }
    return cleaned(std::move(result));
}

IconState LayoutEditor::movePage(std::int64_t from, std::int64_t to, const IconState& layout) {
    const auto pages = static_cast<std::int64_t>(layout.lists.size()) - 1;
    for (const std::int64_t list : {from, to}) {
        if (list < 1 || list > pages) throw EditError(EditError::PageNotFound{list});
    }
    IconState result = layout;
    IconList page = std::move(result.lists[static_cast<std::size_t>(from)]);
    result.lists.erase(result.lists.begin() + from);
    result.lists.insert(result.lists.begin() + to, std::move(page));
    return result;
}

IconState LayoutEditor::deletePage(std::int64_t list, const IconState& layout) {
    const auto pages = static_cast<std::int64_t>(layout.lists.size()) - 1;
    if (list < 1 || list > pages) throw EditError(EditError::PageNotFound{list});
    if (!layout.lists[static_cast<std::size_t>(list)].empty()) throw EditError(EditError::PageNotEmpty{list});
    if (pages == 1) throw EditError(EditError::LastPage{});
    IconState result = layout;
    result.lists.erase(result.lists.begin() + list);
    return result;
}

IconState LayoutEditor::makeFolder(const std::vector<std::string>& bundleIds, const std::string& name, const IconState& layout,
                                   const HomeScreenGeometry& geometry) {
    const std::vector<std::string> ids = distinct(bundleIds);
    if (ids.size() < 2) throw EditError(EditError::TooFewApps{});
    checkMovable(ids, layout);
    checkFound(ids, layout);
    if (ids.size() > static_cast<std::size_t>(geometry.maxFolderApps())) throw EditError(EditError::FolderFull{geometry.maxFolderApps()});
    const std::unordered_set<std::string> moving(ids.begin(), ids.end());
    // Where the first app stood, or just after the folder it stood in.
    const Location first = *locate(ids.front(), layout);
    const std::size_t anchor = first.slot + (first.position ? 1 : 0);
    const std::size_t slot = anchor - looseBefore(moving, layout, first.list, anchor);

    IconState result = layout;
    std::unordered_map<std::string, IconItem> taken = takeOutAll(result, moving, geometry);
    IconList& page = result.lists[first.list];
    if (roomOn(page, geometry) == 0) throw EditError(EditError::PageFull{static_cast<std::int64_t>(first.list), geometry.slotsPerPage()});
    IconList items;
    for (const std::string& id : ids) items.push_back(std::move(taken.at(id)));
    plist::Dictionary raw;
    raw.set("listType", "folder");
    raw.set("displayName", name);
    raw.set("iconLists", plist::Array{});
    page.insert(page.begin() + static_cast<std::ptrdiff_t>(std::min(slot, page.size())),
                IconItem(refolded(IconItem::Folder{name, {}, std::move(raw)}, std::move(items), geometry)));
    return cleaned(std::move(result));
}

IconState LayoutEditor::addPage(const IconState& layout, const HomeScreenGeometry& geometry) {
    const auto pages = static_cast<std::int64_t>(layout.lists.size()) - 1;
    if (pages >= geometry.maxPages) throw EditError(EditError::TooManyPages{geometry.maxPages});
    IconState result = layout;
    if (result.lists.empty()) result.lists.emplace_back();  // a layout without even a dock
    result.lists.emplace_back();
    return result;
}

IconState LayoutEditor::makeFolder(const std::string& dragged, const std::string& onto, const std::string& name,
                                   const IconState& layout) {
    if (dragged == onto) throw EditError(EditError::SameApp{dragged});
    for (const std::string& id : {dragged, onto}) {
        bool inDock = false;
        forEachBundleId(layout.dock(), [&](const std::string& docked) { inDock = inDock || docked == id; });
        // Dropping onto an app in the Dock would make a folder there.
        if (inDock && id == onto) throw EditError(EditError::FolderInDock{});
        if (auto reason = fixedReason(id, layout)) throw *reason;
    }
    const auto from = locate(dragged, layout);
    if (!from || from->position) throw EditError(EditError::UnknownApp{dragged});
    const auto at = locate(onto, layout);
    if (!at || at->position) throw EditError(EditError::UnknownApp{onto});

    IconState result = layout;
    IconItem moving = takeLoose(result, *from);
    std::size_t slot = at->slot;
    if (from->list == at->list && from->slot < slot) --slot;
    IconItem& target = result.lists[at->list][slot];
    plist::Dictionary raw;
    raw.set("listType", "folder");
    raw.set("displayName", name);
    raw.set("iconLists", plist::Array{});
    IconItem::Folder folder{name, {IconList{std::move(target), std::move(moving)}}, std::move(raw)};
    target = IconItem(std::move(folder));
    return cleaned(std::move(result));
}

IconItem LayoutEditor::libraryApp(const std::string& bundleId, const std::string& name, const std::string& version) {
    plist::Dictionary raw;
    raw.set("displayIdentifier", bundleId);
    raw.set("bundleIdentifier", bundleId);
    raw.set("displayName", name);
    if (!version.empty()) raw.set("bundleVersion", version);
    return IconItem(IconItem::App{bundleId, std::move(raw)});
}

namespace {

// `layout` with `app` alone on a page after the last, from where an edit takes it as it takes
// any app; the page, emptied, is dropped as every empty page is.
IconState staged(const IconItem& app, const IconState& layout) {
    const std::string& id = app.app()->bundleId;
    bool held = false;
    forEachBundleId(layout.lists, [&](const std::string& placed) { held = held || placed == id; });
    if (held) throw EditError(EditError::AlreadyPlaced{id});
    IconState result = layout;
    result.lists.push_back(IconList{app});
    return result;
}

}  // namespace

IconState LayoutEditor::addApp(const IconItem& app, const DropTarget& target, const IconState& layout,
                               const HomeScreenGeometry& geometry) {
    IconState with = staged(app, layout);
    checkTarget(target, layout);  // the staging page is no place to drop on
    return move(app.app()->bundleId, target, with, geometry);
}

IconState LayoutEditor::addAppOnto(const IconItem& app, const std::string& onto, const std::string& name, const IconState& layout) {
    return makeFolder(app.app()->bundleId, onto, name, staged(app, layout));
}

std::string LayoutEditor::folderName(const std::optional<GroupID>& first, const std::optional<GroupID>& second) {
    if (first && second && *first == *second) return GroupDefinition{*first}.name();
    return tr("Folder");
}

IconState LayoutEditor::renameFolder(const FolderPath& path, const std::string& name, const IconState& layout) {
    if (path.list < 0 || path.list >= static_cast<std::int64_t>(layout.lists.size()) || path.slot < 0 ||
        path.slot >= static_cast<std::int64_t>(layout.lists[path.list].size()) || !layout.lists[path.list][path.slot].folder()) {
        return layout;
    }
    IconState result = layout;
    IconItem::Folder& folder = *result.lists[path.list][path.slot].folder();
    folder.name = name;
    folder.raw.set("displayName", name);
    return result;
}

}  // namespace gridmoor
