#include "Views/Shared/PhonePart.hpp"

#include <algorithm>
#include <cmath>

namespace arranzo {

namespace {

namespace M = PhoneMetrics;

// An iPad's own numbers: a thicker bezel, even all round, with the flatter corners of its
// screen; a lower status bar without an island; wider margins, icons as iPadOS draws them at
// most; a dock floating higher, its icons apart.
namespace iPadMetrics {
constexpr double screenInset = 20, screenRadius = 18;
constexpr double statusBarHeight = 28, statusBarPadding = 24, statusTextSize = 14, statusSymbolSize = 12;
constexpr double homeWidth = 320;
constexpr double gridTop = 64, gridPadding = 48, largestIcon = 76;
constexpr double dockBottom = 20, dockPadding = 14, dockSpacing = 22;
constexpr double folderPadding = 16, folderRadius = 38;
}  // namespace iPadMetrics

// The least room left for the dots between the last row and the dock: an iPad's rows take the
// rest; an iPhone's stand as far apart as on a current iPhone unless more of them must fit.
constexpr double iPadDotsRoom = 56, iPhoneDotsRoom = 28;
// Round an open folder's page: the room for its arrows each side, and above and below it its
// title, the gap under it and the dots.
constexpr double folderSideRoom = 32, folderTitleRoom = 52 + 10 + 17;

}  // namespace

DeviceShape DeviceShape::of(const gridmoor::HomeScreenGeometry& geometry) {
    namespace P = iPadMetrics;
    const bool iPad = geometry.device == gridmoor::DeviceClass::iPad;
    DeviceShape s;
    s.device = geometry.device;
    s.screenWidth = geometry.screenWidth;
    s.screenHeight = geometry.screenHeight;
    s.screenInset = iPad ? P::screenInset : M::screenInset;
    s.screenRadius = iPad ? P::screenRadius : M::screenRadius;
    s.bodyWidth = s.screenWidth + 2 * s.screenInset;
    s.bodyHeight = s.screenHeight + 2 * s.screenInset;
    s.bodyRadius = iPad ? s.screenRadius + s.screenInset : M::bodyRadius;  // concentric with the screen's
    s.statusBarHeight = iPad ? P::statusBarHeight : M::statusBarHeight;
    s.statusBarPadding = iPad ? P::statusBarPadding : M::statusBarPadding;
    s.statusTextSize = iPad ? P::statusTextSize : M::statusTextSize;
    s.statusSymbolSize = iPad ? P::statusSymbolSize : M::statusSymbolSize;
    if (!iPad) {
        s.islandWidth = M::islandWidth;
        s.islandHeight = M::islandHeight;
        s.islandTop = M::islandTop;
    }
    s.homeWidth = iPad ? P::homeWidth : M::homeWidth;
    s.homeHeight = M::homeHeight;
    s.homeBottom = M::homeBottom;

    s.gridTop = iPad ? P::gridTop : M::gridTop;
    s.gridPadding = iPad ? P::gridPadding : M::gridPadding;
    s.cellWidth = (s.screenWidth - 2 * s.gridPadding) / std::max(1, geometry.columns);
    // Icons grow and shrink with the cells against a current iPhone's; an iPhone's grow no larger.
    constexpr auto phone = gridmoor::HomeScreenGeometry::iPhone;
    constexpr double phoneCell = (phone.screenWidth - 2 * M::gridPadding) / phone.columns;
    s.iconSize = std::min(M::iconSize * (s.cellWidth / phoneCell), iPad ? P::largestIcon : M::iconSize);

    s.dockHeight = M::dockHeight - M::iconSize + s.iconSize;
    s.dockRadius = iPad ? M::dockRadius * s.dockHeight / M::dockHeight : M::dockRadius;
    s.dockSide = M::dockSide;
    s.dockBottom = iPad ? P::dockBottom : M::dockBottom;
    s.dockPadding = iPad ? P::dockPadding : M::dockPadding;
    s.dockSpacing = iPad ? P::dockSpacing : 0;

    const double rowRoom = (s.dockTop() - s.gridTop - (iPad ? iPadDotsRoom : iPhoneDotsRoom)) / std::max(1, geometry.rows);
    s.cellHeight = iPad ? rowRoom : std::min(M::cellHeight, rowRoom);
    // An icon and its label stay within their row.
    s.iconSize = std::min(s.iconSize, s.cellHeight - M::slotTop - M::labelGap - M::labelHeight);
    s.slotTop = iPad ? (s.cellHeight - s.iconSize - M::labelGap - M::labelHeight) / 2 : M::slotTop;

    // A folder's cells are an iPhone's round a larger icon, narrower or lower when its page
    // would not fit the screen.
    s.folderPadding = iPad ? P::folderPadding : M::folderPadding;
    s.folderRadius = iPad ? P::folderRadius : M::folderRadius;
    s.folderSlotTop = M::slotTop;
    const double acrossRoom = (s.screenWidth - 2 * folderSideRoom - 2 * s.folderPadding) / std::max(1, geometry.folderColumns);
    const double downRoom = (s.screenHeight - 2 * s.gridTop - folderTitleRoom - 2 * s.folderPadding) / std::max(1, geometry.folderRows);
    s.folderCellWidth = std::min(M::folderCellWidth - M::iconSize + s.iconSize, acrossRoom);
    s.folderCellHeight = std::min(M::folderCellHeight - M::iconSize + s.iconSize, downRoom);
    s.folderIconSize = std::min({s.iconSize, s.folderCellWidth - (M::folderCellWidth - M::iconSize), s.folderCellHeight - (M::folderCellHeight - M::iconSize)});
    return s;
}

DeviceShape::Dock DeviceShape::dock(std::int64_t count) const {
    if (!floatingDock()) {
        const double share = count <= 0 ? 0 : (screenWidth - 2 * dockSide - 2 * dockPadding) / static_cast<double>(count);
        return Dock{QRectF(dockSide, screenHeight - dockBottom - dockHeight, screenWidth - 2 * dockSide, dockHeight), share, iconSize};
    }
    // Centred, as wide as its items at their full spacing, or the screen less its sides; empty, as wide as one.
    const auto items = static_cast<double>(std::max<std::int64_t>(count, 1));
    const double full = iconSize + dockSpacing;
    const double share = std::min(full, (screenWidth - 2 * dockSide - 2 * dockPadding) / items);
    const double width = 2 * dockPadding + items * share;
    return Dock{QRectF((screenWidth - width) / 2, dockTop(), width, dockHeight), share, iconSize * (share / full)};
}

PhonePart::PhonePart(QWidget* parent, double scale) : QWidget(parent), scale_(scale) {}

QRectF PhonePart::absoluteFrame() const {
    QRectF absolute = frame_;
    if (const auto* outer = dynamic_cast<const PhonePart*>(parentWidget())) absolute.translate(outer->absoluteFrame().topLeft());
    return absolute;
}

QRect PhonePart::pixelFrame() const {
    const QRectF f = absoluteFrame();
    const int left = static_cast<int>(std::floor(f.left() * scale_ + 1e-6));
    const int top = static_cast<int>(std::floor(f.top() * scale_ + 1e-6));
    const int right = static_cast<int>(std::ceil(f.right() * scale_ - 1e-6));
    const int bottom = static_cast<int>(std::ceil(f.bottom() * scale_ - 1e-6));
    return QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

void PhonePart::place(const QRectF& frame) {
    frame_ = frame;
    updateGeometryTree();
}

void PhonePart::updateGeometryTree() {
    // The outermost piece is placed by the layout it sits in; the others by their frames.
    if (const auto* outer = dynamic_cast<const PhonePart*>(parentWidget())) {
        setGeometry(pixelFrame().translated(-outer->pixelFrame().topLeft()));
    }
    layoutParts();
    for (QObject* child : children()) {
        if (auto* part = dynamic_cast<PhonePart*>(child)) part->updateGeometryTree();
    }
}

void PhonePart::setScale(double scale) {
    scale_ = scale;
    // PhonePart has no meta-object of its own, so the pieces are told apart by their C++ type.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (auto* part = dynamic_cast<PhonePart*>(child)) part->scale_ = scale;
    }
    updateGeometryTree();
    update();
}

QPointF PhonePart::toPoints(const QPointF& pixels) const {
    const QRect origin = pixelFrame();
    return (pixels + origin.topLeft()) / scale_ - absoluteFrame().topLeft();
}

void PhonePart::beginPaint(QPainter& painter) const {
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRect origin = pixelFrame();
    painter.translate(-origin.topLeft());
    painter.scale(scale_, scale_);
    painter.translate(absoluteFrame().topLeft());
}

}  // namespace arranzo
