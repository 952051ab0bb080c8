#include "Safety/LayoutApplier.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "LayoutModel/HomeScreenGrid.hpp"
#include "LayoutModel/Walk.hpp"
#include "Planner/Composer.hpp"

namespace gridmoor {

namespace {

std::string describe(const std::vector<PreflightViolation>& violations) {
    std::string text = "preflightFailed(";
    for (std::size_t i = 0; i < violations.size(); ++i) text += (i ? "; " : "") + violations[i].message();
    return text + ")";
}

// The identity of a widget or other entry: its "uniqueIdentifier" when it has one, else the
// whole entry.
plist::Value identity(const IconItem::Other& other) {
    if (const auto* entry = other.raw.asDictionary()) {
        if (const plist::Value* id = entry->find("uniqueIdentifier"); id && id->isString()) return *id;
    }
    return other.raw;
}

void collectOthers(const IconList& items, std::vector<const IconItem*>& out) {
    for (const IconItem& item : items) {
        if (item.other()) out.push_back(&item);
        if (const auto* folder = item.folder()) {
            for (const IconList& page : folder->pages) collectOthers(page, out);
        }
    }
}

// The phone's widgets and other entries that the backup does not hold, in document order.
std::vector<IconItem> widgetsAddedSince(const IconState& backup, const IconState& current) {
    std::vector<const IconItem*> before, after;
    for (const IconList& list : backup.lists) collectOthers(list, before);
    for (const IconList& list : current.lists) collectOthers(list, after);
    std::vector<plist::Value> known;
    for (const IconItem* item : before) known.push_back(identity(*item->other()));
    std::vector<IconItem> added;
    for (const IconItem* item : after) {
        const auto found = std::find(known.begin(), known.end(), identity(*item->other()));
        if (found != known.end()) {
            known.erase(found);
        } else {
            added.push_back(*item);
        }
    }
    return added;
}

// Takes out of `items` the icons of apps the phone has no more of: every icon of a deleted app
// (named in `gone`), and the icons past the phone's count of an app that has fewer now. A folder
// emptied so goes too, and a folder's page emptied so. True when anything was taken.
bool dropIcons(IconList& items, const std::unordered_map<std::string, std::int64_t>& now,
               std::unordered_map<std::string, std::int64_t>& kept, std::set<std::string>& gone) {
    const std::size_t before = items.size();
    std::erase_if(items, [&](IconItem& item) {
        if (auto* folder = item.folder()) {
            bool changed = false;
            for (IconList& page : folder->pages) changed |= dropIcons(page, now, kept, gone);
            if (!changed) return false;
            std::erase_if(folder->pages, [](const IconList& page) { return page.empty(); });
            return folder->pages.empty();
        }
        const auto* app = item.app();
        if (!app) return false;
        const auto there = now.find(app->bundleId);
        if (there == now.end()) {
            gone.insert(app->bundleId);
            return true;
        }
        return ++kept[app->bundleId] > there->second;
    });
    return items.size() != before;
}

void collectRaw(const IconList& items, const std::string& bundleId, std::optional<plist::Dictionary>& raw) {
    for (const IconItem& item : items) {
        if (raw) return;
        if (const auto* app = item.app(); app && app->bundleId == bundleId) raw = app->raw;
        if (const auto* folder = item.folder()) {
            for (const IconList& page : folder->pages) collectRaw(page, bundleId, raw);
        }
    }
}

plist::Dictionary rawOf(const std::string& bundleId, const IconState& state) {
    std::optional<plist::Dictionary> raw;
    for (const IconList& list : state.lists) collectRaw(list, bundleId, raw);
    return raw.value_or(plist::Dictionary{{"bundleIdentifier", bundleId}});
}

// Puts `items` on new pages after the last while the phone allows more pages, and otherwise on
// the last page with room for each one's block.
void placeOnLastPages(IconState& state, IconList items) {
    const auto maxPages = static_cast<std::size_t>(WritePreflight::maxPages);
    const auto capacity = static_cast<std::size_t>(WritePreflight::slotsPerPage);
    bool opened = false;
    for (IconItem& item : items) {
        const auto size = static_cast<std::size_t>(HomeScreenGrid::span(item).slotCount());
        const std::size_t pages = state.lists.size() - 1;
        if (opened && HomeScreenGrid::slotsUsed(state.lists.back()) + size <= capacity) {
            state.lists.back().push_back(std::move(item));
            continue;
        }
        if (pages < maxPages) {
            state.lists.push_back({});
            state.lists.back().push_back(std::move(item));
            opened = true;
            continue;
        }
        std::size_t list = state.lists.size() - 1;
        while (list > 1 && HomeScreenGrid::slotsUsed(state.lists[list]) + size > capacity) --list;
        // With no room anywhere it goes on the last page, where the check before writing says so.
        if (list < 1 || HomeScreenGrid::slotsUsed(state.lists[list]) + size > capacity) list = state.lists.size() - 1;
        state.lists[list].push_back(std::move(item));
    }
}

}  // namespace

ApplyError::ApplyError(std::vector<PreflightViolation> violations)
    : violations_(std::move(violations)), description_(describe(violations_)) {}

ApplyReport LayoutApplier::write(const IconState& current, const IconState& target, std::optional<Backup> backup) {
    auto violations = WritePreflight::check(current, target);
    if (!violations.empty()) throw ApplyError(std::move(violations));
    session_->writeIconState(target.serialize(), formatVersion);
    IconState actual = IconState::parse(session_->readIconState(formatVersion));
    LayoutDiff diff(target, actual);
    return ApplyReport{std::move(backup), target, std::move(actual), std::move(diff), {}};
}

ApplyReport LayoutApplier::apply(const IconState& target, bool backingUp) {
    const Bytes bytes = session_->readIconState(formatVersion);
    const IconState original = IconState::parse(bytes);
    std::optional<Backup> backup;
    if (backingUp) backup = backups_.save(bytes, std::chrono::system_clock::now());
    return write(original, target, std::move(backup));
}

ApplyReport LayoutApplier::restore(const Backup& from, bool backingUp) {
    IconState saved = IconState::parse(backups_.load(from));
    const Bytes bytes = session_->readIconState(formatVersion);
    const IconState current = IconState::parse(bytes);
    std::vector<std::string> removed;
    const IconState target = restoreTarget(std::move(saved), current, archiveName_, &removed);

    std::optional<Backup> backup;
    if (backingUp) backup = backups_.save(bytes, std::chrono::system_clock::now());
    ApplyReport report = write(current, target, std::move(backup));
    report.removedSinceBackup = std::move(removed);
    return report;
}

IconState LayoutApplier::restoreTarget(IconState target, const IconState& current, const std::string& archiveName,
                                       std::vector<std::string>* removed) {
    // Icons per app now and in the backup. The backup keeps as many icons of an app as the phone
    // still has (the first ones in document order); the phone's further icons are gathered.
    std::unordered_map<std::string, std::int64_t> now, kept;
    for (const std::string& id : current.allBundleIds()) ++now[id];
    std::set<std::string> gone;
    for (std::size_t list = 0; list < target.lists.size(); ++list) {
        // A page emptied by the apps that went goes too; the dock stays, even empty.
        if (dropIcons(target.lists[list], now, kept, gone) && list > 0 && target.lists[list].empty()) {
            target.lists.erase(target.lists.begin() + static_cast<std::ptrdiff_t>(list--));
        }
    }
    if (removed) removed->assign(gone.begin(), gone.end());

    std::vector<std::string> gathered;
    IconList extraIcons;
    std::unordered_set<std::string> seen;
    for (const std::string& id : current.allBundleIds()) {
        if (kept[id] >= now[id]) continue;
        ++kept[id];
        // Each app goes into the folder once; a further icon of it stays beside the folder.
        if (seen.insert(id).second) {
            gathered.push_back(id);
        } else {
            extraIcons.push_back(IconItem::App{id, rawOf(id, current)});
        }
    }

    IconList arriving;
    if (!gathered.empty()) {
        Composer composer;
        composer.archiveName = archiveName;
        arriving.push_back(composer.archiveFolder(gathered, current));
    }
    std::move(extraIcons.begin(), extraIcons.end(), std::back_inserter(arriving));
    for (IconItem& widget : widgetsAddedSince(target, current)) arriving.push_back(std::move(widget));
    placeOnLastPages(target, std::move(arriving));
    return target;
}

}  // namespace gridmoor
