#include "Views/Preview/PageGeometry.hpp"

#include <algorithm>
#include <cmath>

#include "Views/Shared/PhonePart.hpp"

namespace arranzo {

namespace M = PhoneMetrics;

PageGeometry::PageGeometry(const gridmoor::HomeScreenGeometry& grid)
    : grid_(grid), cellWidth_((grid.screenWidth - 2 * M::gridPadding) / std::max(1, grid.columns)) {}

double PageGeometry::cellHeight() const { return M::cellHeight; }

double PageGeometry::gridHeight() const { return grid_.rows * M::cellHeight; }

QRectF PageGeometry::block(const gridmoor::HomeScreenGrid::Position& at) const {
    return QRectF(M::gridPadding + at.column * cellWidth_, at.row * M::cellHeight, at.span.columns * cellWidth_, at.span.rows * M::cellHeight);
}

QRectF PageGeometry::icon(const QPointF& corner, const gridmoor::HomeScreenGrid::Span& span) const {
    return QRectF(corner.x() + (cellWidth_ - M::iconSize) / 2, corner.y() + M::slotTop, (span.columns - 1) * cellWidth_ + M::iconSize,
                  (span.rows - 1) * M::cellHeight + M::iconSize);
}

std::optional<int> PageGeometry::slotAt(const QPointF& point) const {
    const double x = point.x() - M::gridPadding;
    if (x < 0 || x >= grid_.columns * cellWidth_ || point.y() < 0 || point.y() >= gridHeight()) return std::nullopt;
    return static_cast<int>(point.y() / M::cellHeight) * grid_.columns + static_cast<int>(x / cellWidth_);
}

double PageGeometry::columnOfDockSlot(std::int64_t slot, std::int64_t count) const {
    return (static_cast<double>(slot) + 0.5) * static_cast<double>(grid_.columns) / static_cast<double>(std::max<std::int64_t>(count, 1)) - 0.5;
}

std::int64_t PageGeometry::dockSlotOfColumn(double column, std::int64_t count) const {
    const auto slot = static_cast<std::int64_t>(std::floor((column + 0.5) * static_cast<double>(count) / static_cast<double>(grid_.columns)));
    return std::clamp<std::int64_t>(slot, 0, std::max<std::int64_t>(count, 1) - 1);
}

QSizeF PageGeometry::folderGrid() const { return QSizeF(grid_.folderColumns * M::folderCellWidth, grid_.folderRows * M::folderCellHeight); }

QRectF PageGeometry::folderCell(int k) const {
    const int columns = std::max(1, grid_.folderColumns);
    return QRectF(static_cast<double>(k % columns) * M::folderCellWidth, static_cast<double>(k / columns) * M::folderCellHeight,
                  M::folderCellWidth, M::folderCellHeight);
}

std::optional<int> PageGeometry::folderSlotAt(const QPointF& point) const {
    if (!QRectF(QPointF(), folderGrid()).contains(point)) return std::nullopt;
    return static_cast<int>(point.y() / M::folderCellHeight) * grid_.folderColumns + static_cast<int>(point.x() / M::folderCellWidth);
}

QRectF PageGeometry::folderIcon(const QPointF& corner) const {
    return QRectF(corner.x() + (M::folderCellWidth - M::iconSize) / 2, corner.y() + M::slotTop, M::iconSize, M::iconSize);
}

int PageGeometry::folderPageOf(std::int64_t position) const { return static_cast<int>(position / grid_.slotsPerFolderPage()); }

int PageGeometry::folderSlotOf(std::int64_t position) const { return static_cast<int>(position % grid_.slotsPerFolderPage()); }

std::int64_t PageGeometry::folderPosition(int page, int slot) const {
    return static_cast<std::int64_t>(page) * grid_.slotsPerFolderPage() + static_cast<std::int64_t>(slot);
}

QRectF PageGeometry::blockAround(const QRectF& icon, const gridmoor::HomeScreenGrid::Span& span, double scale) const {
    return QRectF(icon.left() - (cellWidth_ - M::iconSize) / 2 * scale, icon.top() - M::slotTop * scale, span.columns * cellWidth_ * scale,
                  span.rows * M::cellHeight * scale);
}

QRectF PageGeometry::folderSlotAround(const QRectF& icon, double scale) const {
    return QRectF(icon.left() - (M::folderCellWidth - M::iconSize) / 2 * scale, icon.top() - M::slotTop * scale, M::folderCellWidth * scale,
                  M::folderCellHeight * scale);
}

int PageGeometry::folderPages(std::size_t items) const {
    const auto perPage = static_cast<std::size_t>(std::max(1, grid_.slotsPerFolderPage()));
    return std::max(1, static_cast<int>((items + perPage - 1) / perPage));
}

}  // namespace arranzo
