// The device the preview draws: the shape made from a device's Home Screen (an iPhone with
// today's numbers, an iPad with its own body, grid and floating dock), and both views laid out
// on it, for devices of other grids and screens: every slot inside the screen and apart from the
// others, and found again by a hit at its centre.

#include <gtest/gtest.h>

#include <QtMath>

#include <cmath>
#include <string>
#include <vector>

#include "Views/Preview/AllPagesView.hpp"
#include "Views/Preview/PhonePreviewView.hpp"
#include "support/LayoutBuilders.hpp"
#include "support/QtApp.hpp"

using arranzo::AllPagesView;
using arranzo::DeviceShape;
using arranzo::PhonePart;
using arranzo::PhonePreviewView;
using gridmoor::HomeScreenGeometry;
namespace M = arranzo::PhoneMetrics;

namespace {

struct Device {
    const char* name;
    HomeScreenGeometry geometry;
};

std::vector<Device> devices() {
    HomeScreenGeometry smallPhone = HomeScreenGeometry::iPhone;
    smallPhone.rows = 5;
    smallPhone.screenWidth = 375;
    smallPhone.screenHeight = 667;
    HomeScreenGeometry largePad = HomeScreenGeometry::iPad;
    largePad.screenWidth = 1024;
    largePad.screenHeight = 1366;
    return {{"iPhone", HomeScreenGeometry::iPhone},
            {"iPad", HomeScreenGeometry::iPad},
            {"iPhone 4 x 5 on 375 x 667", smallPhone},
            {"iPad on 1024 x 1366", largePad}};
}

// A full first page and a full dock; on the second page a folder one app past its first page.
gridmoor::IconState fullLayout(const HomeScreenGeometry& g) {
    using namespace gridmoor::test;
    return state({apps("d", g.dockSlots), apps("a", g.slotsPerPage()),
                  {folder("Folder", {apps("f", g.slotsPerFolderPage()), apps("g", 1)}), app("b")}});
}

// Rectangles that meet at an edge are apart; rounding of the arithmetic is not an overlap.
constexpr double slack = 1e-6;

::testing::AssertionResult within(const QRectF& inner, const QRectF& outer) {
    if (outer.adjusted(-slack, -slack, slack, slack).contains(inner)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << inner.x() << ", " << inner.y() << ", " << inner.width() << " x " << inner.height()
                                         << ") is not within (" << outer.x() << ", " << outer.y() << ", " << outer.width() << " x "
                                         << outer.height() << ")";
}

::testing::AssertionResult apart(const std::vector<QRectF>& rects) {
    for (std::size_t i = 0; i < rects.size(); ++i) {
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            if (rects[i].adjusted(slack, slack, -slack, -slack).intersects(rects[j].adjusted(slack, slack, -slack, -slack))) {
                return ::testing::AssertionFailure() << "rectangles " << i << " and " << j << " overlap";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

QRectF frameOf(const QWidget* widget) { return dynamic_cast<const PhonePart&>(*widget).absoluteFrame(); }

}  // namespace

// The end-to-end screenshots compare an iPhone's preview pixel by pixel: its shape must be
// today's numbers exactly, and the scale it is given the scale it is drawn at.
TEST(DeviceShape, AnIPhoneKeepsTodaysNumbers) {
    const DeviceShape s = DeviceShape::of(HomeScreenGeometry::iPhone);
    struct Number {
        const char* name;
        double shape;
        double today;
    };
    const Number numbers[] = {
        {"screen width", s.screenWidth, M::screenWidth},
        {"screen height", s.screenHeight, M::screenHeight},
        {"bezel", s.screenInset, M::screenInset},
        {"screen radius", s.screenRadius, M::screenRadius},
        {"body width", s.bodyWidth, M::bodyWidth},
        {"body height", s.bodyHeight, M::bodyHeight},
        {"body radius", s.bodyRadius, M::bodyRadius},
        {"status bar", s.statusBarHeight, M::statusBarHeight},
        {"status bar padding", s.statusBarPadding, M::statusBarPadding},
        {"time", s.statusTextSize, 17},
        {"status symbols", s.statusSymbolSize, 14},
        {"island width", s.islandWidth, M::islandWidth},
        {"island height", s.islandHeight, M::islandHeight},
        {"island top", s.islandTop, M::islandTop},
        {"home indicator width", s.homeWidth, M::homeWidth},
        {"home indicator height", s.homeHeight, M::homeHeight},
        {"home indicator bottom", s.homeBottom, M::homeBottom},
        {"grid top", s.gridTop, M::gridTop},
        {"grid padding", s.gridPadding, M::gridPadding},
        {"cell width", s.cellWidth, (M::screenWidth - 2 * M::gridPadding) / 4},
        {"cell height", s.cellHeight, M::cellHeight},
        {"icon", s.iconSize, M::iconSize},
        {"icon scale", DeviceShape::iconScale(s.iconSize), 1},
        {"slot top", s.slotTop, M::slotTop},
        {"dock height", s.dockHeight, M::dockHeight},
        {"dock radius", s.dockRadius, M::dockRadius},
        {"dock side", s.dockSide, M::dockSide},
        {"dock bottom", s.dockBottom, M::dockBottom},
        {"dock padding", s.dockPadding, M::dockPadding},
        {"folder cell width", s.folderCellWidth, M::folderCellWidth},
        {"folder cell height", s.folderCellHeight, M::folderCellHeight},
        {"folder padding", s.folderPadding, M::folderPadding},
        {"folder radius", s.folderRadius, M::folderRadius},
        {"folder icon", s.folderIconSize, M::iconSize},
        {"folder slot top", s.folderSlotTop, M::slotTop},
        {"drawn at 0.72", PhonePreviewView::drawnScale(0.72, s), 0.72},
        {"drawn at 0.55", PhonePreviewView::drawnScale(0.55, s), 0.55},
    };
    for (const Number& n : numbers) EXPECT_EQ(n.shape, n.today) << n.name;
    EXPECT_TRUE(s.hasIsland());
    EXPECT_FALSE(s.floatingDock());
    // The dock spans the screen whatever it holds, its items in equal shares.
    for (const std::int64_t count : {0, 3, 4}) {
        const DeviceShape::Dock dock = s.dock(count);
        EXPECT_EQ(dock.frame, QRectF(M::dockSide, M::screenHeight - M::dockBottom - M::dockHeight, M::screenWidth - 2 * M::dockSide, M::dockHeight));
        EXPECT_EQ(dock.share, count ? (M::screenWidth - 2 * M::dockSide - 2 * M::dockPadding) / static_cast<double>(count) : 0) << count;
        EXPECT_EQ(dock.iconSize, M::iconSize);
    }
}

TEST(DeviceShape, AnIPadHasItsOwnBodyAndAFloatingDock) {
    const DeviceShape iPhone = DeviceShape::of(HomeScreenGeometry::iPhone);
    HomeScreenGeometry largePad = HomeScreenGeometry::iPad;
    largePad.screenWidth = 1024;
    largePad.screenHeight = 1366;
    std::vector<double> proportions;
    for (const HomeScreenGeometry& geometry : {HomeScreenGeometry::iPad, largePad}) {
        const DeviceShape s = DeviceShape::of(geometry);
        SCOPED_TRACE(std::to_string(static_cast<int>(s.screenWidth)));
        // An even bezel, thicker than an iPhone's, round the screen it reports, and flatter corners.
        EXPECT_EQ(s.bodyWidth - s.screenWidth, 2 * s.screenInset);
        EXPECT_EQ(s.bodyHeight - s.screenHeight, 2 * s.screenInset);
        EXPECT_GT(s.screenInset, iPhone.screenInset);
        EXPECT_LT(s.screenRadius, iPhone.screenRadius);
        EXPECT_NEAR(s.bodyWidth / s.bodyHeight, s.screenWidth / s.screenHeight, 0.015);
        proportions.push_back(s.bodyWidth / s.bodyHeight);
        EXPECT_FALSE(s.hasIsland());
        // Larger icons for the larger cells, within them, and a label under each in its row.
        EXPECT_GT(s.iconSize, iPhone.iconSize);
        EXPECT_LT(s.iconSize, s.cellWidth);
        EXPECT_LE(s.slotTop + s.iconSize + M::labelGap + M::labelHeight, s.cellHeight);
        EXPECT_LE(s.gridTop + geometry.rows * s.cellHeight, s.dockTop());
        // The dock floats centred, as wide as its items, up to the screen less its sides; its
        // icons are the page's until they would not fit.
        ASSERT_TRUE(s.floatingDock());
        double width = 0;
        for (std::int64_t count = 1; count <= geometry.dockSlots; ++count) {
            const DeviceShape::Dock dock = s.dock(count);
            EXPECT_NEAR(dock.frame.center().x(), s.screenWidth / 2, 1e-9) << count;
            EXPECT_TRUE(within(dock.frame, QRectF(s.dockSide, 0, s.screenWidth - 2 * s.dockSide, s.screenHeight - s.homeBottom - s.homeHeight)))
                << count;
            EXPECT_GE(dock.frame.width(), width - 1e-9) << count;  // capped: equal but for rounding
            width = dock.frame.width();
            EXPECT_LT(dock.iconSize, dock.share) << count;
        }
        EXPECT_EQ(s.dock(1).iconSize, s.iconSize);
        EXPECT_GT(s.dock(2).frame.width(), s.dock(1).frame.width());
        EXPECT_LT(s.dock(1).frame.width(), s.screenWidth / 2);
    }
    EXPECT_GT(proportions[1] - proportions[0], 0.03) << "the body follows the screen reported";
}

// Both views over each device: the phone view at the window's scale, All Pages at its own.
TEST(DevicePreview, EverySlotStandsInsideTheScreenApartAndAnswersAHitAtItsCentre) {
    arranzo::test::qtApp();
    for (const Device& device : devices()) {
        SCOPED_TRACE(device.name);
        const HomeScreenGeometry& g = device.geometry;
        const gridmoor::IconState layout = fullLayout(g);
        PhonePreviewView view(nullptr, 1.0);
        view.setIconState(layout, g);
        view.resize(view.sizeHint());
        view.show();
        const arranzo::PageGeometry& geometry = view.geometry();
        const DeviceShape& shape = geometry.shape();
        const double scale = view.drawnScale();
        QWidget* phone = view.phone();

        // The body follows the device and stands as tall as an iPhone's at the same scale.
        EXPECT_EQ(phone->size(), QSize(qCeil(shape.bodyWidth * scale), qCeil(shape.bodyHeight * scale)));
        EXPECT_NEAR(phone->height(), M::bodyHeight, 1);
        EXPECT_NEAR(static_cast<double>(phone->width()) / phone->height(), shape.screenWidth / shape.screenHeight, 0.02);
        // Held by a narrow window's width instead, the preview fits it.
        for (const int width : {600, 500}) {
            const double narrow = view.scaleForWidth(width);
            if (narrow >= 1.0) continue;
            view.setScale(narrow);
            EXPECT_LE(view.sizeHint().width(), width) << width;
            EXPECT_GE(view.sizeHint().width(), width - 3) << width;
            view.setScale(1.0);
        }

        const QRectF screen(shape.screenInset, shape.screenInset, shape.screenWidth, shape.screenHeight);
        ASSERT_NE(view.pageGrid(), nullptr);
        const QRectF grid = frameOf(view.pageGrid());
        EXPECT_GE(grid.top() - screen.top(), shape.statusBarHeight);
        const auto& cells = view.pageGrid()->cells();
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(g.slotsPerPage()));
        std::vector<QRectF> frames;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            SCOPED_TRACE("page slot " + std::to_string(i));
            const QRectF frame = frameOf(cells[i]);
            frames.push_back(frame);
            EXPECT_TRUE(within(frame, screen));
            const QRectF icon = cells[i]->iconRect().translated(frame.topLeft());
            EXPECT_TRUE(within(icon.adjusted(0, 0, 0, M::labelGap + M::labelHeight), frame)) << "the icon and its label in the slot";
            EXPECT_EQ(phone->childAt((frame.center() * scale).toPoint()), cells[i]);
            EXPECT_EQ(geometry.slotAt(frame.center() - grid.topLeft()), static_cast<int>(i));
        }
        EXPECT_TRUE(apart(frames));

        ASSERT_NE(view.dock(), nullptr);
        const QRectF dock = frameOf(view.dock());
        EXPECT_TRUE(within(dock, screen));
        EXPECT_GE(dock.top(), grid.bottom() - slack) << "the dock under the last row";
        const auto& docked = view.dock()->cells();
        ASSERT_EQ(docked.size(), static_cast<std::size_t>(g.dockSlots));
        std::vector<QRectF> dockFrames;
        for (std::size_t k = 0; k < docked.size(); ++k) {
            SCOPED_TRACE("dock slot " + std::to_string(k));
            const QRectF frame = frameOf(docked[k]);
            dockFrames.push_back(frame);
            EXPECT_TRUE(within(frame, dock));
            EXPECT_TRUE(within(docked[k]->iconRect().translated(frame.topLeft()), frame));
            EXPECT_EQ(phone->childAt((frame.center() * scale).toPoint()), docked[k]);
        }
        EXPECT_TRUE(apart(dockFrames));
        // The keyboard goes down from a column to the dock's item drawn nearest under it, and back.
        const auto count = static_cast<std::int64_t>(docked.size());
        for (int column = 0; column < g.columns; ++column) {
            const double x = grid.left() + shape.gridPadding + (column + 0.5) * shape.cellWidth;
            std::int64_t nearest = 0;
            for (std::int64_t k = 1; k < count; ++k) {
                if (std::abs(dockFrames[static_cast<std::size_t>(k)].center().x() - x) <
                    std::abs(dockFrames[static_cast<std::size_t>(nearest)].center().x() - x)) {
                    nearest = k;
                }
            }
            // Halfway between two items (the middle column over an even dock) either is nearest.
            const auto distance = [&](std::int64_t k) { return std::abs(dockFrames[static_cast<std::size_t>(k)].center().x() - x); };
            EXPECT_NEAR(distance(geometry.dockSlotOfColumn(column, count)), distance(nearest), 1e-9) << "column " << column;
        }
        for (std::int64_t k = 0; k < count; ++k) EXPECT_EQ(geometry.dockSlotOfColumn(geometry.columnOfDockSlot(k, count), count), k) << k;

        // A folder opens over the screen with a whole page of its grid, each slot found again.
        view.setOpenFolder(gridmoor::FolderPath{2, 0});
        arranzo::FolderDetailView* folder = view.folderView();
        ASSERT_NE(folder, nullptr);
        const QRectF inScreen(0, 0, shape.screenWidth, shape.screenHeight);
        const QRectF panel = folder->panelRect();
        EXPECT_TRUE(within(panel, inScreen));
        EXPECT_TRUE(within(folder->previousButton()->frame(), inScreen));
        EXPECT_TRUE(within(folder->nextButton()->frame(), inScreen));
        const auto& folderCells = folder->cells();
        ASSERT_EQ(folderCells.size(), static_cast<std::size_t>(g.slotsPerFolderPage()));
        const QRectF folderGrid = folder->gridRect().translated(panel.topLeft());
        std::vector<QRectF> folderFrames;
        for (std::size_t k = 0; k < folderCells.size(); ++k) {
            const QRectF frame = frameOf(folderCells[k]).translated(-frameOf(folder).topLeft());
            folderFrames.push_back(frame);
            EXPECT_TRUE(within(frame, panel)) << "folder slot " << k;
            EXPECT_TRUE(within(folderCells[k]->iconRect().translated(frame.topLeft()), frame)) << "folder slot " << k;
            EXPECT_EQ(geometry.folderSlotAt(frame.center() - folderGrid.topLeft()), static_cast<int>(k)) << "folder slot " << k;
        }
        EXPECT_TRUE(apart(folderFrames));
    }
}

TEST(DevicePreview, AllPagesDrawsEachPageAtTheDevicesGridAndFindsItsSlots) {
    arranzo::test::qtApp();
    for (const Device& device : devices()) {
        SCOPED_TRACE(device.name);
        const HomeScreenGeometry& g = device.geometry;
        AllPagesView view(nullptr, 0.5);
        view.resize(2000, 1500);
        view.setIconState(fullLayout(g), g);
        using Hit = AllPagesView::Hit;

        const QRectF page = view.pageRect(1);
        EXPECT_NEAR(page.width(), g.screenWidth * 0.5, 1e-9);
        std::vector<QRectF> icons;
        for (const std::int64_t slot : view.shownSlots(1)) {
            const QRectF icon = view.iconRect(1, slot);
            icons.push_back(icon);
            EXPECT_TRUE(within(icon, page)) << slot;
            EXPECT_EQ(view.hitAt(icon.center()), (Hit{Hit::Kind::item, 1, slot, true})) << slot;
        }
        EXPECT_EQ(icons.size(), static_cast<std::size_t>(g.slotsPerPage()));
        EXPECT_TRUE(apart(icons));

        // The dock beneath the pages, holding all its items apart.
        const QRectF dock = view.dockRect();
        EXPECT_GE(dock.top(), std::max(view.pageRect(1).bottom(), view.pageRect(2).bottom()));
        std::vector<QRectF> docked;
        for (const std::int64_t k : view.shownSlots(0)) {
            const QRectF icon = view.itemRect(0, k);
            docked.push_back(icon);
            EXPECT_TRUE(within(icon, dock)) << k;
            EXPECT_EQ(view.hitAt(icon.center()).kind, Hit::Kind::dock) << k;
        }
        EXPECT_EQ(docked.size(), static_cast<std::size_t>(g.dockSlots));
        EXPECT_TRUE(apart(docked));

        // The folder opened in place lies in its page, a whole page of its grid shown.
        view.setOpenFolder(gridmoor::FolderPath{2, 0});
        ASSERT_TRUE(view.openFolder().has_value());
        const QRectF panel = view.folderRect();
        EXPECT_TRUE(within(panel, view.pageRect(2)));
        std::vector<QRectF> folderIcons;
        for (std::int64_t position = 0; position < g.slotsPerFolderPage(); ++position) {
            const QRectF icon = view.folderIconRect(position);
            folderIcons.push_back(icon);
            EXPECT_TRUE(within(icon, panel)) << position;
            EXPECT_EQ(view.hitAt(icon.center()), (Hit{Hit::Kind::folderItem, 2, 0, false, position})) << position;
        }
        EXPECT_TRUE(view.folderIconRect(g.slotsPerFolderPage()).isEmpty()) << "the next page's first is not shown";
        EXPECT_TRUE(apart(folderIcons));
    }
}
