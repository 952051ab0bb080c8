#pragma once

#include <QPainterPath>
#include <QRectF>

namespace arranzo {

/// A rounded rectangle whose corners have continuous curvature, as the phone's own shapes do:
/// each corner eases out of the straight edge over about 1.53 × `radius` instead of a quarter
/// circle meeting it abruptly. The radius shrinks so that two corners never overlap. Every
/// rounded shape of the views is drawn with it.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

/// A capsule: the rectangle with fully round ends.
QPainterPath capsule(const QRectF& rect);

}  // namespace arranzo
