// arranzoctl apply, restore, backups and device icons on the simulated phone: the phone's
// layout is never lost, and what the phone does after a write is reported.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "Files/Files.hpp"
#include "LayoutModel/IconState.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "DeviceKit/IdeviceTransport.hpp"
#include "Safety/Backup.hpp"
#include "Safety/DeviceWriteLock.hpp"
#include "arranzoctl/RunArranzoctl.hpp"
#include "support/ScopedEnv.hpp"
#include "support/ScratchDir.hpp"
#include "support/SimulatedPhone.hpp"

namespace fs = std::filesystem;
using arranzoctl::test::run;
using gridmoor::IconState;
using gridmoor::test::SimulatedPhone;
using Json = nlohmann::json;

namespace {

class SafePath : public testing::Test {
protected:
    void start(std::vector<std::string> flags = {}) {
        phone_.reset();  // one phone at a time: each points USBMUXD_SOCKET_ADDRESS at itself
        phone_ = std::make_unique<SimulatedPhone>(std::move(flags));
        ASSERT_TRUE(phone_->ready());
        backups_ = phone_->stateDirectory() / "backups";
    }

    IconState phoneLayout() {
        const fs::path file = phone_->stateDirectory() / "now.plist";
        const auto read = run({"device", "read", file.string()});
        EXPECT_EQ(read.status, 0) << read.err;
        return IconState::parse(gridmoor::readFile(file.string()));
    }
    // Binary, as the phone sends it: the JSON form would turn its dates into strings.
    fs::path saveTarget(const IconState& target, const std::string& name = "target.plist") {
        const fs::path file = phone_->stateDirectory() / name;
        gridmoor::writeFileAtomically(file.string(), gridmoor::encodeLayout(target, gridmoor::LayoutFormat::binary));
        return file;
    }
    // The phone's layout with the first two apps of page 1 swapped.
    IconState rearranged() {
        IconState target = phoneLayout();
        std::swap(target.lists.at(1).at(4), target.lists.at(1).at(5));
        return target;
    }
    std::vector<fs::path> backupFiles() {
        std::vector<fs::path> files;
        if (fs::exists(backups_)) {
            for (const auto& e : fs::directory_iterator(backups_)) {
                if (e.path().extension() == ".plist") files.push_back(e.path());  // not the Home Screen beside each
            }
        }
        return files;
    }
    std::string stats() { return phone_->command("stats"); }

    std::unique_ptr<SimulatedPhone> phone_;
    fs::path backups_;
};

}  // namespace

TEST_F(SafePath, AppliesWithAndWithoutABackup) {
    start();
    const IconState before = phoneLayout();
    const IconState target = rearranged();
    const auto applied = run({"apply", saveTarget(target).string(), "--backups", backups_.string(), "--json"});
    ASSERT_EQ(applied.status, 0) << applied.out << applied.err;
    const Json report = Json::parse(applied.out);
    EXPECT_TRUE(report["verified"].get<bool>());
    const fs::path backup = report["backup"].get<std::string>();
    EXPECT_EQ(IconState::parse(gridmoor::readFile(backup.string())), before);  // complete, and what was there
    EXPECT_EQ(phoneLayout(), target);

    const auto plain = run({"apply", saveTarget(before).string(), "--backups", backups_.string(), "--no-backup"});
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_NE(plain.out.find("no backup taken"), std::string::npos);
    EXPECT_EQ(backupFiles().size(), 1u);
}

TEST_F(SafePath, ARefusedTargetLeavesThePhoneAloneButKeepsTheBackup) {
    start();
    IconState target = phoneLayout();
    target.lists[1].erase(target.lists[1].begin() + 4);  // an app would disappear
    const auto refused = run({"apply", saveTarget(target).string(), "--backups", backups_.string()});
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.out.find("refused"), std::string::npos) << refused.out;
    EXPECT_NE(stats().find("writes=0"), std::string::npos);
    EXPECT_EQ(backupFiles().size(), 1u);
}

TEST_F(SafePath, ReportsWhatThePhoneDidAfterTheWrite) {
    struct Case {
        const char* command;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"add-after-write 2", 0, "verified, with iOS additions"},
        {"swap-after-write", 2, "NOT verified"},
    };
    for (const Case& c : cases) {
        start();
        const IconState target = rearranged();
        ASSERT_EQ(phone_->command(c.command), std::string("ok ") + c.command);
        const auto outcome = run({"apply", saveTarget(target).string(), "--backups", backups_.string()});
        EXPECT_EQ(outcome.status, c.status) << c.command << outcome.out << outcome.err;
        EXPECT_NE(outcome.out.find(c.says), std::string::npos) << outcome.out;
    }
}

TEST_F(SafePath, WaitsForAPhoneThatShowsTheWriteLateAndForgivesItsOwnChanges) {
    // Shown 0.8 s after it arrived: verified, for an apply and a restore alike.
    start({"--apply-delay", "800"});
    const IconState before = phoneLayout();
    const auto applied = run({"apply", saveTarget(rearranged()).string(), "--backups", backups_.string(), "--json"});
    ASSERT_EQ(applied.status, 0) << applied.out << applied.err;
    EXPECT_TRUE(Json::parse(applied.out)["verified"].get<bool>());
    const auto restored = run({"restore", Json::parse(applied.out)["backup"], "--backups", backups_.string()});
    ASSERT_EQ(restored.status, 0) << restored.out << restored.err;
    EXPECT_EQ(phoneLayout(), before);

    // A phone that never shows the write: not verified, and said so soon after the write.
    ASSERT_EQ(phone_->command("apply-delay 60000"), "ok apply-delay 60000");
    const auto began = std::chrono::steady_clock::now();
    const auto ignored = run({"apply", saveTarget(rearranged()).string(), "--backups", backups_.string(), "--no-backup"});
    EXPECT_EQ(ignored.status, 2) << ignored.out << ignored.err;
    EXPECT_NE(ignored.out.find("NOT verified"), std::string::npos) << ignored.out;
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(12));
    ASSERT_EQ(phone_->command("apply-delay 0"), "ok apply-delay 0");

    // Planned from a read, then the user installs one app and deletes another on the phone.
    start();
    const fs::path read = phone_->stateDirectory() / "read.plist";
    ASSERT_EQ(run({"device", "read", read.string()}).status, 0);
    const IconState target = rearranged();
    std::string deleted;
    for (const auto& item : target.lists.at(2)) {
        if (item.app() && deleted.empty()) deleted = item.app()->bundleId;
    }
    ASSERT_EQ(phone_->command("install-app com.example.fresh"), "ok install-app com.example.fresh");
    ASSERT_EQ(phone_->command("delete-app " + deleted), "ok delete-app " + deleted);
    const fs::path file = saveTarget(target);
    const auto refused = run({"apply", file.string(), "--backups", backups_.string(), "--no-backup"});
    EXPECT_EQ(refused.status, 2) << refused.out;  // without --from, the change is the check's to refuse
    const auto brought = run({"apply", file.string(), "--from", read.string(), "--backups", backups_.string()});
    ASSERT_EQ(brought.status, 0) << brought.out << brought.err;
    EXPECT_NE(brought.out.find("1 app installed since was put in Archive · 1 deleted app left out"), std::string::npos) << brought.out;
    const IconState now = phoneLayout();
    ASSERT_NE(now.lists.back().at(0).folder(), nullptr);
    EXPECT_EQ(now.lists.back().at(0).allBundleIds(), std::vector<std::string>{"com.example.fresh"});
    const auto ids = now.allBundleIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), deleted), 0);
}

TEST_F(SafePath, ADroppedReadBackIsAnErrorWithTheBackupOnDisk) {
    start({"--drop-after-write"});
    const IconState before = phoneLayout();
    const auto outcome = run({"apply", saveTarget(rearranged()).string(), "--backups", backups_.string()});
    EXPECT_EQ(outcome.status, 1);
    // Plain words and where the phone stands, never the device library's text.
    EXPECT_NE(outcome.err.find("The connection to your iPhone was lost (check the cable). Arranzo tried 5 times. Arranzo could not tell "
                               "which layout your iPhone has now: Reload to check."),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.err.find("idevice("), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("backed up in"), std::string::npos) << outcome.err;
    const auto files = backupFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(IconState::parse(gridmoor::readFile(files[0].string())), before);
}

TEST_F(SafePath, RestoreBringsTheEarlierLayoutBackExactly) {
    start();
    const IconState before = phoneLayout();
    const auto applied = run({"apply", saveTarget(rearranged()).string(), "--backups", backups_.string(), "--json"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    const std::string backup = Json::parse(applied.out)["backup"];

    const auto restored = run({"restore", backup, "--backups", backups_.string(), "--json"});
    ASSERT_EQ(restored.status, 0) << restored.out << restored.err;
    const Json report = Json::parse(restored.out);
    EXPECT_TRUE(report["diff"]["added"].empty() && report["diff"]["missing"].empty() && report["diff"]["moved"].empty() &&
                report["diff"]["reordered"].empty());
    EXPECT_EQ(phoneLayout(), before);
    EXPECT_EQ(backupFiles().size(), 2u);  // the restore backed up what it replaced

    // A backup that is not there is named in the error, and nothing is written.
    const std::string missing = (backups_ / "1999-01-01T00-00-00.000.plist").string();
    const auto absent = run({"restore", missing, "--backups", backups_.string()});
    EXPECT_EQ(absent.status, 1);
    EXPECT_NE(absent.err.find(missing), std::string::npos) << absent.err;
    EXPECT_NE(stats().find("writes=2"), std::string::npos) << stats();
}

// An iPad's own Home Screen, as the device reports it: a plan for its 30 slots a page, made from
// the JSON that records the grid, applies and verifies (the phone lays it out unchanged), where an
// iPhone's grid refuses it; and the backup taken then restores on the iPad.
TEST_F(SafePath, AppliesAndRestoresOnAnIPadsOwnGrid) {
    start({"--device", "ipad"});
    const IconState before = phoneLayout();
    const fs::path read = phone_->stateDirectory() / "ipad.json";
    ASSERT_EQ(run({"device", "read", read.string()}).status, 0);
    ASSERT_EQ(gridmoor::decodeGeometry(gridmoor::readFile(read.string())), gridmoor::HomeScreenGeometry::iPad);
    const fs::path target = phone_->stateDirectory() / "planned.plist";
    const std::string genres = std::string(ARRANZO_SOURCE_DIR) + "/fixtures/itunes-lookup.json";
    const auto planned = run({"plan", "purpose", read.string(), "--genres", genres, "--out", target.string(), "--json"});
    ASSERT_EQ(planned.status, 0) << planned.out << planned.err;
    std::size_t fullest = 0;
    const Json plan = Json::parse(planned.out);
    for (const auto& page : plan["pages"]) fullest = std::max(fullest, page.get<std::size_t>());
    EXPECT_EQ(fullest, 30u) << planned.out;
    // The same plan, taken for an iPhone's file, is refused.
    EXPECT_EQ(run({"layout", "check", read.string(), target.string(), "--device", "iphone"}).status, 2);

    const auto applied = run({"apply", target.string(), "--backups", backups_.string(), "--json"});
    ASSERT_EQ(applied.status, 0) << applied.out << applied.err;
    EXPECT_TRUE(Json::parse(applied.out)["verified"].get<bool>()) << applied.out;
    EXPECT_NE(stats().find("overflowed=0"), std::string::npos) << stats();
    const std::string backup = Json::parse(applied.out)["backup"];
    EXPECT_TRUE(fs::is_regular_file(gridmoor::FileBackupStore::geometryFile(backup)));

    const auto restored = run({"restore", backup, "--backups", backups_.string(), "--json"});
    ASSERT_EQ(restored.status, 0) << restored.out << restored.err;
    EXPECT_EQ(phoneLayout(), before);
}

TEST_F(SafePath, RestorePutsAppsGainedSinceIntoTheArchiveFolder) {
    start();
    const IconState before = phoneLayout();
    const auto applied = run({"apply", saveTarget(rearranged()).string(), "--backups", backups_.string(), "--json"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    const std::string backup = Json::parse(applied.out)["backup"];
    // The phone gains two apps (brought back after a write), then behaves again.
    phone_->command("add-after-write 2");
    ASSERT_EQ(run({"device", "write", "--force", saveTarget(before, "again.plist").string()}).status, 0);
    phone_->command("plain-write");
    // The second of them comes a moment after the first.
    for (int tries = 0; tries < 50 && phoneLayout().allBundleIds().size() < before.allBundleIds().size() + 2; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    const auto restored = run({"restore", backup, "--backups", backups_.string()});
    ASSERT_EQ(restored.status, 0) << restored.out << restored.err;
    const IconState now = phoneLayout();
    ASSERT_EQ(now.lists.size(), before.lists.size() + 1);
    const auto& last = now.lists.back();
    ASSERT_EQ(last.size(), 1u);
    ASSERT_NE(last[0].folder(), nullptr);
    EXPECT_EQ(last[0].allBundleIds(), (std::vector<std::string>{"com.arranzo.returned.app1", "com.arranzo.returned.app2"}));
}

TEST_F(SafePath, ListsAndTrashesBackups) {
    start();
    // A fresh machine: a home with no data folder yet, and no XDG_DATA_HOME.
    const fs::path home = phone_->stateDirectory() / "home";
    fs::create_directories(home);
    const gridmoor::test::ScopedEnv env({{"HOME", home.string()}, {"XDG_DATA_HOME", std::nullopt}});
    ASSERT_EQ(run({"apply", saveTarget(phoneLayout()).string(), "--backups", backups_.string()}, false).status, 0);
    ASSERT_EQ(run({"apply", saveTarget(rearranged()).string(), "--backups", backups_.string()}, false).status, 0);
    const auto listed = run({"backups", "list", "--backups", backups_.string(), "--json"}, false);
    ASSERT_EQ(listed.status, 0) << listed.err;
    const Json backups = Json::parse(listed.out)["backups"];
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_GE(backups[0]["date"].get<std::string>(), backups[1]["date"].get<std::string>());

    const fs::path newest = backups[0]["path"].get<std::string>();
    const auto trashed = run({"backups", "trash", newest.string(), "--backups", backups_.string()}, false);
    EXPECT_EQ(trashed.status, 0) << trashed.err;
    EXPECT_EQ(backupFiles().size(), 1u);
    const fs::path trash = home / ".local/share/Trash";
    EXPECT_TRUE(fs::is_regular_file(trash / "files" / newest.filename()));
    EXPECT_TRUE(fs::is_regular_file(trash / "info" / (newest.filename().string() + ".trashinfo")));

    // Only a listed backup can be trashed.
    const auto stranger = run({"backups", "trash", saveTarget(phoneLayout(), "mine.plist").string(), "--backups", backups_.string()}, false);
    EXPECT_EQ(stranger.status, 1);
    EXPECT_TRUE(fs::exists(phone_->stateDirectory() / "mine.plist"));

    // No Trash can be made under a home that is a plain file: the backup stays listed.
    const fs::path oldest = backups[1]["path"].get<std::string>();
    const gridmoor::test::ScopedEnv noHome({{"HOME", saveTarget(phoneLayout(), "not-a-home").string()}});
    const auto refused = run({"backups", "trash", oldest.string(), "--backups", backups_.string()}, false);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("cannot move to the Trash"), std::string::npos) << refused.err;
    const auto still = run({"backups", "list", "--backups", backups_.string(), "--json"}, false);
    EXPECT_EQ(Json::parse(still.out)["backups"][0]["path"], oldest.string());
}

TEST_F(SafePath, FetchesEveryIconOnceThroughTheCache) {
    start();
    const fs::path cache = phone_->stateDirectory() / "icons";
    const auto first = run({"device", "icons", "--cache", cache.string(), "--json"});
    ASSERT_EQ(first.status, 0) << first.err;
    const Json one = Json::parse(first.out);
    EXPECT_EQ(one["fetched"], 135);
    EXPECT_EQ(one["missing"], 4);  // the demo phone has no icon for four apps
    EXPECT_EQ(one["cached"], 0);
    // One session, the open's, which starts the one service that serves every icon.
    EXPECT_NE(stats().find("sessions=1 services=1 reads=1 writes=0 icons=139"), std::string::npos) << stats();

    const auto second = run({"device", "icons", "--cache", cache.string(), "--json"});
    const Json two = Json::parse(second.out);
    EXPECT_EQ(two["cached"], 135);
    EXPECT_EQ(two["fetched"], 0);
    // Only the icons the phone could not give are asked again: empty answers are not cached.
    EXPECT_NE(stats().find("icons=143"), std::string::npos) << stats();
}

// Two phones: each one's backups are listed as its own, named by its udid and name; a backup
// from before backups named their phone is still listed, as from an unknown iPhone, and restored.
TEST_F(SafePath, EachPhonesBackupsAreItsOwn) {
    start({"--phone", std::string(ARRANZO_SOURCE_DIR) + "/fixtures", "--phone", std::string(ARRANZO_TEST_DATA) + "/fixture-mini"});
    const Json devices = Json::parse(run({"device", "list", "--json"}).out)["devices"];
    ASSERT_EQ(devices.size(), 2u);
    const std::string first = devices[0]["udid"], second = devices[1]["udid"];
    std::map<std::string, std::string> names;
    for (const std::string& udid : {first, second}) {
        names[udid] = Json::parse(run({"device", "info", "--udid", udid, "--json"}).out)["name"];
        const fs::path file = phone_->stateDirectory() / (udid + ".plist");
        ASSERT_EQ(run({"device", "read", "--udid", udid, file.string()}).status, 0);
        const auto applied = run({"apply", file.string(), "--udid", udid, "--backups", backups_.string(), "--json"});
        ASSERT_EQ(applied.status, 0) << applied.out << applied.err;
    }
    const fs::path older = backups_ / "2024-01-02T03-04-05.006.plist";
    fs::copy_file(phone_->stateDirectory() / (second + ".plist"), older);

    const Json all = Json::parse(run({"backups", "list", "--backups", backups_.string(), "--json"}).out)["backups"];
    ASSERT_EQ(all.size(), 3u);
    std::map<std::string, int> perPhone;
    for (const Json& b : all) {
        if (b["phone"].is_null()) {
            EXPECT_EQ(b["path"], older.string());
            continue;
        }
        ++perPhone[b["phone"]["udid"]];
        EXPECT_EQ(b["phone"]["name"], names[b["phone"]["udid"]]);
    }
    EXPECT_EQ(perPhone, (std::map<std::string, int>{{first, 1}, {second, 1}}));
    const Json mine = Json::parse(run({"backups", "list", "--backups", backups_.string(), "--udid", second, "--json"}).out)["backups"];
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["phone"]["udid"], second);
    const auto text = run({"backups", "list", "--backups", backups_.string()});
    EXPECT_NE(text.out.find("from an unknown iPhone"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(names[first] + " (" + first + ")"), std::string::npos) << text.out;

    // The older backup goes back onto the phone it came from.
    const auto restored = run({"restore", older.string(), "--udid", second, "--backups", backups_.string(), "--no-backup"});
    EXPECT_EQ(restored.status, 0) << restored.out << restored.err;
}

namespace {

// A copy of the demo phone without `without` and with one app of its own at the end of its
// last page, as another member of the family would have it.
fs::path variantOfTheDemo(const fs::path& folder, const std::vector<std::string>& without, const std::string& own) {
    fs::create_directories(folder / "icons");
    Json layout = Json::parse(gridmoor::readFile((fs::path(ARRANZO_SOURCE_DIR) / "fixtures" / "current_raw.json").string()));
    const std::function<void(Json&)> drop = [&](Json& items) {
        for (auto it = items.begin(); it != items.end();) {
            if (it->contains("iconLists")) {
                for (Json& page : (*it)["iconLists"]) drop(page);
            }
            const bool gone = it->contains("bundleIdentifier") &&
                              std::find(without.begin(), without.end(), (*it)["bundleIdentifier"].get<std::string>()) != without.end();
            it = gone ? items.erase(it) : it + 1;
        }
    };
    for (Json& list : layout) drop(list);
    layout.back().push_back({{"bundleIdentifier", own}, {"displayName", "Own"}});
    const std::string text = layout.dump();
    gridmoor::writeFileAtomically((folder / "current_raw.json").string(), gridmoor::Bytes(text.begin(), text.end()));
    return folder;
}

}  // namespace

// One layout copied to three phones with different apps, in turn: each is backed up, gets the
// layout without the apps it lacks and with its own apps in the archive folder, and is read back;
// one phone unplugged in the middle fails alone, its backup whole.
TEST_F(SafePath, CopiesALayoutToSeveralPhonesEachAsItCanHoldIt) {
    gridmoor::test::ScratchDir family("family");
    const fs::path second = variantOfTheDemo(family / "two", {"com.google.Gmail", "com.spotify.client"}, "com.example.only.two");
    const fs::path third = variantOfTheDemo(family / "three", {"com.fogcreek.trello"}, "com.example.only.three");
    start({"--phone", std::string(ARRANZO_SOURCE_DIR) + "/fixtures", "--phone", second.string(), "--phone", third.string()});
    const Json devices = Json::parse(run({"device", "list", "--json"}).out)["devices"];
    ASSERT_EQ(devices.size(), 3u);
    std::vector<std::string> udids;
    for (const Json& d : devices) udids.push_back(d["udid"]);
    const fs::path mine = phone_->stateDirectory() / "mine.plist";
    ASSERT_EQ(run({"device", "read", "--udid", udids[0], mine.string()}).status, 0);
    IconState target = IconState::parse(gridmoor::readFile(mine.string()));
    std::swap(target.lists.at(1).at(4), target.lists.at(1).at(5));
    const fs::path targetFile = saveTarget(target);

    const auto copied = run({"apply", targetFile.string(), "--udid", udids[0], "--udid", udids[1], "--udid", udids[2], "--backups",
                             backups_.string(), "--json"});
    ASSERT_EQ(copied.status, 0) << copied.out << copied.err;
    const Json phones = Json::parse(copied.out)["phones"];
    ASSERT_EQ(phones.size(), 3u);
    const std::vector<std::vector<std::string>> leftOut = {{}, {"com.google.Gmail", "com.spotify.client"}, {"com.fogcreek.trello"}};
    const std::vector<std::vector<std::string>> archived = {{}, {"com.example.only.two"}, {"com.example.only.three"}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(phones[i]["udid"], udids[i]);
        EXPECT_EQ(phones[i]["outcome"], "verified");
        EXPECT_EQ(phones[i]["leftOut"].get<std::vector<std::string>>(), leftOut[i]);
        EXPECT_EQ(phones[i]["archived"].get<std::vector<std::string>>(), archived[i]);
        ASSERT_TRUE(phones[i]["backup"].is_string());
        EXPECT_NE(phones[i]["backup"].get<std::string>().find(udids[i]), std::string::npos);  // named by its phone
    }
    // The third phone shows the target's page 1, in its order.
    const fs::path now = phone_->stateDirectory() / "third-now.plist";
    ASSERT_EQ(run({"device", "read", "--udid", udids[2], now.string()}).status, 0);
    EXPECT_EQ(IconState::parse(gridmoor::readFile(now.string())).lists.at(1), target.lists.at(1));

    // Again, the second phone answering slowly and unplugged while it is being written to.
    const fs::path secondBefore = phone_->stateDirectory() / "second-before.plist";
    ASSERT_EQ(run({"device", "read", "--udid", udids[1], secondBefore.string()}).status, 0);
    const IconState secondLayout = IconState::parse(gridmoor::readFile(secondBefore.string()));
    ASSERT_EQ(phone_->command("phone 2"), "ok phone 2");
    ASSERT_EQ(phone_->command("slow 300"), "ok slow 300");
    const std::string before = phone_->command("stats");
    const auto readsAt = before.find("reads=");
    const int reads = std::stoi(before.substr(readsAt + 6));
    const fs::path otherBackups = phone_->stateDirectory() / "backups-2";
    auto running = std::async(std::launch::async, [&] {
        return run({"apply", targetFile.string(), "--all-phones", "--backups", otherBackups.string(), "--json"});
    });
    ASSERT_TRUE(phone_->statsReach("reads=" + std::to_string(reads + 1)));  // its read before the write has begun
    ASSERT_EQ(phone_->command("unplug"), "ok unplug");
    const auto outcome = running.get();
    EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
    const Json results = Json::parse(outcome.out)["phones"];
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["outcome"], "verified");
    EXPECT_EQ(results[1]["outcome"], "failed");
    EXPECT_EQ(results[2]["outcome"], "verified");
    for (const auto& entry : fs::directory_iterator(otherBackups)) {
        if (entry.path().filename().string().find(udids[1]) == std::string::npos) continue;
        EXPECT_EQ(IconState::parse(gridmoor::readFile(entry.path().string())), secondLayout);  // whole, as the phone had it
    }
}

// One writer per phone: while another program holds the phone's write lock, apply says so and
// ends with status 3, or with --wait waits for it and then writes.
TEST_F(SafePath, OneWriterAtATime) {
    start();
    gridmoor::test::ScratchDir runtime("runtime");
    const gridmoor::test::ScopedEnv env({{"XDG_RUNTIME_DIR", runtime.path().string()}});
    const fs::path target = saveTarget(rearranged());
    gridmoor::IdeviceTransport transport;
    const std::string udid = transport.listDevices().at(0).udid;
    auto held = gridmoor::DeviceWriteLock::tryTake(udid);
    ASSERT_TRUE(held.has_value());
    EXPECT_FALSE(gridmoor::DeviceWriteLock::tryTake(udid).has_value());  // and not twice in one process either

    const auto refused = run({"apply", target.string(), "--backups", backups_.string()});
    EXPECT_EQ(refused.status, 3) << refused.err;
    EXPECT_NE(refused.err.find("Arranzo is writing to this iPhone; trying again when it is done"), std::string::npos) << refused.err;
    EXPECT_NE(stats().find("writes=0"), std::string::npos) << stats();
    EXPECT_TRUE(backupFiles().empty());  // nothing done, not even a backup

    auto waiting = std::async(std::launch::async, [&] { return run({"apply", target.string(), "--backups", backups_.string(), "--wait"}); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout);  // still waiting
    EXPECT_NE(stats().find("writes=0"), std::string::npos) << stats();
    held.reset();
    const auto written = waiting.get();
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_NE(stats().find("writes=1"), std::string::npos) << stats();
    EXPECT_TRUE(gridmoor::DeviceWriteLock::tryTake(udid).has_value());  // given back when it ended
}
