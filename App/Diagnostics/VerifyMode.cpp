#include "Diagnostics/ModeSupport.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include "Controller/WindowController.hpp"
#include "Controller/ManualEdits.hpp"
#include "Safety/LayoutApplier.hpp"

namespace arranzo::Diagnostics {

namespace {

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

}  // namespace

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
        gridmoor::LayoutApplier applier(phone.session, backups, archive, geometry);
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
            const gridmoor::IconState target = ManualEdits::archiving(bundleId, layout, layout, archive, geometry);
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

}  // namespace arranzo::Diagnostics
