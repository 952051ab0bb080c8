// How the keyboard moves over a layout: the phone view's ring as the phone lays the page out,
// and All Pages' carry along the pages read as one run.

#include <gtest/gtest.h>

#include "PropertyList/JsonBridge.hpp"
#include "Views/Preview/PreviewCursor.hpp"

using arranzo::CarryPlace;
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

TEST(PreviewCursor, AllPagesCarriesAlongThePagesAsOneRun) {
    // Page 1: a, b, c, a folder holding e, f, g (its end is place 6). Page 2: d and a second icon
    // of a. Page 3: empty, a place of its own. The dock: x.
    const auto layout = gridmoor::IconState::fromPlistObject(gridmoor::plist::fromJson(gridmoor::plist::parseJson(R"([
      [{"bundleIdentifier": "x"}],
      [{"bundleIdentifier": "a"}, {"bundleIdentifier": "b"}, {"bundleIdentifier": "c"},
       {"listType": "folder", "displayName": "F", "iconLists": [[{"bundleIdentifier": "e"}]]},
       {"bundleIdentifier": "f"}, {"bundleIdentifier": "g"}],
      [{"bundleIdentifier": "d"}, {"bundleIdentifier": "a"}],
      []])")));
    namespace Moves = arranzo::CursorMoves;
    struct Case {
        const char* name;
        CarryPlace from;
        std::optional<D> arrow;  // none: Page Up or Down by `pages`
        int pages;
        int columns;
        CarryPlace to;
    };
    const Case cases[] = {
        {"right: the next place", {1, 0}, D::right, 0, 4, {1, 1}},
        {"right from the last item: the page's end", {1, 5}, D::right, 0, 4, {1, 6}},
        {"right from a page's end: the next page's start", {1, 6}, D::right, 0, 4, {2, 0}},
        {"right onto an empty page", {2, 2}, D::right, 0, 4, {3, 0}},
        {"right from the last page's end: it stays", {3, 0}, D::right, 0, 4, {3, 0}},
        {"left from a page's start: the page before's end", {2, 0}, D::left, 0, 4, {1, 6}},
        {"left from the first place: it stays", {1, 0}, D::left, 0, 4, {1, 0}},
        {"down: a row of the device's columns on", {1, 0}, D::down, 0, 4, {1, 4}},
        {"down on a wider grid: a wider row", {1, 0}, D::down, 0, 5, {1, 5}},
        {"down past the page's end: held at it", {1, 4}, D::down, 0, 4, {1, 6}},
        {"down on a short page: held at its end, not the next page", {2, 0}, D::down, 0, 4, {2, 2}},
        {"up past the page's start: held at it", {1, 3}, D::up, 0, 4, {1, 0}},
        {"page down: the same place, within the shorter page", {1, 5}, std::nullopt, 1, 4, {2, 2}},
        {"page up from the first page: it stays", {1, 2}, std::nullopt, -1, 4, {1, 2}},
        {"pages down past the last: the last", {2, 1}, std::nullopt, 5, 4, {3, 0}},
    };
    for (const Case& c : cases) {
        const CarryPlace to = c.arrow ? Moves::carryStep(layout, c.from, *c.arrow, c.columns) : Moves::carryPage(layout, c.from, c.pages);
        EXPECT_EQ(to, c.to) << c.name << ": " << to.list << " " << to.slot;
    }

    // The focus's run is the loose apps only, both icons of a; a carry starts at its first app
    // when that is loose, else at the current page's start.
    EXPECT_EQ(Moves::looseApps(layout), (std::vector<std::string>{"a", "b", "c", "f", "g", "d", "a"}));
    EXPECT_EQ(Moves::findLoose(layout, "a"), (std::vector<CarryPlace>{{1, 0}, {2, 1}}));
    EXPECT_EQ(Moves::carryStart(layout, "c", 3), (CarryPlace{1, 2}));
    EXPECT_EQ(Moves::carryStart(layout, "e", 2), (CarryPlace{2, 0}));  // in a folder
    EXPECT_EQ(Moves::carryStart(layout, "x", 3), (CarryPlace{3, 0}));  // in the dock
    // Put down before the item at its place, or at the page's end; before a folder, not into it.
    EXPECT_EQ(Moves::carryTarget(layout, {1, 3}), (gridmoor::DropTarget{gridmoor::DropTarget::Page{1, 3}}));
    EXPECT_EQ(Moves::carryTarget(layout, {1, 6}), (gridmoor::DropTarget{gridmoor::DropTarget::Page{1, std::nullopt}}));
    // Only the arrows are moves.
    EXPECT_EQ(Moves::directionOf(Qt::Key_Up), D::up);
    EXPECT_EQ(Moves::directionOf(Qt::Key_PageUp), std::nullopt);
}
