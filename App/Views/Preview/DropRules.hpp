#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LayoutModel/IconItem.hpp"
#include "LayoutModel/LayoutPlace.hpp"

namespace arranzo {

/// What stands under the pointer where apps are dropped, as any view of the pages sees it.
struct DropSpot {
    enum class Kind {
        nothing,
        item,           ///< an item of a page (`slot`), on the middle of its icon or not
        emptyCell,      ///< a page's empty slot
        pageNumber,     ///< a page's number (All Pages)
        dock,           ///< the dock
        folderItem,     ///< an item of the open folder (`position` among all its items)
        folderRoom,     ///< the open folder's empty room
        outsideFolder,  ///< the backdrop round the open folder
    };
    Kind kind = Kind::nothing;
    std::int64_t list = 0;      ///< the page; for the folder kinds, the list the open folder stands in
    std::int64_t slot = 0;      ///< item: its slot; folder kinds: the open folder's slot
    bool middle = false;        ///< item: on the middle of its icon
    std::int64_t position = 0;  ///< folderItem
    friend bool operator==(const DropSpot&, const DropSpot&) = default;
};

/// What a drop does.
struct Drop {
    enum class Kind { nothing, move, makeFolder };
    Kind kind = Kind::nothing;
    gridmoor::DropTarget target{gridmoor::DropTarget::Page{}};  ///< move: where the carried apps go
    std::string onto;             ///< makeFolder: the app that the one carried app joins in a new folder

    static Drop moveTo(gridmoor::DropTarget target) {
        Drop drop;
        drop.kind = Kind::move;
        drop.target = std::move(target);
        return drop;
    }
    static Drop folderWith(std::string onto) {
        Drop drop;
        drop.kind = Kind::makeFolder;
        drop.onto = std::move(onto);
        return drop;
    }
    friend bool operator==(const Drop&, const Drop&) = default;
};

/// Whether the view that asks may make a folder of two apps.
enum class FolderMaking { allowed, notAllowed };

/// The one rule of every view for apps dropped on the pages, as on the phone: onto the middle
/// of another app's icon a folder of the two (one app carried); onto a folder into it; onto
/// an item before it; onto empty room at the end of the page or the open folder; outside the
/// open folder out of it, at the end of its page; onto the dock into it (which the editor
/// refuses with its reason); onto one of the carried apps nothing. `item` is the item under an
/// `item` spot (none elsewhere).
Drop dropAt(const DropSpot& spot, const gridmoor::IconItem* item, const std::vector<std::string>& carried, FolderMaking folders);

}  // namespace arranzo
