#pragma once

#include <cstddef>
#include <vector>

#include "LayoutModel/IconItem.hpp"

namespace gridmoor {

/// How the phone lays a Home Screen page out: 6 rows of 4 slots, an icon or a folder in one
/// slot, a widget in a block of 2 × 2 ("small"), 4 × 2 ("medium") or 4 × 4 ("large") slots.
namespace HomeScreenGrid {

inline constexpr int columns = 4;
inline constexpr int rows = 6;

struct Span {
    int columns = 1;
    int rows = 1;
    int slotCount() const { return columns * rows; }
    friend bool operator==(const Span&, const Span&) = default;
};

/// The block an item takes on a page. A widget or widget stack takes the block of its
/// "gridSize", an unknown size counting as small; apps, folders and other entries (web clips)
/// take one slot.
Span span(const IconItem& item);

/// The slots the items of one page take together.
std::size_t slotsUsed(const IconList& items);

/// Where one item of a page stands: its top-left slot and its block.
struct Position {
    int row = 0;
    int column = 0;
    Span span;
    friend bool operator==(const Position&, const Position&) = default;
};

/// Places the items of a page in order, as the phone does: an icon in the first free slot in
/// reading order, a widget at the first row where its block is free (a 2-wide one in the left
/// half, else the right). Rows go on past the sixth when a page holds more than it can show.
std::vector<Position> arrange(const IconList& items);
/// The same for blocks alone, in page order.
std::vector<Position> arrange(const std::vector<Span>& spans);

/// The rows the arranged items reach down to: more than `rows` when the page overflows.
int rowsReached(const std::vector<Position>& positions);

}  // namespace HomeScreenGrid

}  // namespace gridmoor
