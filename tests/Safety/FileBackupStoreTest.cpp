#include <gtest/gtest.h>

#include <clocale>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Files/Files.hpp"
#include "Safety/Backup.hpp"
#include "support/ScopedEnv.hpp"
#include "support/ScratchDir.hpp"

namespace fs = std::filesystem;
using namespace std::chrono;
using gridmoor::Backup;
using gridmoor::BackupDate;
using gridmoor::Bytes;
using gridmoor::FileBackupStore;

namespace {

BackupDate at(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms) {
    return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
}

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST(FileBackupStore, NamesBackupsByTheirInstantAndReadsTheNamesBack) {
    struct Case {
        BackupDate date;
        const char* stamp;
    };
    const Case cases[] = {
        {at(2025, 3, 9, 14, 5, 27, 318), "2025-03-09T14-05-27.318"},
        {at(1999, 12, 31, 23, 59, 59, 999), "1999-12-31T23-59-59.999"},
        {at(2030, 1, 1, 0, 0, 0, 0), "2030-01-01T00-00-00.000"},
    };
    // The same in a locale that writes decimals with a comma, as the application runs in a
    // German user's session (scripts/setup makes de_DE.UTF-8).
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale << " is not installed: run scripts/setup";
        for (const Case& c : cases) {
            EXPECT_EQ(FileBackupStore::stamp(c.date), c.stamp) << locale;
            EXPECT_EQ(FileBackupStore::dateFromName(c.stamp), c.date) << c.stamp << " in " << locale;
        }
    }
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(FileBackupStore::stamp(at(2025, 3, 9, 14, 5, 27, 318) + microseconds(999)), "2025-03-09T14-05-27.318");
    // Names that are no timestamp; a fraction that is no number counts as none.
    for (const char* name : {"notes", "2025-03-09", "2025-13-09T14-05-27.318", "2025-02-30T14-05-27", "2025-03-09T24-00-00",
                             "2025-03-09T14-05-27Z", "x2025-03-09T14-05-27",
                             "2525-03-09T14-05-27.318"}) {  // past what the clock can count: it overflowed
        EXPECT_EQ(FileBackupStore::dateFromName(name), std::nullopt) << name;
    }
    EXPECT_EQ(FileBackupStore::dateFromName("2025-03-09T14-05-27.abc"), at(2025, 3, 9, 14, 5, 27, 0));
    EXPECT_EQ(FileBackupStore::dateFromName("2025-03-09T14-05-27.5"), at(2025, 3, 9, 14, 5, 27, 500));
}

// A backup names the phone it came from in its file name, so that a copy of the file still says
// it; what names a path is made safe first. A backup saved before this was named by its instant
// alone, and is listed as from an unknown phone.
TEST(FileBackupStore, NamesThePhoneABackupCameFrom) {
    using gridmoor::BackupPhone;
    const std::string udid = "00008110-001A2B3C4D5E6F70";
    struct Case {
        const char* what;
        BackupPhone phone;
        std::string suffix;
        std::optional<BackupPhone> readBack;
    };
    const Case cases[] = {
        {"a name and a udid", {udid, "Ana’s iPhone"}, " Ana’s iPhone (" + udid + ")", BackupPhone{udid, "Ana’s iPhone"}},
        {"no name", {udid, ""}, " (" + udid + ")", BackupPhone{udid, ""}},
        {"separators and brackets in the name", {udid, "../a/b (c)\nd"}, " .. a b  c  d (" + udid + ")", BackupPhone{udid, ".. a b  c  d"}},
        {"a udid that could name a path", {"../../evil", "x"}, "", std::nullopt},
        {"a udid with a space", {"0000 1", "x"}, "", std::nullopt},
        {"a long name is cut whole letters at a time", {udid, std::string(79, 'a') + "é" + std::string(40, 'b')},
         " " + std::string(79, 'a') + " (" + udid + ")", BackupPhone{udid, std::string(79, 'a')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileBackupStore::phoneSuffix(c.phone), c.suffix);
        if (!c.suffix.empty()) {
            EXPECT_EQ(FileBackupStore::phoneFromName("2025-03-09T14-05-27.318" + c.suffix), c.readBack);
        }
    }

    gridmoor::test::ScratchDir dir("backups-phone");
    FileBackupStore store(dir.path());
    const BackupDate when = at(2025, 3, 9, 14, 5, 27, 318);
    const Backup saved = store.save(bytesOf("layout"), when, BackupPhone{udid, "Ana’s iPhone"});
    EXPECT_EQ(saved.url.filename().string(), "2025-03-09T14-05-27.318 Ana’s iPhone (" + udid + ").plist");
    EXPECT_EQ(saved.phone, (BackupPhone{udid, "Ana’s iPhone"}));
    dir.file("2024-01-02T03-04-05.006.plist", "older");  // from before backups named their phone
    const auto listed = store.list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], saved);  // the instant read back to the millisecond, and the phone
    EXPECT_EQ(listed[1].date, at(2024, 1, 2, 3, 4, 5, 6));
    EXPECT_EQ(listed[1].phone, std::nullopt);
    EXPECT_EQ(store.load(listed[1]), bytesOf("older"));
    // Copied elsewhere, it still says where it came from.
    fs::copy_file(saved.url, dir.path() / "copy.plist");
    fs::rename(dir.path() / "copy.plist", dir.path() / ("elsewhere " + saved.url.filename().string()));
    EXPECT_EQ(FileBackupStore::describe(dir.path() / ("elsewhere " + saved.url.filename().string()))->phone->udid, udid);
}

TEST(FileBackupStore, SavesListsLoadsAndSortsNewestFirst) {
    gridmoor::test::ScratchDir scratch("backups");
    FileBackupStore store(scratch / "deep" / "backups");
    EXPECT_TRUE(store.list().empty());  // no folder yet
    // A folder that cannot be looked at is not an empty one: the list says so.
    std::ofstream(scratch / "plain-file") << "x";
    std::filesystem::create_symlink("loop", scratch / "loop");  // a link to itself
    for (const std::filesystem::path& unreadable : {scratch / "plain-file", scratch / "loop"}) {
        EXPECT_THROW(FileBackupStore(unreadable).list(), gridmoor::FileError) << unreadable;
    }

    const Backup middle = store.save(bytesOf("middle"), at(2025, 3, 9, 14, 5, 27, 318));
    EXPECT_EQ(middle.url, scratch / "deep" / "backups" / "2025-03-09T14-05-27.318.plist");
    EXPECT_EQ(middle.size, 6);
    const Backup newest = store.save(bytesOf("newest!"), at(2026, 1, 2, 3, 4, 5, 6));
    const Backup oldest = store.save(bytesOf("old"), at(2024, 1, 1, 0, 0, 0, 1));

    // A file without a timestamp is listed by its modification time; other extensions not at all.
    gridmoor::writeFileAtomically((store.directory() / "notes.plist").string(), bytesOf("n"));
    gridmoor::writeFileAtomically((store.directory() / "notes.txt").string(), bytesOf("t"));
    fs::last_write_time(store.directory() / "notes.plist", fs::file_time_type::clock::now() - hours(24 * 365 * 30));

    const auto listed = store.list();
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0], newest);
    EXPECT_EQ(listed[1], middle);
    EXPECT_EQ(listed[2], oldest);
    EXPECT_EQ(listed[3].url.filename(), "notes.plist");
    EXPECT_EQ(store.load(middle), bytesOf("middle"));
}

TEST(FileBackupStore, NeverReplacesABackupTakenInTheSameMillisecond) {
    gridmoor::test::ScratchDir scratch("backups-same-ms");
    FileBackupStore store(scratch.path());
    const BackupDate when = at(2025, 3, 9, 14, 5, 27, 318) + microseconds(250);
    const Backup first = store.save(bytesOf("first"), when);
    const Backup second = store.save(bytesOf("second"), when);
    EXPECT_NE(first.url, second.url);
    EXPECT_EQ(second.url.filename(), "2025-03-09T14-05-27.319.plist");
    EXPECT_EQ(second.date, at(2025, 3, 9, 14, 5, 27, 319));
    EXPECT_EQ(store.load(first), bytesOf("first"));
    EXPECT_EQ(store.load(second), bytesOf("second"));
    const auto listed = store.list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], second);  // each parses back to its own instant
    EXPECT_EQ(listed[1].date, floor<milliseconds>(when));
}

TEST(FileBackupStore, AKilledSaveLeavesNoPartialBackup) {
    gridmoor::test::ScratchDir scratch("backups-killed");
    const Bytes big(8 << 20, 0x42);
    for (int round = 0; round < 5; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileBackupStore store(scratch.path());
            for (;;) store.save(big, system_clock::now());
        }
        std::this_thread::sleep_for(milliseconds(30 + 20 * round));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    const auto listed = FileBackupStore(scratch.path()).list();
    for (const Backup& b : listed) EXPECT_EQ(b.size, static_cast<std::int64_t>(big.size())) << b.url;
}

TEST(FileBackupStore, RaisesWhenTheFolderCannotBeMade) {
    gridmoor::test::ScratchDir scratch("backups-blocked");
    gridmoor::writeFileAtomically((scratch / "file").string(), bytesOf("x"));
    FileBackupStore store(scratch / "file" / "backups");
    EXPECT_THROW(store.save(bytesOf("data"), system_clock::now()), gridmoor::FileError);
}

// The Trash is the one under the user's data folder, made when missing; anywhere else the
// backup stays put. Each case runs with its own HOME and XDG_DATA_HOME and working directory,
// which must stay empty: a Trash that could not be found once filled "files/" and "info/"
// there and the move was reported as done.
TEST(FileBackupStore, MovesABackupIntoTheTrashOrLeavesItWhereItWas) {
    struct Case {
        const char* name;
        const char* home;         // under the scratch folder; "file" is a plain file
        const char* xdgDataHome;  // under the scratch folder, or none
        const char* trash;        // the Trash expected, under the scratch folder, or none when refused
    };
    const Case cases[] = {
        {"no data folder at all", "home", nullptr, "home/.local/share/Trash"},
        {"a data folder named but missing", "home", "data", "data/Trash"},
        {"an existing Trash", "home", "kept", "kept/Trash"},
        {"a home that cannot hold one", "file", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gridmoor::test::ScratchDir scratch("backups-trash");
        fs::create_directories(scratch / "home");
        fs::create_directories(scratch / "kept" / "Trash" / "files");
        fs::create_directories(scratch / "cwd");
        scratch.file("file", "not a folder");
        const gridmoor::test::ScopedEnv env({
            {"HOME", (scratch / c.home).string()},
            {"XDG_DATA_HOME", c.xdgDataHome ? std::optional((scratch / c.xdgDataHome).string()) : std::nullopt},
        });
        const fs::path cwd = fs::current_path();
        fs::current_path(scratch / "cwd");

        FileBackupStore store(scratch / "backups");
        const Backup kept = store.save(bytesOf("kept"), at(2025, 1, 1, 0, 0, 0, 0));
        const Backup gone = store.save(bytesOf("gone"), at(2025, 1, 2, 0, 0, 0, 0));
        if (c.trash) {
            const auto where = store.trash(gone);
            ASSERT_TRUE(where.has_value());
            EXPECT_EQ(*where, scratch / c.trash / "files" / gone.url.filename());
            EXPECT_EQ(gridmoor::readFile(where->string()), bytesOf("gone"));
            const auto info = gridmoor::readFile((scratch / c.trash / "info" / (gone.url.filename().string() + ".trashinfo")).string());
            EXPECT_NE(std::string(info.begin(), info.end()).find("[Trash Info]"), std::string::npos);
            EXPECT_EQ(store.list(), std::vector<Backup>{kept});
            EXPECT_THROW(store.trash(gone), gridmoor::FileError);  // already gone
        } else {
            try {
                store.trash(gone);
                ADD_FAILURE() << "trashed without a Trash";
            } catch (const gridmoor::FileError& e) {
                EXPECT_NE(std::string(e.what()).find("cannot move to the Trash"), std::string::npos) << e.what();
            }
            EXPECT_EQ(store.list(), (std::vector<Backup>{gone, kept}));
        }
        EXPECT_TRUE(fs::is_empty(scratch / "cwd"));
        fs::current_path(cwd);
    }
}

// Beside each backup, a record of the Home Screen it was taken on, which the list reads back
// and never lists as a backup of its own.
TEST(FileBackupStore, RecordsTheHomeScreenABackupWasTakenOn) {
    using gridmoor::BackupPhone;
    using gridmoor::HomeScreenGeometry;
    gridmoor::test::ScratchDir dir("backups-geometry");
    FileBackupStore store(dir.path());
    HomeScreenGeometry zoomed = HomeScreenGeometry::iPhone;
    zoomed.rows = 5;

    const Backup iPad = store.save(bytesOf("ipad"), at(2025, 3, 9, 14, 5, 27, 318), std::nullopt, HomeScreenGeometry::iPad);
    EXPECT_EQ(iPad.geometry, HomeScreenGeometry::iPad);
    EXPECT_EQ(FileBackupStore::geometryFile(iPad.url), dir.path() / "2025-03-09T14-05-27.318.homescreen.json");
    EXPECT_TRUE(fs::is_regular_file(FileBackupStore::geometryFile(iPad.url)));
    const Backup phone = store.save(bytesOf("zoomed"), at(2025, 3, 9, 14, 5, 28, 0), BackupPhone{"00008110-001A2B3C4D5E6F70", "Ana’s iPhone"}, zoomed);
    EXPECT_EQ(FileBackupStore::geometryFile(phone.url).filename(), "2025-03-09T14-05-28.000 Ana’s iPhone (00008110-001A2B3C4D5E6F70).homescreen.json");
    const Backup plain = store.save(bytesOf("plain"), at(2025, 3, 9, 14, 5, 29, 0));
    EXPECT_EQ(plain.geometry, std::nullopt);
    EXPECT_FALSE(fs::exists(FileBackupStore::geometryFile(plain.url)));

    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 5);  // three backups, two records
    EXPECT_EQ(store.list(), (std::vector<Backup>{plain, phone, iPad}));
    EXPECT_EQ(store.load(iPad), bytesOf("ipad"));
}

// A record deleted or damaged leaves its backup listed, saying nothing of its Home Screen.
TEST(FileBackupStore, ABackupWithoutAReadableRecordDoesNotSayItsHomeScreen) {
    const std::vector<std::pair<const char*, std::optional<std::string>>> damages = {
        {"deleted", std::nullopt},
        {"cut short", R"({"deviceClass": "iPad", "homeScreenIconCol)"},
        {"not an object", "[5, 6]"},
        {"empty", ""},
    };
    for (const auto& [what, content] : damages) {
        SCOPED_TRACE(what);
        gridmoor::test::ScratchDir dir("backups-damaged-record");
        FileBackupStore store(dir.path());
        const Backup saved = store.save(bytesOf("layout"), at(2025, 3, 9, 14, 5, 27, 318), std::nullopt, gridmoor::HomeScreenGeometry::iPad);
        const fs::path record = FileBackupStore::geometryFile(saved.url);
        if (content) {
            dir.file(record.filename().string(), *content);
        } else {
            fs::remove(record);
        }
        const auto listed = store.list();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].url, saved.url);
        EXPECT_EQ(listed[0].geometry, std::nullopt);
    }
}
