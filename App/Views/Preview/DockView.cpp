#include "Views/Preview/DockView.hpp"

#include <QPainter>

#include "Localization/Text.hpp"
#include "Views/Shared/Accessibility.hpp"
#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/Theme.hpp"

namespace arranzo {

DockView::DockView(QWidget* parent, double scale, const PreviewContext& context, const gridmoor::IconList& items,
                   std::function<void(std::int64_t)> openFolder)
    : PhonePart(parent, scale), context_(context) {
    Accessibility::setRole(this, QAccessible::List);
    setAccessibleName(QString::fromStdString(gridmoor::tr("Dock")));
    const DeviceShape& shape = context_.geometry->shape();
    const DeviceShape::Dock dock = shape.dock(static_cast<std::int64_t>(items.size()));
    for (std::size_t slot = 0; slot < items.size(); ++slot) {
        const gridmoor::IconItem& item = items[slot];
        if (item.other()) continue;  // nothing is drawn for other items in the dock
        const auto index = static_cast<std::int64_t>(slot);
        auto* view = new IconSlotView(this, scale, context, item, (shape.dockHeight - dock.iconSize) / 2, dock.iconSize, false, std::nullopt,
                                      [openFolder, index] { openFolder(index); }, {}, PreviewCursor{0, index, std::nullopt});
        view->setAccessibleName(QString::fromStdString(
            gridmoor::formatText(gridmoor::tr("%1, in the Dock"), {view->accessibleName().toStdString()})));
        view->place(QRectF(shape.dockPadding + static_cast<double>(slot) * dock.share, 0, dock.share, shape.dockHeight));
        slots_.push_back(view);
    }
}

void DockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight);  // the phone's own, also in a right-to-left window
    beginPaint(painter);
    PreviewPaint::frosted(painter, continuousRoundedRect(QRectF(QPointF(), frame().size()), context_.geometry->shape().dockRadius), 0.20);
}

}  // namespace arranzo
