#include "Views/Preview/AllPagesView.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

#include "Controller/IconLibrary.hpp"
#include "LayoutModel/Walk.hpp"
#include "Localization/Text.hpp"
#include "Views/Preview/AllPagesAccessible.hpp"
#include "Views/Shared/PhonePart.hpp"

namespace arranzo {

using gridmoor::HomeScreenGrid::Position;

AllPagesView::AllPagesView(const IconLibrary* icons, double scale, QWidget* parent) : QWidget(parent), images_(icons), scale_(scale) {
    labels_.setScale(scale_);
    // The pages stand in the order the phone shows them, also in a right-to-left window.
    setLayoutDirection(Qt::LeftToRight);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAcceptDrops(true);
    AllPagesAccessible::install();  // before anything asks for this view's interface
    setAccessibleName(QString::fromStdString(gridmoor::tr("All Pages")));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (icons) {
        connect(icons, &IconLibrary::imageArrived, this, [this](const QString& id) {
            images_.forget(id.toStdString());
            update();
        });
        connect(icons, &IconLibrary::wallpaperChanged, this, [this] { update(); });
    }
}

void AllPagesView::setIconState(const gridmoor::IconState& layout, const gridmoor::HomeScreenGeometry& geometry) {
    layout_ = layout;
    geometry_ = PageGeometry(geometry);
    positions_.assign(1, {});
    for (const gridmoor::IconList& page : layout_.pages()) positions_.push_back(gridmoor::HomeScreenGrid::arrange(page, geometry));
    const std::vector<std::string> apps = allApps();
    selection_.keepOnly(apps);
    setOpenFolder(openFolder_);  // shut when no folder stands there any more
    if (keyDrop_ && (selection_.empty() || keyDrop_->list >= static_cast<std::int64_t>(layout_.lists.size()))) keyDrop_.reset();
    if (keyDrop_) keyDrop_->slot = std::min(keyDrop_->slot, static_cast<std::int64_t>(layout_.lists[static_cast<std::size_t>(keyDrop_->list)].size()));
    currentPage_ = std::clamp<std::int64_t>(currentPage_, 1, std::max<std::int64_t>(1, static_cast<std::int64_t>(layout_.pages().size())));
    relayout();
}

void AllPagesView::setScale(double scale) {
    scale_ = scale;
    labels_.setScale(scale_);
    relayout();
}

std::vector<std::string> AllPagesView::allApps() const {
    std::vector<std::string> apps;
    for (const gridmoor::IconList& page : layout_.pages()) gridmoor::forEachBundleId(page, [&](const std::string& id) { apps.push_back(id); });
    return apps;
}

std::optional<std::string> AllPagesView::appAt(std::int64_t list, std::int64_t slot) const {
    if (list < 1 || list >= static_cast<std::int64_t>(layout_.lists.size())) return std::nullopt;
    const gridmoor::IconList& page = layout_.lists[static_cast<std::size_t>(list)];
    if (slot < 0 || slot >= static_cast<std::int64_t>(page.size())) return std::nullopt;
    const auto* app = page[static_cast<std::size_t>(slot)].app();
    return app ? std::optional(app->bundleId) : std::nullopt;
}

std::vector<std::string> AllPagesView::selection() const { return selection_.inOrder(allApps()); }

void AllPagesView::setSelection(const std::vector<std::string>& bundleIds) {
    selection_.set(bundleIds);
    update();
}

void AllPagesView::setCurrentPage(std::int64_t list) {
    currentPage_ = list;
    update();
}

void AllPagesView::selectPage(std::int64_t list) {
    if (list < 1 || list >= static_cast<std::int64_t>(layout_.lists.size())) return;
    selection_.clear();
    for (const gridmoor::IconItem& item : layout_.lists[static_cast<std::size_t>(list)]) {
        if (const auto* app = item.app()) selection_.add(app->bundleId);
    }
    currentPage_ = list;
    update();
}

// Where the pages stand, in points.

double AllPagesView::pageWidth() const { return geometry_.pageWidth(); }
double AllPagesView::pageHeight() const { return 2 * pagePadding + geometry_.gridHeight(); }

int AllPagesView::pagesPerRow(int width) const {
    const auto pages = static_cast<int>(layout_.pages().size());
    const int fit = static_cast<int>(std::floor((width / scale_ - 2 * margin + gap) / (pageWidth() + gap)));
    return std::clamp(fit, 1, std::max(1, pages));
}

QPointF AllPagesView::pageOrigin(std::int64_t list, int perRow) const {
    const auto index = static_cast<int>(list - 1);
    const int column = index % perRow, row = index / perRow;
    return {margin + column * (pageWidth() + gap), margin + row * (numberHeight + pageHeight() + gap) + numberHeight};
}

QRectF AllPagesView::pageRect(std::int64_t list) const {
    const QPointF origin = pageOrigin(list, perRow_);
    return QRectF(origin * scale_, QSizeF(pageWidth(), pageHeight()) * scale_);
}

QRectF AllPagesView::numberRect(std::int64_t list) const {
    const QPointF origin = pageOrigin(list, perRow_);
    return QRectF(QPointF(origin.x(), origin.y() - numberHeight) * scale_, QSizeF(pageWidth(), numberHeight) * scale_);
}

QRectF AllPagesView::iconRect(std::int64_t list, std::int64_t slot) const {
    const Position& at = positions_.at(static_cast<std::size_t>(list)).at(static_cast<std::size_t>(slot));
    const QPointF origin = pageOrigin(list, perRow_);
    const QRectF block = geometry_.block(at);
    const QRectF icon = geometry_.icon(QPointF(origin.x() + block.left(), origin.y() + pagePadding + block.top()), at.span);
    return QRectF(icon.topLeft() * scale_, icon.size() * scale_);
}

QRectF AllPagesView::dockRect() const {
    const auto pages = static_cast<int>(layout_.pages().size());
    const int rows = std::max(1, (pages + perRow_ - 1) / perRow_);
    const double top = margin + rows * (numberHeight + pageHeight() + gap);
    const DeviceShape& shape = geometry_.shape();
    if (shape.floatingDock()) {
        // As wide as its items, under the first column of pages as under the page on the device.
        const double width = shape.dock(static_cast<std::int64_t>(shownSlots(0).size())).frame.width();
        return QRectF(QPointF(margin + (pageWidth() - width) / 2, top) * scale_, QSizeF(width, shape.dockHeight) * scale_);
    }
    return QRectF(QPointF(margin, top) * scale_, QSizeF(pageWidth(), shape.dockHeight) * scale_);
}

std::vector<std::int64_t> AllPagesView::shownSlots(std::int64_t list) const {
    std::vector<std::int64_t> shown;
    if (list < 0 || list >= static_cast<std::int64_t>(layout_.lists.size())) return shown;
    if (list == 0) {
        const std::int64_t dockSlots = geometry_.grid().dockSlots;
        for (std::int64_t k = 0; k < static_cast<std::int64_t>(layout_.dock().size()) && k < dockSlots; ++k) shown.push_back(k);
        return shown;
    }
    const auto& positions = positions_[static_cast<std::size_t>(list)];
    for (std::size_t slot = 0; slot < positions.size(); ++slot) {
        if (geometry_.shows(positions[slot])) shown.push_back(static_cast<std::int64_t>(slot));  // else shown nowhere
    }
    return shown;
}

QRectF AllPagesView::itemRect(std::int64_t list, std::int64_t slot) const {
    if (list >= 1) return iconRect(list, slot);
    const QRectF dock = dockRect();
    const DeviceShape& shape = geometry_.shape();
    // An iPhone's items stand under the page's columns; a floating dock's as on the device.
    const DeviceShape::Dock layout = shape.dock(static_cast<std::int64_t>(shownSlots(0).size()));
    const double cellWidth = shape.floatingDock() ? layout.share : geometry_.cellWidth();
    const double iconSize = shape.floatingDock() ? layout.iconSize : shape.iconSize;
    const QPointF corner(dock.left() / scale_ + shape.dockPadding + static_cast<double>(slot) * cellWidth + (cellWidth - iconSize) / 2,
                         dock.top() / scale_ + (shape.dockHeight - iconSize) / 2);
    return QRectF(corner * scale_, QSizeF(iconSize, iconSize) * scale_);
}

const Position& AllPagesView::position(std::int64_t list, std::int64_t slot) const {
    return positions_.at(static_cast<std::size_t>(list)).at(static_cast<std::size_t>(slot));
}

int AllPagesView::heightForWidth(int width) const {
    const auto pages = static_cast<int>(layout_.pages().size());
    const int perRow = pagesPerRow(width);
    const int rows = std::max(1, (pages + perRow - 1) / perRow);
    return static_cast<int>(std::ceil((margin + rows * (numberHeight + pageHeight() + gap) + geometry_.shape().dockHeight + margin) * scale_));
}

QSize AllPagesView::sizeHint() const {
    const int width = static_cast<int>(std::ceil((2 * margin + 3 * pageWidth() + 2 * gap) * scale_));
    return {width, heightForWidth(width)};
}

void AllPagesView::relayout() {
    perRow_ = pagesPerRow(std::max(1, width()));
    updateGeometry();
    update();
}

void AllPagesView::resizeEvent(QResizeEvent*) { relayout(); }

void AllPagesView::scrollTo(const QPointF& point, int xMargin, int yMargin) {
    if (auto* area = parentWidget() ? qobject_cast<QScrollArea*>(parentWidget()->parentWidget()) : nullptr) {
        area->ensureVisible(qRound(point.x()), qRound(point.y()), xMargin, yMargin);
    }
}

// The mouse.

void AllPagesView::pressAt(const QPointF& point, Qt::KeyboardModifiers modifiers) {
    setFocus(Qt::MouseFocusReason);
    keyDrop_.reset();  // the mouse takes over from a carry by the keyboard
    const Hit hit = hitAt(point);
    const bool ctrl = modifiers & Qt::ControlModifier, shift = modifiers & Qt::ShiftModifier;
    if (hit.list >= 1) currentPage_ = hit.list;
    const bool inFolder = hit.kind == Hit::Kind::folderItem || hit.kind == Hit::Kind::folderRoom || hit.kind == Hit::Kind::folderArrow;
    const bool shutsFolder = openFolder_ && !inFolder;  // a click beside it shuts it; a drag from there may end in it
    const std::optional<std::string> folderApp = [&]() -> std::optional<std::string> {
        if (hit.kind != Hit::Kind::folderItem) return std::nullopt;
        const gridmoor::IconList items = folderItems();
        const auto* app = items[static_cast<std::size_t>(hit.position)].app();
        return app ? std::optional(app->bundleId) : std::nullopt;
    }();
    const DragGesture gesture(point, QApplication::startDragDistance());
    if (hit.kind == Hit::Kind::folderArrow) {
        folderPage_ += static_cast<int>(hit.position);
        setOpenFolder(openFolder_);  // kept within its pages
    } else if (hit.kind == Hit::Kind::folderRoom) {
        // Nothing to select there.
    } else if (hit.kind == Hit::Kind::item && layout_.lists[static_cast<std::size_t>(hit.list)][static_cast<std::size_t>(hit.slot)].folder() &&
               !ctrl && !shift) {
        drag_ = Drag{Drag::Kind::folder, gesture, {}, hit.list, hit.slot};
        selection_.clear();
    } else if (hit.kind == Hit::Kind::pageNumber) {
        drag_ = Drag{Drag::Kind::page, gesture, {}, hit.list, 0};
    } else if (const auto app = hit.kind == Hit::Kind::item ? appAt(hit.list, hit.slot) : folderApp) {
        if (ctrl) {
            selection_.toggle(*app);
        } else if (shift) {
            selection_.extendTo(*app, CursorMoves::looseApps(layout_));
        } else if (!selection_.contains(*app)) {
            selection_.only(*app);
        }
        // A plain click on one of several selected apps leaves it alone selected, unless it drags.
        if (selection_.contains(*app)) {
            drag_ = Drag{Drag::Kind::apps, gesture, ctrl || shift ? selection_.ids() : std::vector{*app}, 0, 0};
        }
    } else if (hit.kind != Hit::Kind::item && hit.kind != Hit::Kind::folderItem) {
        drag_ = Drag{Drag::Kind::band, gesture, ctrl ? selection_.ids() : std::vector<std::string>{}, 0, 0};
        if (!ctrl) selection_.clear();
    } else if (!ctrl) {
        selection_.clear();  // a widget
    }
    if (drag_) {
        drag_->shutsFolder = shutsFolder;
    } else if (shutsFolder) {
        setOpenFolder(std::nullopt);
    }
    update();
}

void AllPagesView::moveTo(const QPointF& point) {
    if (!drag_) return;
    if (!drag_->gesture.moveTo(point)) return;
    if (drag_->kind == Drag::Kind::band) {
        const QRectF band = drag_->gesture.band();
        selection_.set(drag_->base);
        for (std::int64_t list = 1; list < static_cast<std::int64_t>(layout_.lists.size()); ++list) {
            if (!pageRect(list).intersects(band)) continue;
            for (std::size_t slot = 0; slot < layout_.lists[static_cast<std::size_t>(list)].size(); ++slot) {
                const auto app = appAt(list, static_cast<std::int64_t>(slot));
                if (app && iconRect(list, static_cast<std::int64_t>(slot)).intersects(band)) selection_.add(*app);
            }
        }
    } else {
        hover_ = hitAt(point);
    }
    scrollTo(point, 16, 16);  // at the edge of a scrolled view, it scrolls along
    update();
}

void AllPagesView::releaseAt(const QPointF& point) {
    if (!drag_) return;
    const Drag drag = *drag_;
    drag_.reset();
    hover_ = {};
    const bool started = drag.gesture.started();
    if (drag.shutsFolder && !started) setOpenFolder(std::nullopt);
    if (drag.kind == Drag::Kind::apps && started) {
        drop(hitAt(point), selection());
    } else if (drag.kind == Drag::Kind::apps) {
        selection_.set(drag.base);  // a click, not a drag
    } else if (drag.kind == Drag::Kind::folder && !started) {
        setOpenFolder(gridmoor::FolderPath{drag.page, drag.slot});
    } else if (drag.kind == Drag::Kind::page && started && editing_) {
        const Hit hit = hitAt(point);
        if (hit.list >= 1 && hit.list != drag.page && editing_->movePage(drag.page, hit.list)) currentPage_ = hit.list;
    }
    update();
}

void AllPagesView::drop(const Hit& hit, const std::vector<std::string>& carried) {
    if (carried.empty() || !editing_) return;
    const DropSpot spot = spotOf(hit);
    const gridmoor::IconItem* item =
        spot.kind == DropSpot::Kind::item ? &layout_.lists[static_cast<std::size_t>(hit.list)][static_cast<std::size_t>(hit.slot)] : nullptr;
    const Drop drop = dropAt(spot, item, carried, editing_->makeFolder ? FolderMaking::allowed : FolderMaking::notAllowed);
    if (drop.kind == Drop::Kind::makeFolder) editing_->makeFolder(carried.front(), drop.onto);
    if (drop.kind == Drop::Kind::move) editing_->moveApps(carried, drop.target);
}

// An app dragged in from outside the view (the App Library) lands as a dragged selection of one.

void AllPagesView::dragEnterEvent(QDragEnterEvent* event) {
    if (!editing_ || !event->mimeData()->hasText()) return event->ignore();
    arriving_ = true;
    hover_ = hitAt(event->position());
    event->acceptProposedAction();
    update();
}

void AllPagesView::dragMoveEvent(QDragMoveEvent* event) {
    hover_ = hitAt(event->position());
    scrollTo(event->position(), 16, 16);
    event->acceptProposedAction();
    update();
}

void AllPagesView::dragLeaveEvent(QDragLeaveEvent*) {
    arriving_ = false;
    hover_ = {};
    update();
}

void AllPagesView::dropEvent(QDropEvent* event) {
    arriving_ = false;
    const Hit hit = hitAt(event->position());
    hover_ = {};
    drop(hit, {event->mimeData()->text().toStdString()});
    event->acceptProposedAction();
    update();
}

void AllPagesView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressAt(event->position(), event->modifiers());
}

void AllPagesView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) moveTo(event->position());
}

void AllPagesView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) releaseAt(event->position());
}

// The keys: while a selection is carried, the arrows and Page Up and Down move it, Space or
// Return puts it down and Escape puts it back; else the arrows move the focus (with Shift,
// extending the selection) and Space picks the selection up.

void AllPagesView::keyPressEvent(QKeyEvent* event) {
    const auto modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    const std::optional<CursorMoves::Direction> arrow = CursorMoves::directionOf(event->key());
    if (keyDrop_ && modifiers == Qt::NoModifier) {
        if (arrow) return moveKeyDrop(CursorMoves::carryStep(layout_, *keyDrop_, *arrow, geometry_.columns()));
        switch (event->key()) {
            case Qt::Key_PageUp: return moveKeyDrop(CursorMoves::carryPage(layout_, *keyDrop_, -1));
            case Qt::Key_PageDown: return moveKeyDrop(CursorMoves::carryPage(layout_, *keyDrop_, 1));
            case Qt::Key_Space:
            case Qt::Key_Return:
            case Qt::Key_Enter: return dropByKey();
            case Qt::Key_Escape:
                keyDrop_.reset();
                return update();
            default: break;
        }
    }
    if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Space) return pickUpByKey();
    if (event->matches(QKeySequence::SelectAll)) return selectPageShown();
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const std::int64_t to = currentPage_ + (event->key() == Qt::Key_Left ? -1 : 1);
        const auto pages = static_cast<std::int64_t>(layout_.pages().size());
        if (editing_ && to >= 1 && to <= pages && editing_->movePage(currentPage_, to)) currentPage_ = to;
        update();
        return;
    }
    if (modifiers == Qt::ControlModifier || (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)) return QWidget::keyPressEvent(event);
    if (arrow) return moveFocus(*arrow, shift);
    if (event->key() == Qt::Key_Escape) {
        if (openFolder_) return setOpenFolder(std::nullopt);
        if (selection_.empty()) return QWidget::keyPressEvent(event);
        selection_.clear();
        return update();
    }
    QWidget::keyPressEvent(event);
}

}  // namespace arranzo

namespace arranzo {

void AllPagesView::selectPageShown() {
    const Hit under = hitAt(mapFromGlobal(QCursor::pos()));
    selectPage(under.list >= 1 ? under.list : currentPage_);
}

}  // namespace arranzo
