#include "Views/Preview/IconSlotView.hpp"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "Localization/Text.hpp"
#include "Views/Preview/PagePainter.hpp"
#include "Views/Shared/Accessibility.hpp"

namespace arranzo {

namespace M = PhoneMetrics;

IconSlotView::IconSlotView(QWidget* parent, double scale, const PreviewContext& context, gridmoor::IconItem item, double iconTop,
                           double iconSize, bool labelled, std::optional<gridmoor::DropTarget> dropTarget, std::function<void()> openFolder,
                           gridmoor::HomeScreenGrid::Span span, std::optional<PreviewCursor> place)
    : PhonePart(parent, scale),
      context_(context),
      item_(std::move(item)),
      iconTop_(iconTop),
      iconSize_(iconSize),
      labelled_(labelled),
      dropTarget_(std::move(dropTarget)),
      openFolder_(std::move(openFolder)),
      span_(span),
      place_(std::move(place)) {
    setAcceptDrops(context_.isEditing() && dropTarget_.has_value());
    if (context_.isEditing()) {
        if (const auto* app = item_.app(); app && context_.fixedReasons) {
            if (const auto found = context_.fixedReasons->find(app->bundleId); found != context_.fixedReasons->end()) {
                setToolTip(QString::fromStdString(found->second));
            }
        } else if (item_.other()) {
            setToolTip(QString::fromStdString(gridmoor::tr("Widgets can’t be moved.")));
        }
    }
    Accessibility::setRole(this, QAccessible::ListItem);
    setAccessibleName(spokenName(item_));  // its place is added by the page, dock or folder it is in
}

QString IconSlotView::spokenName(const gridmoor::IconItem& item) {
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    if (item.app()) return text(gridmoor::formatText(gridmoor::tr("%1, app"), {PreviewPaint::label(item).toStdString()}));
    if (const auto* folder = item.folder()) {
        const std::string spoken = gridmoor::trn("%1, folder, %n app", "%1, folder, %n apps", item.allBundleIds().size());
        return text(gridmoor::formatText(spoken, {folder->name}));
    }
    const gridmoor::HomeScreenGrid::Span span = gridmoor::HomeScreenGrid::span(item);
    const QString name = PreviewPaint::widgetName(item);
    using gridmoor::HomeScreenGrid::widgetSpan;
    if (span == widgetSpan("large")) return name.isEmpty() ? text(gridmoor::tr("Large widget")) : name + text(gridmoor::tr(", large widget"));
    if (span == widgetSpan("medium")) return name.isEmpty() ? text(gridmoor::tr("Medium widget")) : name + text(gridmoor::tr(", medium widget"));
    return name.isEmpty() ? text(gridmoor::tr("Small widget")) : name + text(gridmoor::tr(", small widget"));
}

QRectF IconSlotView::iconRect() const {
    if (span_ == gridmoor::HomeScreenGrid::Span{}) {
        return QRectF((frame().width() - iconSize_) / 2, iconTop_, iconSize_, iconSize_);
    }
    // A block's tile reaches from its first icon's edge to its last's, as on the phone.
    return context_.geometry->icon(QPointF(0, iconTop_ - context_.geometry->shape().slotTop), span_);
}

void IconSlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight);  // the phone's own, also in a right-to-left window
    beginPaint(painter);
    const QRectF icon = iconRect();
    const auto* carried = item_.app();
    const bool lifted = carried && context_.isCarrying() && **context_.carried == carried->bundleId;
    const double iconScale = DeviceShape::iconScale(iconSize_);
    ItemLook look{span_ != gridmoor::HomeScreenGrid::Span{}, std::nullopt, lifted ? 0.4 : 1.0, iconScale};
    if (labelled_) look.label = QRectF(0, icon.bottom() + M::labelGap, frame().width(), PreviewPaint::labelHeight);
    PreviewPaint::pageItem(painter, icon, item_, look, *context_.images);
    if (const auto* app = item_.app(); app && context_.highlighted && *context_.highlighted == app->bundleId) {
        PreviewPaint::foundRing(painter, icon, iconScale);
    }
    if (context_.hasCursor(place_)) PreviewPaint::focusRing(painter, icon, context_.isCarrying(), iconScale);
}

// On whole pixels, as the platform measures a drag.
void IconSlotView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) press_.emplace(QPointF(event->position().toPoint()), QApplication::startDragDistance());
}

void IconSlotView::mouseMoveEvent(QMouseEvent* event) {
    const auto* app = item_.app();
    if (!press_ || !app || !context_.isEditing()) return;
    if (!press_->moveTo(QPointF(event->position().toPoint()))) return;
    press_.reset();
    // Owned by the window, not this cell: the drop rebuilds the page, and this cell with it,
    // while the drag is still running, and Qt's drag would be left holding a deleted object.
    auto* drag = new QDrag(window());
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(app->bundleId));
    drag->setMimeData(mime);
    // The icon under the pointer at the screen's own pixel density.
    const qreal ratio = devicePixelRatioF();
    const int pixels = qRound(iconSize_ * scale() * ratio);
    if (const QImage* image = context_.images->scaled(app->bundleId, pixels, ratio)) {
        QPixmap pixmap = QPixmap::fromImage(*image);
        pixmap.setDevicePixelRatio(ratio);
        drag->setPixmap(pixmap);
        drag->setHotSpot(QPoint(qRound(pixels / ratio / 2), qRound(pixels / ratio / 2)));
    }
    drag->exec(Qt::MoveAction);
}

void IconSlotView::mouseReleaseEvent(QMouseEvent* event) {
    const bool clicked = press_ && press_->isClick();
    press_.reset();
    if (!clicked || !item_.folder() || !openFolder_) return;
    if (iconRect().contains(toPoints(event->position()))) openFolder_();
}

void IconSlotView::dragEnterEvent(QDragEnterEvent* event) {
    if (context_.isEditing() && dropTarget_ && event->mimeData()->hasText()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void IconSlotView::dropEvent(QDropEvent* event) {
    if (!context_.isEditing() || !dropTarget_ || !event->mimeData()->hasText()) return event->ignore();
    const std::string dragged = event->mimeData()->text().toStdString();
    const PreviewEditing& editing = **context_.editing;
    const QRectF middle = iconRect().adjusted(iconSize_ / 4, iconSize_ / 4, -iconSize_ / 4, -iconSize_ / 4);
    const Drop drop = dropAt(spot(middle.contains(toPoints(event->position()))), &item_, {dragged},
                             editing.makeFolder ? FolderMaking::allowed : FolderMaking::notAllowed);
    bool changed = false;
    if (drop.kind == Drop::Kind::makeFolder) changed = editing.makeFolder(dragged, drop.onto);
    if (drop.kind == Drop::Kind::move) changed = editing.move(dragged, drop.target);
    changed ? event->acceptProposedAction() : event->ignore();
}

DropSpot IconSlotView::spot(bool onMiddle) const {
    // An item of a page takes drops as a page's item: its place is its drop target's. One of the
    // open folder takes them at its place in the folder.
    if (const auto* page = std::get_if<gridmoor::DropTarget::Page>(&dropTarget_->target)) {
        return DropSpot{DropSpot::Kind::item, page->list, page->index.value_or(0), onMiddle, 0};
    }
    const auto& folder = std::get<gridmoor::DropTarget::Folder>(dropTarget_->target);
    if (!folder.index) return DropSpot{DropSpot::Kind::item, folder.path.list, folder.path.slot, onMiddle, 0};  // a folder on a page
    return DropSpot{DropSpot::Kind::folderItem, folder.path.list, folder.path.slot, false, *folder.index};
}

}  // namespace arranzo
