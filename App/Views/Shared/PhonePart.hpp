#pragma once

#include <QPainter>
#include <QRectF>
#include <QWidget>

#include "LayoutModel/HomeScreenGeometry.hpp"

namespace arranzo {

/// The phone's numbers, in points of the unscaled phone. The phone drawn is an iPhone; the grid
/// on its pages is the device's (`PageGeometry`).
namespace PhoneMetrics {
inline constexpr double screenWidth = gridmoor::HomeScreenGeometry::iPhone.screenWidth;
inline constexpr double screenHeight = gridmoor::HomeScreenGeometry::iPhone.screenHeight;
inline constexpr double screenInset = 12, screenRadius = 47;
inline constexpr double bodyWidth = screenWidth + 2 * screenInset, bodyHeight = screenHeight + 2 * screenInset, bodyRadius = 59;
inline constexpr double gridTop = 86, gridPadding = 22, cellHeight = 96;
inline constexpr double iconSize = 60, iconRadius = 13.5, slotTop = 8, labelGap = 4, labelSize = 11;
inline constexpr double dockHeight = 96, dockRadius = 34, dockSide = 20, dockBottom = 18, dockPadding = 10;
inline constexpr double statusBarHeight = 59, statusBarPadding = 40, islandWidth = 126, islandHeight = 37, islandTop = 11;
inline constexpr double homeWidth = 134, homeHeight = 5, homeBottom = 8;
inline constexpr double dotSize = 7, dotSpacing = 9;
inline constexpr double folderCellWidth = 84, folderCellHeight = 92, folderPadding = 12, folderRadius = 34;
}  // namespace PhoneMetrics

/// A piece of the phone preview: a widget whose frame is given in points of the unscaled phone,
/// relative to the piece it sits in, and which paints in those points. The preview is drawn at
/// any scale; each piece's pixel geometry is its exact frame scaled and rounded outwards, and
/// its painter is set up so that drawing needs no rounding of its own.
class PhonePart : public QWidget {
public:
    explicit PhonePart(QWidget* parent, double scale);

    double scale() const { return scale_; }
    const QRectF& frame() const { return frame_; }
    /// The frame in the coordinates of the outermost piece (the phone).
    QRectF absoluteFrame() const;

    /// Moves the piece (and with it its pieces) to `frame`, in the points of its parent piece.
    void place(const QRectF& frame);
    /// Draws the piece and every piece inside it at another scale.
    void setScale(double scale);
    /// A point of this widget, in pixels, as points of the piece.
    QPointF toPoints(const QPointF& pixels) const;

protected:
    /// A painter in the piece's points, (0, 0) at its frame's corner.
    void beginPaint(QPainter& painter) const;
    /// Places the pieces inside, after the piece has moved; nothing by default.
    virtual void layoutParts() {}

private:
    QRect pixelFrame() const;
    void updateGeometryTree();

    double scale_;
    QRectF frame_;
};

}  // namespace arranzo
