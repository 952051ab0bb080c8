// All Pages from the keyboard: the arrows move the focus over the loose apps (with Shift,
// extending the selection); Space picks the selection up (the focused app when nothing is
// selected), the arrows and Page Up and Down move where it goes, Space or Return puts it down
// as one move. The moves themselves are CursorMoves', shared with the phone view.

#include <QAccessible>

#include <algorithm>

#include "Views/Preview/AllPagesAccessible.hpp"
#include "Views/Preview/AllPagesView.hpp"
#include "Views/Shared/PhonePart.hpp"

namespace arranzo {

using gridmoor::HomeScreenGrid::Position;

void AllPagesView::moveFocus(CursorMoves::Direction direction, bool extend) {
    const std::optional<std::string> stepped =
        selection_.step(CursorMoves::runStep(direction, geometry_.columns()), extend, CursorMoves::looseApps(layout_));
    if (!stepped) return;
    for (const CarryPlace& at : CursorMoves::findLoose(layout_, *stepped)) {
        currentPage_ = at.list;
        announceFocus(at.list, at.slot);
        scrollTo(iconRect(at.list, at.slot).center(), 60, 80);
    }
    update();
}

void AllPagesView::announceFocus(std::int64_t list, std::int64_t slot) {
    if (!QAccessible::isActive()) return;
    auto* root = dynamic_cast<AllPagesAccessible*>(QAccessible::queryAccessibleInterface(this));
    if (!root) return;
    QAccessibleEvent event(root->part(list, slot), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void AllPagesView::pickUpByKey() {
    if (!editing_) return;
    if (selection_.empty() && selection_.focus()) selection_.set({*selection_.focus()});
    const std::vector<std::string> carried = selection();
    if (carried.empty()) return;
    keyDrop_ = CursorMoves::carryStart(layout_, carried.front(), currentPage_);
    update();
}

void AllPagesView::moveKeyDrop(const KeyDrop& to) {
    keyDrop_ = to;
    currentPage_ = to.list;
    scrollTo(keyDropBar().center(), 60, 80);
    if (to.slot < static_cast<std::int64_t>(layout_.lists[static_cast<std::size_t>(to.list)].size())) announceFocus(to.list, to.slot);
    update();
}

void AllPagesView::dropByKey() {
    const KeyDrop at = *keyDrop_;
    keyDrop_.reset();
    const std::vector<std::string> carried = selection();
    if (editing_ && !carried.empty()) editing_->moveApps(carried, CursorMoves::carryTarget(layout_, at));
    update();
}

// The bar where the carried selection would go, in pixels.
QRectF AllPagesView::keyDropBar() const {
    if (!keyDrop_) return {};
    const gridmoor::IconList& page = layout_.lists[static_cast<std::size_t>(keyDrop_->list)];
    const double width = 4 * scale_, before = 14 * scale_;
    if (keyDrop_->slot < static_cast<std::int64_t>(page.size())) {
        const QRectF icon = iconRect(keyDrop_->list, keyDrop_->slot);
        return QRectF(icon.left() - before, icon.top(), width, std::min(icon.height(), geometry_.shape().iconSize * scale_));
    }
    // At the end: where the phone would set one more app.
    std::vector<gridmoor::HomeScreenGrid::Span> spans;
    for (const gridmoor::IconItem& item : page) spans.push_back(gridmoor::HomeScreenGrid::span(item));
    spans.push_back({});
    const Position next = gridmoor::HomeScreenGrid::arrange(spans, geometry_.grid()).back();
    const QPointF origin = pageOrigin(keyDrop_->list, perRow_);
    const int rows = geometry_.rows();
    const int row = std::min(next.row, rows - 1), column = next.row < rows ? next.column : geometry_.columns() - 1;
    const QRectF block = geometry_.block(Position{row, column, {}});
    const QRectF icon = geometry_.icon(QPointF(origin.x() + block.left(), origin.y() + pagePadding + block.top()), {});
    const QRectF pixels(icon.topLeft() * scale_, icon.size() * scale_);
    return next.row < rows ? QRectF(pixels.left() - before, pixels.top(), width, pixels.height())
                           : QRectF(pixels.right() + before - width, pixels.top(), width, pixels.height());  // a full page: after its last
}

}  // namespace arranzo
