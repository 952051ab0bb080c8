#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

/// How the cursor moves over a layout, as the phone lays it out: arrows over the grid (a widget
/// is one stop), across a page's edge to the next page, down into the dock and back up, and
/// over the open folder's pages.
namespace CursorMoves {

enum class Direction { left, right, up, down };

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

}  // namespace CursorMoves

}  // namespace arranzo
