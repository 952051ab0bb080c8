// arranzoctl colors, on the demo phone's icons.

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "RunArranzoctl.hpp"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using arranzoctl::test::run;

namespace {
// Runs arranzoctl's colors command on the demo icons, checking measured colours by range and
// sorted lists by size and membership. The palette command answers for its files in the order
// given, so results are read by index, while sort takes a layout and a directory of icons.
const fs::path demo = fs::path(ARRANZO_SOURCE_DIR) / "fixtures";
}

TEST(Colors, PalettesOfIconsAndOfThingsThatAreNot) {
    // The second file is a layout, not an image: it gets a null palette and the run still
    // succeeds.
    const auto r = run({"colors", "palette", "--json", (demo / "icons" / "com.spotify.client.png").string(),
                        (demo / "current_raw.json").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json json = Json::parse(r.out);
    ASSERT_EQ(json.size(), 2u);
    const Json& palette = json[0]["palette"];
    for (const char* channel : {"r", "g", "b", "h", "s", "v"}) {
        EXPECT_GE(palette["background"][channel].get<double>(), 0.0);
        EXPECT_LE(palette["accent"][channel].get<double>(), 1.0);
    }
    EXPECT_LT(palette["background"]["v"].get<double>(), 0.2);          // a dark icon
    // Hue is a fraction of the full circle: 0.39 is about 140 degrees, and the tolerance is about
    // 11 degrees either way.
    EXPECT_NEAR(palette["accent"]["h"].get<double>(), 0.39, 0.03);    // with a green glyph
    EXPECT_GE(palette["clusters"].size(), 2u);
    EXPECT_TRUE(json[1]["palette"].is_null());

    // A path that does not exist fails the command, unlike a file that is there but holds no
    // image.
    EXPECT_EQ(run({"colors", "palette", "/no/such.png"}).status, 1);
}

TEST(Colors, SortsTheDemoPhone) {
    const auto r = run({"colors", "sort", (demo / "current_raw.json").string(), "--icons", (demo / "icons").string(), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json json = Json::parse(r.out);
    EXPECT_EQ(json["missing"].size(), 4u);
    EXPECT_GT(json["background"].size(), json["white"].size());
    // The detailed list must hold as many entries as the plain one.
    EXPECT_EQ(json["detail"]["white"].size(), json["white"].size());
    const auto& white = json["white"];
    EXPECT_NE(std::find(white.begin(), white.end(), "com.google.ios.youtube"), white.end());  // white with a red glyph

    const auto text = run({"colors", "sort", (demo / "current_raw.json").string(), "--icons", (demo / "icons").string()});
    EXPECT_NE(text.out.find("White background (by accent)"), std::string::npos);
}
