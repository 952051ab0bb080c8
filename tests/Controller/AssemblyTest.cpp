// The controller each launch mode builds: a fixture launch runs the whole job on the demo
// phone and leaves the user's data and cache folders alone; the fixture device's word and the
// fixture's saved App Store answer reach the controller.

#include <gtest/gtest.h>

#include "Controller/Assembly.hpp"
#include "DeviceKit/DeviceError.hpp"
#include "Files/Files.hpp"
#include "support/ManualScheduler.hpp"
#include "support/ScopedEnv.hpp"
#include "support/ScratchDir.hpp"

using arranzo::ApplyOutcome;
using arranzo::WindowController;
using arranzo::LaunchMode;
using arranzo::Phase;
using arranzo::test::ManualScheduler;
namespace fs = std::filesystem;

namespace {

// HOME, the XDG folders and the temporary folder all inside one scratch folder.
struct Machine {
    // Must stay the first member: members are initialised in declaration order, and env builds its
    // paths from this one.
    gridmoor::test::ScratchDir scratch{"assembly"};
    gridmoor::test::ScopedEnv env{{
        {"HOME", (scratch / "home").string()},
        {"XDG_DATA_HOME", (scratch / "data").string()},
        {"XDG_CACHE_HOME", (scratch / "cache").string()},
        {"TMPDIR", (scratch / "tmp").string()},
    }};
    ManualScheduler scheduler;
    Machine() {
        // The folders exist before a test body runs, because fs::is_empty throws on a missing
        // path; an empty result then means that nothing was written there.
        for (const char* folder : {"home", "data", "cache", "tmp"}) fs::create_directories(scratch / folder);
    }
};

// Gives the failure's text, or a bracketed note when there is no outcome or one of another kind.
// It serves as the message of failing assertions, and the saved-answer test compares it whole, so
// the wording of a real failure passes through unchanged.
std::string failedText(const WindowController& model) {
    if (!model.writer().outcome()) return "(no outcome)";
    const auto* failed = std::get_if<ApplyOutcome::Failed>(&model.writer().outcome()->value);
    return failed ? failed->text : "(not failed: " + model.writer().outcome()->id() + ")";
}

}  // namespace

TEST(Assembly, AFixtureLaunchDoesTheWholeJobInTheTemporaryFolderOnly) {
    // Declared before the model, so the scheduler the model was built with is destroyed after it.
    Machine machine;
    const auto model = arranzo::makeModel(LaunchMode::previewFixture(LaunchMode::demoPhone()), {"arranzo", "--preview-fixture"},
                                          machine.scheduler);
    ASSERT_NE(model->icons(), nullptr);
    EXPECT_EQ(model->icons()->cache()->directory(), machine.scratch / "tmp" / "Arranzo-fixture-icons");
    model->connection().start();
    // start() leaves its work with the scheduler, so the phase is checked only once that work has
    // been run.
    machine.scheduler.settle();
    ASSERT_EQ(model->connection().phase().kind, Phase::Case::ready) << model->connection().phase().message;
    EXPECT_EQ(model->connection().phase().snapshot->productVersion, "demo-phone");

    model->organizer().organize();
    machine.scheduler.settle();
    ASSERT_TRUE(model->editor().pendingTarget().has_value()) << failedText(*model);
    model->organizer().organizeByColor();
    machine.scheduler.settle();
    // The second sort replaces the first one's pending target without an apply in between; the
    // origin text tells which of the two is now pending.
    ASSERT_EQ(model->editor().pendingOrigin(), "Organized your apps by color.") << failedText(*model);
    model->writer().requestApply();
    // Applying takes a request and then its confirmation, and the outcome is read after the
    // scheduler has settled.
    model->writer().confirmApply(true);
    machine.scheduler.settle();
    ASSERT_TRUE(model->writer().outcome().has_value());
    const auto* applied = std::get_if<ApplyOutcome::Applied>(&model->writer().outcome()->value);
    ASSERT_NE(applied, nullptr) << failedText(*model);
    ASSERT_TRUE(applied->report.backup.has_value());
    EXPECT_EQ(applied->report.backup->url.parent_path(), machine.scratch / "tmp" / "Arranzo-fixture-backups");

    // "tmp" is left out because the icon and backup folders checked above belong there.
    for (const char* folder : {"home", "data", "cache"}) EXPECT_TRUE(fs::is_empty(machine.scratch / folder)) << folder;
}

TEST(Assembly, TheFixtureDevicesWordAndTheSavedAnswerReachTheController) {
    Machine machine;
    // Untrusted: one phone listed, which refuses to open.
    const auto untrusted = arranzo::makeModel(LaunchMode::previewFixture(LaunchMode::demoPhone()),
                                              {"arranzo", "--preview-fixture", "--fixture-device=untrusted"}, machine.scheduler);
    untrusted->connection().start();
    machine.scheduler.settle();
    ASSERT_EQ(untrusted->connection().phase().kind, Phase::Case::failed);
    // The expected text comes from failure() itself, since the wording for an unpaired phone
    // differs between macOS and other platforms.
    EXPECT_EQ(untrusted->connection().phase().message, arranzo::ConnectionController::failure(std::make_exception_ptr(
                                              gridmoor::DeviceError(gridmoor::DeviceError::Kind::notPaired, "fixture"))).first);

    // A fixture without "itunes-lookup.json": organising by purpose fails with the read error.
    const fs::path bare = machine.scratch / "bare";
    fs::create_directories(bare);
    // Only the layout is copied, so connecting still reaches ready and the missing answer shows up
    // first in organize().
    fs::copy_file(LaunchMode::demoPhone() / "current_raw.json", bare / "current_raw.json");
    const auto model = arranzo::makeModel(LaunchMode::previewFixture(bare), {"arranzo"}, machine.scheduler);
    model->connection().start();
    machine.scheduler.settle();
    ASSERT_EQ(model->connection().phase().kind, Phase::Case::ready) << model->connection().phase().message;
    model->organizer().organize();
    machine.scheduler.settle();
    std::string readError;
    try {
        // Makes the same failing read directly to get the error's exact text, path included,
        // instead of spelling it out here.
        gridmoor::readFile((bare / "itunes-lookup.json").string());
    } catch (const gridmoor::FileError& e) {
        readError = e.what();
    }
    // Had the read succeeded, readError would be empty and the comparison below would have no
    // cause to look for.
    ASSERT_FALSE(readError.empty());
    EXPECT_EQ(failedText(*model), "Couldn’t sort your apps: " + readError);
    EXPECT_FALSE(model->editor().pendingTarget().has_value());
}

TEST(Assembly, ANormalLaunchUsesTheUsersFoldersButMakesNoneAtAssembly) {
    Machine machine;
    const auto model = arranzo::makeModel(LaunchMode::normal(), {"arranzo"}, machine.scheduler);
    EXPECT_EQ(model->icons()->cache()->directory(), machine.scratch / "cache" / "Arranzo" / "icons");
    EXPECT_EQ(model->connection().pollInterval(), std::chrono::seconds(2));
    EXPECT_EQ(model->groups(), gridmoor::GroupDefinition::defaults());
    // Here "tmp" is checked too, and start() is never called: naming the cache folder above must
    // not have created it.
    for (const char* folder : {"home", "data", "cache", "tmp"}) EXPECT_TRUE(fs::is_empty(machine.scratch / folder)) << folder;
}
