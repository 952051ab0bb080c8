/*
 * Puts the folder-backed transport through the shared transport contract, then through cases of
 * its own. A transport opens a session, and the session answers from the fixture folder: the
 * layout from its JSON file until one is written, icons and wallpaper from image files, installed
 * apps from a list joined with the layout. The static functions of FixtureSource read such a
 * folder without a session, and the tests compare both routes. Tests that add or damage files do
 * so in a scratch folder, because the others share one fixture folder and rely on its exact
 * contents.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Controller/FixtureSource.hpp"
#include "Controller/FixtureTransport.hpp"
#include "DeviceTransportContract.hpp"
#include "Files/Files.hpp"
#include "LayoutModel/IconStateError.hpp"
#include "support/ScratchDir.hpp"

namespace fs = std::filesystem;
using namespace arranzo;
using gridmoor::Bytes;
using gridmoor::IconState;
using Device = FixtureTransport::Device;

namespace {

const fs::path mini = fs::path(ARRANZO_TEST_DATA) / "fixture-mini";

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

}  // namespace

using gridmoor::test::DeviceTransportContract;

// The three factories build a new transport at every call, so nothing kept in one can reach the
// next contract case. The closing lambda makes the subject's name the test suffix, which
// googletest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fixture, DeviceTransportContract,
    ::testing::Values(gridmoor::test::TransportSubject{
        "fixture",
        [] { return std::make_unique<FixtureTransport>(mini, Device::connected); },
        [] { return std::make_unique<FixtureTransport>(mini, Device::none); },
        [] { return std::make_unique<FixtureTransport>(mini, Device::untrusted); },
        "com.example.notes"}),
    [](const auto& info) { return info.param.name; });

TEST(FixtureTransport, DeviceStatesAreNamedByTheirCaseNames) {
    EXPECT_EQ(FixtureTransport::deviceNamed("connected"), Device::connected);
    EXPECT_EQ(FixtureTransport::deviceNamed("none"), Device::none);
    EXPECT_EQ(FixtureTransport::deviceNamed("untrusted"), Device::untrusted);
    // The match is exact: a capital letter, a trailing space or an empty name gives no state
    // instead of a default.
    for (const char* other : {"Connected", "", "paired", "none "}) EXPECT_EQ(FixtureTransport::deviceNamed(other), std::nullopt);
}

TEST(FixtureTransport, TheFixturePhoneAndItsRefusal) {
    EXPECT_EQ(FixtureTransport(mini, Device::connected).listDevices(),
              (std::vector<gridmoor::DeviceInfo>{{"fixture", 0, true}}));
    // An untrusted phone is still listed; the refusal comes only from open().
    EXPECT_EQ(FixtureTransport(mini, Device::untrusted).listDevices().size(), 1u);
    // Caught by hand because the error's value is compared, both kind and device id, which
    // EXPECT_THROW would not do.
    try {
        FixtureTransport(mini, Device::untrusted).open("fixture");
        FAIL() << "opened";
    } catch (const gridmoor::DeviceError& e) {
        EXPECT_EQ(e, gridmoor::DeviceError(gridmoor::DeviceError::Kind::notPaired, "fixture"));
    }
    EXPECT_NE(FixtureTransport(mini, Device::connected).open("any udid at all"), nullptr);
}

TEST(FixtureSession, NamesThePhoneAfterTheFolder) {
    // A path ending in a slash has an empty filename(), yet the version must still come out as the
    // folder's name.
    for (const fs::path& dir : {mini, fs::path(mini.string() + "/")}) {
        FixtureSession session(dir);
        EXPECT_EQ(session.name(), "Fixture");
        EXPECT_EQ(session.productVersion(), "fixture-mini") << dir;
    }
    const LayoutSnapshot snapshot = FixtureSource::snapshot(mini);
    EXPECT_EQ(snapshot.deviceName, "Fixture");
    EXPECT_EQ(snapshot.productVersion, "current_raw.json");
    EXPECT_EQ(snapshot.layout.allBundleIds().size(), 6u);
}

TEST(FixtureSession, WritesStayInTheSessionAndReturnExactly) {
    // The temporary transport is gone once this statement ends, so the session has to work without
    // it.
    auto first = FixtureTransport(mini, Device::connected).open("fixture");
    const Bytes original = first->readIconState(std::nullopt);
    EXPECT_EQ(IconState::parse(original), FixtureSource::snapshot(mini).layout);

    // Whatever was written comes back byte for byte, even bytes no layout parser would take.
    const Bytes written = bytesOf("<?xml version=\"1.0\"?><plist><array><array/></array></plist>");
    first->writeIconState(written, "2");
    // Written with "2" but read back with "2" and with no format: the argument does not pick
    // between separate stored layouts.
    EXPECT_EQ(first->readIconState("2"), written);
    EXPECT_EQ(first->readIconState(std::nullopt), written);

    // Opened while the first session still holds its written bytes, which shows that they reach
    // neither the file nor another session.
    auto second = FixtureTransport(mini, Device::connected).open("fixture");
    EXPECT_EQ(second->readIconState("2"), original);  // a new session starts from the file
}

TEST(FixtureSession, IconsAreFilesOrNothing) {
    FixtureSession session(mini);
    const Bytes expected = gridmoor::readFile((mini / "icons" / "com.example.notes.png").string());
    EXPECT_EQ(session.iconPNG("com.example.notes"), expected);
    EXPECT_TRUE(session.iconPNG("com.example.noicon").empty());
    // Ids that would name a file outside the icons folder read nothing, though the file exists.
    for (const char* id : {"../icons/com.example.notes", "..", ".", "", "sub/dir"}) {
        // With ".png" added, the first id would lead from icons through ../icons back to the notes
        // icon, so an empty answer means the id itself was refused.
        EXPECT_TRUE(session.iconPNG(id).empty()) << id;
    }
    // The fetch function applies the same refusal when used without a session.
    EXPECT_TRUE(FixtureSource::iconFetch(mini / "icons")("../../fixture-mini/icons/com.example.notes").empty());
}

// The wallpaper is the folder's "wallpaper.png", unchecked (the icon library checks it), or none.
TEST(FixtureSession, TheWallpaperIsItsFileOrNothing) {
    gridmoor::test::ScratchDir scratch("fixture-wallpaper");
    // A copy, since the last check of this test needs the shared folder to have no wallpaper.
    fs::copy(mini, scratch / "phone", fs::copy_options::recursive);
    scratch.file("phone/wallpaper.png", "not even a PNG");
    EXPECT_EQ(FixtureSession(scratch / "phone").wallpaperPNG(), (Bytes{'n', 'o', 't', ' ', 'e', 'v', 'e', 'n', ' ', 'a', ' ', 'P', 'N', 'G'}));
    EXPECT_TRUE(FixtureSession(mini).wallpaperPNG().empty());
}

TEST(FixtureSession, ABrokenFixtureFailsTheReadWithItsError) {
    gridmoor::test::ScratchDir broken("broken-fixture");
    // One session serves every step: constructing it on an empty folder succeeds, and a failed
    // read is not remembered, so each new file content brings its own error.
    FixtureSession session(broken.path());
    EXPECT_THROW(session.readIconState("2"), gridmoor::FileError);  // no current_raw.json
    broken.file("current_raw.json", "[[{\"bundleIdentifier\": ");
    EXPECT_THROW(session.readIconState("2"), gridmoor::plist::Error);
    // Valid JSON from here on, so the parser accepts it and the layout reader is what refuses its
    // shape.
    broken.file("current_raw.json", "{\"dock\": []}");
    EXPECT_THROW(session.readIconState("2"), gridmoor::IconStateError);
    broken.file("current_raw.json", "\"a fragment\"");
    EXPECT_THROW(session.readIconState("2"), gridmoor::IconStateError);
    EXPECT_TRUE(session.iconPNG("com.example.notes").empty());
}

TEST(FixtureSession, ConcurrentReadersSeeOldOrNewBytesWhole) {
    FixtureSession session(mini);
    // The two values differ in length as well as content, so a mixture of them equals neither.
    const Bytes a(200000, 'a'), b(100000, 'b');
    // Written before the threads start; otherwise an early read would return the fixture's own
    // layout and count as torn.
    session.writeIconState(a, std::nullopt);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread writer([&] {
        // Even rounds write b and odd ones a, so, starting from a, every write changes the value.
        for (int i = 0; i < 2000; ++i) session.writeIconState(i % 2 ? a : b, std::nullopt);
        stop = true;
    });
    std::thread reader([&] {
        while (!stop) {
            const Bytes got = session.readIconState(std::nullopt);
            if (got != a && got != b) ++torn;
        }
    });
    writer.join();
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(FixtureSource, ManualGroupsInvertTheFileAndKeepTheFirstListing) {
    const auto groups = FixtureSource::manualGroups(mini);
    ASSERT_TRUE(groups.has_value());
    // Five apps, not five listings: mail stands under two groups but takes one entry, that of the
    // first.
    EXPECT_EQ(groups->size(), 5u);
    EXPECT_EQ(groups->at("com.example.notes"), gridmoor::GroupID::work);
    EXPECT_EQ(groups->at("com.example.mail"), gridmoor::GroupID::work);  // also listed under life
    EXPECT_EQ(groups->at("com.example.game"), gridmoor::GroupID::media);

    gridmoor::test::ScratchDir scratch("groups");
    EXPECT_EQ(FixtureSource::manualGroups(scratch.path()), std::nullopt);  // no file
    // One malformed part voids the whole file: no JSON, no object at the top, a string in place of
    // a list, or numbers in place of ids.
    for (const char* text : {"not json", "[]", R"({"work": "com.a"})", R"({"work": [1, 2]})"}) {
        scratch.file("manual-groups.json", text);
        EXPECT_EQ(FixtureSource::manualGroups(scratch.path()), std::nullopt) << text;
    }
    scratch.file("manual-groups.json", R"({"games": ["com.a"]})");
    EXPECT_EQ(FixtureSource::manualGroups(scratch.path())->at("com.a"), gridmoor::GroupID("games"));
}

// The installed apps: those of "installed-apps.json" (not the hidden ones), then every app of
// the layout it leaves out; without the file, the layout's alone. A damaged file is no list.
TEST(FixtureSession, InstalledAppsAreTheListAndTheLayoutsApps) {
    // Keeps order and repeats, so that the counts below can detect an app listed twice.
    const auto ids = [](const std::vector<gridmoor::InstalledApp>& apps) {
        std::vector<std::string> out;
        for (const auto& app : apps) out.push_back(app.bundleId);
        return out;
    };
    const std::vector<std::string> layout = IconState::parse(FixtureSession(mini).readIconState(std::nullopt)).allBundleIds();
    const std::vector<std::string> alone = ids(FixtureSession(mini).installedApps());
    EXPECT_EQ(std::set<std::string>(alone.begin(), alone.end()), std::set<std::string>(layout.begin(), layout.end()));

    gridmoor::test::ScratchDir folder("installed");
    fs::copy(mini / "current_raw.json", folder.path() / "current_raw.json");
    // Of these six entries two survive: the hidden one, the one without an id, the bare number and
    // the repeated library are dropped.
    folder.file("installed-apps.json", R"({"apps": [
        {"bundleId": "com.example.library", "name": "Library", "version": "2.0"},
        {"bundleId": "com.example.notes", "name": "Notes", "version": "1.1"},
        {"bundleId": "com.apple.hidden", "name": "Hidden", "system": true, "hidden": true},
        {"name": "no id"}, 7,
        {"bundleId": "com.example.library", "name": "Twice"}]})");
    const auto apps = FixtureSession(folder.path()).installedApps();
    ASSERT_GE(apps.size(), 2u);
    // The first listing wins over "Twice", and an absent "system" reads as false.
    EXPECT_EQ(apps[0], (gridmoor::InstalledApp{"com.example.library", "Library", "2.0", false}));
    EXPECT_EQ(apps[1], (gridmoor::InstalledApp{"com.example.notes", "Notes", "1.1", false}));
    std::vector<std::string> rest = ids(apps);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), "com.example.library"), 1);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), "com.apple.hidden"), 0);
    // Notes is in both the list and the layout, so this also checks that joining them does not
    // repeat it.
    for (const std::string& id : layout) EXPECT_EQ(std::count(rest.begin(), rest.end(), id), 1) << id;

    for (const char* text : {"not json", "[]", R"({"apps": 3})"}) {
        folder.file("installed-apps.json", text);
        EXPECT_EQ(FixtureSource::installedApps(folder.path()), std::nullopt) << text;
        // The folder holds the same layout as the shared fixture, so falling back to the layout
        // alone must give the same number of apps.
        EXPECT_EQ(FixtureSession(folder.path()).installedApps().size(), alone.size()) << text;
    }
}

TEST(FixtureSource, IconCacheLivesInTheTemporaryFolder) {
    EXPECT_EQ(FixtureSource::cacheDirectory(), fs::temp_directory_path() / "Arranzo-fixture-icons");
}
