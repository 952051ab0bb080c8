// The demo phone in fixtures/ must stay a believable phone that every feature can use.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "Controller/FixtureSource.hpp"
#include "Files/Files.hpp"
#include "LayoutModel/HomeScreenGrid.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "PropertyList/JsonBridge.hpp"

namespace fs = std::filesystem;
using namespace arranzo;

namespace {

// The folder comes from a path fixed at compile time, so the tests don't depend on the directory
// they run in.
const fs::path demo = fs::path(ARRANZO_SOURCE_DIR) / "fixtures";
// Two tests rely on this set: the icon test requires that these apps have no icon, and the colour
// order's count subtracts its size. That subtraction only holds while each id here is also on the
// phone's layout.
const std::set<std::string> withoutIcons = {"com.acme.ledger.staging", "com.innersloth.amongus",
                                            "com.nytimes.crossword", "com.king.bubblewitch3"};

nlohmann::ordered_json json(const std::string& file) {
    const gridmoor::Bytes bytes = gridmoor::readFile((demo / file).string());
    return gridmoor::plist::parseJson(std::string(bytes.begin(), bytes.end()));
}

// PNG stores its integers with the highest byte first: 00 00 00 B4 gives 180. Each shifted byte is
// widened to unsigned first, since shifting a promoted int by 24 could reach its sign bit. There
// is no bounds check, so the caller must know that at + 3 lies inside the bytes.
std::uint32_t bigEndian(const gridmoor::Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

}  // namespace

TEST(DemoPhone, IsACrowdedPhoneWithinTheLimits) {
    const gridmoor::IconState layout = FixtureSource::snapshot(demo).layout;
    // The layout is checked against itself, so a violation can only come from the layout and not
    // from a change to it.
    EXPECT_TRUE(gridmoor::WritePreflight::check(layout, layout, gridmoor::HomeScreenGeometry::iPhone).empty());
    EXPECT_EQ(layout.dock().size(), 4u);
    EXPECT_GE(layout.pages().size(), 7u);
    EXPECT_LE(layout.pages().size(), 9u);
    const auto ids = layout.allBundleIds();
    const std::set<std::string> apps(ids.begin(), ids.end());
    EXPECT_GE(apps.size(), 120u);
    // The list keeps repeats and the set drops them, so 121 ids for 120 apps means exactly one
    // repeat.
    EXPECT_EQ(ids.size(), apps.size() + 1);  // one app with two icons
    // Full pages and a nearly empty one, counted in slots as the phone does.
    std::size_t fullest = 0, emptiest = 99;
    std::map<int, int> widgetsBySlots;
    // The start values 0 and 99 give way to the first real counts, as a full page has 24 slots.
    // Only items directly on a page are tallied by size; the loop doesn't look inside folders.
    for (const auto& page : layout.pages()) {
        fullest = std::max(fullest, gridmoor::HomeScreenGrid::slotsUsed(page));
        emptiest = std::min(emptiest, gridmoor::HomeScreenGrid::slotsUsed(page));
        for (const auto& item : page) {
            if (item.other()) ++widgetsBySlots[gridmoor::HomeScreenGrid::span(item).slotCount()];
        }
    }
    EXPECT_EQ(fullest, 24u);
    EXPECT_LE(emptiest, 8u);
    // Widgets of every size, a stack and one in a folder.
    EXPECT_GE(widgetsBySlots[4], 2);
    EXPECT_GE(widgetsBySlots[8], 2);
    EXPECT_GE(widgetsBySlots[16], 2);
    EXPECT_EQ(layout.otherItemCount(), 9u);
}

TEST(DemoPhone, EveryAppHasAnIconButTheDeliberatelyMissingOnes) {
    const auto ids = FixtureSource::snapshot(demo).layout.allBundleIds();
    const auto fetch = FixtureSource::iconFetch(demo / "icons");
    // Going through a set asks once for the app that has two icons.
    for (const std::string& id : std::set<std::string>(ids.begin(), ids.end())) {
        const gridmoor::Bytes png = fetch(id);
        if (withoutIcons.contains(id)) {
            // A missing icon is an empty answer, not an exception. Adding an icon for one of these
            // apps fails here until its id leaves the set.
            EXPECT_TRUE(png.empty()) << id;
            continue;
        }
        // The signature (8 bytes) and the whole IHDR chunk (4 length, 4 type, 13 data, 4 checksum)
        // make 33 bytes, so this guards every fixed offset read below. The type stands at 12, the
        // width at 16 and the height at 20.
        ASSERT_GT(png.size(), 33u) << id;
        EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR") << id;
        EXPECT_EQ(bigEndian(png, 16), 180u) << id;
        EXPECT_EQ(bigEndian(png, 20), 180u) << id;
        EXPECT_EQ(png[24], 8) << id;  // 8 bits per channel
        EXPECT_EQ(png[25], 6) << id;  // RGBA
    }
}

TEST(DemoPhone, SideFilesNameTheAppsOfThePhone) {
    const auto ids = FixtureSource::snapshot(demo).layout.allBundleIds();
    const std::set<std::string> apps(ids.begin(), ids.end());

    // Installed: every app of the pages, a few in the App Library alone, each with its icon.
    const auto listed = FixtureSource::installedApps(demo);
    ASSERT_TRUE(listed.has_value());
    std::set<std::string> installed;
    for (const auto& app : *listed) installed.insert(app.bundleId);
    for (const std::string& id : apps) EXPECT_TRUE(installed.contains(id)) << id;
    std::set<std::string> library;
    // Both inputs must be sorted, which the sets ensure. What remains is installed but not placed.
    std::set_difference(installed.begin(), installed.end(), apps.begin(), apps.end(), std::inserter(library, library.end()));
    // The App Library tests list these six by name, so the fixture, this count and that list
    // change together.
    EXPECT_EQ(library.size(), 6u);
    for (const std::string& id : library) EXPECT_FALSE(FixtureSource::iconFetch(demo / "icons")(id).empty()) << id;

    const auto lookup = json("itunes-lookup.json");
    std::set<std::string> looked;
    for (const auto& result : lookup["results"]) {
        EXPECT_TRUE(installed.contains(result["bundleId"].get<std::string>())) << result["bundleId"];
        looked.insert(result["bundleId"].get<std::string>());
    }
    // Multiplying before dividing keeps the integer arithmetic useful: 120 apps give 80, so at
    // least 81 must be answered.
    EXPECT_GT(looked.size(), apps.size() * 2 / 3);
    EXPECT_GT(lookup["results"].size(), looked.size());  // one app is answered twice

    const auto groups = FixtureSource::manualGroups(demo);
    ASSERT_TRUE(groups.has_value());
    EXPECT_GT(groups->size(), apps.size() * 3 / 4);
    // Groups may only name placed apps, unlike the lookup, which may also name those in the App
    // Library alone.
    for (const auto& [id, group] : *groups) EXPECT_TRUE(apps.contains(id)) << id;

    const auto prototype = json("color-prototype.json");
    std::size_t ordered = 0;
    for (const char* key : {"background", "white"}) {
        for (const auto& id : prototype[key]) {
            EXPECT_TRUE(apps.contains(id.get<std::string>())) << id;
            EXPECT_FALSE(withoutIcons.contains(id.get<std::string>())) << id;
            ++ordered;
        }
    }
    // Both lists together have as many entries as there are placed apps with an icon: 120 apps
    // would give 116.
    EXPECT_EQ(ordered, apps.size() - withoutIcons.size());
}
