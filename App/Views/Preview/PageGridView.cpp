#include "Views/Preview/PageGridView.hpp"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

#include "Localization/Text.hpp"
#include "Views/Shared/Accessibility.hpp"

namespace arranzo {

PageGridView::PageGridView(QWidget* parent, double scale, const PreviewContext& context, const gridmoor::IconList& items,
                           std::int64_t list, std::function<void(std::int64_t)> openFolder)
    : PhonePart(parent, scale), context_(context), list_(list), count_(static_cast<std::int64_t>(items.size())) {
    setAcceptDrops(context_.isEditing());
    Accessibility::setRole(this, QAccessible::List);
    // With a stand-in for an app appended: where one more app would go.
    gridmoor::IconList withEnd = items;
    withEnd.push_back(gridmoor::IconItem(gridmoor::IconItem::App{"", {}}));
    const PageGeometry& geometry = *context_.geometry;
    const std::vector<gridmoor::HomeScreenGrid::Position> positions = gridmoor::HomeScreenGrid::arrange(withEnd, geometry.grid());
    end_ = positions.back();
    occupied_.assign(static_cast<std::size_t>(geometry.grid().slotsPerPage()), false);
    for (std::size_t slot = 0; slot < items.size(); ++slot) {
        const auto& at = positions[slot];
        if (!geometry.shows(at)) continue;  // below the last row: the phone shows it nowhere
        for (int r = at.row; r < at.row + at.span.rows; ++r) {
            for (int c = at.column; c < at.column + at.span.columns; ++c) occupied_[static_cast<std::size_t>(r * geometry.columns() + c)] = true;
        }
        const gridmoor::IconItem& item = items[slot];
        const auto index = static_cast<std::int64_t>(slot);
        const gridmoor::DropTarget target = item.folder() ? gridmoor::DropTarget{gridmoor::DropTarget::Folder{{list, index}, std::nullopt}}
                                                          : gridmoor::DropTarget{gridmoor::DropTarget::Page{list, index}};
        auto* view = new IconSlotView(this, scale, context_, item, geometry.shape().slotTop, geometry.shape().iconSize, true, target,
                                      [openFolder, index] { openFolder(index); }, at.span, PreviewCursor{list, index, std::nullopt});
        view->setAccessibleName(QString::fromStdString(gridmoor::formatText(
            gridmoor::tr("%1, page %2, row %3, column %4"),
            {view->accessibleName().toStdString(), gridmoor::numberText(list), gridmoor::numberText(at.row + 1), gridmoor::numberText(at.column + 1)})));
        view->place(geometry.block(at));
        slots_.push_back(view);
    }
}

void PageGridView::paintEvent(QPaintEvent*) {
    // While an app is carried, the place after the last item is a stop of its own.
    const PageGeometry& geometry = *context_.geometry;
    if (!context_.hasCursor(PreviewCursor{list_, count_, std::nullopt}) || end_.row >= geometry.rows()) return;
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight);  // the phone's own, also in a right-to-left window
    beginPaint(painter);
    PreviewPaint::focusRing(painter, geometry.icon(geometry.block(end_).topLeft(), {}), context_.isCarrying(),
                            DeviceShape::iconScale(geometry.shape().iconSize));
}

bool PageGridView::inEmptyCell(const QPointF& pixels) const {
    const std::optional<int> slot = context_.geometry->slotAt(toPoints(pixels));
    return slot && static_cast<std::size_t>(*slot) < occupied_.size() && !occupied_[static_cast<std::size_t>(*slot)];
}

void PageGridView::dragEnterEvent(QDragEnterEvent* event) {
    context_.isEditing() && event->mimeData()->hasText() ? event->acceptProposedAction() : event->ignore();
}

void PageGridView::dragMoveEvent(QDragMoveEvent* event) {
    if (context_.isEditing() && event->mimeData()->hasText() && inEmptyCell(event->position())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void PageGridView::dropEvent(QDropEvent* event) {
    if (!context_.isEditing() || !event->mimeData()->hasText() || !inEmptyCell(event->position())) return event->ignore();
    const std::string dragged = event->mimeData()->text().toStdString();
    const Drop drop = dropAt(DropSpot{DropSpot::Kind::emptyCell, list_, 0, false, 0}, nullptr, {dragged}, FolderMaking::notAllowed);
    const bool moved = drop.kind == Drop::Kind::move && (*context_.editing)->move(dragged, drop.target);
    moved ? event->acceptProposedAction() : event->ignore();
}

}  // namespace arranzo
