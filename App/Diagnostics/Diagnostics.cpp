#include "Diagnostics/Diagnostics.hpp"

#include <QDateTime>
#include <QLocale>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <set>
#include <unordered_map>

#include "AppCatalog/ITunesLookup.hpp"
#include "Classifier/ManualGroups.hpp"
#include "Classifier/RuleClassifier.hpp"
#include "Controller/ColorOrganization.hpp"
#include "Controller/ConnectionModel.hpp"
#include "Controller/FixtureSource.hpp"
#include "Controller/ManualEdits.hpp"
#include "Controller/QtScheduler.hpp"
#include "DeviceKit/IdeviceTransport.hpp"
#include "Diagnostics/PreviewSnapshotter.hpp"
#include "Files/Files.hpp"
#include "Launch/LaunchMode.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "Planner/Composer.hpp"
#include "Planner/PurposePlan.hpp"
#include "Safety/LayoutApplier.hpp"

namespace arranzo::Diagnostics {

namespace {

using Clock = std::chrono::steady_clock;

// One line on standard error: "[2026-12-14T04:21:03.123Z] message".
void log(const std::string& message) {
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    std::cerr << '[' << now.toStdString() << "] " << message << '\n' << std::flush;
}

std::string seconds(Clock::time_point since) {
    const double s = std::chrono::duration<double>(Clock::now() - since).count();
    return QLocale().toString(s, 'f', 3).toStdString() + "s";
}

std::string fixed(double value, int digits) { return QLocale().toString(value, 'f', digits).toStdString(); }

template <typename Numbers>
std::string ints(const Numbers& numbers) {
    std::string out = "[";
    bool first = true;
    for (const auto n : numbers) {
        out += (first ? "" : ", ") + std::to_string(n);
        first = false;
    }
    return out + "]";
}

std::string texts(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", \"" : "\"") + items[i] + "\"";
    return out + "]";
}

std::vector<std::size_t> pageCounts(const gridmoor::IconState& layout) {
    std::vector<std::size_t> counts;
    for (std::size_t list = 1; list < layout.lists.size(); ++list) counts.push_back(layout.lists[list].size());
    return counts;
}

std::string summary(const gridmoor::IconItem& item) {
    if (const auto* app = item.app()) return app->bundleId;
    if (const auto* folder = item.folder()) {
        std::size_t count = 0;
        for (const auto& page : folder->pages) count += page.size();
        return "folder:" + folder->name + "(" + std::to_string(count) + ")";
    }
    return "other";
}

std::string lastPage(const gridmoor::IconState& layout) {
    std::vector<std::string> items;
    if (!layout.lists.empty()) {
        for (const auto& item : layout.lists.back()) items.push_back(summary(item));
    }
    return texts(items);
}

std::string violations(const gridmoor::IconState& current, const gridmoor::IconState& target) {
    std::vector<std::string> messages;
    for (const auto& v : gridmoor::WritePreflight::check(current, target)) messages.push_back(v.message());
    return texts(messages);
}

std::string error(std::exception_ptr e) { return describe(e); }

// The phone every phone mode works on: the first one listed, its layout read.
struct Phone {
    std::shared_ptr<gridmoor::DeviceSession> session;
    gridmoor::IconState layout;
    std::size_t bytes = 0;
};

struct NoDevice {};

Phone preparePhone(std::optional<Clock::time_point>* readStart = nullptr) {
    gridmoor::IdeviceTransport transport;
    const auto devices = transport.listDevices();
    if (devices.empty()) throw NoDevice{};
    Phone phone;
    phone.session = transport.open(devices.front().udid);
    log("device: " + phone.session->name() + " iOS " + phone.session->productVersion());
    if (readStart) *readStart = Clock::now();
    const gridmoor::Bytes bytes = phone.session->readIconState(gridmoor::LayoutApplier::formatVersion);
    phone.bytes = bytes.size();
    phone.layout = gridmoor::IconState::parse(bytes);
    return phone;
}

// Runs a mode's body; "no device" and the mode's failure line end it with status 1.
int guarded(const std::string& failure, const std::function<int()>& body) {
    try {
        return body();
    } catch (const NoDevice&) {
        log("no device");
    } catch (...) {
        log(failure + ": " + error(std::current_exception()));
    }
    return 1;
}

// Runs `work` on a thread of its own while the calling thread waits for its status.
int onWorker(const std::function<int()>& work) { return std::async(std::launch::async, work).get(); }

bool has(const std::vector<std::string>& arguments, std::string_view flag) {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

// MARK: - Probe

int probe() {
    try {
        const auto devices = gridmoor::IdeviceTransport().listDevices();
        log("probe ok: " + std::to_string(devices.size()) + " device(s)");
        return 0;
    } catch (...) {
        log("probe failed: " + error(std::current_exception()));
        return 1;
    }
}

// MARK: - Classify

int classify(const std::vector<std::string>& arguments) {
    return guarded("classify failed", [&] {
        const std::filesystem::path fixtures = LaunchMode::demoPhone();
        gridmoor::IconState layout;
        std::vector<gridmoor::AppInfo> apps;
        if (has(arguments, "--fixture")) {
            layout = FixtureSource::snapshot(fixtures).layout;
            const auto genres = gridmoor::parseLookupResponse(gridmoor::readFile((fixtures / "itunes-lookup.json").string()));
            apps = gridmoor::withGenres(gridmoor::movableApps(layout), genres);
        } else {
            layout = preparePhone().layout;
            apps = gridmoor::movableApps(layout);
            std::vector<std::string> ids;
            for (const auto& app : apps) ids.push_back(app.bundleId);
            const auto start = Clock::now();
            apps = gridmoor::withGenres(std::move(apps), ConnectionModel::defaultGenreSource()(ids));
            log("genres " + std::to_string(apps.size()) + ": " + seconds(start));
        }
        const auto manual = FixtureSource::manualGroups(fixtures);
        const auto& groups = gridmoor::GroupDefinition::defaults();
        const auto start = Clock::now();
        const gridmoor::Classification classification = gridmoor::RuleClassifier(gridmoor::RuleTables::bundled()).classify(apps, groups);
        log("classify: " + seconds(start));

        std::unordered_map<std::string, std::string> names;
        for (const auto& app : apps) names.emplace(app.bundleId, app.displayName);
        const auto line = [&](const gridmoor::Assignment& a) {
            log("  " + names[a.bundleId] + " [" + a.bundleId + "] — " + a.reason.description());
        };
        for (const gridmoor::GroupDefinition& group : groups) {
            std::vector<const gridmoor::Assignment*> members;
            for (const auto& a : classification.assignments) {
                if (a.group == group.id) members.push_back(&a);
            }
            log(group.name() + " (" + std::to_string(members.size()) + ")");
            for (const auto* a : members) line(*a);
        }
        const auto unclassified = classification.unclassified();
        log("미분류 (" + std::to_string(unclassified.size()) + ")");
        for (const auto& a : unclassified) line(a);
        log("classified " + fixed(classification.classifiedRatio() * 100, 1) + "% of " + std::to_string(apps.size()) + " movable apps");
        if (manual) {
            const auto agreement = classification.agreement(*manual);
            log("agreement with manual layout " + std::to_string(agreement.agreed) + "/" + std::to_string(agreement.compared));
        }
        const gridmoor::IconState target =
            gridmoor::Composer{gridmoor::archiveName(groups)}.compose(gridmoor::layoutUnits(classification, groups), layout);
        log("target: pages " + ints(pageCounts(target)) + ", preflight " + violations(layout, target));
        return 0;
    });
}

// MARK: - Colour sort

std::size_t longestCommonSubsequence(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::size_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) next[j] = a[i] == b[j] ? row[j + 1] + 1 : std::max(row[j], next[j + 1]);
        std::swap(row, next);
    }
    return row[0];
}

void comparePrototype(const ColorOrganization& organization, const std::filesystem::path& file) {
    nlohmann::json prototype;
    try {
        const gridmoor::Bytes bytes = gridmoor::readFile(file.string());
        prototype = nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (...) {
        return;  // no prototype, no comparison
    }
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
    for (const auto& id : *theirBackground) {
        if (inOurWhite.contains(id)) moved.push_back(name(id) + " → 흰 배경");
    }
    for (const auto& id : *theirWhite) {
        if (inOurBackground.contains(id)) moved.push_back(name(id) + " → 배경색");
    }
    log("  그룹이 다른 앱 (" + std::to_string(moved.size()) + "): " + texts(moved));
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
        organization = ColorOrganization::make(layout, gridmoor::GroupDefinition::defaults(), png, nullptr);
        log("color sort: " + seconds(start));
        return 0;
    }); });
    if (status != 0) return status;

    const auto name = [&](const std::string& id) {
        const auto found = organization->names.find(id);
        return found == organization->names.end() ? id : found->second;
    };
    const auto group = [&](const std::string& title, const std::vector<gridmoor::ColorSortEntry>& entries, bool byAccent) {
        log("== " + title + " (" + std::to_string(entries.size()) + ")");
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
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
        const gridmoor::IconState target =
            gridmoor::Composer{gridmoor::archiveName(gridmoor::GroupDefinition::defaults())}.compose(organization->layoutUnits(), layout);
        log("target: pages " + ints(pageCounts(target)) + ", last page " + lastPage(target) + ", preflight " + violations(layout, target));
        if (const auto directory = LaunchMode::value("--snapshot-dir", arguments); directory && !directory->empty()) {
            QtScheduler scheduler;
            IconLibrary icons(std::make_shared<gridmoor::IconCache>(FixtureSource::cacheDirectory()), scheduler);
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

// MARK: - Verify

struct Applied {
    int status = 0;
    std::optional<gridmoor::ApplyReport> report;
};

Applied applyAndLog(const std::string& label, const std::function<gridmoor::ApplyReport()>& run) {
    const auto start = Clock::now();
    gridmoor::ApplyReport report;
    try {
        report = run();
    } catch (const gridmoor::ApplyError& refused) {
        std::vector<std::string> messages;
        for (const auto& v : refused.violations()) messages.push_back(v.message());
        log("apply " + label + " refused by preflight: " + texts(messages));
        return {2, std::nullopt};
    }
    log("apply " + label + ": " + seconds(start));
    log("backup: " + (report.backup ? report.backup->url.string() : std::string("none")));
    log("re-read pages " + ints(pageCounts(report.actual)) + ", last page: " + lastPage(report.actual));
    const auto& d = report.diff;
    if (d.added.empty() && d.missing.empty() && d.moved.empty() && d.reordered.empty() && report.lostOtherItems() == 0) {
        log("verify " + label + " ok: re-read matches expected");
        return {0, std::move(report)};
    }
    const bool verified = report.isVerified();
    log("verify " + label + " " + (verified ? "ok with iOS additions" : "DIFF") + ": added " + texts(d.added) + " missing " +
        texts(d.missing) + " moved " + texts(d.moved) + " reordered " + texts(d.reordered));
    return {verified ? 0 : 2, std::move(report)};
}

int verify(const std::vector<std::string>& arguments) {
    return guarded("verify failed", [&] {
        std::optional<Clock::time_point> readStart;
        const Phone phone = preparePhone(&readStart);
        log("read: " + seconds(*readStart));
        const gridmoor::IconState& layout = phone.layout;
        const auto ids = layout.allBundleIds();
        log("layout: dock " + std::to_string(layout.dock().size()) + ", pages " + std::to_string(layout.pages().size()) + " " +
            ints(pageCounts(layout)) + ", apps " + std::to_string(ids.size()) + ", " + std::to_string(phone.bytes) + " bytes");
        log("last page: " + lastPage(layout));

        std::vector<std::string> distinct, missing;
        std::set<std::string> seen;
        for (const auto& id : ids) {
            if (seen.insert(id).second) distinct.push_back(id);
        }
        const auto start = Clock::now();
        for (const auto& id : distinct) {
            if (phone.session->iconPNG(id).size() < 100) missing.push_back(id);
        }
        log("icons " + std::to_string(distinct.size()) + ": " + seconds(start));
        log("icons missing/empty: " + texts(missing));
        if (!has(arguments, "--write")) return 0;

        gridmoor::FileBackupStore backups(gridmoor::FileBackupStore::defaultDirectory());
        const std::string archive = gridmoor::archiveName(gridmoor::GroupDefinition::defaults());
        gridmoor::LayoutApplier applier(phone.session, backups, archive);
        if (has(arguments, "--swap-last")) {
            if (layout.lists.empty() || layout.lists.back().size() < 2) {
                log("last page has < 2 items");
                return 1;
            }
            gridmoor::IconState swapped = layout;
            std::swap(swapped.lists.back()[0], swapped.lists.back()[1]);
            const Applied first = applyAndLog("swapped", [&] { return applier.apply(swapped, true); });
            const Applied second = applyAndLog("restored", [&] { return applier.apply(layout, true); });
            return std::max(first.status, second.status);
        }
        const auto archiveArgument = std::find_if(arguments.begin(), arguments.end(), [](const std::string& a) { return a.rfind("--archive=", 0) == 0; });
        if (archiveArgument != arguments.end()) {
            const std::string bundleId = archiveArgument->substr(std::string("--archive=").size());
            const gridmoor::IconState target = ManualEdits::archiving(bundleId, layout, layout, archive);
            log("archive target: pages " + ints(pageCounts(target)) + ", last page " + lastPage(target));
            const Applied archived = applyAndLog("archived", [&] { return applier.apply(target, true); });
            if (archived.report && archived.report->backup) {
                const gridmoor::Backup backup = *archived.report->backup;
                const Applied restored = applyAndLog("restored from backup", [&] { return applier.restore(backup, true); });
                return std::max(archived.status, restored.status);
            }
            return archived.status;
        }
        return applyAndLog("same", [&] { return applier.apply(layout, true); }).status;
    });
}

}  // namespace

bool isRequested(const std::vector<std::string>& arguments) {
    return has(arguments, "--probe-usbmuxd") || has(arguments, "--classify") || has(arguments, "--color-sort") || has(arguments, "--verify");
}

std::optional<int> runIfRequested(const std::vector<std::string>& arguments) {
    // The first test that matches picks the mode; it runs before any window. Phone calls are
    // made one after another on one session.
    if (has(arguments, "--probe-usbmuxd")) return probe();
    if (has(arguments, "--classify")) return onWorker([&] { return classify(arguments); });
    if (has(arguments, "--color-sort")) return colorSort(arguments);
    if (has(arguments, "--verify")) return verify(arguments);
    return std::nullopt;
}

}  // namespace arranzo::Diagnostics
