/*
 * Checks how ColorSorter splits icons into coloured, white and missing ones and orders them, and
 * how layoutUnits turns that result into pages and folders. One overload of sort takes finished
 * palettes; the other fetches PNG bytes through a callback, decodes them and reports progress. The
 * palette overload serves as the reference for the threaded one: both must give equal results for
 * the same ids. The last test builds a ColorSortResult by hand, so it does not depend on the
 * sorting.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "ColorSort/Bitmap.hpp"
#include "ColorSort/ColorSorter.hpp"
#include "Planner/ColorPlan.hpp"
#include "PngWriter.hpp"

using namespace gridmoor;
using Strings = std::vector<std::string>;

namespace {

// The default accent is plain white, and the clusters stay empty. Tests that give no accent thus
// depend on the background alone.
IconPalette palette(HSV background, HSV accent = {0, 0, 1}) {
    return IconPalette{RGB::fromHSV(background), RGB::fromHSV(accent), {}};
}

// Reduces the entries to their ids in order, so that a failed comparison prints a short list.
Strings ids(const std::vector<ColorSortEntry>& entries) {
    Strings out;
    for (const auto& e : entries) out.push_back(e.bundleId);
    return out;
}

}  // namespace

// Hue is a circle, so deepRed at 0.98 comes just before red at 0 and not at the far end. With
// equal hue the brighter blue precedes dimBlue, although the input has them the other way round.
// The pale lightGrey and the very dark darkBlue follow after the clear colours. White icons go by
// their accent: the reds first, then the blue one, and the grey accent without a hue last.
TEST(ColorSorter, GroupsAndOrdersRoundTheColourCircle) {
    const std::unordered_map<std::string, IconPalette> palettes = {
        {"white", palette({0, 0.1, 0.9}, {0.6, 0.9, 0.9})},
        {"lightGrey", palette({0, 0.1, 0.7})},
        {"red", palette({0, 1, 1})},
        {"deepRed", palette({0.98, 1, 1})},
        {"orange", palette({0.08, 1, 1})},
        {"darkBlue", palette({0.6, 1, 0.3})},
        {"blue", palette({0.6, 1, 1})},
        {"dimBlue", palette({0.6, 1, 0.8})},
        {"whiteRed", palette({0, 0, 1}, {0, 1, 1})},
        {"whiteRed2", palette({0, 0, 0.95}, {0, 1, 0.7})},
        {"whiteGrey", palette({0, 0, 1}, {0, 0, 0.4})},
    };
    const Strings order = {"white", "lightGrey", "red", "deepRed", "orange", "darkBlue", "dimBlue", "blue",
                           "whiteGrey", "whiteRed2", "whiteRed", "noIcon"};
    const ColorSortResult result = ColorSorter::sort(palettes, order);
    EXPECT_EQ(ids(result.background), (Strings{"deepRed", "red", "orange", "blue", "dimBlue", "lightGrey", "darkBlue"}));
    EXPECT_EQ(ids(result.white), (Strings{"whiteRed2", "whiteRed", "white", "whiteGrey"}));
    // An id in the order without a palette is reported as missing and not dropped.
    EXPECT_EQ(result.missing, (Strings{"noIcon"}));
    EXPECT_EQ(result.white[0].group, ColorGroup::white);
    EXPECT_EQ(ColorSorter::group(palettes.at("lightGrey")), ColorGroup::background);
}

// Bytes that are no PNG and a fetch without a result both end as missing, in the given order.
// Progress is called for them too, so the count reaches the total even when icons fail.
TEST(ColorSorter, FromPngsWithProgress) {
    // An inner square of size 0 leaves the whole icon red.
    const auto red = test::encodePng(8, 8, test::iconPixels(8, {255, 0, 0, 255}, {255, 0, 0, 255}, 0));
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    const ColorSortResult result = ColorSorter::sort(
        {"red", "broken", "none"},
        [&](const std::string& id) -> std::optional<Bytes> {
            if (id == "red") return red;
            if (id == "broken") return Bytes{1, 2, 3};
            return std::nullopt;
        },
        [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); });
    EXPECT_EQ(ids(result.background), (Strings{"red"}));
    EXPECT_EQ(result.missing, (Strings{"broken", "none"}));
    EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}, {3, 3}}));

    calls.clear();
    // With nothing to sort, progress is not called at all, not even with 0 of 0.
    const ColorSortResult empty = ColorSorter::sort({}, [](const std::string&) { return std::nullopt; },
                                                    [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); });
    EXPECT_TRUE(empty.background.empty() && empty.white.empty() && empty.missing.empty());
    EXPECT_TRUE(calls.empty());
}

// The icons are decoded on several threads: the result is the one the palettes give in the
// given order, a failing fetch is a missing icon, and progress still counts up one by one.
TEST(ColorSorter, SharesTheIconsAmongThreadsWithoutChangingTheResult) {
    Strings order;
    std::unordered_map<std::string, Bytes> pngs;
    std::unordered_map<std::string, IconPalette> palettes;
    for (int i = 0; i < 40; ++i) {
        const std::string id = "app" + std::to_string(i);
        // 7 and 40 share no factor, so the 40 hues are all different but do not rise with i: app1
        // has 7/40 and app6 has 42 % 40 = 2, so 2/40. Sorting therefore has to move the icons.
        const RGB colour = RGB::fromHSV({(i * 7 % 40) / 40.0, 0.9, 0.9});
        // Adding 0.5 before the cut rounds to the nearest byte, so 1.0 gives 255 and 0.09 gives
        // 22.95 + 0.5, cut to 23.
        const auto byte = [](double c) { return static_cast<std::uint8_t>(c * 255 + 0.5); };
        pngs[id] = test::encodePng(16, 16, test::iconPixels(16, {byte(colour.r), byte(colour.g), byte(colour.b), 255}, {255, 255, 255, 255}, 4));
        // Extracts the palette from the encoded PNG and not from the colour itself, so the
        // reference has the same rounding as the threaded sort.
        palettes.emplace(id, *IconPalette::extract(*Bitmap::fromPNG(pngs[id])));
        order.push_back(id);
    }
    // Has no palette either, so the reference sort also reports it as missing and the two results
    // can be equal.
    order.push_back("throws");
    order.push_back("app3");  // a repeated id
    std::vector<std::size_t> done;
    const ColorSortResult result = ColorSorter::sort(
        order,
        [&](const std::string& id) -> std::optional<Bytes> {
            if (id == "throws") throw std::runtime_error("the phone went away");
            // at() only reads the map, whereas operator[] could insert during a lookup.
            return pngs.at(id);
        },
        [&](std::size_t d, std::size_t total) {
            EXPECT_EQ(total, order.size());
            // The vector has no lock, so this relies on the progress calls not overlapping,
            // whichever thread decodes an icon.
            done.push_back(d);
        });
    EXPECT_EQ(result, ColorSorter::sort(palettes, order));
    EXPECT_EQ(result.missing, Strings{"throws"});
    // Forty icons, the failing one and the repeated one make 42 calls, numbered from 1 to 42
    // without gaps or swaps.
    std::vector<std::size_t> expected(order.size());
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(done, expected);
}

// Missing icons are placed with the white ones, after them, so that no app is lost from the
// layout. The page break stands only between the two parts.
TEST(ColorPlan, ColouredThenWhiteThenTheDevFolder) {
    const auto entry = [](std::string id) { return ColorSortEntry{std::move(id), {}, ColorGroup::background}; };
    const ColorSortResult both{{entry("c1"), entry("c2")}, {entry("w1")}, {"m1"}};
    EXPECT_EQ(layoutUnits(both, DevFolder{"Dev", {"d1"}}),
              (std::vector<LayoutUnit>{LayoutUnit::apps({"c1", "c2"}), LayoutUnit::newPage(), LayoutUnit::apps({"w1", "m1"}),
                                       LayoutUnit::folder("Dev", {"d1"})}));
    // Without coloured icons there is no page break, which would leave an empty first page, and a
    // dev folder without apps produces no unit.
    const ColorSortResult whiteOnly{{}, {entry("w1")}, {}};
    EXPECT_EQ(layoutUnits(whiteOnly, DevFolder{"Dev", {}}), (std::vector<LayoutUnit>{LayoutUnit::apps({"w1"})}));
}
