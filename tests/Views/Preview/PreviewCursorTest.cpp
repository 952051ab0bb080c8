// How the keyboard's ring moves over a layout as the phone lays it out.

#include <gtest/gtest.h>

#include "PropertyList/JsonBridge.hpp"
#include "Views/Preview/PreviewCursor.hpp"

using arranzo::PreviewCursor;
using D = arranzo::CursorMoves::Direction;

TEST(PreviewCursor, StepsFollowThePageAsItIsSeen) {
    // Page 1: a, then a medium widget, then b and c, which the phone puts beside a on the first
    // row, the widget's block below them. Page 2: d. The dock: x, y.
    const auto layout = gridmoor::IconState::fromPlistObject(gridmoor::plist::fromJson(gridmoor::plist::parseJson(R"([
      [{"bundleIdentifier": "x"}, {"bundleIdentifier": "y"}],
      [{"bundleIdentifier": "a"}, {"iconType": "custom", "elementType": "widget", "gridSize": "medium"},
       {"bundleIdentifier": "b"}, {"bundleIdentifier": "c"}],
      [{"bundleIdentifier": "d"}]])")));
    struct Case {
        const char* name;
        PreviewCursor from;
        D direction;
        bool carrying;
        std::optional<PreviewCursor> to;
    };
    const Case cases[] = {
        {"right: b beside a, not the widget after it in the list", {1, 0, {}}, D::right, false, PreviewCursor{1, 2, {}}},
        {"right from the row's end: the widget below", {1, 3, {}}, D::right, false, PreviewCursor{1, 1, {}}},
        {"right from the page's last: the next page", {1, 1, {}}, D::right, false, PreviewCursor{2, 0, {}}},
        {"carrying, right from c: the free place after it on its row", {1, 3, {}}, D::right, true, PreviewCursor{1, 4, {}}},
        {"left from a page's first: the page before's last", {2, 0, {}}, D::left, false, PreviewCursor{1, 1, {}}},
        {"left from the first page's first: nowhere", {1, 0, {}}, D::left, false, std::nullopt},
        {"down from b: the widget", {1, 2, {}}, D::down, false, PreviewCursor{1, 1, {}}},
        {"down from the widget: the dock", {1, 1, {}}, D::down, false, PreviewCursor{0, 1, {}}},
        {"up from the dock: the page shown's lowest row", {0, 0, {}}, D::up, false, PreviewCursor{1, 1, {}}},
        {"up from the widget: the row above, nearest its middle", {1, 1, {}}, D::up, false, PreviewCursor{1, 2, {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(arranzo::CursorMoves::step(layout, c.from, c.direction, c.carrying, 0, arranzo::PageGeometry(gridmoor::HomeScreenGeometry::iPhone)), c.to) << c.name;
    }
    // Where a carried app lands: before the item under the ring, or at the page's end.
    EXPECT_EQ(arranzo::CursorMoves::dropTarget(layout, {1, 2, {}}), (gridmoor::DropTarget{gridmoor::DropTarget::Page{1, 2}}));
    EXPECT_EQ(arranzo::CursorMoves::dropTarget(layout, {1, 4, {}}), (gridmoor::DropTarget{gridmoor::DropTarget::Page{1, std::nullopt}}));
    EXPECT_EQ(arranzo::CursorMoves::find(layout, "d"), (PreviewCursor{2, 0, {}}));
}
