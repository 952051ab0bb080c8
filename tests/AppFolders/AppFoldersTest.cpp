/*
 * Checks which folders are derived from the XDG variables or, failing those, from HOME, and how an
 * older data folder is moved to a new place. The first test only compares paths and confirms that
 * asking for one creates nothing. The second builds the combinations of old and new folder on
 * disk, then checks both the reported outcome and the files left behind.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "AppFolders/AppFolders.hpp"
#include "support/ScratchDir.hpp"

namespace fs = std::filesystem;
using gridmoor::DataMigrationOutcome;
namespace AppFolders = gridmoor::AppFolders;

TEST(AppFolders, FollowTheXdgFolders) {
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    ::setenv("XDG_CACHE_HOME", "/tmp/xdg-cache", 1);
    ::setenv("XDG_STATE_HOME", "/tmp/xdg-state", 1);
    EXPECT_EQ(AppFolders::applicationSupport(), fs::path("/tmp/xdg-data/Arranzo"));
    EXPECT_EQ(AppFolders::caches(), fs::path("/tmp/xdg-cache/Arranzo"));
    EXPECT_EQ(AppFolders::demoPhoneState(), fs::path("/tmp/xdg-state/arranzo/demo-phone"));
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored, as the XDG rules say
    const std::string home = std::getenv("HOME");
    EXPECT_EQ(AppFolders::applicationSupport(), fs::path(home) / ".local/share/Arranzo");
    EXPECT_EQ(AppFolders::demoPhoneState(), fs::path(home) / ".local/state/arranzo/demo-phone");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_FALSE(fs::exists(fs::path("/tmp/xdg-data/Arranzo")));  // nothing is created
}

TEST(AppFolders, MoveLegacyDataOnceAndOnlyWhenThereIsSomewhereToPutIt) {
    gridmoor::test::ScratchDir scratch("folders");
    // Creates the parent folders too, so touching one file is what makes the old or new folder
    // exist.
    const auto touch = [](const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    };
    struct Case {
        const char* name;
        bool source, destination;
        DataMigrationOutcome::Case outcome;
    };
    const Case cases[] = {
        {"only the old folder", true, false, DataMigrationOutcome::Case::migrated},
        {"both folders", true, true, DataMigrationOutcome::Case::notNeeded},
        {"only the new folder", false, true, DataMigrationOutcome::Case::notNeeded},
        {"neither", false, false, DataMigrationOutcome::Case::notNeeded},
    };
    for (const Case& c : cases) {
        // Each case works under a root of its own, so what one case moves cannot affect the next.
        const fs::path root = scratch / c.name;
        const fs::path from = root / "Gridmoor", to = root / "Arranzo";
        if (c.source) touch(from / "backups" / "old.plist");
        if (c.destination) touch(to / "backups" / "new.plist");
        // Data moves only when the old folder exists and the new one does not; with both present,
        // neither is merged nor replaced.
        EXPECT_EQ(AppFolders::migrateData(from, to).kind, c.outcome) << c.name;
        if (c.outcome == DataMigrationOutcome::Case::migrated) {
            EXPECT_TRUE(fs::exists(to / "backups" / "old.plist"));
            EXPECT_FALSE(fs::exists(from));
        } else {
            // Compared with c.source rather than true: an old file must still be there, and where
            // there was none, none may appear.
            EXPECT_EQ(fs::exists(from / "backups" / "old.plist"), c.source) << c.name;  // untouched
        }
    }
    // A move that cannot happen fails with the system's reason.
    const fs::path from = scratch / "blocked" / "Gridmoor";
    touch(from / "a");
    // A regular file stands where the destination's parent should be, so the move cannot succeed.
    // The failure comes back as an outcome, not an exception, and the old data stays in place.
    touch(scratch / "blocked" / "file");
    const auto outcome = AppFolders::migrateData(from, scratch / "blocked" / "file" / "Arranzo");
    EXPECT_EQ(outcome.kind, DataMigrationOutcome::Case::failed);
    EXPECT_FALSE(outcome.message.empty());
    EXPECT_TRUE(fs::exists(from / "a"));
}
