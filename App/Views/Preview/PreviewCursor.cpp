/*
 * Works out where the keyboard goes in a layout. The functions take the layout and a place in it,
 * hand back a new place or a drop target, and keep nothing between calls. For the phone view,
 * step() fetches the items around the cursor through itemsAt() and then goes one of three ways:
 * slot arithmetic in an open folder, a walk along the dock, or a search over the grid that
 * HomeScreenGrid lays out for a page. A cursor can outlast the layout it was made for, so
 * clamped() brings it back inside, and dropTarget() turns it into a place to drop. The All Pages
 * functions at the end use list order and the column count alone, without the grid.
 */
#include "Views/Preview/PreviewCursor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <Qt>

#include "LayoutModel/HomeScreenGrid.hpp"

namespace arranzo {

namespace {

// Signed, so that slots can be compared with it and one taken from it without wrapping: the last
// slot of an empty list comes out as -1, not as a huge number.
template <typename List>
std::int64_t count(const List& items) {
    return static_cast<std::int64_t>(items.size());
}

// The open folder's items, all its pages as one run.
gridmoor::IconList folderItems(const gridmoor::IconItem::Folder& folder) {
    // A slot in the result counts over all pages: after a first page of 9 items, slot 10 is the
    // second item of the second page.
    gridmoor::IconList items;
    for (const auto& page : folder.pages) items.insert(items.end(), page.begin(), page.end());
    return items;
}

// Null when the list or slot lies outside the layout, or the item there is no folder. The result
// points into `layout`, so it must not be kept past a change to it.
const gridmoor::IconItem::Folder* folderAt(const gridmoor::IconState& layout, const gridmoor::FolderPath& path) {
    if (path.list < 0 || path.list >= count(layout.lists)) return nullptr;
    const gridmoor::IconList& list = layout.lists[static_cast<std::size_t>(path.list)];
    if (path.slot < 0 || path.slot >= count(list)) return nullptr;
    return list[static_cast<std::size_t>(path.slot)].folder();
}

// The grid places of a page's items, with the place after the last one appended.
std::vector<gridmoor::HomeScreenGrid::Position> placesWithEnd(const gridmoor::IconList& items, const PageGeometry& geometry) {
    // One more app is laid out at the end to learn which cell an appended app would take. The
    // result is therefore one longer than `items`, and callers that carry nothing must leave its
    // last entry out.
    gridmoor::IconList withEnd = items;
    withEnd.push_back(gridmoor::IconItem(gridmoor::IconItem::App{"", {}}));
    return gridmoor::HomeScreenGrid::arrange(withEnd, geometry.grid());
}

// A page's stops (with the place after its last item while carrying) by row, then column.
std::vector<std::int64_t> readingOrder(const gridmoor::IconList& items, bool carrying, const PageGeometry& geometry) {
    const auto places = placesWithEnd(items, geometry);
    std::vector<std::int64_t> order;
    // `places` has the end place in any case; this count decides whether it takes part.
    const std::int64_t stops = count(items) + (carrying ? 1 : 0);
    for (std::int64_t i = 0; i < stops; ++i) order.push_back(i);
    // Sorts slot numbers by the top left cell of each block: with slot 0 at row 0, column 2 and
    // slot 1 at row 0, column 0, the order is 1, 0.
    std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
        const auto& p = places[static_cast<std::size_t>(a)];
        const auto& q = places[static_cast<std::size_t>(b)];
        return std::pair(p.row, p.column) < std::pair(q.row, q.column);
    });
    return order;
}

// In columns, halves included: a block two columns wide from column 0 has its centre at 0.5, an
// icon in column 3 at 3.
double centreColumn(const gridmoor::HomeScreenGrid::Position& at) { return at.column + (at.span.columns - 1) / 2.0; }

// The stop among the first `stops` places that covers row `row` and stands nearest to `column`;
// none when no stop covers that row.
std::optional<std::int64_t> nearestInRow(const std::vector<gridmoor::HomeScreenGrid::Position>& places, std::int64_t stops,
                                         int row, double column) {
    std::optional<std::int64_t> best;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::int64_t i = 0; i < stops; ++i) {
        const auto& at = places[static_cast<std::size_t>(i)];
        // A tall block counts in each row it covers: one that starts at row 1 and is two rows high
        // is found for rows 1 and 2.
        if (row < at.row || row >= at.row + at.span.rows) continue;
        const double distance = std::abs(centreColumn(at) - column);
        // Strictly less, so of two stops equally near the one with the lower slot wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

}  // namespace

std::optional<CursorMoves::Direction> CursorMoves::directionOf(int key) {
    switch (key) {
        case Qt::Key_Left: return Direction::left;
        case Qt::Key_Right: return Direction::right;
        case Qt::Key_Up: return Direction::up;
        case Qt::Key_Down: return Direction::down;
        default: return std::nullopt;
    }
}

std::optional<gridmoor::IconList> CursorMoves::itemsAt(const gridmoor::IconState& layout, const PreviewCursor& cursor) {
    // The folder's path alone decides here and `cursor.list` is not looked at. A path that no
    // longer leads to a folder gives none, not the items of the page around it; clamped() relies
    // on telling the two apart.
    if (cursor.folder) {
        const auto* folder = folderAt(layout, *cursor.folder);
        if (!folder) return std::nullopt;
        return folderItems(*folder);
    }
    if (cursor.list < 0 || cursor.list >= count(layout.lists)) return std::nullopt;
    return layout.lists[static_cast<std::size_t>(cursor.list)];
}

std::optional<gridmoor::IconItem> CursorMoves::itemAt(const gridmoor::IconState& layout, const PreviewCursor& cursor) {
    const auto items = itemsAt(layout, cursor);
    if (!items || cursor.slot < 0 || cursor.slot >= count(*items)) return std::nullopt;
    return (*items)[static_cast<std::size_t>(cursor.slot)];
}

PreviewCursor CursorMoves::firstOn(const gridmoor::IconState& layout, int page, bool carrying) {
    const auto list = static_cast<std::int64_t>(page) + 1;
    // List 0 is the dock, so page 0 is list 1. An empty page has a stop only while carrying: its
    // end place, which is slot 0.
    if (list >= 1 && list < count(layout.lists) && (carrying || !layout.lists[static_cast<std::size_t>(list)].empty())) {
        return PreviewCursor{list, 0, std::nullopt};
    }
    // Given without a look at the dock, so there may be no item under it; itemAt() then answers
    // none.
    return PreviewCursor{0, 0, std::nullopt};
}

std::optional<PreviewCursor> CursorMoves::step(const gridmoor::IconState& layout, const PreviewCursor& cursor, Direction direction,
                                               bool carrying, int shownPage, const PageGeometry& geometry) {
    using D = Direction;
    const auto items = itemsAt(layout, cursor);
    if (!items) return std::nullopt;
    const std::int64_t size = count(*items);
    // With 5 items this is 4, or 5 while carrying. For an empty list with nothing carried it is
    // -1, and the range checks for folders and pages then give none.
    const std::int64_t last = carrying ? size : size - 1;  // the last stop

    if (cursor.folder) {
        // Over the folder's pages; left and right run on across its pages.
        const std::int64_t folderColumns = geometry.folderColumns(), folderSlotsPerPage = geometry.slotsPerFolderPage();
        std::int64_t slot = cursor.slot;
        switch (direction) {
            case D::left: slot -= 1; break;
            case D::right: slot += 1; break;
            case D::up:
                // The first `folderColumns` slots of each folder page are its top row. With 3
                // columns and 9 slots a page, slot 10 (10 % 9 = 1) cannot go up, while slot 13 (13
                // % 9 = 4) goes to 10.
                if (slot % folderSlotsPerPage < folderColumns) return std::nullopt;
                slot -= folderColumns;
                break;
            case D::down:
                if (slot % folderSlotsPerPage >= folderSlotsPerPage - folderColumns) return std::nullopt;
                // A shorter row below is met at its end: with 5 items in 3 columns, down from slot
                // 2 asks for slot 5 and gets 4.
                slot = std::min(slot + folderColumns, last);
                break;
        }
        // Left and right are checked only here, where -1 or `last` + 1 means the run has ended.
        // The folder is passed on to the new cursor, so no arrow leaves it.
        if (slot < 0 || slot > last) return std::nullopt;
        return PreviewCursor{cursor.list, slot, cursor.folder};
    }

    const std::int64_t pages = count(layout.lists) - 1;
    if (cursor.list == 0) {
        // The dock: left and right along it, up to the page above.
        switch (direction) {
            case D::left: return cursor.slot > 0 ? std::optional(PreviewCursor{0, cursor.slot - 1, std::nullopt}) : std::nullopt;
            // Bounded by `size` and not by `last`: right does not go on past the dock's last item,
            // even while carrying.
            case D::right: return cursor.slot < size - 1 ? std::optional(PreviewCursor{0, cursor.slot + 1, std::nullopt}) : std::nullopt;
            case D::down: return std::nullopt;
            case D::up: {
                // To the lowest row of the page shown, below the dock slot's place.
                const std::int64_t list = static_cast<std::int64_t>(shownPage) + 1;
                if (list < 1 || list >= count(layout.lists)) return std::nullopt;
                const gridmoor::IconList& page = layout.lists[static_cast<std::size_t>(list)];
                const std::int64_t stops = count(page) + (carrying ? 1 : 0);
                if (stops == 0) return std::nullopt;
                const auto places = placesWithEnd(page, geometry);
                int lowest = 0;
                for (std::int64_t i = 0; i < stops; ++i) lowest = std::max(lowest, places[static_cast<std::size_t>(i)].row);
                // Turns the dock slot into a column of the page, which may lie between two
                // columns; dockSlotOfColumn() goes the other way on the step down.
                const double column = geometry.columnOfDockSlot(cursor.slot, size);
                for (int row = lowest; row >= 0; --row) {
                    if (const auto slot = nearestInRow(places, stops, row, column)) return PreviewCursor{list, *slot, std::nullopt};
                }
                return std::nullopt;
            }
        }
    }

    // A page: left and right in the order the eye reads it (a widget's block can stand before
    // icons that come earlier in the list), across the edges to the pages beside it.
    if (direction == D::left || direction == D::right) {
        const std::vector<std::int64_t> order = readingOrder(*items, carrying, geometry);
        // A slot that is no stop, such as the end place when nothing is carried, is missing from
        // the order and gives none.
        const auto at = std::find(order.begin(), order.end(), cursor.slot);
        if (at == order.end()) return std::nullopt;
        if (direction == D::left) {
            if (at != order.begin()) return PreviewCursor{cursor.list, *std::prev(at), std::nullopt};
            // Ends at list 1, so left from the first page never enters the dock. Pages without a
            // stop are passed over, and the page reached is entered at its last stop.
            for (std::int64_t list = cursor.list - 1; list >= 1; --list) {
                const std::vector<std::int64_t> before = readingOrder(layout.lists[static_cast<std::size_t>(list)], carrying, geometry);
                if (!before.empty()) return PreviewCursor{list, before.back(), std::nullopt};
            }
            return std::nullopt;
        }
        if (std::next(at) != order.end()) return PreviewCursor{cursor.list, *std::next(at), std::nullopt};
        // While carrying, even an empty page has its end place as a stop, so no page is passed
        // over then.
        for (std::int64_t list = cursor.list + 1; list <= pages; ++list) {
            const std::vector<std::int64_t> after = readingOrder(layout.lists[static_cast<std::size_t>(list)], carrying, geometry);
            if (!after.empty()) return PreviewCursor{list, after.front(), std::nullopt};
        }
        return std::nullopt;
    }
    // Up and down over the grid's rows; below the last row, the dock.
    const auto places = placesWithEnd(*items, geometry);
    const std::int64_t stops = last + 1;
    if (cursor.slot < 0 || cursor.slot >= stops) return std::nullopt;
    const auto& at = places[static_cast<std::size_t>(cursor.slot)];
    const double column = centreColumn(at);
    if (direction == D::up) {
        // Row by row, so that an empty row is stepped over. A tall block beside this one that
        // reaches into the row above counts there too.
        for (int row = at.row - 1; row >= 0; --row) {
            if (const auto slot = nearestInRow(places, stops, row, column)) return PreviewCursor{cursor.list, *slot, std::nullopt};
        }
        return std::nullopt;
    }
    int lastRow = 0;
    for (std::int64_t i = 0; i < stops; ++i) {
        const auto& p = places[static_cast<std::size_t>(i)];
        // The last row covered, not the last one where a block starts: a block at row 2 that is
        // two rows high reaches row 3.
        lastRow = std::max(lastRow, p.row + p.span.rows - 1);
    }
    // Starts below the whole block: from a widget at row 1 that is two rows high, the first row
    // tried is 3.
    for (int row = at.row + at.span.rows; row <= lastRow; ++row) {
        if (const auto slot = nearestInRow(places, stops, row, column)) return PreviewCursor{cursor.list, *slot, std::nullopt};
    }
    const std::int64_t docked = count(layout.dock());
    // An empty dock is not entered by this step, even while carrying.
    if (docked == 0) return std::nullopt;
    return PreviewCursor{0, geometry.dockSlotOfColumn(column, docked), std::nullopt};
}

PreviewCursor CursorMoves::clamped(const gridmoor::IconState& layout, const PreviewCursor& cursor, bool carrying) {
    // When the folder is gone, the cursor falls back to the slot where it stood. The new cursor
    // has no folder, so this calls itself once at most.
    if (cursor.folder && !folderAt(layout, *cursor.folder)) return clamped(layout, PreviewCursor{cursor.folder->list, cursor.folder->slot, std::nullopt}, carrying);
    const auto items = itemsAt(layout, cursor);
    if (!items) return firstOn(layout, 0, carrying);
    const std::int64_t last = count(*items) - (carrying ? 0 : 1);
    // Nothing left to stop at. For an emptied page firstOn() answers with the dock; for an empty
    // folder on a page, with the first item of that page.
    if (last < 0) return cursor.list >= 1 ? firstOn(layout, static_cast<int>(cursor.list) - 1, carrying) : firstOn(layout, 0, carrying);
    // Slot 7 in a list cut down to 5 items becomes 4, or 5 while carrying.
    return PreviewCursor{cursor.list, std::clamp<std::int64_t>(cursor.slot, 0, last), cursor.folder};
}

gridmoor::DropTarget CursorMoves::dropTarget(const gridmoor::IconState& layout, const PreviewCursor& cursor) {
    using gridmoor::DropTarget;
    const auto items = itemsAt(layout, cursor);
    const bool atEnd = !items || cursor.slot >= count(*items);
    // No index means the end of the list, which is also the answer when the cursor's list does not
    // exist.
    const std::optional<std::int64_t> index = atEnd ? std::nullopt : std::optional(cursor.slot);
    if (cursor.folder) return DropTarget{DropTarget::Folder{*cursor.folder, index}};
    // Onto a folder on a page, as a drag onto its cell: into it.
    if (const auto item = itemAt(layout, cursor); item && item->folder() && cursor.list >= 1) {
        // A folder in the dock is not entered this way: there the app goes before it, by the index
        // below.
        return DropTarget{DropTarget::Folder{{cursor.list, cursor.slot}, std::nullopt}};
    }
    return DropTarget{DropTarget::Page{cursor.list, index}};
}

// The first match wins, with the dock searched before the pages and a folder's items before
// whatever follows the folder.
std::optional<PreviewCursor> CursorMoves::find(const gridmoor::IconState& layout, const std::string& bundleId) {
    for (std::size_t list = 0; list < layout.lists.size(); ++list) {
        const gridmoor::IconList& items = layout.lists[list];
        for (std::size_t slot = 0; slot < items.size(); ++slot) {
            const gridmoor::IconItem& item = items[slot];
            if (item.bundleId() == bundleId) return PreviewCursor{static_cast<std::int64_t>(list), static_cast<std::int64_t>(slot), std::nullopt};
            if (const auto* folder = item.folder()) {
                const gridmoor::IconList inside = folderItems(*folder);
                for (std::size_t i = 0; i < inside.size(); ++i) {
                    if (inside[i].bundleId() == bundleId) {
                        const gridmoor::FolderPath path{static_cast<std::int64_t>(list), static_cast<std::int64_t>(slot)};
                        // `list` repeats the folder's own list, and the slot counts over all the
                        // folder's pages, as folderItems() joins them.
                        return PreviewCursor{path.list, static_cast<std::int64_t>(i), path};
                    }
                }
            }
        }
    }
    return std::nullopt;
}

// All Pages.

int CursorMoves::runStep(Direction direction, int columns) {
    switch (direction) {
        case Direction::left: return -1;
        case Direction::right: return 1;
        case Direction::up: return -columns;
        case Direction::down: return columns;
    }
    return 0;
}

// Folders and widgets are passed over, and an app with two loose icons is listed twice.
std::vector<std::string> CursorMoves::looseApps(const gridmoor::IconState& layout) {
    std::vector<std::string> apps;
    for (const gridmoor::IconList& page : layout.pages()) {
        for (const gridmoor::IconItem& item : page) {
            if (const auto* app = item.app()) apps.push_back(app->bundleId);
        }
    }
    return apps;
}

std::vector<CarryPlace> CursorMoves::findLoose(const gridmoor::IconState& layout, const std::string& bundleId) {
    std::vector<CarryPlace> places;
    for (std::int64_t list = 1; list < count(layout.lists); ++list) {
        const gridmoor::IconList& page = layout.lists[static_cast<std::size_t>(list)];
        for (std::int64_t slot = 0; slot < count(page); ++slot) {
            const auto* app = page[static_cast<std::size_t>(slot)].app();
            if (app && app->bundleId == bundleId) places.push_back(CarryPlace{list, slot});
        }
    }
    return places;
}

CarryPlace CursorMoves::carryStart(const gridmoor::IconState& layout, const std::string& first, std::int64_t currentPage) {
    const std::vector<CarryPlace> places = findLoose(layout, first);
    // `currentPage` is used as a list index, 1 for the first page, unlike the 0-based page that
    // firstOn() takes.
    return places.empty() ? CarryPlace{currentPage, 0} : places.back();
}

CarryPlace CursorMoves::carryStep(const gridmoor::IconState& layout, const CarryPlace& at, Direction direction, int columns) {
    // Also the last page's list index, since the dock is list 0.
    const auto pages = static_cast<std::int64_t>(layout.pages().size());
    const auto places = [&](std::int64_t list) { return count(layout.lists[static_cast<std::size_t>(list)]); };
    const int delta = runStep(direction, columns);
    // With 6 columns, down from slot 4 on a page of 8 items asks for 10 and gets 8, the end place.
    // In a single column, up and down are steps of one and cross to the next page as left and
    // right do.
    if (std::abs(delta) > 1) return CarryPlace{at.list, std::clamp<std::int64_t>(at.slot + delta, 0, places(at.list))};  // within the page
    if (delta > 0) {
        // The end place comes before the next page: with 3 items, right goes through slots 1, 2
        // and 3, then to slot 0 of the page after.
        if (at.slot < places(at.list)) return CarryPlace{at.list, at.slot + 1};
        return at.list < pages ? CarryPlace{at.list + 1, 0} : at;
    }
    if (at.slot > 0) return CarryPlace{at.list, at.slot - 1};
    // The mirror of the way right: from a page's start to the end place of the page before. List 1
    // is the lowest, so a carry stays out of the dock.
    return at.list > 1 ? CarryPlace{at.list - 1, places(at.list - 1)} : at;
}

CarryPlace CursorMoves::carryPage(const gridmoor::IconState& layout, const CarryPlace& at, int delta) {
    // The layout must have a page: std::clamp needs an upper bound no lower than its lower one.
    const std::int64_t list = std::clamp<std::int64_t>(at.list + delta, 1, static_cast<std::int64_t>(layout.pages().size()));
    // Slot 7 carried to a page of 4 items becomes 4, its end place.
    return CarryPlace{list, std::min(at.slot, count(layout.lists[static_cast<std::size_t>(list)]))};
}

gridmoor::DropTarget CursorMoves::carryTarget(const gridmoor::IconState& layout, const CarryPlace& at) {
    using gridmoor::DropTarget;
    // The list is used unchecked, so `at` must come from this same layout.
    const std::int64_t places = count(layout.lists[static_cast<std::size_t>(at.list)]);
    return DropTarget{DropTarget::Page{at.list, at.slot < places ? std::optional(at.slot) : std::nullopt}};
}

}  // namespace arranzo
