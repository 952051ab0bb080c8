// The real application in a virtual display, on the simulated phone, driven by key presses:
// organize, apply with a backup; then the phone and the data folder are checked from outside.
// Screenshots of each step stay in the build folder's test-artifacts/end-to-end/.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "../AppCatalog/LocalHttpServer.hpp"
#include "AppCatalog/ITunesLookup.hpp"
#include "Classifier/RuleClassifier.hpp"
#include "DeviceKit/IdeviceTransport.hpp"
#include "Planner/Composer.hpp"
#include "Planner/PurposePlan.hpp"
#include "Files/Files.hpp"
#include "support/ScratchDir.hpp"
#include "support/SimulatedPhone.hpp"

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

gridmoor::IconState readPhone() {
    gridmoor::IdeviceTransport transport;
    const auto devices = transport.listDevices();
    if (devices.empty()) throw std::runtime_error("no phone");
    return gridmoor::IconState::parse(transport.open(devices.front().udid)->readIconState("2"));
}

}  // namespace

TEST(EndToEnd, OrganizesAndAppliesFromTheKeyboard) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    const std::string lookup = readText(fs::path(ARRANZO_SOURCE_DIR) / "fixtures" / "itunes-lookup.json");
    gridmoor::test::LocalHttpServer store(200, lookup);
    gridmoor::test::ScratchDir scratch("end-to-end");
    for (const char* folder : {"home", "data", "cache", "tmp"}) fs::create_directories(scratch / folder);
    const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / "end-to-end";
    fs::remove_all(artifacts);

    // What organising by purpose must make of the phone, with the same answers from the store.
    const gridmoor::IconState before = readPhone();
    const auto genres = gridmoor::parseLookupResponse(gridmoor::Bytes(lookup.begin(), lookup.end()));
    const auto groups = gridmoor::GroupDefinition::defaults();
    const auto apps = gridmoor::withGenres(gridmoor::movableApps(before), genres);
    const auto classification = gridmoor::RuleClassifier(gridmoor::RuleTables::bundled()).classify(apps, groups);
    const gridmoor::IconState expected =
        gridmoor::Composer{gridmoor::archiveName(groups)}.compose(gridmoor::layoutUnits(classification, groups), before);

    const std::string command = "env HOME='" + (scratch / "home").string() + "' XDG_DATA_HOME='" + (scratch / "data").string() +
                                "' XDG_CACHE_HOME='" + (scratch / "cache").string() + "' TMPDIR='" + (scratch / "tmp").string() +
                                "' XDG_RUNTIME_DIR='" + (scratch / "tmp").string() + "' ARRANZO_LOOKUP_URL='http://127.0.0.1:" +
                                std::to_string(store.port()) + "/lookup' QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 700x1150x24' '" +
                                ARRANZO_SOURCE_DIR + "/tests/Views/end-to-end.sh' '" + ARRANZO_BINARY + "' '" + artifacts.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");

    const gridmoor::IconState after = readPhone();
    EXPECT_EQ(after.allBundleIds(), expected.allBundleIds()) << readText(artifacts / "arranzo.log");
    EXPECT_NE(after.allBundleIds(), before.allBundleIds());
    const fs::path backups = scratch / "data" / "Arranzo" / "backups";
    ASSERT_TRUE(fs::is_directory(backups));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(backups)) files += entry.path().extension() == ".plist";
    EXPECT_EQ(files, 1u);
    for (const char* shot : {"1-read.png", "2-organized.png", "3-confirm.png", "4-result.png"}) {
        EXPECT_TRUE(fs::is_regular_file(artifacts / shot)) << shot;
    }
}
