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
using arranzo::ConnectionModel;
using arranzo::LaunchMode;
using arranzo::Phase;
using arranzo::test::ManualScheduler;
namespace fs = std::filesystem;

namespace {

// HOME, the XDG folders and the temporary folder all inside one scratch folder.
struct Machine {
    gridmoor::test::ScratchDir scratch{"assembly"};
    gridmoor::test::ScopedEnv env{{
        {"HOME", (scratch / "home").string()},
        {"XDG_DATA_HOME", (scratch / "data").string()},
        {"XDG_CACHE_HOME", (scratch / "cache").string()},
        {"TMPDIR", (scratch / "tmp").string()},
    }};
    ManualScheduler scheduler;
    Machine() {
        for (const char* folder : {"home", "data", "cache", "tmp"}) fs::create_directories(scratch / folder);
    }
};

std::string failedText(const ConnectionModel& model) {
    if (!model.outcome()) return "(no outcome)";
    const auto* failed = std::get_if<ApplyOutcome::Failed>(&model.outcome()->value);
    return failed ? failed->text : "(not failed: " + model.outcome()->id() + ")";
}

}  // namespace

TEST(Assembly, AFixtureLaunchDoesTheWholeJobInTheTemporaryFolderOnly) {
    Machine machine;
    const auto model = arranzo::makeModel(LaunchMode::previewFixture(LaunchMode::demoPhone()), {"arranzo", "--preview-fixture"},
                                          machine.scheduler);
    ASSERT_NE(model->icons(), nullptr);
    EXPECT_EQ(model->icons()->cache()->directory(), machine.scratch / "tmp" / "Arranzo-fixture-icons");
    model->start();
    machine.scheduler.settle();
    ASSERT_EQ(model->phase().kind, Phase::Case::ready) << model->phase().message;
    EXPECT_EQ(model->phase().snapshot->productVersion, "demo-phone");

    model->organize();
    machine.scheduler.settle();
    ASSERT_TRUE(model->pendingTarget().has_value()) << failedText(*model);
    model->organizeByColor();
    machine.scheduler.settle();
    ASSERT_EQ(model->pendingOrigin(), "Organized your apps by color.") << failedText(*model);
    model->requestApply();
    model->confirmApply(true);
    machine.scheduler.settle();
    ASSERT_TRUE(model->outcome().has_value());
    const auto* applied = std::get_if<ApplyOutcome::Applied>(&model->outcome()->value);
    ASSERT_NE(applied, nullptr) << failedText(*model);
    ASSERT_TRUE(applied->report.backup.has_value());
    EXPECT_EQ(applied->report.backup->url.parent_path(), machine.scratch / "tmp" / "Arranzo-fixture-backups");

    for (const char* folder : {"home", "data", "cache"}) EXPECT_TRUE(fs::is_empty(machine.scratch / folder)) << folder;
}

TEST(Assembly, TheFixtureDevicesWordAndTheSavedAnswerReachTheController) {
    Machine machine;
    // Untrusted: one phone listed, which refuses to open.
    const auto untrusted = arranzo::makeModel(LaunchMode::previewFixture(LaunchMode::demoPhone()),
                                              {"arranzo", "--preview-fixture", "--fixture-device=untrusted"}, machine.scheduler);
    untrusted->start();
    machine.scheduler.settle();
    ASSERT_EQ(untrusted->phase().kind, Phase::Case::failed);
    EXPECT_EQ(untrusted->phase().message, ConnectionModel::failure(std::make_exception_ptr(
                                              gridmoor::DeviceError(gridmoor::DeviceError::Kind::notPaired, "fixture"))).first);

    // A fixture without "itunes-lookup.json": organising by purpose fails with the read error.
    const fs::path bare = machine.scratch / "bare";
    fs::create_directories(bare);
    fs::copy_file(LaunchMode::demoPhone() / "current_raw.json", bare / "current_raw.json");
    const auto model = arranzo::makeModel(LaunchMode::previewFixture(bare), {"arranzo"}, machine.scheduler);
    model->start();
    machine.scheduler.settle();
    ASSERT_EQ(model->phase().kind, Phase::Case::ready) << model->phase().message;
    model->organize();
    machine.scheduler.settle();
    std::string readError;
    try {
        gridmoor::readFile((bare / "itunes-lookup.json").string());
    } catch (const gridmoor::FileError& e) {
        readError = e.what();
    }
    ASSERT_FALSE(readError.empty());
    EXPECT_EQ(failedText(*model), "Couldn’t sort your apps: " + readError);
    EXPECT_FALSE(model->pendingTarget().has_value());
}

TEST(Assembly, ANormalLaunchUsesTheUsersFoldersButMakesNoneAtAssembly) {
    Machine machine;
    const auto model = arranzo::makeModel(LaunchMode::normal(), {"arranzo"}, machine.scheduler);
    EXPECT_EQ(model->icons()->cache()->directory(), machine.scratch / "cache" / "Arranzo" / "icons");
    EXPECT_EQ(model->pollInterval(), std::chrono::seconds(2));
    EXPECT_EQ(model->groups(), gridmoor::GroupDefinition::defaults());
    for (const char* folder : {"home", "data", "cache", "tmp"}) EXPECT_TRUE(fs::is_empty(machine.scratch / folder)) << folder;
}
