#include "Views/Preview/PagePainter.hpp"

#include <QPaintDevice>
#include <QtMath>

#include <cmath>

namespace arranzo {

void LabelImages::setScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    images_.clear();
}

const QImage& LabelImages::image(const QString& text, const QSizeF& size, qreal ratio) {
    if (ratio != ratio_ || size != size_) {
        images_.clear();
        ratio_ = ratio;
        size_ = size;
    }
    const auto found = images_.find(text);
    if (found != images_.end()) return found->second;
    const double pixels = scale_ * ratio;
    QImage image(QSize(qCeil(size.width() * pixels), qCeil(size.height() * pixels)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setLayoutDirection(Qt::LeftToRight);  // the phone's own, also in a right-to-left window
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(pixels, pixels);
    PreviewPaint::iconLabel(painter, QRectF(QPointF(0, 0), size), text);
    painter.end();
    image.setDevicePixelRatio(ratio);
    return images_.emplace(text, std::move(image)).first->second;
}

void LabelImages::draw(QPainter& painter, const QRectF& rect, const QString& text) {
    // On whole pixels: an image drawn between them is resampled, and thin letters go.
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QPointF at = painter.transform().map(rect.topLeft());
    const QImage& shown = image(text, rect.size(), ratio);
    const QTransform transform = painter.transform();
    painter.setTransform(QTransform());
    painter.drawImage(QPointF(std::round(at.x() * ratio) / ratio, std::round(at.y() * ratio) / ratio), shown);
    painter.setTransform(transform);
}

void PreviewPaint::pageItem(QPainter& painter, const QRectF& icon, const gridmoor::IconItem& item, const ItemLook& look, IconImages& images,
                            LabelImages* labels) {
    painter.setOpacity(look.opacity);
    PreviewPaint::item(painter, icon, item, look.inBlock, images, look.iconScale);
    if (look.label) {
        if (labels) {
            labels->draw(painter, *look.label, label(item));
        } else {
            iconLabel(painter, *look.label, label(item));
        }
    }
    painter.setOpacity(1);
}

}  // namespace arranzo
