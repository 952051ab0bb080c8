#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <optional>

#include "LayoutModel/HomeScreenGeometry.hpp"
#include "LayoutModel/HomeScreenGrid.hpp"
#include "Views/Shared/PhonePart.hpp"

namespace arranzo {

/// Where the slots of a Home Screen page, of its dock and of an open folder's page stand, in
/// points of the unscaled device: the device's grid laid over its screen as its shape draws it,
/// a margin each side, equal columns between them and rows of the shape's height. Every view
/// that draws, hit-tests or moves over a page asks this value, so that another device changes
/// them all.
class PageGeometry {
public:
    explicit PageGeometry(const gridmoor::HomeScreenGeometry& grid);

    const gridmoor::HomeScreenGeometry& grid() const { return grid_; }
    /// The device as it is drawn: body, screen, dock, the sizes of icons and cells.
    const DeviceShape& shape() const { return shape_; }
    int columns() const { return grid_.columns; }
    int rows() const { return grid_.rows; }
    double pageWidth() const { return grid_.screenWidth; }
    double cellWidth() const { return shape_.cellWidth; }
    double cellHeight() const { return shape_.cellHeight; }
    /// The rows of the grid, from the top of the first to the bottom of the last.
    double gridHeight() const;

    /// The block of slots at `at`, from the page's left edge and its grid's top.
    QRectF block(const gridmoor::HomeScreenGrid::Position& at) const;
    /// The icon square of a block whose corner is `corner`: centred in its first slot below the
    /// slot's top, and for a widget its whole tile, from its first icon's edge to its last's.
    QRectF icon(const QPointF& corner, const gridmoor::HomeScreenGrid::Span& span) const;
    /// Whether the page shows the item at `at`: what reaches below the last row it shows nowhere.
    bool shows(const gridmoor::HomeScreenGrid::Position& at) const { return gridmoor::HomeScreenGrid::shown(at, grid_); }
    /// The slot under `point` (from the page's left edge and its grid's top), numbered in reading
    /// order; none outside the grid.
    std::optional<int> slotAt(const QPointF& point) const;
    /// Where the keyboard's column `column` of a page falls among the `count` items of the dock,
    /// and back: a dock across the screen spreads its items over the page's width; a floating
    /// one's items stand under the columns they are drawn under.
    double columnOfDockSlot(std::int64_t slot, std::int64_t count) const;
    std::int64_t dockSlotOfColumn(double column, std::int64_t count) const;

    int folderColumns() const { return grid_.folderColumns; }
    int folderRows() const { return grid_.folderRows; }
    int slotsPerFolderPage() const { return grid_.slotsPerFolderPage(); }
    /// The folder page's grid of slots.
    QSizeF folderGrid() const;
    /// The slot `k` of a folder page, from its grid's corner.
    QRectF folderCell(int k) const;
    /// The slot of a folder page under `point` (from its grid's corner); none outside it.
    std::optional<int> folderSlotAt(const QPointF& point) const;
    /// The icon square of a folder slot whose corner is `corner`: centred across it, below its top.
    QRectF folderIcon(const QPointF& corner) const;
    /// The folder pages that `items` fill, one at least.
    int folderPages(std::size_t items) const;
    /// An open folder's items are counted over all its pages: item `position` stands in slot
    /// `folderSlotOf` of page `folderPageOf`, and back.
    int folderPageOf(std::int64_t position) const;
    int folderSlotOf(std::int64_t position) const;
    std::int64_t folderPosition(int page, int slot) const;

    // Back from an icon drawn at `scale` (pixels per point) to what holds it, in the same pixels:
    // the block of slots round a page's icon, and the slot round an open folder's.
    QRectF blockAround(const QRectF& icon, const gridmoor::HomeScreenGrid::Span& span, double scale) const;
    QRectF folderSlotAround(const QRectF& icon, double scale) const;

private:
    gridmoor::HomeScreenGeometry grid_;
    DeviceShape shape_;
};

}  // namespace arranzo
