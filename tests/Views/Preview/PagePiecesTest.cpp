// The widget-free pieces both views of the pages are built on: the drag gesture, the way back
// from a drawn icon to the slot that holds it, and the painter of a page's items and labels.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <vector>

#include "LayoutModel/IconItem.hpp"
#include "Views/Preview/DragGesture.hpp"
#include "Views/Preview/PageGeometry.hpp"
#include "Views/Preview/PagePainter.hpp"
#include "support/QtApp.hpp"

using arranzo::DragGesture;
using arranzo::PageGeometry;

TEST(DragGesture, BecomesADragPastTheDistanceAndStaysOne) {
    struct Case {
        const char* name;
        std::vector<QPointF> moves;  // from a press at (10, 10), the distance 4
        bool started;
    };
    const Case cases[] = {
        {"short of the distance: still a click", {{12, 11}}, false},
        {"at the distance: a drag", {{12, 12}}, true},
        {"counted across plus down, not straight", {{13, 12}}, true},
        {"back within the distance: still a drag", {{20, 10}, {10, 10}}, true},
        {"small moves do not add up", {{12, 11}, {11, 12}, {10, 9}}, false},
    };
    for (const Case& c : cases) {
        DragGesture gesture(QPointF(10, 10), 4);
        for (const QPointF& at : c.moves) gesture.moveTo(at);
        EXPECT_EQ(gesture.started(), c.started) << c.name;
        EXPECT_EQ(gesture.isClick(), !c.started) << c.name;
        EXPECT_EQ(gesture.at(), c.moves.back()) << c.name;
    }
    // The band runs from the press to the pointer, whichever way it went.
    DragGesture band(QPointF(10, 10), 4);
    band.moveTo(QPointF(4, 20));
    EXPECT_EQ(band.band(), QRectF(4, 10, 6, 10));
}

// All Pages hit-tests from the icons it drew, at its scale: the way back must land on the block
// or folder slot the icon was drawn in.
TEST(PageGeometry, FindsTheSlotRoundADrawnIcon) {
    const PageGeometry geometry(gridmoor::HomeScreenGeometry::iPhone);
    using gridmoor::HomeScreenGrid::Position;
    using gridmoor::HomeScreenGrid::Span;
    const auto scaled = [](const QRectF& r, double s) { return QRectF(r.topLeft() * s, r.size() * s); };
    for (const double scale : {0.5, 0.72, 1.0}) {
        for (const Position& at : {Position{0, 0, {}}, Position{1, 2, {}}, Position{2, 0, Span{2, 2}}, Position{2, 0, Span{4, 4}}}) {
            const QRectF block = geometry.block(at);
            const QRectF icon = scaled(geometry.icon(block.topLeft(), at.span), scale);
            EXPECT_EQ(geometry.blockAround(icon, at.span, scale), scaled(block, scale)) << scale << " " << at.row << " " << at.column;
        }
        for (const int k : {0, 4, geometry.slotsPerFolderPage() - 1}) {
            const QRectF cell = geometry.folderCell(k).translated(30, 40);
            EXPECT_EQ(geometry.folderSlotAround(scaled(geometry.folderIcon(cell.topLeft()), scale), scale), scaled(cell, scale)) << scale << " " << k;
        }
    }
    // An open folder's items run over its pages: one past a page's last is the next page's first.
    const int perPage = geometry.slotsPerFolderPage();
    for (const std::int64_t position : {std::int64_t{0}, std::int64_t{perPage - 1}, std::int64_t{perPage}, std::int64_t{2 * perPage + 3}}) {
        EXPECT_EQ(geometry.folderPosition(geometry.folderPageOf(position), geometry.folderSlotOf(position)), position);
    }
    EXPECT_EQ(geometry.folderPageOf(perPage), 1);
    EXPECT_EQ(geometry.folderSlotOf(perPage), 0);
}

namespace {

QImage labelled(arranzo::LabelImages& labels, double scale, const QRectF& rect) {
    QImage image(240, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    labels.draw(painter, rect, QStringLiteral("Notes and more"));
    painter.end();
    return image;
}

}  // namespace

// A label is made once and then copied; at another scale or width it is made again, as a
// label never drawn before would be.
TEST(PagePainter, LabelImagesAreMadeAgainWhenTheirSizeChanges) {
    arranzo::test::qtApp();
    const QRectF wide(10, 10, 80, 16), narrow(10, 10, 40, 16);
    arranzo::LabelImages cached;
    labelled(cached, 1.0, wide);
    cached.setScale(2.0);
    arranzo::LabelImages fresh;
    fresh.setScale(2.0);
    EXPECT_EQ(labelled(cached, 2.0, wide), labelled(fresh, 2.0, wide)) << "another scale";
    arranzo::LabelImages other;
    other.setScale(2.0);
    EXPECT_EQ(labelled(cached, 2.0, narrow), labelled(other, 2.0, narrow)) << "another width";
}

// An item faded while carried leaves the painter as it found it: the rings drawn after it are whole.
TEST(PagePainter, AFadedItemLeavesThePainterWhole) {
    arranzo::test::qtApp();
    arranzo::IconImages images(nullptr);
    QImage image(100, 120, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const gridmoor::IconItem app(gridmoor::IconItem::App{"com.example.notes", {}});
    arranzo::ItemLook look{false, QRectF(0, 70, 80, arranzo::PreviewPaint::labelHeight), 0.35};
    arranzo::LabelImages labels;
    for (arranzo::LabelImages* from : {static_cast<arranzo::LabelImages*>(nullptr), &labels}) {
        arranzo::PreviewPaint::pageItem(painter, QRectF(10, 5, 60, 60), app, look, images, from);
        EXPECT_EQ(painter.opacity(), 1.0);
    }
}
