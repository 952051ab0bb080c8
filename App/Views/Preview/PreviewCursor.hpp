#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LayoutModel/IconState.hpp"
#include "LayoutModel/LayoutPlace.hpp"
#include "Views/Preview/PageGeometry.hpp"

namespace arranzo {

/// Where the keyboard stands in the phone preview: on an item of a page or of the dock, or on
/// an item of the open folder. While an app is carried, a page or folder also has the place
/// after its last item (`slot` equal to the item count), where a drop appends.
struct PreviewCursor {
    std::int64_t list = 1;  // 0 the dock, 1… the pages
    std::int64_t slot = 0;  // in the folder: over all its pages
    std::optional<gridmoor::FolderPath> folder;
    friend bool operator==(const PreviewCursor&, const PreviewCursor&) = default;
};

/// Where a selection carried by the keyboard over All Pages goes: before item `slot` of page
/// `list`, at its end when `slot` is the page's count.
struct CarryPlace {
    std::int64_t list = 1;
    std::int64_t slot = 0;
    friend bool operator==(const CarryPlace&, const CarryPlace&) = default;
};

/// How the keyboard moves over a layout, in both views of the pages.
///
/// The phone view moves its cursor as the phone lays the page out: arrows over the grid (a
/// widget is one stop), across a page's edge to the next page, down into the dock and back up,
/// and over the open folder's pages.
///
/// All Pages reads the pages as one run in the layout's order, a row `columns` long: the focus
/// moves over the loose apps, and a carried selection over the places between the items of a
/// page and after its last.
namespace CursorMoves {

enum class Direction { left, right, up, down };

/// The direction of an arrow key; none for any other key.
std::optional<Direction> directionOf(int key);

/// The items of the list or folder the cursor is in (a folder's pages as one run); none when
/// the layout has no such place.
std::optional<gridmoor::IconList> itemsAt(const gridmoor::IconState& layout, const PreviewCursor& cursor);
/// The item under the cursor; none on the place after the last item.
std::optional<gridmoor::IconItem> itemAt(const gridmoor::IconState& layout, const PreviewCursor& cursor);

/// The first stop of page `page` (0-based) for the keyboard: its first item, or while carrying
/// the place after its last; the dock when the page has nothing to stop at.
PreviewCursor firstOn(const gridmoor::IconState& layout, int page, bool carrying);

/// One step over the pages and folders of `geometry`; none when there is nowhere to go that way.
/// Up from the dock goes to the page shown (`shownPage`, 0-based).
std::optional<PreviewCursor> step(const gridmoor::IconState& layout, const PreviewCursor& cursor, Direction direction, bool carrying,
                                  int shownPage, const PageGeometry& geometry);

/// The cursor kept inside `layout` after it changed: the same place where it still exists, else
/// the nearest place of the same list, else the first page's first stop.
PreviewCursor clamped(const gridmoor::IconState& layout, const PreviewCursor& cursor, bool carrying);

/// Where an app carried to the cursor lands: into a folder under it, before an item, at the
/// end of the page or folder.
gridmoor::DropTarget dropTarget(const gridmoor::IconState& layout, const PreviewCursor& cursor);

/// Where an app stands now, loose on a page or in the dock, or in a folder.
std::optional<PreviewCursor> find(const gridmoor::IconState& layout, const std::string& bundleId);

// All Pages.

/// How far an arrow moves along the run: one item back or on, or a row of `columns`.
int runStep(Direction direction, int columns);
/// The apps loose on the pages, in order: the run All Pages' focus moves over.
std::vector<std::string> looseApps(const gridmoor::IconState& layout);
/// Every place where an app stands loose on a page, in order (an app may have two icons); none
/// in the dock or a folder.
std::vector<CarryPlace> findLoose(const gridmoor::IconState& layout, const std::string& bundleId);
/// Where a carry picked up starts: at the first carried app's (last) place when it is loose on
/// a page, else at the start of page `currentPage`.
CarryPlace carryStart(const gridmoor::IconState& layout, const std::string& first, std::int64_t currentPage);
/// The carry moved by an arrow: left and right one place, across the pages' ends and no further
/// than the first and last pages; up and down a row, kept within the page.
CarryPlace carryStep(const gridmoor::IconState& layout, const CarryPlace& at, Direction direction, int columns);
/// The carry moved `delta` pages (Page Up, Page Down), kept on the pages and within the page's places.
CarryPlace carryPage(const gridmoor::IconState& layout, const CarryPlace& at, int delta);
/// Where the carry puts the selection down: before the item at its place, or at the page's end.
gridmoor::DropTarget carryTarget(const gridmoor::IconState& layout, const CarryPlace& at);

}  // namespace CursorMoves

}  // namespace arranzo
