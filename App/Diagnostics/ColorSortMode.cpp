/*
 * Sorts a layout's apps by icon colour, logs the two colour groups with their values, and composes
 * a target layout that can also be drawn to PNG files. Reading the phone or fixtures, fetching
 * icons and sorting run on a worker; the layout, the icon getter and the result are then handed to
 * the calling thread, which logs, compares and composes. If a prototype ordering is stored beside
 * the fixtures, the result is compared with it by membership, group and order.
 */
#include "Diagnostics/ModeSupport.hpp"

#include <QLocale>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "Controller/WindowController.hpp"
#include "Controller/FixtureSource.hpp"
#include "Controller/QtScheduler.hpp"
#include "Diagnostics/PreviewSnapshotter.hpp"
#include "Files/Files.hpp"
#include "Launch/LaunchMode.hpp"
#include "Planner/ColorOrganization.hpp"
#include "Planner/ColorPlan.hpp"
#include "Planner/Composer.hpp"
#include "Planner/PurposePlan.hpp"

namespace arranzo::Diagnostics {

using gridmoor::ColorOrganization;

namespace {

// Works backwards over both lists with two rows instead of a full table. While a[i] is handled,
// row[j] holds the answer for a from i + 1 and b from j, and next[j] is being filled for a from i.
// For x y z against y x z the rows end as 1 1 1 0, then 2 1 1 0, then 2 2 1 0, so the result is 2.
// If either list is empty the result is 0.
std::size_t longestCommonSubsequence(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::size_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
    for (std::size_t i = a.size(); i-- > 0;) {
        // A match extends the diagonal value row[j + 1]; otherwise the better of skipping a[i]
        // (row[j]) and skipping b[j] (next[j + 1]) is kept. The last cell of both rows stays 0 and
        // stands for the end of b, so j + 1 is always in range.
        for (std::size_t j = b.size(); j-- > 0;) next[j] = a[i] == b[j] ? row[j + 1] + 1 : std::max(row[j], next[j + 1]);
        std::swap(row, next);
    }
    return row[0];
}

// The comparison is optional: a file that can't be read or parsed, or that lacks either list, ends
// it silently and leaves the mode's status alone.
void comparePrototype(const ColorOrganization& organization, const std::filesystem::path& file) {
    nlohmann::json prototype;
    try {
        const gridmoor::Bytes bytes = gridmoor::readFile(file.string());
        prototype = nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (...) {
        return;  // no prototype, no comparison
    }
    // One entry that is not a string rejects the whole list, so a partly read list is never
    // compared. An empty array is accepted and gives an empty list.
    const auto idsOf = [&](const char* key) -> std::optional<std::vector<std::string>> {
        if (!prototype.is_object() || !prototype.contains(key) || !prototype[key].is_array()) return std::nullopt;
        std::vector<std::string> ids;
        for (const auto& id : prototype[key]) {
            if (!id.is_string()) return std::nullopt;
            ids.push_back(id.get<std::string>());
        }
        return ids;
    };
    const auto theirBackground = idsOf("background"), theirWhite = idsOf("white");
    if (!theirBackground || !theirWhite) return;
    std::vector<std::string> ourBackground, ourWhite;
    for (const auto& e : organization.result.background) ourBackground.push_back(e.bundleId);
    for (const auto& e : organization.result.white) ourWhite.push_back(e.bundleId);
    const auto name = [&](const std::string& id) {
        const auto found = organization.names.find(id);
        return found == organization.names.end() ? id : found->second;
    };
    // Both colour groups are merged on each side, so these sets answer only whether an app is
    // present, not where. With 5 ids in p, 6 in o and 4 in common, the next two lines name 1 and 2
    // apps.
    std::set<std::string> p(theirBackground->begin(), theirBackground->end()), o(ourBackground.begin(), ourBackground.end());
    p.insert(theirWhite->begin(), theirWhite->end());
    o.insert(ourWhite.begin(), ourWhite.end());
    std::size_t common = 0;
    for (const auto& id : p) common += o.contains(id);
    log("== 프로토타입 비교 (프로토타입 " + std::to_string(p.size()) + "개, 우리 " + std::to_string(o.size()) + "개, 공통 " +
        std::to_string(common) + "개)");
    const auto namesOf = [&](const std::set<std::string>& from, const std::set<std::string>& minus) {
        std::vector<std::string> names;  // the set is ordered by bundle id
        for (const auto& id : from) {
            if (!minus.contains(id)) names.push_back(name(id));
        }
        return texts(names);
    };
    log("  프로토타입에만: " + namesOf(p, o));
    log("  우리에게만: " + namesOf(o, p));
    std::vector<std::string> moved;
    const std::set<std::string> inOurWhite(ourWhite.begin(), ourWhite.end()), inOurBackground(ourBackground.begin(), ourBackground.end());
    // Only apps present on both sides can count as moved; one that is missing from our groups was
    // already listed above as prototype only.
    for (const auto& id : *theirBackground) {
        if (inOurWhite.contains(id)) moved.push_back(name(id) + " → 흰 배경");
    }
    for (const auto& id : *theirWhite) {
        if (inOurBackground.contains(id)) moved.push_back(name(id) + " → 배경색");
    }
    log("  그룹이 다른 앱 (" + std::to_string(moved.size()) + "): " + texts(moved));
    // Both lists are cut down to the apps they share before their order is compared, so an app
    // that is missing or in the other group does not count as a difference in order. A common
    // subsequence as long as the shared count means the same order; ours x > y > z against theirs
    // y > x > z gives 2 of 3.
    const auto order = [&](const std::string& title, const std::vector<std::string>& ourGroup, const std::vector<std::string>& theirGroup) {
        const std::set<std::string> theirSet(theirGroup.begin(), theirGroup.end());
        std::vector<std::string> ours, theirs;
        for (const auto& id : ourGroup) {
            if (theirSet.contains(id)) ours.push_back(id);
        }
        const std::set<std::string> ourSet(ours.begin(), ours.end());
        for (const auto& id : theirGroup) {
            if (ourSet.contains(id)) theirs.push_back(id);
        }
        const auto joined = [&](const std::vector<std::string>& ids) {
            std::string out;
            for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? " > " : "") + name(ids[i]);
            return out;
        };
        log("  " + title + " 순서: 공통 " + std::to_string(ours.size()) + "개 중 최장 공통 부분열 " +
            std::to_string(longestCommonSubsequence(ours, theirs)) + "개");
        log("    프로토타입: " + joined(theirs));
        log("    우리:       " + joined(ours));
    };
    order("배경색", ourBackground, *theirBackground);
    order("흰 배경", ourWhite, *theirWhite);
}

}  // namespace

// The variables declared first are filled by the worker and read here afterwards. That needs no
// lock, because onWorker returns only once the worker has finished.
int colorSort(const std::vector<std::string>& arguments) {
    const std::filesystem::path fixtures = LaunchMode::demoPhone();
    gridmoor::IconState layout;
    ColorOrganization::PNG png;
    std::shared_ptr<gridmoor::DeviceSession> session;
    std::optional<ColorOrganization> organization;
    // The phone, the icons and the sort on a worker while this thread waits; the target and
    // its snapshots afterwards on this one, the UI thread.
    const int status = onWorker([&] { return guarded("color sort failed", [&] {
        if (has(arguments, "--fixture")) {
            layout = FixtureSource::snapshot(fixtures).layout;
            const auto read = FixtureSource::iconFetch(fixtures / "icons");
            // An empty result from the fixture reader is turned into "no icon", the same answer
            // the phone branch gives.
            png = [read](const std::string& id) -> std::optional<gridmoor::Bytes> {
                gridmoor::Bytes bytes = read(id);
                if (bytes.empty()) return std::nullopt;
                return bytes;
            };
        } else {
            Phone phone = preparePhone();
            layout = std::move(phone.layout);
            session = phone.session;
            auto cache = std::make_shared<gridmoor::IconCache>(gridmoor::IconCache::defaultDirectory());
            // The cache and the session are captured by value because this function is called
            // again for the snapshots, long after the worker's own variables are gone.
            png = [cache, session](const std::string& id) -> std::optional<gridmoor::Bytes> {
                try {
                    gridmoor::Bytes bytes = cache->png(id, [&](const std::string& i) { return session->iconPNG(i); });
                    if (bytes.empty()) return std::nullopt;
                    return bytes;
                } catch (...) {
                    return std::nullopt;  // a failed fetch is no icon
                }
            };
        }
        const auto start = Clock::now();
        // The icon getter is passed in here, so the time logged below includes the icons it
        // fetches during the sort.
        organization = ColorOrganization::make(layout, gridmoor::GroupDefinition::defaults(), png, nullptr);
        log("color sort: " + seconds(start));
        return 0;
    }); });
    // Past this point organization holds a value: status 0 is reached only after it was assigned.
    if (status != 0) return status;

    const auto name = [&](const std::string& id) {
        const auto found = organization->names.find(id);
        return found == organization->names.end() ? id : found->second;
    };
    const auto group = [&](const std::string& title, const std::vector<gridmoor::ColorSortEntry>& entries, bool byAccent) {
        log("== " + title + " (" + std::to_string(entries.size()) + ")");
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            // The white group is printed by its accent colour, since near-white backgrounds would
            // tell its apps apart poorly; the other group is printed by background.
            const gridmoor::HSV c = (byAccent ? e.palette.accent : e.palette.background).hsv();
            log("  " + std::to_string(i + 1) + ". " + name(e.bundleId) + " [" + e.bundleId + "] h=" + fixed(c.h, 3) + " s=" + fixed(c.s, 2) +
                " v=" + fixed(c.v, 2));
        }
    };
    group("배경색", organization->result.background, false);
    group("흰 배경", organization->result.white, true);
    std::vector<std::string> devNames, archiveNames;
    for (const auto& id : organization->dev) devNames.push_back(name(id));
    for (const auto& id : organization->archive) archiveNames.push_back(name(id));
    log("아이콘 없음 (" + std::to_string(organization->result.missing.size()) + "): " + texts(organization->result.missing));
    log("개발·테스트 폴더 (" + std::to_string(devNames.size()) + "): " + texts(devNames));
    log("보관 폴더 (" + std::to_string(archiveNames.size()) + "): " + texts(archiveNames));
    comparePrototype(*organization, fixtures / "color-prototype.json");

    // The target, and its preview when asked: on this, the UI thread.
    try {
        // This part runs outside guarded, so it has its own try block to turn an exception into a
        // log line and status 1.
        const gridmoor::IconState target = gridmoor::composeWithinPages(
            gridmoor::Composer{geometry, gridmoor::archiveName(gridmoor::GroupDefinition::defaults())}, organization->layoutUnits(), layout,
            gridmoor::colorGathering(organization->result));
        log("target: pages " + ints(pageCounts(target)) + ", last page " + lastPage(target) + ", preflight " + violations(layout, target));
        // A flag that is absent or has an empty value means no snapshot, and the mode still ends
        // with 0.
        if (const auto directory = LaunchMode::value("--snapshot-dir", arguments); directory && !directory->empty()) {
            QtScheduler scheduler;
            IconLibrary icons(std::make_shared<gridmoor::IconCache>(FixtureSource::cacheDirectory()), scheduler);
            // The snapshotter gets the same icon getter the sort used, with a missing icon passed
            // on as empty bytes.
            PreviewSnapshotter::write({"Diagnostics", "", target}, icons,
                                      gridmoor::IconCache::oneByOne([png](const std::string& id) { return png(id).value_or(gridmoor::Bytes{}); }),
                                      *directory);
            log("snapshot: " + *directory);
        }
        return 0;
    } catch (...) {
        log("color sort target failed: " + error(std::current_exception()));
        return 1;
    }
}

}  // namespace arranzo::Diagnostics
