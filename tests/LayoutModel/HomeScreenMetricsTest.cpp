// The device's own Home Screen from its answer to "getHomeScreenIconMetrics": what is used,
// what falls back to its class's default, and what the log is told.

#include <gtest/gtest.h>

#include "LayoutModel/HomeScreenMetrics.hpp"

using namespace gridmoor;

namespace {

// A current iPhone's answer, counts as integers and sizes as reals, as a device sends them.
plist::Dictionary iPhoneAnswer() {
    // The base for the cases below, each of which changes or removes a few keys. All of its values
    // are usable, so a note in the result comes from the change alone.
    return plist::Dictionary{
        {"homeScreenIconColumns", std::int64_t{4}},      {"homeScreenIconRows", std::int64_t{6}},
        {"homeScreenIconDockMaxCount", std::int64_t{4}}, {"homeScreenIconFolderColumns", std::int64_t{3}},
        {"homeScreenIconFolderRows", std::int64_t{3}},   {"homeScreenIconFolderMaxPages", std::int64_t{15}},
        {"homeScreenIconMaxPages", std::int64_t{15}},    {"homeScreenWidth", 414.0},
        {"homeScreenHeight", 896.0},                     {"homeScreenIconWidth", 64.0},
        {"homeScreenIconHeight", 64.0},
    };
}

// The answer is taken by value and returned, so calls can be nested to change several keys and no
// case alters another's answer.
plist::Dictionary with(plist::Dictionary answer, const std::string& key, plist::Value value) {
    answer.set(key, std::move(value));
    return answer;
}

plist::Dictionary without(plist::Dictionary answer, const std::string& key) {
    answer.erase(key);
    return answer;
}

}  // namespace

TEST(HomeScreenMetrics, UsesWhatIsSaneAndTheClassDefaultForTheRest) {
    // What the unchanged answer has to give: the iPhone's default in all but the screen size,
    // which comes from the device.
    const HomeScreenGeometry iPhone414 = [] {
        HomeScreenGeometry g = HomeScreenGeometry::iPhone;
        g.screenWidth = 414;
        g.screenHeight = 896;
        return g;
    }();
    // Takes a fresh copy each time, so a case states only how it differs from the 414 × 896
    // iPhone.
    const auto changed = [&](auto change) {
        HomeScreenGeometry g = iPhone414;
        change(g);
        return g;
    };
    // The number of notes is part of each case, as a value that is dropped silently has to be told
    // from one that is reported.
    struct Case {
        const char* what;
        plist::Value answer;
        DeviceClass kind;
        HomeScreenGeometry expected;
        std::size_t ignored;
    };
    // Numbers are judged by value, not by type: 4.0 is a count, 4.5 is not, and the text "3" is
    // not converted. Columns with rows, and width with height, stand or fall together: without its
    // height the answer's width of 414 is dropped too, for one note. A page limit of 11 is taken,
    // while 40 leaves the class's own limit without a note. An empty answer gives nine notes for
    // eleven keys, so notes are not one per key, and an answer that is no dictionary gives a
    // single one.
    const std::vector<Case> cases = {
        {"a current iPhone", iPhoneAnswer(), DeviceClass::iPhone, iPhone414, 0},
        {"counts sent as reals", with(with(iPhoneAnswer(), "homeScreenIconColumns", 4.0), "homeScreenIconRows", 5.0),
         DeviceClass::iPhone, changed([](HomeScreenGeometry& g) { g.rows = 5; }), 0},
        {"sizes sent as integers", with(with(iPhoneAnswer(), "homeScreenWidth", std::int64_t{375}), "homeScreenHeight", std::int64_t{667}),
         DeviceClass::iPhone, changed([](HomeScreenGeometry& g) { g.screenWidth = 375, g.screenHeight = 667; }), 0},
        {"a zoomed iPhone's 4 × 5", with(iPhoneAnswer(), "homeScreenIconRows", std::int64_t{5}), DeviceClass::iPhone,
         changed([](HomeScreenGeometry& g) { g.rows = 5; }), 0},
        {"an iPad's answer",
         with(with(with(with(with(with(with(iPhoneAnswer(), "homeScreenIconColumns", std::int64_t{5}), "homeScreenIconDockMaxCount",
                                        std::int64_t{14}),
                              "homeScreenIconFolderColumns", std::int64_t{4}),
                         "homeScreenIconFolderRows", std::int64_t{4}),
                    "homeScreenWidth", 1180.0),
               "homeScreenHeight", 820.0),
              "homeScreenIconRows", std::int64_t{6}),
         DeviceClass::iPad, defaultGeometry(DeviceClass::iPad), 0},
        {"a half grid keeps the default whole",
         with(with(iPhoneAnswer(), "homeScreenIconColumns", std::int64_t{12}), "homeScreenIconRows", std::int64_t{5}), DeviceClass::iPad,
         [] {
             // Twelve columns are refused, and the usable 5 rows go with them, so the iPad's own
             // grid stays. The dock, the folder grid and the screen are judged apart from it and
             // still come from the answer, even though they are an iPhone's.
             HomeScreenGeometry g = defaultGeometry(DeviceClass::iPad);
             g.dockSlots = 4, g.folderColumns = 3, g.folderRows = 3, g.screenWidth = 414, g.screenHeight = 896;
             return g;
         }(),
         1},
        {"a fractional count", with(iPhoneAnswer(), "homeScreenIconDockMaxCount", 4.5), DeviceClass::iPhone, iPhone414, 1},
        {"a count that is text", with(iPhoneAnswer(), "homeScreenIconFolderRows", std::string("3")), DeviceClass::iPhone, iPhone414, 1},
        {"a dock of none", with(iPhoneAnswer(), "homeScreenIconDockMaxCount", std::int64_t{0}), DeviceClass::iPhone, iPhone414, 1},
        {"fewer pages are the device's", with(iPhoneAnswer(), "homeScreenIconMaxPages", std::int64_t{11}), DeviceClass::iPhone,
         changed([](HomeScreenGeometry& g) { g.maxPages = 11; }), 0},
        {"more pages are not", with(iPhoneAnswer(), "homeScreenIconMaxPages", std::int64_t{40}), DeviceClass::iPhone, iPhone414, 0},
        {"a missing key", without(iPhoneAnswer(), "homeScreenIconDockMaxCount"), DeviceClass::iPhone, iPhone414, 1},
        {"a missing screen side", without(iPhoneAnswer(), "homeScreenHeight"), DeviceClass::iPhone, HomeScreenGeometry::iPhone, 1},
        {"an empty answer", plist::Dictionary{}, DeviceClass::iPhone, HomeScreenGeometry::iPhone, 9},
        {"no dictionary at all", plist::Value(std::string("garbage")), DeviceClass::iPad, defaultGeometry(DeviceClass::iPad), 1},
    };
    for (const Case& c : cases) {
        const HomeScreenMetrics metrics = HomeScreenMetrics::read(c.answer, c.kind);
        // Geometry and notes are checked apart: a fallback can give the right geometry by chance
        // when the default equals the value sent, and then only the notes show the difference.
        EXPECT_EQ(metrics.geometry, c.expected) << c.what;
        EXPECT_EQ(metrics.ignored.size(), c.ignored) << c.what;
    }
}

TEST(HomeScreenMetrics, TheLogIsToldWhatWasLeftAndWhy) {
    const HomeScreenMetrics metrics = HomeScreenMetrics::read(with(iPhoneAnswer(), "homeScreenIconColumns", std::int64_t{12}), DeviceClass::iPhone);
    // The exact text matters here: the key, the value as it was sent, and the range it missed. The
    // rows in this answer are usable and get no note of their own.
    EXPECT_EQ(metrics.ignored, std::vector<std::string>{"homeScreenIconColumns: 12 is out of 3–8"});
    EXPECT_EQ(deviceClassNamed("iPad"), DeviceClass::iPad);
    EXPECT_EQ(deviceClassNamed("iPhone"), DeviceClass::iPhone);
    // A class name that is empty counts as an iPhone, so a caller gets a usable default in any
    // case.
    EXPECT_EQ(deviceClassNamed(""), DeviceClass::iPhone);
}

namespace {

// A zoomed iPhone SE's Home Screen: its rows and its screen are not its class's default.
HomeScreenGeometry zoomedSE() {
    // Starts from the iPhone's default, so the columns, the dock and the folder grid stay that of
    // its class and only the rows and the screen differ.
    HomeScreenGeometry g = HomeScreenGeometry::iPhone;
    g.rows = 5;
    g.screenWidth = 375;
    g.screenHeight = 667;
    return g;
}

}  // namespace

TEST(HomeScreenMetrics, ARecordGivesBackTheGeometryItWasMadeOf) {
    // The list holds copies, the result of zoomedSE() among them, and lives until the loop ends,
    // so the reference stays valid.
    for (const HomeScreenGeometry& g : {HomeScreenGeometry::iPhone, HomeScreenGeometry::iPad, zoomedSE()}) {
        SCOPED_TRACE(testing::Message() << deviceClassName(g.device) << " " << g.columns << " × " << g.rows);
        const plist::Dictionary record = geometryRecord(g);
        // The record names its own class. That is why geometryFromRecord takes no DeviceClass, as
        // read does, and still knows which defaults to use for what it can't read.
        EXPECT_EQ(*record.find("deviceClass"), plist::Value(std::string(deviceClassName(g.device))));
        const HomeScreenMetrics back = geometryFromRecord(record);
        EXPECT_EQ(back.geometry, g);
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(back.ignored.empty()) << back.ignored.front();
    }
}

// A damaged record gives its class's default for what is damaged, never a grid of its own.
TEST(HomeScreenMetrics, ADamagedRecordFallsBackToItsClassDefault) {
    // The text "5" is no count, so the rows fall back to the iPhone's 6 while the record's 375 ×
    // 667 screen is kept. A reader that threw the whole record away would lose the screen and fail
    // here.
    const HomeScreenGeometry zoomedSEOn4x6 = [] {
        HomeScreenGeometry g = zoomedSE();
        g.rows = 6;
        return g;
    }();
    struct Case {
        const char* what;
        plist::Value record;
        HomeScreenGeometry expected;
    };
    // In the first case the 5 rows are usable by themselves, but they go with the 99 columns:
    // joined to the iPad's default columns they would make a grid that the record never held. In
    // the last case the word "iPad" stands in an array, where no class is looked for, so the
    // iPhone's default applies.
    const std::vector<Case> cases = {
        {"an iPad's 99 columns and 5 rows", with(with(geometryRecord(HomeScreenGeometry::iPad), "homeScreenIconColumns", std::int64_t{99}),
                                                 "homeScreenIconRows", std::int64_t{5}),
         HomeScreenGeometry::iPad},
        {"rows as text", with(geometryRecord(zoomedSE()), "homeScreenIconRows", std::string("5")), zoomedSEOn4x6},
        {"no dictionary", plist::Value(plist::Array{plist::Value(std::string("iPad"))}), HomeScreenGeometry::iPhone},
    };
    for (const Case& c : cases) {
        const HomeScreenMetrics metrics = geometryFromRecord(c.record);
        EXPECT_EQ(metrics.geometry, c.expected) << c.what;
        // Falling back is not enough: each damaged record also has to leave a note, or the damage
        // would pass unseen.
        EXPECT_FALSE(metrics.ignored.empty()) << c.what;
    }
}
