// Start-up: the launch mode from the command line, the arguments it reads, the move of the
// earlier product's data and its notice.

#include <gtest/gtest.h>

#include "Launch/LaunchMode.hpp"
#include "Launch/MigrationNotice.hpp"
#include "Launch/Startup.hpp"
#include "support/ScopedEnv.hpp"

namespace fs = std::filesystem;
using arranzo::FixtureTransport;
using arranzo::LaunchMode;
using Args = std::vector<std::string>;

// The "=" path is made absolute against the given working directory and its ".." resolved by text,
// with a trailing slash kept: "../mini/" from /home/someone/work becomes /home/someone/mini/. None
// of those folders has to exist. A repeated argument counts once, the first one. The name has to
// match whole, so neither "--preview-fixtures" nor a word without the dashes leaves the normal
// mode, and other flags may stand before it.
TEST(LaunchMode, ComesFromTheCommandLine) {
    const fs::path cwd = "/home/someone/work";
    struct Case {
        Args arguments;
        LaunchMode expected;
    };
    const Case cases[] = {
        {{"arranzo"}, LaunchMode::normal()},
        {{"arranzo", "--preview-fixture"}, LaunchMode::previewFixture(LaunchMode::demoPhone())},
        {{"arranzo", "--preview-fixture=phones/mini"}, LaunchMode::previewFixture("/home/someone/work/phones/mini")},
        {{"arranzo", "--preview-fixture=../mini/"}, LaunchMode::previewFixture("/home/someone/mini/")},
        {{"arranzo", "--preview-fixture=/srv/phone"}, LaunchMode::previewFixture("/srv/phone")},
        {{"arranzo", "--preview-fixture=/srv/a", "--preview-fixture=/srv/b"}, LaunchMode::previewFixture("/srv/a")},
        {{"arranzo", "--reduce-motion", "--preview-fixture"}, LaunchMode::previewFixture(LaunchMode::demoPhone())},
        {{"arranzo", "--preview-fixtures"}, LaunchMode::normal()},
        {{"arranzo", "preview-fixture"}, LaunchMode::normal()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LaunchMode::fromArguments(c.arguments, cwd), c.expected) << testing::PrintToString(c.arguments);
    }
    // The demo phone is found beside the program (bin/../share/arranzo), not in the sources.
    EXPECT_EQ(LaunchMode::demoPhone(), fs::path(ARRANZO_BINARY_DIR) / "share" / "arranzo" / "demo-phone");
    // The comparison above only checks how the path is spelt. This one needs the demo phone to be
    // laid out in the build folder before the tests run, and fails when it is not.
    EXPECT_TRUE(fs::exists(LaunchMode::demoPhone() / "current_raw.json"));
}

TEST(LaunchMode, ReadsValuesFlagsAndTheFixtureDevice) {
    // Three spellings of one argument, in this order on purpose: the bare one has no "=" and is
    // passed over, the empty one is the answer, and /tmp/a is never reached.
    const Args arguments = {"arranzo", "--snapshot-dir", "--snapshot-dir=", "--snapshot-dir=/tmp/a", "--fixture-device=none"};
    EXPECT_EQ(LaunchMode::value("--snapshot-dir", arguments), "");  // the first one with "=", even empty
    EXPECT_EQ(LaunchMode::value("--fixture-device", arguments), "none");
    // An argument that is absent gives nullopt, which callers can tell from one given with nothing
    // after its "=".
    EXPECT_EQ(LaunchMode::value("--preview-fixture", arguments), std::nullopt);

    struct Device {
        Args arguments;
        FixtureTransport::Device expected;
    };
    // Anything but the known words falls back to a connected device, so a typing error gives the
    // same launch as no argument at all.
    const Device devices[] = {
        {{"arranzo"}, FixtureTransport::Device::connected},
        {{"arranzo", "--fixture-device=connected"}, FixtureTransport::Device::connected},
        {{"arranzo", "--fixture-device=none"}, FixtureTransport::Device::none},
        {{"arranzo", "--fixture-device=untrusted"}, FixtureTransport::Device::untrusted},
        {{"arranzo", "--fixture-device=unplugged"}, FixtureTransport::Device::connected},  // unknown word
        {{"arranzo", "--fixture-device="}, FixtureTransport::Device::connected},
    };
    for (const Device& d : devices) EXPECT_EQ(LaunchMode::fixtureDevice(d.arguments), d.expected) << testing::PrintToString(d.arguments);

    const LaunchMode fixture = LaunchMode::previewFixture("/srv/phone");
    const Args flag = {"arranzo", "--reduce-motion"};
    // The last argument is a setting from outside the command line. When it is true it decides
    // alone, even in a normal launch without the flag; when it is false, the flag counts only
    // together with a fixture mode.
    EXPECT_TRUE(LaunchMode::reduceMotion(fixture, flag, false));
    EXPECT_FALSE(LaunchMode::reduceMotion(LaunchMode::normal(), flag, false));  // no effect in normal launches
    EXPECT_FALSE(LaunchMode::reduceMotion(fixture, {"arranzo", "--reduce-motion=1"}, false));  // exact match only
    EXPECT_TRUE(LaunchMode::reduceMotion(LaunchMode::normal(), {"arranzo"}, true));
}

TEST(Startup, MigratesOnlyInNormalLaunchesAndKeepsAFailureForOneCard) {
    int migrations = 0;
    // Counts its calls and then fails, so the test can tell a migration that was not run from one
    // that ran and whose failure was lost.
    const auto failing = [&] {
        ++migrations;
        return gridmoor::DataMigrationOutcome::failed("Permission denied");
    };
    const auto fixture = arranzo::startUp({"arranzo", "--preview-fixture=/srv/phone"}, failing);
    EXPECT_EQ(fixture.mode, LaunchMode::previewFixture("/srv/phone"));
    EXPECT_EQ(fixture.exitStatus, std::nullopt);  // no diagnostic mode: the window comes up
    EXPECT_EQ(migrations, 0);
    // A failure outlives the call to startUp and waits in MigrationNotice, so the fixture launch
    // is tried first, while nothing is kept yet.
    EXPECT_EQ(arranzo::MigrationNotice::takeFailure(), std::nullopt);

    const auto normal = arranzo::startUp({"arranzo"}, failing);
    EXPECT_EQ(normal.mode, LaunchMode::normal());
    EXPECT_EQ(migrations, 1);
    // Taking the failure also clears it; the next line gets nullopt, so the same card can't be
    // shown twice.
    EXPECT_EQ(arranzo::MigrationNotice::takeFailure(), "Permission denied");
    EXPECT_EQ(arranzo::MigrationNotice::takeFailure(), std::nullopt);  // the first controller took it

    // A successful migration leaves nothing to take. The failure above has been taken by now, so a
    // value here could only come from this launch.
    arranzo::startUp({"arranzo"}, [&] { return gridmoor::DataMigrationOutcome::migrated(); });
    EXPECT_EQ(arranzo::MigrationNotice::takeFailure(), std::nullopt);
}

TEST(MigrationNotice, NamesTheFolderWhereTheOldDataReallyIs) {
    // The expected folder below depends on the environment: ~/.local/share is the place used when
    // XDG_DATA_HOME is not set. Fixed values keep the settings of the machine that runs the test
    // out of the text.
    const gridmoor::test::ScopedEnv env({{"HOME", "/home/someone"}, {"XDG_DATA_HOME", std::nullopt}});
    EXPECT_EQ(arranzo::MigrationNotice::title(), "Couldn’t move your old data");
#ifdef __APPLE__
    const char* folder = "~/Library/Application Support/Gridmoor";
#else
    const char* folder = "~/.local/share/Gridmoor";
#endif
    EXPECT_EQ(arranzo::MigrationNotice::message("Permission denied"),
              std::string("Your backups, groups, and manual assignments are still in ") + folder +
                  ". Arranzo will start with a new folder.\n\nReason: Permission denied");
}
