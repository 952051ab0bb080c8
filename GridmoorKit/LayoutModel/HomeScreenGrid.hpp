#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "LayoutModel/HomeScreenGeometry.hpp"
#include "LayoutModel/IconItem.hpp"

namespace gridmoor {

/// How the phone lays a Home Screen page out on its grid (`HomeScreenGeometry`): an icon or a
/// folder in one slot, a widget in the block of slots its size takes (`widgetSizes`).
namespace HomeScreenGrid {

struct Span {
    int columns = 1;
    int rows = 1;
    int slotCount() const { return columns * rows; }
    friend bool operator==(const Span&, const Span&) = default;
};

/// The block an item takes on a page. A widget or widget stack takes the block of its
/// "gridSize", an unknown size counting as the largest; apps, folders and other entries (web clips)
/// take one slot.
Span span(const IconItem& item);
/// The block of a widget of this "gridSize" (an unknown one counting as the largest).
Span widgetSpan(std::string_view gridSize);

/// The slots the items of one page take together.
std::size_t slotsUsed(const IconList& items);

/// Where one item of a page stands: its top-left slot and its block.
struct Position {
    int row = 0;
    int column = 0;
    Span span;
    friend bool operator==(const Position&, const Position&) = default;
};

/// Places the items of a page in order on a grid of `geometry.columns`, as the phone does: an
/// icon in the first free slot in reading order, a widget at the first row where its block is
/// free, at a column that is a multiple of its width (a 2-wide one in the left half of a row of
/// 4, else the right). Rows go on past the last when a page holds more than it can show. A
/// block wider than the grid is placed as if it were as wide as the grid.
std::vector<Position> arrange(const IconList& items, const HomeScreenGeometry& geometry);
/// The same for blocks alone, in page order.
std::vector<Position> arrange(const std::vector<Span>& spans, const HomeScreenGeometry& geometry);

/// The rows the arranged items reach down to: more than the grid's rows when the page overflows.
int rowsReached(const std::vector<Position>& positions);
/// Whether the page's grid shows the item at `position` whole (it does not reach below it).
bool shown(const Position& position, const HomeScreenGeometry& geometry);

}  // namespace HomeScreenGrid

}  // namespace gridmoor
