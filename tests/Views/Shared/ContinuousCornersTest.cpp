// The rounded rectangle with continuous corners that icons, cards and the phone are drawn with.

#include <gtest/gtest.h>

#include <QPainterPath>

#include "Views/Shared/ContinuousCorners.hpp"

TEST(ContinuousCorners, EaseIntoTheEdgesAndStayInside) {
    const QRectF rect(0, 0, 60, 60);
    const QPainterPath path = arranzo::continuousRoundedRect(rect, 13.5);
    EXPECT_EQ(path.boundingRect(), rect);
    EXPECT_TRUE(path.contains(QPointF(30, 30)));
    EXPECT_FALSE(path.contains(QPointF(1, 1)));
    // The corner leaves the edge 1.53 radii before the corner, and is symmetric about its diagonal.
    const QRectF corner = path.intersected([] {
        QPainterPath box;
        box.addRect(0, 0, 30, 30);
        return box;
    }()).boundingRect();
    EXPECT_NEAR(corner.left(), 0, 1e-6);
    EXPECT_TRUE(path.contains(QPointF(13.5 * 1.53 + 0.5, 0.5)));
    EXPECT_TRUE(path.contains(QPointF(0.5, 13.5 * 1.53 + 0.5)));
    for (double t = 0.5; t < 20; t += 0.5) EXPECT_EQ(path.contains(QPointF(t, 3)), path.contains(QPointF(3, t))) << t;
    // A radius too large for the shape shrinks instead of crossing itself.
    EXPECT_EQ(arranzo::continuousRoundedRect(QRectF(0, 0, 353, 96), 34).boundingRect(), QRectF(0, 0, 353, 96));
}
