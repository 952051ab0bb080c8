// arranzoctl apply|restore|backups and device icons: the safe path to the phone. Every write
// goes through the applier (backup, check, write, read back, compare); icons go through the
// icon cache, so the phone is asked once per icon.

#include <iostream>
#include <memory>
#include <unordered_set>

#include "Classifier/GroupDefinition.hpp"
#include "Command.hpp"
#include "DeviceKit/DeviceError.hpp"
#include "DeviceKit/IdeviceTransport.hpp"
#include "Files/Files.hpp"
#include "IconCache/IconCache.hpp"
#include "DeviceKit/DeviceGeometry.hpp"
#include "Inputs.hpp"
#include "Safety/DeviceWriteLock.hpp"
#include "Safety/LayoutApplier.hpp"

namespace arranzoctl {

namespace {

namespace fs = std::filesystem;

// Shared by apply, restore and the backups commands; the icons command has its own. The field file
// is the target for apply, and a backup file for restore and trash.
struct SafetyOptions {
    std::string udid;
    // Kept apart from udid because apply may name several. For a single phone the apply action
    // copies the one entry, or an empty string, into udid, which is what applyWith reads.
    std::vector<std::string> udids;  // apply: one phone, or several to copy to in turn
    bool allPhones = false;
    std::string backups;  // the backups folder; the application's own when empty
    bool noBackup = false;
    bool json = false;
    bool wait = false;  // for the phone's write lock, rather than failing while another program writes
    std::string file;
    std::string cache;
    std::string plannedFrom;  // the layout the target was made from
};

// Called anew wherever a store is needed, so every command resolves --backups in the same way.
gridmoor::FileBackupStore storeFor(const SafetyOptions& o) {
    return gridmoor::FileBackupStore(o.backups.empty() ? gridmoor::FileBackupStore::defaultDirectory() : fs::path(o.backups));
}

std::string isoDate(gridmoor::BackupDate date) {
    std::string stamp = gridmoor::FileBackupStore::stamp(date);  // 2025-03-09T14-05-27.318
    // The hyphens of the date stay and those of the time become colons: 2025-03-09T14-05-27.318
    // gives 2025-03-09T14:05:27.318Z. The search starts at the T for that reason; if there were
    // none, find would return npos and the loop would not run.
    for (std::size_t i = stamp.find('T'); i < stamp.size(); ++i) {
        if (stamp[i] == '-') stamp[i] = ':';
    }
    return stamp + "Z";
}

Json backupJson(const gridmoor::Backup& b) {
    Json out = {{"path", b.url.string()}, {"date", isoDate(b.date)}, {"size", b.size}};
    // The key is present even for a backup that does not say which phone it came from; its value
    // is then null.
    out["phone"] = b.phone ? Json{{"udid", b.phone->udid}, {"name", b.phone->name}} : Json(nullptr);
    return out;
}

// "Ana’s iPhone (udid)", or what an older backup says of its phone: nothing.
std::string phoneText(const gridmoor::Backup& b) {
    // Must come first, as the line below reads the phone's fields. A phone with an empty name is
    // shown by its udid alone, without a leading space.
    if (!b.phone) return "from an unknown iPhone";
    return (b.phone->name.empty() ? std::string() : b.phone->name + " ") + "(" + b.phone->udid + ")";
}

// One place for the name, so that the folder the applier is told to use and the folder named in
// the messages are the same.
std::string archiveName() { return gridmoor::archiveName(gridmoor::GroupDefinition::defaults()); }

// One of the lists is not counted as a page, so 4 lists make 3 pages. The size is unsigned, and
// without the test for empty, 0 minus 1 would wrap round to a huge number.
std::size_t pageCount(const gridmoor::IconState& state) { return state.lists.empty() ? 0 : state.lists.size() - 1; }

// Prints the report; the exit status says whether the phone holds what was written.
int printReport(const gridmoor::ApplyReport& report, bool json) {
    // Both forms draw on the same report. The numbers come from the layout read back from the
    // phone, not from the one that was sent.
    const auto& d = report.diff;
    const std::size_t apps = report.actual.allBundleIds().size();
    if (json) {
        printJson({{"backup", report.backup ? Json(report.backup->url.string()) : Json(nullptr)},
                   {"verified", report.isVerified()},
                   // Verified means the phone holds the target; otherwise what it holds is in "diff".
                   {"phone", report.isVerified() ? "target" : "unknown"},
                   {"attempts", report.writes},
                   {"readBack", {{"apps", apps}, {"pages", pageCount(report.actual)}}},
                   {"addedByiOS", jsonArray(report.addedByiOS())},
                   {"removedSinceBackup", jsonArray(report.removedSinceBackup)},
                   {"installedSince", jsonArray(report.installedSince)},
                   {"deletedSince", jsonArray(report.deletedSince)},
                   {"diff", {{"added", jsonArray(d.added)}, {"missing", jsonArray(d.missing)}, {"moved", jsonArray(d.moved)},
                             {"reordered", jsonArray(d.reordered)}}}});
    } else {
        std::cout << (report.backup ? "backup: " + report.backup->url.string() : std::string("no backup taken")) << '\n'
                  << "read back: " << apps << " app icons on " << pageCount(report.actual) << " pages\n";
        if (!report.addedByiOS().empty()) {
            std::cout << "added by iOS: " << report.addedByiOS().size() << " (";
            for (std::size_t i = 0; i < report.addedByiOS().size(); ++i) std::cout << (i ? ", " : "") << report.addedByiOS()[i];
            std::cout << ")\n";
        }
        // Prints nothing for an empty list, so the calls below need no tests of their own and a
        // plain success stays short.
        const auto list = [](const std::string& what, const std::vector<std::string>& ids) {
            if (ids.empty()) return;
            std::cout << what << ":";
            for (const auto& id : ids) std::cout << ' ' << id;
            std::cout << '\n';
        };
        list("left out, deleted since the backup", report.removedSinceBackup);
        // An empty summary means that there is no change to tell, and the two lists below it are
        // then skipped. The JSON form carries both lists regardless, empty or not.
        if (const std::string changed = gridmoor::phoneChangedSummary(report, archiveName()); !changed.empty()) {
            std::cout << "the phone changed since the layout was read: " << changed << '\n';
            list("put in " + archiveName(), report.installedSince);
            list("left out, deleted since", report.deletedSince);
        }
        list("missing", d.missing);
        list("moved", d.moved);
        list("reordered", d.reordered);
        // Apps added by iOS do not spoil the verification; they just change the closing words and
        // leave the exit status at exitOK.
        std::cout << (report.isVerified() ? (report.addedByiOS().empty() ? "verified\n" : "verified, with iOS additions\n")
                                          : "NOT verified: the phone holds something else than was written\n");
    }
    return report.isVerified() ? exitOK : exitFindings;
}

// Used when the applier's check turns the layout down before writing. The flag backedUp says
// whether a backup was asked for: the backup is taken before the check, so it exists even though
// nothing was written. The JSON form does not mention it.
int printRefusal(const gridmoor::ApplyError& refusal, const gridmoor::FileBackupStore& store, bool backedUp, bool json) {
    if (json) {
        Json violations = Json::array();
        for (const auto& v : refusal.violations()) violations.push_back(violationJson(v));
        printJson({{"refused", true}, {"violations", violations}});
    } else {
        std::cout << "refused: the phone was not written\n";
        for (const auto& v : refusal.violations()) std::cout << "  " << v.message() << '\n';
        if (backedUp) std::cout << "the layout that was on the phone is backed up in " << store.directory().string() << '\n';
    }
    return exitFindings;
}

// A connection lost for good: what happened and where the phone stands, never the library's text.
int printInterruption(const gridmoor::ApplyInterrupted& lost, bool json) {
    // The message goes to standard error in both forms, so with --json standard output holds the
    // JSON object alone. The status is exitError, which sets a lost connection apart from a
    // refusal or a failed comparison.
    const std::string message = lost.message(geometry().device);
    if (json) {
        printJson({{"verified", false},
                   {"phone", gridmoor::ApplyInterrupted::phoneStateName(lost.phone())},
                   {"attempts", lost.attempts()},
                   {"backup", lost.backup() ? Json(lost.backup()->url.string()) : Json(nullptr)},
                   {"error", message}});
    }
    std::cerr << "arranzoctl: " << message << '\n';
    // When the phone still has its original layout there is nothing to bring back, so the backup
    // is not pointed out. The JSON form names it in either case.
    if (lost.backup() && lost.phone() != gridmoor::ApplyInterrupted::Phone::original) {
        std::cerr << "arranzoctl: the layout from before is backed up in " << lost.backup()->url.string() << '\n';
    }
    return exitError;
}

// A write to this phone that an earlier run began and never ended: which layout it holds now.
// Told once; the record goes.
void reportInterruptedWrite(gridmoor::FileBackupStore& store, gridmoor::DeviceSession& session, const std::string& udid) {
    // Without a record the phone is not asked for anything, so the usual run costs no extra read
    // here.
    const auto record = store.interruptedWrite(udid);
    if (!record) return;
    // The record alone cannot tell how the write ended, so the message is made by comparing it
    // with what the phone holds at this moment.
    const auto now = gridmoor::IconState::parse(session.readIconState(gridmoor::LayoutApplier::formatVersion));
    std::cerr << "arranzoctl: " << record->message(now, geometry().device);
    if (record->backup) std::cerr << " The layout from before it is backed up in " << record->backup->string() << '.';
    std::cerr << '\n';
    // Comes last on purpose: if reading the layout throws, the record is kept and the next run can
    // still tell the story.
    store.endWrite(udid);
}

// Prepares one phone for a write and turns the outcome into output and an exit status; apply and
// restore pass in the step that differs. The order matters: open the phone, learn its geometry,
// take the lock, settle an old interrupted write, and then build the applier.
template <typename Write>
int applyWith(const SafetyOptions& o, Write write) {
    gridmoor::IdeviceTransport transport;
    gridmoor::FileBackupStore store = storeFor(o);
    std::string udid;
    std::shared_ptr<gridmoor::DeviceSession> session;
    // Held outside the try so that the lock lasts until this function returns, past the write and
    // the reading back. Inside the block it would be released before the write began.
    std::optional<gridmoor::DeviceWriteLock> lock;
    try {
        // The udid asked for may be empty. openPhone hands back the one of the phone it opened,
        // and the lock, the record and the backup all use that one.
        session = openPhone(transport, o.udid, &udid);
        // Has to precede every later use of geometry(), which supplies the device in the messages
        // and the grid the applier is given.
        useDeviceGeometry(*session);
        // One writer at a time: the window or another arranzoctl may be writing to this phone.
        lock = gridmoor::DeviceWriteLock::tryTake(udid);
        if (!lock) {
            std::cerr << "arranzoctl: " << gridmoor::writerBusyMessage(geometry().device) << '\n';
            if (!o.wait) return exitBusy;
            lock = gridmoor::DeviceWriteLock::take(udid);
        }
        // Only with the lock: a record of a write in progress elsewhere is no interrupted one.
        reportInterruptedWrite(store, *session, udid);
    } catch (const gridmoor::DeviceError& e) {
        // Other device errors are left to the caller. One thrown by the write itself is outside
        // this try and is not caught here either.
        if (!e.isConnectionLost()) throw;
        // Lost before anything was written: said as a write lost later is, JSON included.
        return printInterruption(gridmoor::ApplyInterrupted(gridmoor::ApplyInterrupted::Phone::original, e, std::nullopt), o.json);
    }
    gridmoor::LayoutApplier applier(session, store, archiveName(), geometry());
    // Has to come before the write, because the backup made there should carry the phone's udid
    // and name. The backups list shows them and filters by the udid.
    applier.recordPhone(gridmoor::BackupPhone{udid, session->name()});
    try {
        return printReport(write(applier), o.json);
    } catch (const gridmoor::ApplyError& refusal) {
        // ApplyError carries no backup, so whether one exists is worked out from the option.
        return printRefusal(refusal, store, !o.noBackup, o.json);
    } catch (const gridmoor::ApplyInterrupted& lost) {
        return printInterruption(lost, o.json);
    }
}

// One phone's part of a copy to several: what was written there, or why nothing was.
Json copyTo(gridmoor::IdeviceTransport& transport, const std::string& udid, const gridmoor::IconState& target, gridmoor::FileBackupStore& store,
            bool backingUp, int& status) {
    // The name is null until the phone has been opened, so a result for a phone that could not be
    // reached still has both keys. Keys such as leftOut or backup are added just for the outcomes
    // that have them, and readers must test for them.
    Json out = {{"udid", udid}, {"name", nullptr}};
    try {
        const auto session = transport.open(udid);
        out["name"] = session->name();
        // Does not wait: a busy phone becomes a failed result, and the caller goes on to the next
        // one. The lock and the session are local, so both are released before another phone is
        // opened.
        const auto lock = gridmoor::DeviceWriteLock::tryTake(udid);
        if (!lock) {
            out["outcome"] = "failed";
            out["error"] = gridmoor::writerBusyMessage();
            // The higher status is kept over the run. If one phone is refused with 2 and the next
            // is busy with 3, the result is 3, and in the reverse order it stays 3.
            status = std::max(status, static_cast<int>(exitBusy));
            return out;
        }
        // Each phone is checked against its own Home Screen.
        const gridmoor::GeometryReading grid = gridmoor::readHomeScreenGeometry(*session);
        // Notes go to standard error with the udid in front, which keeps the JSON on standard
        // output intact and shows which of several phones is meant.
        for (const std::string& note : grid.notes) std::cerr << "arranzoctl: " << udid << ": Home Screen metrics: " << note << '\n';
        gridmoor::LayoutApplier applier(session, store, archiveName(), grid.geometry);
        applier.recordPhone(gridmoor::BackupPhone{udid, session->name()});
        // The inner try handles what the applier reports about the write; the outer one handles a
        // phone that could not be opened or read. The inner handlers also need the grid, which
        // does not exist outside.
        try {
            const gridmoor::ApplyReport report = applier.copy(target, backingUp);
            out["outcome"] = report.isVerified() ? "verified" : "not verified";
            out["backup"] = report.backup ? Json(report.backup->url.string()) : Json(nullptr);
            out["leftOut"] = jsonArray(report.removedSinceBackup);
            out["archived"] = jsonArray(report.installedSince);
            out["addedByiOS"] = jsonArray(report.addedByiOS());
            out["missing"] = jsonArray(report.diff.missing);
            if (!report.isVerified()) status = std::max(status, static_cast<int>(exitFindings));
        } catch (const gridmoor::ApplyInterrupted& lost) {
            out["outcome"] = "failed";
            out["error"] = lost.message(grid.geometry.device);
            // The phone may have been written to before the connection went, so the result says
            // which state it is known to be in and how many attempts were made.
            out["phone"] = gridmoor::ApplyInterrupted::phoneStateName(lost.phone());
            out["attempts"] = lost.attempts();
            out["backup"] = lost.backup() ? Json(lost.backup()->url.string()) : Json(nullptr);
            status = exitError;
        } catch (const gridmoor::ApplyError& refusal) {
            Json violations = Json::array();
            for (const auto& v : refusal.violations()) violations.push_back(violationJson(v));
            out["outcome"] = "refused";
            out["violations"] = violations;
            // The backup taken before the check stays; it is the newest of this phone's.
            for (const auto& b : store.list()) {
                // Backups whose phone is unknown are skipped. The search stops at the first match,
                // which relies on the store listing the newest first.
                if (b.phone && b.phone->udid == udid) {
                    // With --no-backup the newest one found dates from an earlier run, so it must
                    // not be presented as this run's backup.
                    out["backup"] = backingUp ? Json(b.url.string()) : Json(nullptr);
                    break;
                }
            }
            status = std::max(status, static_cast<int>(exitFindings));
        }
    } catch (const gridmoor::DeviceError& e) {
        // This phone alone fails: the others are written all the same.
        out["outcome"] = "failed";
        out["error"] = e.isConnectionLost() ? gridmoor::connectionLostMessage(e.attempts()) : e.description();
        status = exitError;
    } catch (const std::exception& e) {
        out["outcome"] = "failed";
        out["error"] = e.what();
        status = exitError;
    }
    return out;
}

int copyToPhones(const SafetyOptions& o, const gridmoor::IconState& target) {
    gridmoor::IdeviceTransport transport;
    gridmoor::FileBackupStore store = storeFor(o);
    std::vector<std::string> udids = o.udids;
    // The connected devices replace any udids given by name. An empty list is an error here, since
    // a run over no phones would otherwise end as a success.
    if (o.allPhones) {
        udids.clear();
        for (const auto& device : transport.listDevices()) udids.push_back(device.udid);
        if (udids.empty()) throw std::runtime_error("no iPhone or iPad is connected");
    }
    int status = exitOK;
    Json phones = Json::array();
    for (const std::string& udid : udids) {
        // The status is passed by reference and built up across the phones, while the result
        // describes this phone alone.
        Json result = copyTo(transport, udid, target, store, !o.noBackup, status);
        // Text is printed as soon as a phone is done, so progress shows during a long copy. JSON
        // has to be one object and waits until the end of the loop.
        if (!o.json) {
            const std::string name = result["name"].is_string() ? result["name"].get<std::string>() + " " : std::string();
            std::cout << name << "(" << udid << "): " << result["outcome"].get<std::string>();
            // A refused or failed phone has no such key, so contains is asked first; reading a
            // missing key would add it as null to the result that goes into the JSON.
            if (result.contains("leftOut") && !result["leftOut"].empty()) std::cout << "; " << result["leftOut"].size() << " apps it doesn't have left out";
            if (result.contains("archived") && !result["archived"].empty()) {
                std::cout << "; " << result["archived"].size() << " apps only it has put in " << archiveName();
            }
            if (result.contains("error")) std::cout << ": " << result["error"].get<std::string>();
            if (result.contains("backup") && result["backup"].is_string()) std::cout << "\n  backup: " << result["backup"].get<std::string>();
            std::cout << '\n';
        }
        phones.push_back(std::move(result));
    }
    if (o.json) printJson({{"phones", phones}});
    return status;
}

// Describes the file directly instead of looking it up in the store, so a backup may be restored
// from any folder. The trash command is stricter and takes just files the store lists.
gridmoor::Backup backupAt(const std::string& file) {
    const auto backup = gridmoor::FileBackupStore::describe(file);
    if (!backup) throw gridmoor::FileError(file, "is not a readable file");
    return *backup;
}

// The parser keeps references to these fields and fills them later, so the struct must outlive the
// parse; the caller's shared pointer sees to that. The apply command does not use this helper
// because its --udid may be repeated and goes into another field.
void addCommon(CLI::App* command, SafetyOptions& o) {
    command->add_option("--udid", o.udid, "The phone to use when several are connected");
    command->add_option("--backups", o.backups, "Backups folder (default: the application's)");
    command->add_flag("--json", o.json, "Print JSON");
}

}  // namespace

void addSafetyCommands(CLI::App& app, Action& chosen) {
    // The callbacks and the actions they store hold this pointer, so the options are still there
    // when the action runs after this function has returned.
    auto o = std::make_shared<SafetyOptions>();

    CLI::App* apply = app.add_subcommand("apply", "Back up the phone's layout, check TARGET, write it, read it back and compare");
    apply->add_option("--udid", o->udids,
                      "The phone to use when several are connected; given more than once, TARGET is copied to each phone in turn, "
                      "brought up to date for it as a restore is");
    apply->add_flag("--all-phones", o->allPhones, "Copy TARGET to every connected phone in turn, as for several --udid");
    apply->add_option("--backups", o->backups, "Backups folder (default: the application's)");
    apply->add_flag("--json", o->json, "Print JSON (with several phones: one result per phone)");
    apply->add_option("TARGET", o->file, "Layout file (binary, XML or JSON)")->required();
    apply->add_flag("--no-backup", o->noBackup, "Do not back up the current layout first");
    apply->add_flag("--wait", o->wait, "Wait while another program writes to the phone, instead of failing with exit status 3");
    apply->add_option("--from", o->plannedFrom,
                      "The layout TARGET was made from: apps installed on the phone since go into the archive folder, "
                      "apps deleted since are left out");
    apply->callback([o, &chosen] {
        chosen = [o] {
            // Loaded before a phone is opened, so an unreadable target fails without any
            // connection or lock.
            const gridmoor::IconState target = loadTarget(o->file);
            // With --all-phones this path is taken even when a single phone is connected, so the
            // output has one result per phone whatever their number.
            if (o->allPhones || o->udids.size() > 1) return copyToPhones(*o, target);
            // With no --udid this is empty, and the choice of phone is left to openPhone.
            o->udid = o->udids.empty() ? std::string() : o->udids.front();
            std::optional<gridmoor::IconState> plannedFrom;
            if (!o->plannedFrom.empty()) plannedFrom = loadLayout(o->plannedFrom);
            // The captures by reference are sound because applyWith runs the function before it
            // returns, while target and plannedFrom still exist. Without --from the optional is
            // empty.
            return applyWith(*o, [&](gridmoor::LayoutApplier& applier) { return applier.apply(target, !o->noBackup, plannedFrom); });
        };
    });

    CLI::App* restore = app.add_subcommand("restore", "Write a backup back to the phone; apps gained since go into one folder");
    addCommon(restore, *o);
    restore->add_option("BACKUP_FILE", o->file, "A backup file")->required();
    restore->add_flag("--no-backup", o->noBackup, "Do not back up the current layout first");
    restore->add_flag("--wait", o->wait, "Wait while another program writes to the phone, instead of failing with exit status 3");
    restore->callback([o, &chosen] {
        chosen = [o] {
            // Read before the phone is opened, so a wrong path ends the command at once.
            const gridmoor::Backup backup = backupAt(o->file);
            return applyWith(*o, [&](gridmoor::LayoutApplier& applier) { return applier.restore(backup, !o->noBackup); });
        };
    });

    CLI::App* backups = app.add_subcommand("backups", "The saved layouts");
    backups->require_subcommand(1);
    CLI::App* list = backups->add_subcommand("list", "Backups, newest first, with the phone each came from");
    list->add_option("--backups", o->backups, "Backups folder (default: the application's)");
    list->add_option("--udid", o->udid, "Only the backups of this phone");
    list->add_flag("--json", o->json, "Print JSON");
    list->callback([o, &chosen] {
        chosen = [o] {
            auto all = storeFor(*o).list();
            // A backup with an unknown phone is dropped as well: nothing shows that it belongs to
            // the phone asked for. The test for a missing phone must stand first, as the
            // comparison reads through it.
            if (!o->udid.empty()) std::erase_if(all, [&](const gridmoor::Backup& b) { return !b.phone || b.phone->udid != o->udid; });
            if (o->json) {
                Json out = Json::array();
                for (const auto& b : all) out.push_back(backupJson(b));
                // An empty result is not an error: JSON gives an empty array, the text form names
                // the folder that was searched, and both end with exitOK.
                printJson({{"backups", out}});
            } else if (all.empty()) {
                std::cout << "no backups in " << storeFor(*o).directory().string() << '\n';
            } else {
                for (const auto& b : all) {
                    std::cout << isoDate(b.date) << "  " << b.size << " bytes  " << phoneText(b) << "  " << b.url.string() << '\n';
                }
            }
            return exitOK;
        };
    });
    CLI::App* trash = backups->add_subcommand("trash", "Move one backup to the Trash");
    trash->add_option("FILE", o->file, "A backup file of the backups folder")->required();
    trash->add_option("--backups", o->backups, "Backups folder (default: the application's)");
    trash->add_flag("--json", o->json, "Print JSON");
    trash->callback([o, &chosen] {
        chosen = [o] {
            gridmoor::FileBackupStore store = storeFor(*o);
            // Only a file the store lists: this command must not become a way to discard anything else.
            std::error_code error;
            // Both sides are put through weakly_canonical, so a relative path to a backup, or one
            // that leads through a symbolic link, still equals the store's own entry.
            const fs::path wanted = fs::weakly_canonical(o->file, error);
            std::optional<gridmoor::Backup> backup;
            for (const auto& b : store.list()) {
                if (fs::weakly_canonical(b.url, error) == wanted) backup = b;
            }
            if (!backup) throw gridmoor::FileError(o->file, "is not a backup in " + store.directory().string());
            // The entry from the store is passed on, not the path as typed. The place in the Trash
            // may be unknown, in which case trashPath is null.
            const auto where = store.trash(*backup);
            if (o->json) {
                printJson({{"trashed", backup->url.string()}, {"trashPath", where ? Json(where->string()) : Json(nullptr)}});
            } else {
                std::cout << "moved " << backup->url.string() << " to the Trash\n";
            }
            return exitOK;
        };
    });
}

void addDeviceIconsCommand(CLI::App& device, Action& chosen) {
    auto o = std::make_shared<SafetyOptions>();
    CLI::App* icons = device.add_subcommand("icons", "Fetch every icon of the phone's layout into the icon cache");
    icons->add_option("--udid", o->udid, "The phone to use when several are connected");
    icons->add_option("--cache", o->cache, "Icon cache folder (default: the application's)");
    icons->add_flag("--json", o->json, "Print JSON");
    icons->callback([o, &chosen] {
        chosen = [o] {
            gridmoor::IdeviceTransport transport;
            // No write lock is taken, since this command just reads the layout and the icons.
            const auto session = openPhone(transport, o->udid);
            const auto layout = gridmoor::IconState::parse(session->readIconState(gridmoor::LayoutApplier::formatVersion));
            gridmoor::IconCache cache(o->cache.empty() ? gridmoor::IconCache::defaultDirectory() : fs::path(o->cache));
            std::size_t fetched = 0, cached = 0, missing = 0;
            std::vector<std::string> failures, wanted;
            std::unordered_set<std::string> seen;
            for (const std::string& id : layout.allBundleIds()) {
                // insert reports true the first time an id is seen, so the order of the layout is
                // kept and repeats are dropped: a, b, a becomes a, b. Without this a repeated app
                // would be asked for and counted twice.
                if (seen.insert(id).second) wanted.push_back(id);
            }
            // Every icon the cache lacks in one batch; one icon lost is not the run lost.
            const auto results = cache.pngs(wanted, gridmoor::IconCache::fetchFrom(*session));
            // The results are matched to the ids by position, so wanted must not change between
            // the batch and this loop.
            for (std::size_t i = 0; i < wanted.size(); ++i) {
                if (results[i].failure) failures.push_back(wanted[i] + ": " + *results[i].failure);
                // An icon from the cache counts as cached; otherwise a failure or an empty image
                // counts as missing, and the rest as fetched. An empty image without a failure
                // adds no line to the failures, so missing can be larger than that list is long.
                ++(results[i].fromCache ? cached : results[i].failure || results[i].png.empty() ? missing : fetched);
            }
            if (o->json) {
                printJson({{"fetched", fetched}, {"cached", cached}, {"missing", missing}, {"failures", jsonArray(failures)},
                           {"cache", cache.directory().string()}});
            } else {
                std::cout << "fetched " << fetched << ", cached " << cached << ", missing " << missing << " (cache "
                          << cache.directory().string() << ")\n";
                for (const auto& f : failures) std::cout << "  " << f << '\n';
            }
            // Missing icons do not change the exit status; a script has to read the counts.
            return exitOK;
        };
    });
}

}  // namespace arranzoctl
