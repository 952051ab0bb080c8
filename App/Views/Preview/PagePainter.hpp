#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <optional>
#include <unordered_map>

#include "LayoutModel/IconItem.hpp"
#include "Views/Preview/PreviewPainters.hpp"
#include "Views/Shared/PhonePart.hpp"

namespace arranzo {

/// Labels made once as images, at the size, scale and pixel density they are shown at, and then
/// only copied: drawing text with its shadow for every icon of fifteen pages costs more than a
/// frame. A label looks as `PreviewPaint::iconLabel` draws it.
class LabelImages {
public:
    /// The scale the painter will be at (points to the widget's pixels); another one forgets the images.
    void setScale(double scale);
    /// Draws `text` in `rect` (in points of a painter at the scale set), on whole device pixels.
    void draw(QPainter& painter, const QRectF& rect, const QString& text);

private:
    const QImage& image(const QString& text, const QSizeF& size, qreal ratio);

    std::unordered_map<QString, QImage> images_;
    double scale_ = 1;
    qreal ratio_ = 0;
    QSizeF size_;
};

/// How an item of a page, the dock or an open folder is drawn.
struct ItemLook {
    bool inBlock = false;         ///< a widget standing in its block: its whole tile
    std::optional<QRectF> label;  ///< where its label goes; none: no label
    qreal opacity = 1;            ///< less while it is carried away
    double iconScale = 1;         ///< the icon's size against an iPhone's (`DeviceShape::iconScale`)
};

namespace PreviewPaint {

/// A label's height, under its icon.
inline constexpr double labelHeight = PhoneMetrics::labelHeight;

/// An item of a page, the dock or an open folder, as both views draw it: its icon (an app's,
/// a folder's tile, a widget) and its label, at the look's opacity. The label comes from
/// `labels` when given (All Pages), else is drawn in place (the phone).
void pageItem(QPainter& painter, const QRectF& icon, const gridmoor::IconItem& item, const ItemLook& look, IconImages& images,
              LabelImages* labels = nullptr);

}  // namespace PreviewPaint

}  // namespace arranzo
