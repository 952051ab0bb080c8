// All Pages painted: each page with its number, its items and what a drag or the keyboard's
// carry would do there, the dock, the open folder over its page, and what a drag carries.

#include <QPaintEvent>
#include <QPainter>

#include "Localization/Text.hpp"
#include "Views/Preview/AllPagesView.hpp"
#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/PhonePart.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

namespace M = PhoneMetrics;
using gridmoor::HomeScreenGrid::Position;

namespace {

QColor selectedColour() { return QColor(Theme::accent().red(), Theme::accent().green(), Theme::accent().blue(), 110); }

}  // namespace

void AllPagesView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight);  // the phone's own, also in a right-to-left window
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF exposed = event->rect();
    for (std::int64_t list = 1; list < static_cast<std::int64_t>(layout_.lists.size()); ++list) {
        if (!pageRect(list).united(numberRect(list)).intersects(exposed)) continue;
        paintPage(painter, list);
    }
    if (dockRect().intersects(exposed)) paintDock(painter);
    if (openFolder_) paintFolder(painter);
    if (dragStarted()) paintDrag(painter);
}

void AllPagesView::paintItem(QPainter& painter, const QRectF& icon, const gridmoor::IconItem& item, bool inBlock, bool carrying,
                             double iconScale) {
    const auto* app = item.app();
    const bool selected = app && selection_.contains(app->bundleId);
    if (selected) painter.fillPath(continuousRoundedRect(icon.adjusted(-8, -6, 8, M::labelGap + 18), 14), selectedColour());
    ItemLook look{inBlock, std::nullopt, selected && carrying && !arriving_ ? 0.35 : 1, iconScale};
    const QPointF label(icon.center().x() - geometry_.cellWidth() / 2, icon.bottom() + M::labelGap);
    if (!inBlock) look.label = QRectF(label, QSizeF(geometry_.cellWidth(), PreviewPaint::labelHeight));
    PreviewPaint::pageItem(painter, icon, item, look, images_, &labels_);
}

void AllPagesView::paintPage(QPainter& painter, std::int64_t list) {
    bool targeted = (dragStarted() || arriving_) && hover_.list == list && hover_.kind != Hit::Kind::nothing &&
                    ((drag_ && drag_->kind == Drag::Kind::page) || hover_.kind == Hit::Kind::emptyCell || hover_.kind == Hit::Kind::pageNumber);
    // The number, which also carries the page when dragged.
    const QRectF number = numberRect(list);
    painter.setPen(list == currentPage_ ? Theme::text() : Theme::secondaryText());
    painter.setFont(Typography::systemFont(13 * scale_ / defaultScale, list == currentPage_ ? QFont::DemiBold : QFont::Normal));
    const bool carried = dragStarted() && drag_->kind == Drag::Kind::page && drag_->page == list;
    painter.drawText(number.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(gridmoor::formatText(gridmoor::tr("Page %1"), {gridmoor::numberText(list)})) +
                         (carried ? QString::fromUtf8(" ↔") : QString()));

    const QRectF page = pageRect(list);
    const QPainterPath shape = continuousRoundedRect(page, 20 * scale_);
    PreviewPaint::wallpaper(painter, shape, page, &images_);
    if (keyDrop_ && keyDrop_->list == list) targeted = true;
    if (targeted || (list == currentPage_ && hasFocus())) {
        painter.strokePath(shape, QPen(targeted ? Theme::accent() : Theme::cardStroke(), targeted ? 3 : 1.5));
    }

    painter.save();
    painter.scale(scale_, scale_);
    const gridmoor::IconList& items = layout_.lists[static_cast<std::size_t>(list)];
    const auto& positions = positions_[static_cast<std::size_t>(list)];
    const bool carrying = draggingApps() || keyDrop_;
    const double iconScale = DeviceShape::iconScale(geometry_.shape().iconSize);
    for (std::size_t slot = 0; slot < items.size(); ++slot) {
        const Position& at = positions[slot];
        if (!geometry_.shows(at)) continue;
        const gridmoor::IconItem& item = items[slot];
        const QRectF pixels = iconRect(list, static_cast<std::int64_t>(slot));
        const QRectF icon(pixels.topLeft() / scale_, pixels.size() / scale_);
        const auto* app = item.app();
        const bool selected = app && selection_.contains(app->bundleId);
        paintItem(painter, icon, item, at.span != gridmoor::HomeScreenGrid::Span{}, carrying, iconScale);
        if (carrying && hover_.kind == Hit::Kind::item && hover_.list == list && hover_.slot == static_cast<std::int64_t>(slot)) {
            // Where the selection would go: into the folder or onto the app (a ring), else before it (a bar).
            const bool one = arriving_ || selection().size() == 1;
            if (item.folder() || (hover_.middle && app && one && (arriving_ || !selected))) {
                PreviewPaint::focusRing(painter, icon, true, iconScale);
            } else {
                painter.fillRect(QRectF(icon.left() - 14, icon.top(), 4, icon.height()), Theme::accent());
            }
        }
        if (app && selection_.focus() == app->bundleId && hasFocus() && !keyDrop_) PreviewPaint::focusRing(painter, icon, false, iconScale);
    }
    painter.restore();
    if (keyDrop_ && keyDrop_->list == list) painter.fillRect(keyDropBar(), Theme::accent());
}

void AllPagesView::paintDock(QPainter& painter) {
    const QRectF dock = dockRect();
    const DeviceShape& shape = geometry_.shape();
    painter.fillPath(continuousRoundedRect(dock, shape.dockRadius * scale_), QColor(255, 255, 255, drag_ && hover_.kind == Hit::Kind::dock ? 70 : 40));
    painter.save();
    painter.scale(scale_, scale_);
    const gridmoor::IconList& items = layout_.dock();
    const std::vector<std::int64_t> shown = shownSlots(0);
    const double dockIcon = shape.floatingDock() ? shape.dock(static_cast<std::int64_t>(shown.size())).iconSize : shape.iconSize;
    const ItemLook look{false, std::nullopt, 1, DeviceShape::iconScale(dockIcon)};
    for (const std::int64_t k : shown) {
        const QRectF pixels = itemRect(0, k);
        PreviewPaint::pageItem(painter, QRectF(pixels.topLeft() / scale_, pixels.size() / scale_), items[static_cast<std::size_t>(k)], look, images_);
    }
    painter.restore();
}

void AllPagesView::paintDrag(QPainter& painter) {
    if (drag_->kind == Drag::Kind::band) {
        const QRectF band = drag_->gesture.band();
        painter.fillRect(band, QColor(Theme::accent().red(), Theme::accent().green(), Theme::accent().blue(), 50));
        painter.setPen(QPen(Theme::accent(), 1));
        painter.drawRect(band);
        return;
    }
    if (drag_->kind != Drag::Kind::apps) return;
    const std::vector<std::string> carried = selection();
    if (carried.empty()) return;
    // The first app under the pointer, the count beside it.
    painter.save();
    painter.translate(drag_->gesture.at());
    painter.scale(scale_, scale_);
    const double iconSize = geometry_.shape().iconSize;
    const QRectF icon(-iconSize / 2, -iconSize / 2, iconSize, iconSize);
    PreviewPaint::appIcon(painter, icon, images_, carried.front());
    if (carried.size() > 1) {
        const QRectF badge(icon.right() - 12, icon.top() - 12, 26, 26);
        painter.setBrush(Theme::accent());
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(badge);
        painter.setPen(Qt::white);
        painter.setFont(Typography::systemFont(13, QFont::Bold));
        painter.drawText(badge, Qt::AlignCenter, QString::number(carried.size()));
    }
    painter.restore();
}

}  // namespace arranzo
