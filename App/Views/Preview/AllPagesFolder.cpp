// The folder opened in place over its page: a panel with its name, one page of its items at a
// time (all its pages as one run, laid out as the phone lays a folder's page), and arrows.

#include <QPainter>

#include <algorithm>

#include "Views/Preview/AllPagesView.hpp"
#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/PhonePart.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

namespace {

// In points: the panel's inset in its page, the room above its grid (for the name) and below
// it (for the dots), and the arrows' squares in its corners.
constexpr double panelSide = 16, panelTop = 70, nameRoom = 56, dotsRoom = 24;
constexpr double arrowSide = 36, arrowInset = 10;

}  // namespace

void AllPagesView::setOpenFolder(std::optional<gridmoor::FolderPath> path) {
    const bool standing = path && path->list >= 1 && path->list < static_cast<std::int64_t>(layout_.lists.size()) && path->slot >= 0 &&
                          path->slot < static_cast<std::int64_t>(layout_.lists[static_cast<std::size_t>(path->list)].size()) &&
                          layout_.lists[static_cast<std::size_t>(path->list)][static_cast<std::size_t>(path->slot)].folder();
    if (!standing) path.reset();
    if (path != openFolder_) folderPage_ = 0;
    openFolder_ = path;
    if (openFolder_) {
        folderPage_ = std::clamp(folderPage_, 0, geometry_.folderPages(folderItems().size()) - 1);
    }
    update();
}

gridmoor::IconList AllPagesView::folderItems() const {
    if (!openFolder_) return {};
    return CursorMoves::itemsAt(layout_, PreviewCursor{openFolder_->list, 0, openFolder_}).value_or(gridmoor::IconList{});
}

QRectF AllPagesView::folderRect() const {
    if (!openFolder_) return {};
    const QPointF origin = pageOrigin(openFolder_->list, perRow_);
    const QRectF points(origin.x() + panelSide, origin.y() + panelTop, pageWidth() - 2 * panelSide,
                        nameRoom + geometry_.folderGrid().height() + dotsRoom);
    return QRectF(points.topLeft() * scale_, points.size() * scale_);
}

QRectF AllPagesView::folderIconRect(std::int64_t position) const {
    if (!openFolder_ || geometry_.folderPageOf(position) != folderPage_) return {};
    const QRectF panel = folderRect();
    const double left = panel.left() / scale_ + (panel.width() / scale_ - geometry_.folderGrid().width()) / 2;
    const QRectF cell = geometry_.folderCell(geometry_.folderSlotOf(position));
    const QRectF icon = geometry_.folderIcon(QPointF(left + cell.left(), panel.top() / scale_ + nameRoom + cell.top()));
    return QRectF(icon.topLeft() * scale_, icon.size() * scale_);
}

QRectF AllPagesView::folderArrowRect(int direction) const {
    const QRectF panel = folderRect();
    const double side = arrowSide * scale_, inset = arrowInset * scale_;
    return direction < 0 ? QRectF(panel.left() + inset, panel.top() + inset, side, side)
                         : QRectF(panel.right() - inset - side, panel.top() + inset, side, side);
}

AllPagesView::Hit AllPagesView::folderHitAt(const QPointF& point) const {
    const std::int64_t list = openFolder_->list, slot = openFolder_->slot;
    for (const int direction : {-1, 1}) {
        if (folderArrowRect(direction).contains(point)) return Hit{Hit::Kind::folderArrow, list, slot, false, direction};
    }
    const auto count = static_cast<std::int64_t>(folderItems().size());
    const std::int64_t first = geometry_.folderPosition(folderPage_, 0), end = geometry_.folderPosition(folderPage_ + 1, 0);
    for (std::int64_t position = first; position < count && position < end; ++position) {
        if (geometry_.folderSlotAround(folderIconRect(position), scale_).contains(point)) return Hit{Hit::Kind::folderItem, list, slot, false, position};
    }
    return Hit{Hit::Kind::folderRoom, list, slot, false, 0};
}

void AllPagesView::paintFolder(QPainter& painter) {
    const QRectF page = pageRect(openFolder_->list);
    const QPainterPath pageShape = continuousRoundedRect(page, 20 * scale_);
    // The page's wallpaper blurred behind the folder, as the phone shows it.
    if (PreviewPaint::hasWallpaper(&images_)) PreviewPaint::wallpaper(painter, pageShape, page, &images_, true);
    painter.fillPath(pageShape, QColor(0, 0, 0, 110));
    const QRectF panel = folderRect();
    const bool targeted = draggingApps() && hover_.kind == Hit::Kind::folderRoom;
    const QPainterPath shape = continuousRoundedRect(panel, geometry_.shape().folderRadius * scale_);
    painter.fillPath(shape, QColor(64, 68, 84, 240));
    if (targeted) painter.strokePath(shape, QPen(Theme::accent(), 3));
    const gridmoor::IconList items = folderItems();
    const auto* folder = layout_.lists[static_cast<std::size_t>(openFolder_->list)][static_cast<std::size_t>(openFolder_->slot)].folder();
    const int pages = geometry_.folderPages(items.size());
    painter.setPen(Qt::white);
    painter.setFont(Typography::systemFont(20 * scale_, QFont::DemiBold));
    painter.drawText(QRectF(panel.left(), panel.top() + 10 * scale_, panel.width(), 36 * scale_), Qt::AlignCenter, QString::fromStdString(folder->name));
    if (pages > 1) {
        PreviewPaint::pageDots(painter, panel.center().x(), panel.bottom() - 18 * scale_, pages, folderPage_);
        for (const int direction : {-1, 1}) {
            const bool enabled = direction < 0 ? folderPage_ > 0 : folderPage_ < pages - 1;
            PreviewPaint::symbol(painter, folderArrowRect(direction), direction < 0 ? "chevron.left" : "chevron.right", 20 * scale_, QFont::Bold,
                                 enabled ? Theme::text() : Theme::secondaryText());
        }
    }
    const bool carrying = draggingApps();
    painter.save();
    painter.scale(scale_, scale_);
    for (std::size_t position = 0; position < items.size(); ++position) {
        const QRectF pixels = folderIconRect(static_cast<std::int64_t>(position));
        if (pixels.isEmpty()) continue;
        const QRectF icon(pixels.topLeft() / scale_, pixels.size() / scale_);
        paintItem(painter, icon, items[position], false, carrying, DeviceShape::iconScale(geometry_.shape().folderIconSize));
        if (carrying && hover_.kind == Hit::Kind::folderItem && hover_.position == static_cast<std::int64_t>(position)) {
            painter.fillRect(QRectF(icon.left() - 12, icon.top(), 4, icon.height()), Theme::accent());
        }
    }
    painter.restore();
}

}  // namespace arranzo
