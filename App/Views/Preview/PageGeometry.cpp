#include "Views/Preview/PageGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace arranzo {

PageGeometry::PageGeometry(const gridmoor::HomeScreenGeometry& grid) : grid_(grid), shape_(DeviceShape::of(grid)) {}

double PageGeometry::gridHeight() const { return grid_.rows * shape_.cellHeight; }

QRectF PageGeometry::block(const gridmoor::HomeScreenGrid::Position& at) const {
    const double cellWidth = shape_.cellWidth, cellHeight = shape_.cellHeight;
    return QRectF(shape_.gridPadding + at.column * cellWidth, at.row * cellHeight, at.span.columns * cellWidth, at.span.rows * cellHeight);
}

QRectF PageGeometry::icon(const QPointF& corner, const gridmoor::HomeScreenGrid::Span& span) const {
    const double cellWidth = shape_.cellWidth, iconSize = shape_.iconSize;
    return QRectF(corner.x() + (cellWidth - iconSize) / 2, corner.y() + shape_.slotTop, (span.columns - 1) * cellWidth + iconSize,
                  (span.rows - 1) * shape_.cellHeight + iconSize);
}

std::optional<int> PageGeometry::slotAt(const QPointF& point) const {
    const double x = point.x() - shape_.gridPadding;
    if (x < 0 || x >= grid_.columns * shape_.cellWidth || point.y() < 0 || point.y() >= gridHeight()) return std::nullopt;
    return static_cast<int>(point.y() / shape_.cellHeight) * grid_.columns + static_cast<int>(x / shape_.cellWidth);
}

double PageGeometry::columnOfDockSlot(std::int64_t slot, std::int64_t count) const {
    if (shape_.floatingDock()) {
        const DeviceShape::Dock dock = shape_.dock(count);
        const double x = dock.frame.left() + shape_.dockPadding + (static_cast<double>(slot) + 0.5) * dock.share;
        return (x - shape_.gridPadding) / shape_.cellWidth - 0.5;
    }
    return (static_cast<double>(slot) + 0.5) * static_cast<double>(grid_.columns) / static_cast<double>(std::max<std::int64_t>(count, 1)) - 0.5;
}

std::int64_t PageGeometry::dockSlotOfColumn(double column, std::int64_t count) const {
    const auto slot = [&] {
        if (!shape_.floatingDock()) {
            return static_cast<std::int64_t>(std::floor((column + 0.5) * static_cast<double>(count) / static_cast<double>(grid_.columns)));
        }
        const DeviceShape::Dock dock = shape_.dock(count);
        const double x = shape_.gridPadding + (column + 0.5) * shape_.cellWidth;
        return static_cast<std::int64_t>(std::floor((x - dock.frame.left() - shape_.dockPadding) / dock.share));
    }();
    return std::clamp<std::int64_t>(slot, 0, std::max<std::int64_t>(count, 1) - 1);
}

QSizeF PageGeometry::folderGrid() const {
    return QSizeF(grid_.folderColumns * shape_.folderCellWidth, grid_.folderRows * shape_.folderCellHeight);
}

QRectF PageGeometry::folderCell(int k) const {
    const int columns = std::max(1, grid_.folderColumns);
    return QRectF(static_cast<double>(k % columns) * shape_.folderCellWidth, static_cast<double>(k / columns) * shape_.folderCellHeight,
                  shape_.folderCellWidth, shape_.folderCellHeight);
}

std::optional<int> PageGeometry::folderSlotAt(const QPointF& point) const {
    if (!QRectF(QPointF(), folderGrid()).contains(point)) return std::nullopt;
    return static_cast<int>(point.y() / shape_.folderCellHeight) * grid_.folderColumns + static_cast<int>(point.x() / shape_.folderCellWidth);
}

QRectF PageGeometry::folderIcon(const QPointF& corner) const {
    const double iconSize = shape_.folderIconSize;
    return QRectF(corner.x() + (shape_.folderCellWidth - iconSize) / 2, corner.y() + shape_.folderSlotTop, iconSize, iconSize);
}

int PageGeometry::folderPageOf(std::int64_t position) const { return static_cast<int>(position / grid_.slotsPerFolderPage()); }

int PageGeometry::folderSlotOf(std::int64_t position) const { return static_cast<int>(position % grid_.slotsPerFolderPage()); }

std::int64_t PageGeometry::folderPosition(int page, int slot) const {
    return static_cast<std::int64_t>(page) * grid_.slotsPerFolderPage() + static_cast<std::int64_t>(slot);
}

QRectF PageGeometry::blockAround(const QRectF& icon, const gridmoor::HomeScreenGrid::Span& span, double scale) const {
    const double cellWidth = shape_.cellWidth;
    return QRectF(icon.left() - (cellWidth - shape_.iconSize) / 2 * scale, icon.top() - shape_.slotTop * scale, span.columns * cellWidth * scale,
                  span.rows * shape_.cellHeight * scale);
}

QRectF PageGeometry::folderSlotAround(const QRectF& icon, double scale) const {
    const double cellWidth = shape_.folderCellWidth;
    return QRectF(icon.left() - (cellWidth - shape_.folderIconSize) / 2 * scale, icon.top() - shape_.folderSlotTop * scale, cellWidth * scale,
                  shape_.folderCellHeight * scale);
}

int PageGeometry::folderPages(std::size_t items) const {
    const auto perPage = static_cast<std::size_t>(std::max(1, grid_.slotsPerFolderPage()));
    return std::max(1, static_cast<int>((items + perPage - 1) / perPage));
}

}  // namespace arranzo
