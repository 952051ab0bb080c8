// The installation proxy's Browse: the reader of its answers on its own, fed what a hostile or
// broken phone could send, and the whole exchange against the simulated phone through the C
// interface, batches, an error status, a stall and a flood included.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <nlohmann/json.hpp>

#include "device/Device.hpp"
#include "gridmoor_core.h"
#include "support/SimulatedPhone.hpp"

namespace core = gridmoor::core;
using gridmoor::test::SimulatedPhone;

namespace {

core::PlistNode xml(const std::string& body) {
    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)" + body + "</plist>";
    return core::plist_bytes::decode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string batch(const std::string& apps) {
    return "<dict><key>Status</key><string>BrowsingApplications</string><key>CurrentList</key><array>" + apps + "</array></dict>";
}

std::string app(const std::string& keys) { return "<dict>" + keys + "</dict>"; }
std::string key(const std::string& name, const std::string& value) { return "<key>" + name + "</key><string>" + value + "</string>"; }

const std::string complete = "<dict><key>Status</key><string>Complete</string></dict>";

// The apps of the demo phone's list that a Home Screen can show, in its order.
std::vector<std::string> demoInstalled() {
    std::ifstream in(std::string(ARRANZO_SOURCE_DIR) + "/fixtures/installed-apps.json");
    const auto json = nlohmann::json::parse(in);
    std::vector<std::string> ids;
    for (const auto& entry : json["apps"]) {
        if (!entry.value("hidden", false)) ids.push_back(entry["bundleId"]);
    }
    return ids;
}

std::string lastError() {
    const char* text = gm_last_error_message();
    return text ? text : "<none>";
}

std::string onlyUdid() {
    GmDeviceInfo* infos = nullptr;
    std::size_t count = 0;
    EXPECT_EQ(gm_list_devices(&infos, &count), GM_OK) << lastError();
    std::string udid = count == 1 ? infos[0].udid : "";
    gm_device_infos_free(infos, count);
    return udid;
}

}  // namespace

TEST(CoreBrowse, KeepsWhatAHomeScreenCanShowAndRefusesWhatNoPhoneSends) {
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        std::vector<std::string> ids;  // the apps kept, when the answers are taken
        bool refused = false;
    };
    const std::string notes = app(key("CFBundleIdentifier", "com.example.notes") + key("CFBundleDisplayName", "Notes") +
                                  key("CFBundleShortVersionString", "2.1") + key("ApplicationType", "User"));
    const std::string clock = app(key("CFBundleIdentifier", "com.apple.clock") + key("CFBundleName", "Clock") + key("ApplicationType", "System"));
    const std::string hidden = app(key("CFBundleIdentifier", "com.apple.webapp") + key("ApplicationType", "System") +
                                   "<key>SBAppTags</key><array><string>hidden</string></array>");
    const std::string internal = app(key("CFBundleIdentifier", "com.apple.internal") + key("ApplicationType", "Internal"));
    const Case cases[] = {
        {"two batches", {batch(notes), batch(clock), complete}, {"com.example.notes", "com.apple.clock"}},
        {"hidden and internal apps left out", {batch(hidden + internal + notes), complete}, {"com.example.notes"}},
        {"an app listed twice is kept once", {batch(notes + notes), batch(notes), complete}, {"com.example.notes"}},
        {"entries that are no app passed over",
         {batch("<string>x</string>" + app(key("CFBundleDisplayName", "No id")) + app("<key>CFBundleIdentifier</key><integer>3</integer>") + notes),
          complete},
         {"com.example.notes"}},
        {"a batch without a list", {"<dict><key>Status</key><string>BrowsingApplications</string></dict>", complete}, {}},
        {"an error status", {batch(notes), "<dict><key>Error</key><string>APIInternalError</string></dict>"}, {}, true},
        {"no status", {"<dict><key>CurrentList</key><array/></dict>"}, {}, true},
        {"another command's status", {"<dict><key>Status</key><string>Installing</string></dict>"}, {}, true},
        {"no dictionary", {"<array/>"}, {}, true},
        {"an overlong bundle id", {batch(app(key("CFBundleIdentifier", std::string(core::maxAppTextLength + 1, 'a'))))}, {}, true},
    };
    for (const Case& c : cases) {
        core::BrowseAnswers answers;
        bool ended = false, refused = false;
        for (const std::string& answer : c.answers) {
            try {
                ended = answers.take(xml(answer).get());
            } catch (const core::CoreError&) {
                refused = true;
                break;
            }
        }
        EXPECT_EQ(refused, c.refused) << c.what;
        if (c.refused) continue;
        EXPECT_TRUE(ended) << c.what;
        std::vector<std::string> ids;
        for (const auto& kept : answers.apps()) ids.push_back(kept.bundleId);
        EXPECT_EQ(ids, c.ids) << c.what;
    }

    // Names and versions fall back as the phone leaves them out.
    core::BrowseAnswers answers;
    ASSERT_FALSE(answers.take(xml(batch(notes + clock + app(key("CFBundleIdentifier", "com.example.bare")))).get()));
    const auto& apps = answers.apps();
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0].displayName, "Notes");
    EXPECT_EQ(apps[0].version, "2.1");
    EXPECT_FALSE(apps[0].system);
    EXPECT_EQ(apps[1].displayName, "Clock");
    EXPECT_TRUE(apps[1].system);
    EXPECT_EQ(apps[2].displayName, "com.example.bare");
    EXPECT_EQ(apps[2].version, "");
}

TEST(CoreBrowse, RefusesAnEndlessBrowseWithinItsBudgets) {
    // Batches of nothing, for ever: refused after the most answers a Browse may have.
    core::BrowseAnswers empty;
    const auto nothing = xml(batch(""));
    std::size_t taken = 0;
    EXPECT_THROW(
        for (;; ++taken) empty.take(nothing.get()), core::CoreError);
    EXPECT_EQ(taken, core::maxBrowseAnswers);

    // Ever more apps: refused once more are listed than any phone has.
    core::BrowseAnswers many;
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += app(key("CFBundleIdentifier", "com.flood." + std::to_string(i)));
    const auto flood = xml(batch(hundred));
    std::size_t batches = 0;
    EXPECT_THROW(
        for (;; ++batches) many.take(flood.get()), core::CoreError);
    EXPECT_EQ(batches, core::maxInstalledApps / 100);
}

TEST(CoreBrowse, ListsTheSimulatedPhonesAppsThroughTheCInterface) {
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    GmDevice* device = nullptr;
    ASSERT_EQ(gm_device_open(onlyUdid().c_str(), &device), GM_OK) << lastError();
    const std::vector<std::string> expected = demoInstalled();

    // In batches of 7 and in one: the same apps, each once, in the phone's order, the hidden
    // system apps left out.
    for (const char* size : {"7", "1000"}) {
        ASSERT_EQ(phone.command(std::string("browse-batch ") + size), std::string("ok browse-batch ") + size);
        GmInstalledApp* apps = nullptr;
        std::size_t count = 0;
        ASSERT_EQ(gm_device_installed_apps(device, &apps, &count), GM_OK) << lastError();
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < count; ++i) ids.push_back(apps[i].bundle_id);
        EXPECT_EQ(ids, expected) << size;
        const auto yelp = std::find(ids.begin(), ids.end(), "com.yelp.yelpiphone") - ids.begin();
        ASSERT_LT(static_cast<std::size_t>(yelp), count);
        EXPECT_STREQ(apps[yelp].display_name, "Yelp");
        EXPECT_STRNE(apps[yelp].version, "");
        EXPECT_FALSE(apps[yelp].is_system);
        const auto compass = std::find(ids.begin(), ids.end(), "com.apple.compass") - ids.begin();
        ASSERT_LT(static_cast<std::size_t>(compass), count);
        EXPECT_TRUE(apps[compass].is_system);
        gm_installed_apps_free(apps, count);
    }

    // An error status: a failure with the phone's name for it, and the handle still good.
    ASSERT_EQ(phone.command("browse-fault error"), "ok browse-fault error");
    GmInstalledApp* apps = nullptr;
    std::size_t count = 0;
    EXPECT_EQ(gm_device_installed_apps(device, &apps, &count), GM_ERR_OTHER);
    EXPECT_NE(lastError().find("APIInternalError"), std::string::npos) << lastError();
    ASSERT_EQ(phone.command("browse-fault none"), "ok browse-fault none");
    ASSERT_EQ(gm_device_installed_apps(device, &apps, &count), GM_OK) << lastError();
    EXPECT_EQ(count, expected.size());
    gm_installed_apps_free(apps, count);
    EXPECT_EQ(gm_device_installed_apps(nullptr, &apps, &count), GM_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(gm_device_installed_apps(device, nullptr, &count), GM_ERR_INVALID_ARGUMENT);
    gm_device_close(device);
}

TEST(CoreBrowse, EndsAStalledBrowseAtItsLimitAndAFloodWithinItsBudget) {
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    auto device = core::Device::open(onlyUdid());

    // The first batch, then nothing: the operation's one limit ends it.
    ASSERT_EQ(phone.command("browse-fault stall"), "ok browse-fault stall");
    auto start = std::chrono::steady_clock::now();
    try {
        device->installedApps(std::chrono::milliseconds(800));
        ADD_FAILURE() << "a stalled Browse returned";
    } catch (const core::CoreError& e) {
        EXPECT_EQ(e.kind(), core::CoreError::Kind::timeout) << e.text();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Batch after batch of made-up apps: refused by the budget, long before the limit.
    ASSERT_EQ(phone.command("browse-fault flood"), "ok browse-fault flood");
    start = std::chrono::steady_clock::now();
    try {
        device->installedApps(std::chrono::seconds(30));
        ADD_FAILURE() << "a flood was taken whole";
    } catch (const core::CoreError& e) {
        EXPECT_EQ(e.kind(), core::CoreError::Kind::unexpectedResponse) << e.text();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));

    // The phone mended: the same device lists its apps, and reads its layout.
    ASSERT_EQ(phone.command("browse-fault none"), "ok browse-fault none");
    EXPECT_EQ(device->installedApps().size(), demoInstalled().size());
    EXPECT_NE(device->getIconState("2"), nullptr);
}
