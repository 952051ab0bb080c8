#include "Views/Shared/PhonePart.hpp"

#include <cmath>

namespace arranzo {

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
