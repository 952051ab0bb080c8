#pragma once

#include <QPainter>
#include <QRectF>
#include <QWidget>

#include <cstdint>

#include "LayoutModel/HomeScreenGeometry.hpp"

namespace arranzo {

/// An iPhone's numbers, in its points: what the preview of a current iPhone is drawn with. Every
/// device's shape (`DeviceShape`) is made from them: an iPhone's keeps them, an iPad's derives its own.
namespace PhoneMetrics {
inline constexpr double screenWidth = gridmoor::HomeScreenGeometry::iPhone.screenWidth;
inline constexpr double screenHeight = gridmoor::HomeScreenGeometry::iPhone.screenHeight;
inline constexpr double screenInset = 12, screenRadius = 47;
inline constexpr double bodyWidth = screenWidth + 2 * screenInset, bodyHeight = screenHeight + 2 * screenInset, bodyRadius = 59;
inline constexpr double gridTop = 86, gridPadding = 22, cellHeight = 96;
inline constexpr double iconSize = 60, iconRadius = 13.5, slotTop = 8, labelGap = 4, labelSize = 11, labelHeight = 16;
inline constexpr double dockHeight = 96, dockRadius = 34, dockSide = 20, dockBottom = 18, dockPadding = 10;
inline constexpr double statusBarHeight = 59, statusBarPadding = 40, islandWidth = 126, islandHeight = 37, islandTop = 11;
inline constexpr double statusTextSize = 17, statusSymbolSize = 14;
inline constexpr double homeWidth = 134, homeHeight = 5, homeBottom = 8;
inline constexpr double dotSize = 7, dotSpacing = 9;
inline constexpr double folderCellWidth = 84, folderCellHeight = 92, folderPadding = 12, folderRadius = 34;
}  // namespace PhoneMetrics

/// The device as the preview draws it, in its points: body and screen, status bar, the page's
/// grid over the screen, the dock and an open folder's cells. An iPhone keeps `PhoneMetrics` on
/// the screen it reports, its rows closer and its icons smaller only where its grid needs it.
/// An iPad has an even, thicker bezel with flatter corners, no island, icons grown with its
/// wider cells up to the size iPadOS draws, rows sharing its height, and a dock floating above
/// the home indicator, as wide as its items need.
struct DeviceShape {
    gridmoor::DeviceClass device = gridmoor::DeviceClass::iPhone;
    double screenWidth = 0, screenHeight = 0, screenInset = 0, screenRadius = 0;
    double bodyWidth = 0, bodyHeight = 0, bodyRadius = 0;
    double statusBarHeight = 0, statusBarPadding = 0, statusTextSize = 0, statusSymbolSize = 0;
    double islandWidth = 0, islandHeight = 0, islandTop = 0;  // none: 0 wide
    double homeWidth = 0, homeHeight = 0, homeBottom = 0;
    double gridTop = 0, gridPadding = 0, cellWidth = 0, cellHeight = 0;
    double iconSize = 0, slotTop = 0;  // an icon of a page, and its top in its slot
    double dockHeight = 0, dockRadius = 0, dockSide = 0, dockBottom = 0, dockPadding = 0;
    double dockSpacing = 0;  // between a floating dock's icons; 0: the dock spans the screen
    double folderCellWidth = 0, folderCellHeight = 0, folderPadding = 0, folderRadius = 0, folderIconSize = 0, folderSlotTop = 0;

    static DeviceShape of(const gridmoor::HomeScreenGeometry& geometry);

    bool hasIsland() const { return islandWidth > 0; }
    bool floatingDock() const { return dockSpacing > 0; }
    double dockTop() const { return screenHeight - dockBottom - dockHeight; }
    /// How much larger than an iPhone's an icon of `size` is: what is drawn inside it grows with it.
    static double iconScale(double size) { return size / PhoneMetrics::iconSize; }

    /// The dock holding `count` items: its frame in the screen, the width each item takes in it
    /// (after `dockPadding`) and the icons' size. An iPad's dock narrows its items, and their
    /// icons, only when they would not fit the screen.
    struct Dock {
        QRectF frame;
        double share = 0;
        double iconSize = 0;
    };
    Dock dock(std::int64_t count) const;
};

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
