/*
 * Converts entries of a Home Screen list between the property list tree and typed items, and
 * answers questions that need a walk through nested folders. Parsing sorts an entry into app,
 * folder or other and moves its dictionary into `raw`; a folder's contents move out into `pages`,
 * which from then on is their only home. Both ways of writing therefore start from `raw` and put
 * the pages back under "iconLists". The walks recurse from item to list and back, in document
 * order, and the `detail` functions offer them for several lists at once.
 */
#include "LayoutModel/IconItem.hpp"

#include <algorithm>

#include <unordered_map>

#include "LayoutModel/IconStateError.hpp"
#include "LayoutModel/detail/Walk.hpp"

namespace gridmoor {

namespace {

constexpr std::string_view bundleIdentifierKey = "bundleIdentifier";
constexpr std::string_view displayNameKey = "displayName";
constexpr std::string_view listTypeKey = "listType";
constexpr std::string_view iconListsKey = "iconLists";

// Declared ahead because the overloads for an item and for a list call each other.
void appendFolders(const IconList& items, std::vector<FolderEntry>& out);
std::size_t countOthers(const IconList& items);

// The folder is added before its pages are walked, which gives the outer-first order: A holding B
// yields A, B. The entry views the item's own name and pages, so `item` must not be a temporary.
void appendFolders(const IconItem& item, std::vector<FolderEntry>& out) {
    if (const auto* folder = item.folder()) {
        out.push_back({folder->name, folder->pages});
        for (const IconList& page : folder->pages) appendFolders(page, out);
    }
}

void appendFolders(const IconList& items, std::vector<FolderEntry>& out) {
    for (const IconItem& item : items) appendFolders(item, out);
}

// An other entry counts as one whatever its tree contains. A folder counts only its contents:
// pages of an app and a widget, then one more widget, give 2.
std::size_t countOthers(const IconItem& item) {
    if (item.other()) return 1;
    std::size_t n = 0;
    if (const auto* folder = item.folder()) {
        for (const IconList& page : folder->pages) n += countOthers(page);
    }
    return n;
}

std::size_t countOthers(const IconList& items) {
    std::size_t n = 0;
    for (const IconItem& item : items) n += countOthers(item);
    return n;
}

// Other entries get no placement. A folder gets its own before those of its contents, whose
// container path extends this one.
void appendPlacements(const IconList& items, const std::string& container, std::vector<Placement>& out) {
    std::unordered_map<std::string_view, int> seenByName;  // folders named alike in this list
    for (const IconItem& item : items) {
        if (const auto* app = item.app()) {
            out.push_back({app->bundleId, container, false, {}});
        } else if (const auto* folder = item.folder()) {
            // Numbers folders of the same name from 0, so that their contents get distinct
            // containers: two called "Games" on a list `c` give "c/folder Games#0/page 0" and
            // "c/folder Games#1/page 0". The count starts afresh for each list, and its keys view
            // the names in `items`.
            const int n = seenByName[folder->name]++;
            out.push_back({"folder:" + folder->name, container, true, {}});
            const std::string prefix = container + "/folder " + folder->name + "#" + std::to_string(n) + "/page ";
            for (std::size_t j = 0; j < folder->pages.size(); ++j) {
                appendPlacements(folder->pages[j], prefix + std::to_string(j), out);
            }
        }
    }
}

}  // namespace

// The order of the tests decides the kind: a string "bundleIdentifier" makes an app even if
// "listType" says "folder". A value that is no dictionary, or fits neither kind, is kept whole as
// an other entry.
IconItem IconItem::fromPlistObject(plist::Value value) {
    plist::Dictionary* dict = value.asDictionary();
    if (!dict) return Other{std::move(value)};

    const plist::Value* bundleId = dict->find(bundleIdentifierKey);
    if (bundleId && bundleId->isString()) {
        // Copied out before the dictionary is moved, since `bundleId` points into it.
        std::string id = *bundleId->asString();
        return App{std::move(id), std::move(*dict)};
    }

    const plist::Value* listType = dict->find(listTypeKey);
    if (!listType || !listType->isString() || *listType->asString() != "folder") return Other{std::move(value)};

    // A missing or non-string name is no error; the folder just gets an empty one.
    const plist::Value* displayName = dict->find(displayNameKey);
    std::string name = displayName && displayName->isString() ? *displayName->asString() : std::string();

    plist::Value* iconLists = dict->find(iconListsKey);
    plist::Array* pageValues = iconLists ? iconLists->asArray() : nullptr;
    // Every page is checked before any is read, so that a fault of this folder is named as
    // such and not as one of a folder inside it.
    const auto isPage = [](const plist::Value& page) { return page.isArray(); };
    // A missing "iconLists" raises as well, but an empty array passes and gives a folder without
    // pages. Nothing has been moved out of the entry's lists yet.
    if (!pageValues || !std::all_of(pageValues->begin(), pageValues->end(), isPage)) {
        throw IconStateError(IconStateError::FolderPagesNotArray{std::move(name)});
    }
    std::vector<IconList> pages;
    pages.reserve(pageValues->size());
    for (plist::Value& pageValue : *pageValues) {
        plist::Array* entries = pageValue.asArray();
        IconList page;
        page.reserve(entries->size());
        // Recursion handles folders within folders, and an error from a nested one passes straight
        // through. Moving each entry spares a copy of its subtree at every level.
        for (plist::Value& entry : *entries) page.push_back(fromPlistObject(std::move(entry)));
        pages.push_back(std::move(page));
    }
    // The contents now live in `pages`; "iconLists" stays in `raw`, empty, to keep its place
    // among the keys, and is written from `pages`.
    *iconLists = plist::Array{};
    return Folder{std::move(name), std::move(pages), std::move(*dict)};
}

// Only the pages come from the typed fields. An app's `bundleId` and a folder's `name` are not
// written, so a change to either reaches the output only if `raw` is changed too.
plist::Value IconItem::plistObject() const {
    if (const auto* app = this->app()) return app->raw;
    if (const auto* other = this->other()) return other->raw;
    // Neither an app nor an other entry, so the pointer cannot be null here.
    const Folder& f = *folder();
    plist::Array pages;
    pages.reserve(f.pages.size());
    for (const IconList& page : f.pages) {
        plist::Array entries;
        entries.reserve(page.size());
        for (const IconItem& item : page) entries.push_back(item.plistObject());
        pages.push_back(std::move(entries));
    }
    plist::Dictionary raw = f.raw;
    raw.set(std::string(iconListsKey), std::move(pages));
    return raw;
}

// Must stay in step with `plistObject`: a change to what one puts out has to be made in the other.
// Every begin call needs its matching `end`, in nested items too.
void IconItem::write(plist::BinaryWriter& writer) const {
    if (const auto* app = this->app()) return writer.value(app->raw);
    if (const auto* other = this->other()) return writer.value(other->raw);
    // The same tree as plistObject(): raw's keys in order, "iconLists" from the pages.
    const Folder& f = *folder();
    const auto writePages = [&] {
        writer.beginArray();
        for (const IconList& page : f.pages) {
            writer.beginArray();
            for (const IconItem& item : page) item.write(writer);
            writer.end();
        }
        writer.end();
    };
    writer.beginDictionary();
    for (const auto& [key, value] : f.raw) {
        writer.key(key);
        // The value stored in `raw` is the empty array left by parsing; writing that one would
        // drop the folder's contents.
        if (key == iconListsKey) {
            writePages();
        } else {
            writer.value(value);
        }
    }
    // A folder not made by parsing may have no such key in `raw`; its pages are then written as
    // the last key.
    if (!f.raw.contains(iconListsKey)) {
        writer.key(iconListsKey);
        writePages();
    }
    writer.end();
}

std::optional<std::string> IconItem::bundleId() const {
    if (const auto* app = this->app()) return app->bundleId;
    return std::nullopt;
}

// For an app the name is looked up in `raw` on each call, and a missing or non-string one gives
// none rather than the bundle id.
std::optional<std::string> IconItem::displayName() const {
    if (const auto* app = this->app()) {
        const plist::Value* name = app->raw.find(displayNameKey);
        if (name && name->isString()) return *name->asString();
        return std::nullopt;
    }
    if (const auto* folder = this->folder()) return folder->name;
    return std::nullopt;
}

// Ids are not made unique: an app that stands twice in a folder is listed twice.
std::vector<std::string> IconItem::allBundleIds() const {
    std::vector<std::string> out;
    auto append = [&](const std::string& id) { out.push_back(id); };
    if (const auto* app = this->app()) append(app->bundleId);
    if (const auto* folder = this->folder()) {
        for (const IconList& page : folder->pages) forEachBundleId(page, append);
    }
    return out;
}

std::size_t IconItem::otherItemCount() const { return countOthers(*this); }

std::vector<FolderEntry> IconItem::folders() const {
    std::vector<FolderEntry> out;
    appendFolders(*this, out);
    return out;
}

std::vector<Placement> IconItem::placements(const IconList& items, const std::string& container) {
    std::vector<Placement> out;
    appendPlacements(items, container, out);
    return out;
}

// ---- IconState queries that walk the items live beside them ----------------------------

namespace detail {

// Like the other append functions here, adds to the end of `out` without clearing it, so a caller
// can gather several sets of lists in one vector.
void appendAllBundleIds(const std::vector<IconList>& lists, std::vector<std::string>& out) {
    gridmoor::forEachBundleId(lists, [&](const std::string& id) { out.push_back(id); });
}

std::size_t countAllOthers(const std::vector<IconList>& lists) {
    std::size_t n = 0;
    for (const IconList& list : lists) n += countOthers(list);
    return n;
}

// The entries view `lists`, so the caller must keep those lists alive and unchanged while using
// `out`.
void appendAllFolders(const std::vector<IconList>& lists, std::vector<FolderEntry>& out) {
    for (const IconList& list : lists) appendFolders(list, out);
}

// Gives code outside this file a way to the walk above, which the unnamed namespace keeps local.
void appendListPlacements(const IconList& items, const std::string& container, std::vector<Placement>& out) {
    appendPlacements(items, container, out);
}

}  // namespace detail

}  // namespace gridmoor
