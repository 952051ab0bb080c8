#include "Safety/LayoutApplier.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <limits>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "LayoutModel/HomeScreenGrid.hpp"
#include "LayoutModel/Walk.hpp"
#include "Localization/Text.hpp"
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
void placeOnLastPages(IconState& state, IconList items, const HomeScreenGeometry& geometry) {
    const auto maxPages = static_cast<std::size_t>(geometry.maxPages);
    const auto capacity = static_cast<std::size_t>(geometry.slotsPerPage());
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

// Takes out of the pages what `allowed` does not let them keep (see dropIcons); a page emptied
// so goes too, the dock stays, even empty.
void dropFromPages(IconState& target, const std::unordered_map<std::string, std::int64_t>& allowed,
                   std::unordered_map<std::string, std::int64_t>& kept, std::set<std::string>& gone) {
    for (std::size_t list = 0; list < target.lists.size(); ++list) {
        if (dropIcons(target.lists[list], allowed, kept, gone) && list > 0 && target.lists[list].empty()) {
            target.lists.erase(target.lists.begin() + static_cast<std::ptrdiff_t>(list--));
        }
    }
}

// Puts `gathered` after the last page: each app once in one folder named `archiveName`, an
// app's further icons beside the folder, then `widgets`.
void placeArrivals(IconState& target, const std::vector<std::string>& gathered, const IconState& current,
                   const std::string& archiveName, std::vector<IconItem> widgets, const HomeScreenGeometry& geometry) {
    std::vector<std::string> folder;
    IconList extraIcons;
    std::unordered_set<std::string> seen;
    for (const std::string& id : gathered) {
        if (seen.insert(id).second) {
            folder.push_back(id);
        } else {
            extraIcons.push_back(IconItem::App{id, rawOf(id, current)});
        }
    }
    IconList arriving;
    if (!folder.empty()) {
        const Composer composer{geometry, archiveName};
        arriving.push_back(composer.archiveFolder(folder, current));
    }
    std::move(extraIcons.begin(), extraIcons.end(), std::back_inserter(arriving));
    std::move(widgets.begin(), widgets.end(), std::back_inserter(arriving));
    placeOnLastPages(target, std::move(arriving), geometry);
}

}  // namespace

ApplyError::ApplyError(std::vector<PreflightViolation> violations)
    : violations_(std::move(violations)), description_(describe(violations_)) {}

ApplyReport LayoutApplier::write(const IconState& current, const IconState& target, std::optional<Backup> backup) {
    // Apps the phone shows on no page may come from its App Library: only then is it asked,
    // now, which apps it has installed, as one may have come or gone since it was read.
    std::optional<std::unordered_set<std::string>> installed;
    const std::vector<std::string> ids = current.allBundleIds();
    const std::unordered_set<std::string> shown(ids.begin(), ids.end());
    bool newcomers = false;
    forEachBundleId(target.lists, [&](const std::string& id) { newcomers = newcomers || !shown.contains(id); });
    if (newcomers) {
        installed.emplace();
        try {
            for (const InstalledApp& app : session_->installedApps()) installed->insert(app.bundleId);
        } catch (const DeviceError& e) {
            if (!e.isConnectionLost()) throw;
            throw ApplyInterrupted(ApplyInterrupted::Phone::original, e, backup);
        }
    }
    auto violations = WritePreflight::check(current, target, geometry_, installed);
    if (!violations.empty()) throw ApplyError(std::move(violations));

    // From here until the write is verified or reported, the store remembers it.
    if (phone_) {
        backups_.beginWrite(WriteRecord{*phone_, backup ? std::optional(backup->url) : std::nullopt, layoutDigest(target),
                                        layoutDigest(current), std::chrono::system_clock::now()});
    }
    struct EndRecord {
        BackupStoring& store;
        const std::optional<BackupPhone>& phone;
        ~EndRecord() {
            if (!phone) return;
            try {
                store.endWrite(phone->udid);
            } catch (...) {  // a record left over says the write was interrupted: the next read checks it
            }
        }
    } endRecord{backups_, phone_};

    int writes = 0;
    std::optional<IconState> seen = send(current, target, backup, writes);
    IconState actual;
    try {
        actual = readBack(current, target, std::move(seen));
    } catch (const DeviceError& e) {
        if (!e.isConnectionLost()) throw;
        throw ApplyInterrupted(ApplyInterrupted::Phone::target, e, backup);  // the phone read it: `send` returned
    }
    LayoutDiff diff(target, actual);
    return ApplyReport{std::move(backup), target, std::move(actual), std::move(diff), {}, {}, {}, writes};
}

std::optional<IconState> LayoutApplier::send(const IconState& current, const IconState& target, const std::optional<Backup>& backup,
                                             int& writes) {
    const Bytes bytes = target.serialize();
    for (;;) {
        ++writes;
        try {
            session_->writeIconState(bytes, formatVersion);
            return std::nullopt;
        } catch (const DeviceError& cut) {
            if (!cut.isConnectionLost()) throw;
            // The write may or may not have reached the phone: only its layout tells.
            IconState now;
            try {
                now = readLayout();
            } catch (const DeviceError& e) {
                if (!e.isConnectionLost()) throw;
                throw ApplyInterrupted(ApplyInterrupted::Phone::unknown, e, backup);
            }
            if (!(now == current)) return now;  // it arrived: the read-back judges it
            // The layout from before: the write never arrived, and writing it again is safe. A
            // second write cut the same way leaves the phone as it was.
            if (writes >= 2) {
                throw ApplyInterrupted(ApplyInterrupted::Phone::original, DeviceError(cut.kind(), cut.message(), writes), backup);
            }
        }
    }
}

IconState LayoutApplier::readLayout() { return IconState::parse(session_->readIconState(formatVersion)); }

Bytes LayoutApplier::readBeforeWriting() {
    try {
        return session_->readIconState(formatVersion);
    } catch (const DeviceError& e) {
        if (!e.isConnectionLost()) throw;
        throw ApplyInterrupted(ApplyInterrupted::Phone::original, e, std::nullopt);
    }
}

ApplyReport LayoutApplier::apply(const IconState& target, bool backingUp, const std::optional<IconState>& plannedFrom) {
    const Bytes bytes = readBeforeWriting();
    const IconState original = IconState::parse(bytes);
    std::optional<Backup> backup;
    if (backingUp) backup = backups_.save(bytes, std::chrono::system_clock::now(), phone_, geometry_);
    std::vector<std::string> installed, deleted;
    const IconState written =
        plannedFrom ? upToDateTarget(target, *plannedFrom, original, archiveName_, geometry_, &installed, &deleted) : target;
    ApplyReport report = write(original, written, std::move(backup));
    report.installedSince = std::move(installed);
    report.deletedSince = std::move(deleted);
    return report;
}

ApplyReport LayoutApplier::restore(const Backup& from, bool backingUp) {
    IconState saved = IconState::parse(backups_.load(from));
    const Bytes bytes = readBeforeWriting();
    const IconState current = IconState::parse(bytes);
    std::vector<std::string> removed;
    const IconState target = restoreTarget(std::move(saved), current, archiveName_, geometry_, &removed);

    std::optional<Backup> backup;
    if (backingUp) backup = backups_.save(bytes, std::chrono::system_clock::now(), phone_, geometry_);
    try {
        ApplyReport report = write(current, target, std::move(backup));
        report.removedSinceBackup = std::move(removed);
        return report;
    } catch (const ApplyError& refused) {
        // The phone's grid decides what it holds; that the backup's was another says why it cannot.
        if (!from.geometry || (from.geometry->columns == geometry_.columns && from.geometry->rows == geometry_.rows)) throw;
        std::vector<PreflightViolation> violations = refused.violations();
        violations.emplace_back(PreflightViolation::OtherGrid{from.geometry->columns, from.geometry->rows, geometry_.columns, geometry_.rows});
        throw ApplyError(std::move(violations));
    }
}

ApplyReport LayoutApplier::copy(const IconState& layout, bool backingUp) {
    const Bytes bytes = readBeforeWriting();
    const IconState current = IconState::parse(bytes);
    std::vector<std::string> removed;
    const IconState target = restoreTarget(layout, current, archiveName_, geometry_, &removed);
    std::optional<Backup> backup;
    if (backingUp) backup = backups_.save(bytes, std::chrono::system_clock::now(), phone_, geometry_);
    ApplyReport report = write(current, target, std::move(backup));
    report.removedSinceBackup = std::move(removed);
    const std::vector<std::string> ids = layout.allBundleIds();
    const std::unordered_set<std::string> given(ids.begin(), ids.end());
    std::set<std::string> archived;
    for (const std::string& id : current.allBundleIds()) {
        if (!given.contains(id)) archived.insert(id);
    }
    report.installedSince.assign(archived.begin(), archived.end());
    return report;
}

IconState LayoutApplier::restoreTarget(IconState target, const IconState& current, const std::string& archiveName,
                                       const HomeScreenGeometry& geometry, std::vector<std::string>* removed) {
    // Icons per app now and in the backup. The backup keeps as many icons of an app as the phone
    // still has (the first ones in document order); the phone's further icons are gathered.
    std::unordered_map<std::string, std::int64_t> now, kept;
    for (const std::string& id : current.allBundleIds()) ++now[id];
    std::set<std::string> gone;
    dropFromPages(target, now, kept, gone);
    if (removed) removed->assign(gone.begin(), gone.end());

    std::vector<std::string> gathered;
    for (const std::string& id : current.allBundleIds()) {
        if (kept[id] >= now[id]) continue;
        ++kept[id];
        gathered.push_back(id);
    }
    placeArrivals(target, gathered, current, archiveName, widgetsAddedSince(target, current), geometry);
    return target;
}

IconState LayoutApplier::upToDateTarget(IconState target, const IconState& plannedFrom, const IconState& current,
                                        const std::string& archiveName, const HomeScreenGeometry& geometry,
                                        std::vector<std::string>* installed, std::vector<std::string>* deleted) {
    std::unordered_map<std::string, std::int64_t> before, now;
    for (const std::string& id : plannedFrom.allBundleIds()) ++before[id];
    for (const std::string& id : current.allBundleIds()) ++now[id];

    // The icons the target may keep of each app: all it has, but for the apps of which the phone
    // now holds fewer than when the target was planned. An app the phone no longer has at all is
    // left out of the map, so that it is taken out.
    constexpr auto any = std::numeric_limits<std::int64_t>::max();
    std::unordered_map<std::string, std::int64_t> allowed, kept;
    for (const std::string& id : target.allBundleIds()) {
        const auto had = before.find(id);
        const auto has = now.find(id);
        if (had == before.end()) {
            allowed.emplace(id, any);  // not the phone's change: the check judges it
        } else if (has != now.end()) {
            allowed.emplace(id, has->second < had->second ? has->second : any);
        }
    }
    std::set<std::string> gone;
    dropFromPages(target, allowed, kept, gone);

    // Only the icons the phone gained since the plan arrive; an app the target lacks otherwise
    // is not the phone's doing and stays for the check to refuse.
    std::vector<std::string> gathered;
    std::unordered_map<std::string, std::int64_t> taken;
    // Icons the target already has beyond the plan (an app brought in from the App Library that
    // the phone has since put on a page itself) count as arrived.
    std::unordered_map<std::string, std::int64_t> planned;
    for (const std::string& id : target.allBundleIds()) ++planned[id];
    for (const auto& [id, n] : planned) taken[id] = std::max<std::int64_t>(0, n - (before.count(id) ? before[id] : 0));
    std::set<std::string> arrived;
    for (const std::string& id : current.allBundleIds()) {
        const std::int64_t gained = now[id] - (before.count(id) ? before[id] : 0);
        if (taken[id] >= gained) continue;
        ++taken[id];
        gathered.push_back(id);
        arrived.insert(id);
    }
    placeArrivals(target, gathered, current, archiveName, widgetsAddedSince(plannedFrom, current), geometry);
    if (installed) installed->assign(arrived.begin(), arrived.end());
    if (deleted) deleted->assign(gone.begin(), gone.end());
    return target;
}

IconState LayoutApplier::readBack(const IconState& before, const IconState& target, std::optional<IconState> first) {
    const auto read = [this] { return readLayout(); };
    const auto shows = [&target](const IconState& actual) {
        return LayoutDiff(target, actual).isEmpty() && actual.otherItemCount() >= target.otherItemCount();
    };
    const auto start = pacing_.now();
    IconState actual = first ? std::move(*first) : read();
    std::optional<IconState> previous;
    for (std::size_t step = 0; !shows(actual); ++step) {
        // Two reads in a row agree, and not on the layout from before the write: the phone has
        // settled on its own answer. The old layout again only means the write is not shown yet.
        if (previous && *previous == actual && !(actual == before)) break;
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(pacing_.now() - start);
        if (elapsed >= pacing_.bound) break;
        auto pause = pacing_.pauses.empty() ? pacing_.bound : pacing_.pauses[std::min(step, pacing_.pauses.size() - 1)];
        pause = std::min(pause, pacing_.bound - elapsed);
        if (pacing_.sleep) {
            pacing_.sleep(pause);
        } else {
            std::this_thread::sleep_for(pause);
        }
        previous = std::move(actual);
        actual = read();
    }
    return actual;
}


}  // namespace gridmoor
