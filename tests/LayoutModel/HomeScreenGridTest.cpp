/*
 * Checks how the entries of a Home Screen page are turned into blocks on a grid. An entry is first
 * parsed to an IconItem, span gives the columns and rows it takes, and arrange then gives each
 * item of the page a row and a column on the grid of a HomeScreenGeometry. Positions come back in
 * the order of the items, not in reading order, since a later icon may fill a gap above an earlier
 * widget. The pages are built by the shared layout builders, with an empty dock before them.
 */
#include <gtest/gtest.h>

#include "LayoutModel/HomeScreenGrid.hpp"
#include "support/LayoutBuilders.hpp"

using namespace gridmoor;
using namespace gridmoor::test;
using HomeScreenGrid::Position;
using HomeScreenGrid::Span;

namespace {

// List 0 is the dock, so the items go in as list 1 behind an empty dock and are taken out again
// parsed.
IconList page(plist::Array items) { return state({{}, std::move(items)}).lists[1]; }

// A widget stack without any widgets in it: its block comes from "gridSize" alone, not from what
// it holds.
plist::Value stack(const std::string& size) {
    return plist::Dictionary{{"iconType", "custom"}, {"elementType", "widgetStack"}, {"gridSize", size}, {"widgets", plist::Array{}}};
}

}  // namespace

TEST(HomeScreenGrid, EachItemTakesItsBlock) {
    // A span is columns first, then rows: a medium widget is {4, 2}, four wide and two high.
    const std::vector<std::pair<plist::Value, Span>> cases = {
        {app("a"), {1, 1}},
        {folder("F", {{app("b")}}), {1, 1}},
        {sizedWidget("small"), {2, 2}},
        {sizedWidget("medium"), {4, 2}},
        {sizedWidget("large"), {4, 4}},
        {sizedWidget("extraLarge"), {4, 4}},  // a size Arranzo does not know counts as the largest block
        {stack("large"), {4, 4}},
        {plist::Dictionary{{"iconType", "custom"}, {"elementType", "widget"}}, {4, 4}},  // no size said: the largest too
        {plist::Dictionary{{"webClipURL", "https://example.com"}, {"displayName", "Clip"}}, {1, 1}},
        {plist::Value("a string entry"), {1, 1}},
    };
    for (const auto& [entry, expected] : cases) {
        EXPECT_EQ(HomeScreenGrid::span(IconItem::fromPlistObject(entry)), expected);
    }
    // The sum of the blocks' areas: 16 for the large widget, 4 for the small one and 1 for each
    // app, 22 in all.
    EXPECT_EQ(HomeScreenGrid::slotsUsed(page({sizedWidget("large"), sizedWidget("small"), app("a"), app("b")})), 22u);
}

TEST(HomeScreenGrid, IconsFlowAroundWidgetsAsOnThePhone) {
    struct Case {
        const char* name;
        plist::Array items;
        std::vector<Position> expected;
    };
    const Span icon{1, 1}, small{2, 2}, medium{4, 2}, large{4, 4};
    // A position is row, column, block. In the second case a to e take row 0 and (1, 0), the
    // medium widget needs four free columns and goes to row 2, and f returns to (1, 1). In the
    // third case the small widget lands on column 2 although columns 1 and 2 are free: two-wide
    // blocks start at even columns only. In the last case rows 0 to 5 are full, and the app still
    // gets a position, in row 6.
    const std::vector<Case> cases = {
        {"icons in reading order", apps("a", 5), {{0, 0, icon}, {0, 1, icon}, {0, 2, icon}, {0, 3, icon}, {1, 0, icon}}},
        {"a medium widget after five icons starts the next free rows, icons fill the gap above",
         {app("a"), app("b"), app("c"), app("d"), app("e"), sizedWidget("medium"), app("f"), app("g")},
         {{0, 0, icon}, {0, 1, icon}, {0, 2, icon}, {0, 3, icon}, {1, 0, icon}, {2, 0, medium}, {1, 1, icon}, {1, 2, icon}}},
        {"a small widget takes the right half when the left is taken",
         {app("a"), sizedWidget("small"), app("b"), app("c")},
         {{0, 0, icon}, {0, 2, small}, {0, 1, icon}, {1, 0, icon}}},
        {"two small widgets side by side", {sizedWidget("small"), sizedWidget("small"), app("a")},
         {{0, 0, small}, {0, 2, small}, {2, 0, icon}}},
        {"a large widget and eight icons fill the page", [] { auto p = apps("a", 8); p.insert(p.begin() + 1, sizedWidget("large")); return p; }(),
         {{0, 0, icon}, {1, 0, large}, {0, 1, icon}, {0, 2, icon}, {0, 3, icon}, {5, 0, icon}, {5, 1, icon}, {5, 2, icon}, {5, 3, icon}}},
        {"what does not fit goes below the sixth row", {sizedWidget("large"), sizedWidget("medium"), app("a")},
         {{0, 0, large}, {4, 0, medium}, {6, 0, icon}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HomeScreenGrid::arrange(page(c.items), HomeScreenGeometry::iPhone), c.expected);
    }
}

TEST(HomeScreenGrid, ArrangesOnTheDevicesOwnGrid) {
    HomeScreenGeometry wide = HomeScreenGeometry::iPhone;
    wide.columns = 5;
    HomeScreenGeometry narrow = HomeScreenGeometry::iPhone;
    narrow.columns = 3;
    struct Case {
        const char* name;
        // A reference, so the geometries above have to be complete before the table is built and
        // have to outlive it.
        const HomeScreenGeometry& geometry;
        plist::Array items;
        std::vector<Position> expected;
    };
    const Span icon{1, 1}, small{2, 2};
    // On five columns the two small widgets take columns 0 to 3. The one column left is too narrow
    // for another, so a and b go down it, to (0, 4) and (1, 4), before row 2 is begun. On three
    // columns the medium widget shrinks from {4, 2} to {3, 2} and needs a whole free row, so it
    // starts in row 1 and b goes back up beside a.
    const std::vector<Case> cases = {
        {"five icons fill a row of five", wide, apps("a", 6), {{0, 0, icon}, {0, 1, icon}, {0, 2, icon}, {0, 3, icon}, {0, 4, icon}, {1, 0, icon}}},
        {"a small widget stands at every other column; the fifth column takes icons", wide,
         {sizedWidget("small"), sizedWidget("small"), app("a"), app("b")},
         {{0, 0, small}, {0, 2, small}, {0, 4, icon}, {1, 4, icon}}},
        // A block wider than the grid would never find a place: it takes the grid's width.
        {"a medium widget on three columns is as wide as the grid", narrow, {app("a"), sizedWidget("medium"), app("b")},
         {{0, 0, icon}, {1, 0, Span{3, 2}}, {0, 1, icon}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Position> positions = HomeScreenGrid::arrange(page(c.items), c.geometry);
        EXPECT_EQ(positions, c.expected);
    }
    // An item is shown only if its whole block lies within the rows. An icon in row 5 is in the
    // last of six; a large block from row 4 would reach to row 7.
    EXPECT_TRUE(HomeScreenGrid::shown({5, 0, icon}, HomeScreenGeometry::iPhone));
    EXPECT_FALSE(HomeScreenGrid::shown({4, 0, Span{4, 4}}, HomeScreenGeometry::iPhone));
}
