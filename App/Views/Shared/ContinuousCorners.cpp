#include "Views/Shared/ContinuousCorners.hpp"

#include <algorithm>

namespace arranzo {

namespace {

// The corner as three cubic pieces, in units of the radius, measured from the corner's vertex
// along the first edge (a) and along the second (b).
constexpr double reach = 1.52866483;

}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    if (rect.isEmpty()) return path;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2 / reach);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // One corner, given its vertex and the unit steps along the incoming edge (toward the vertex
    // reversed: `along`) and the outgoing edge (`next`).
    const auto corner = [&](QPointF vertex, QPointF along, QPointF next) {
        const auto at = [&](double a, double b) { return vertex - along * (a * r) + next * (b * r); };
        path.lineTo(at(reach, 0));
        path.cubicTo(at(1.08849323, 0), at(0.86840689, 0), at(0.66993427, 0.06549600));
        path.lineTo(at(0.63149399, 0.07491100));
        path.cubicTo(at(0.37282392, 0.16905899), at(0.16905899, 0.37282392), at(0.07491100, 0.63149399));
        path.lineTo(at(0.06549600, 0.66993427));
        path.cubicTo(at(0, 0.86840689), at(0, 1.08849323), at(0, reach));
    };
    path.moveTo(rect.left() + reach * r, rect.top());
    corner(rect.topRight(), {1, 0}, {0, 1});
    corner(rect.bottomRight(), {0, 1}, {-1, 0});
    corner(rect.bottomLeft(), {-1, 0}, {0, -1});
    corner(rect.topLeft(), {0, -1}, {1, 0});
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const double r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

}  // namespace arranzo
