// The phone preview drawn offscreen at scale 1 and probed pixel by pixel, with solid-colour
// icons, so that each app must be found at the centre of the cell it belongs in; then its
// behaviour: keys, drops, swipes, drags over the page buttons, renames, a page going away.

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QWheelEvent>

#include "ColorSort/PngWriter.hpp"
#include "Controller/WindowController.hpp"
#include "Controller/IconLibrary.hpp"
#include "LayoutModel/IconState.hpp"
#include "Planner/Find.hpp"
#include "PropertyList/JsonBridge.hpp"
#include "Views/Preview/PhonePreviewView.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"
#include "support/ManualScheduler.hpp"
#include "support/QtApp.hpp"
#include "support/ScratchDir.hpp"

using arranzo::PhonePreviewView;
using gridmoor::DropTarget;
using gridmoor::FolderPath;
namespace M = arranzo::PhoneMetrics;

namespace {

// Three pages: six apps, a widget, a folder of ten (two folder pages) and an app without an
// icon; thirty apps; one app. The dock: two apps and a folder.
const char* const layoutJson = R"([
  [{"bundleIdentifier": "dockA"}, {"bundleIdentifier": "dockB"},
   {"listType": "folder", "displayName": "Dock Stuff", "iconLists": [[{"bundleIdentifier": "dockC"}]]}],
  [{"bundleIdentifier": "p0", "displayName": "Zero"}, {"bundleIdentifier": "p1"}, {"bundleIdentifier": "p2"},
   {"bundleIdentifier": "p3"}, {"bundleIdentifier": "p4"}, {"bundleIdentifier": "p5"},
   {"iconType": "custom", "elementType": "widget", "gridSize": "small", "containerBundleIdentifier": "w"},
   {"listType": "folder", "displayName": "Tools", "iconLists": [
     [{"bundleIdentifier": "t0"}, {"bundleIdentifier": "t1"}, {"bundleIdentifier": "t2"}, {"bundleIdentifier": "t3"},
      {"bundleIdentifier": "t4"}, {"bundleIdentifier": "t5"}, {"bundleIdentifier": "t6"}, {"bundleIdentifier": "t7"},
      {"bundleIdentifier": "t8"}],
     [{"bundleIdentifier": "t9"}]]},
   {"bundleIdentifier": "noicon", "displayName": "No Icon"}],
  PAGE2,
  [{"bundleIdentifier": "last"}]
])";

gridmoor::IconState demoLayout() {
    std::string pageTwo = "[";
    for (int i = 0; i < 30; ++i) pageTwo += std::string(i ? "," : "") + R"({"bundleIdentifier": "q)" + std::to_string(i) + "\"}";
    pageTwo += "]";
    std::string json = layoutJson;
    json.replace(json.find("PAGE2"), 5, pageTwo);
    return gridmoor::IconState::fromPlistObject(gridmoor::plist::fromJson(gridmoor::plist::parseJson(json)));
}

// A distinct solid colour for every id.
QColor colourOf(const std::string& id) {
    const auto h = static_cast<int>(std::hash<std::string>()(id) % 360);
    return QColor::fromHsv(h, 200 + static_cast<int>(std::hash<std::string>()(id + "s") % 55), 230);
}

gridmoor::Bytes pngOf(const std::string& id) {
    const QColor c = colourOf(id);
    const std::array<std::uint8_t, 4> rgba{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                                           static_cast<std::uint8_t>(c.blue()), 255};
    return gridmoor::test::encodePng(60, 60, gridmoor::test::iconPixels(60, rgba, rgba, 0));
}

struct Preview {
    QApplication& app = arranzo::test::qtApp();
    gridmoor::test::ScratchDir scratch{"preview"};
    arranzo::test::ManualScheduler scheduler;
    arranzo::IconLibrary icons{std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler};
    PhonePreviewView view{&icons, 1.0};
    std::vector<std::pair<std::string, DropTarget>> moves;
    std::vector<std::pair<FolderPath, std::string>> renames;

    explicit Preview(bool editing = false) {
        const gridmoor::IconState layout = demoLayout();
        std::vector<std::string> ids = layout.allBundleIds();
        std::erase(ids, "noicon");
        icons.loadSynchronously(ids, gridmoor::IconCache::oneByOne([](const std::string& id) { return pngOf(id); }));
        if (editing) {
            view.setEditing(arranzo::PreviewEditing{[this](const std::string& id, const DropTarget& target) {
                                                        moves.emplace_back(id, target);
                                                        return true;
                                                    },
                                                    [this](const FolderPath& path, const std::string& name) { renames.emplace_back(path, name); },
                                                    nullptr, &arranzo::EditController::fixedReasons});
        }
        view.setIconState(layout, gridmoor::HomeScreenGeometry::iPhone);
        view.resize(view.sizeHint());
        view.setFixedTime(QTime(9, 41));
    }

    QImage render() const {
        QWidget* phone = view.phone();
        QImage image(phone->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        phone->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    void settle() { QCoreApplication::processEvents(); }
};

// The colour at a point of the phone (in points at scale 1, the pixel whose centre is nearest).
QColor at(const QImage& image, QPointF point) { return image.pixelColor(static_cast<int>(point.x()), static_cast<int>(point.y())); }

::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 4) {
    const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                            std::abs(actual.blue() - expected.blue())});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

// Centres, in phone points: page cells, dock slots, folder-icon miniatures.
QPointF cellIconCentre(int slot) {
    const arranzo::PageGeometry page(gridmoor::HomeScreenGeometry::iPhone);
    const int columns = page.columns();
    return {M::screenInset + M::gridPadding + (slot % columns) * page.cellWidth() + page.cellWidth() / 2,
            M::screenInset + M::gridTop + (slot / columns) * M::cellHeight + M::slotTop + M::iconSize / 2};
}
QPointF dockCentre(int slot, int count) {
    const double share = (M::screenWidth - 2 * M::dockSide - 2 * M::dockPadding) / count;
    return {M::screenInset + M::dockSide + M::dockPadding + (slot + 0.5) * share,
            M::screenInset + M::screenHeight - M::dockBottom - M::dockHeight / 2};
}
QPointF miniCentre(QPointF iconCentre, int i) {
    const double mini = 40.0 / 3;
    return {iconCentre.x() - 30 + 7 + (i % 3) * (mini + 3) + mini / 2, iconCentre.y() - 30 + 7 + (i / 3) * (mini + 3) + mini / 2};
}

QColor wallpaperAt(double screenY) {
    const double t = screenY / M::screenHeight;
    const auto mix = [t](double a, double b) { return static_cast<int>(std::lround((a + (b - a) * t) * 255)); };
    return QColor(mix(0.16, 0.07), mix(0.20, 0.08), mix(0.38, 0.16));
}

}  // namespace

TEST(PhonePreview, DrawsEachIconInTheCellItBelongsTo) {
    Preview p;
    const QImage page = p.render();
    ASSERT_EQ(page.size(), QSize(417, 876));
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(near(at(page, cellIconCentre(i)), colourOf("p" + std::to_string(i)))) << i;
    // The small widget after six apps takes the right half of rows 2 and 3; the folder and the
    // app after it flow into the first free cells, row 3 on the left.
    // The folder's miniature: its first nine apps in a 3 × 3 grid.
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(near(at(page, miniCentre(cellIconCentre(8), i)), colourOf("t" + std::to_string(i)))) << i;
    // An app without an icon: white at 18 % over the wallpaper.
    const QPointF hole = cellIconCentre(9);
    const QColor paper = wallpaperAt(hole.y() - M::screenInset);
    const auto lift = [](const QColor& under, double alpha) {
        const auto mix = [alpha](int c) { return static_cast<int>(std::lround(c * (1 - alpha) + 255 * alpha)); };
        return QColor(mix(under.red()), mix(under.green()), mix(under.blue()));
    };
    EXPECT_TRUE(near(at(page, hole), lift(paper, 0.18), 3));
    // The widget: one frosted tile from the icon edge of cell 6 to that of cell 11, white at 20 %
    // over a shade of black at 8 %.
    const QRectF tile(cellIconCentre(6) - QPointF(30, 30), cellIconCentre(11) + QPointF(30, 30));
    const auto frosted = [&](const QColor& under) {
        const auto shade = [](int c) { return static_cast<int>(std::lround(c * 0.92)); };
        return lift(QColor(shade(under.red()), shade(under.green()), shade(under.blue())), 0.20);
    };
    for (const QPointF point : {tile.center(), QPointF(tile.right() - 8, tile.bottom() - 30), QPointF(tile.left() + 70, tile.top() + 8)}) {
        EXPECT_TRUE(near(at(page, point), frosted(wallpaperAt(point.y() - M::screenInset)), 3)) << point.x() << "," << point.y();
    }
    EXPECT_TRUE(near(at(page, tile.topLeft() - QPointF(3, 3)), wallpaperAt(tile.top() - 3 - M::screenInset), 3));
    EXPECT_TRUE(near(at(page, tile.bottomRight() + QPointF(3, 3)), wallpaperAt(tile.bottom() + 3 - M::screenInset), 3));
    // The dock: two apps and the folder's miniature.
    EXPECT_TRUE(near(at(page, dockCentre(0, 3)), colourOf("dockA")));
    EXPECT_TRUE(near(at(page, dockCentre(1, 3)), colourOf("dockB")));
    EXPECT_TRUE(near(at(page, miniCentre(dockCentre(2, 3), 0)), colourOf("dockC")));
    // Three dots, the first one lit.
    const double dotsY = M::screenInset + (662 + 738) / 2.0;
    for (int i = 0; i < 3; ++i) {
        const QColor dot = at(page, {M::screenInset + 196.5 - (3 * 7 + 2 * 9) / 2.0 + i * 16 + 3.5, dotsY});
        EXPECT_EQ(dot.lightness() > 240, i == 0) << "dot " << i << " " << dot.name().toStdString();
        EXPECT_GT(dot.lightness(), 100) << i;
    }
    // The wallpaper's gradient at the top and the bottom.
    EXPECT_TRUE(near(at(page, {M::screenInset + 100, M::screenInset + 70}), wallpaperAt(70.5), 2));
    EXPECT_TRUE(near(at(page, {M::screenInset + 196, M::screenInset + 848}), wallpaperAt(848.5), 2));
    // The phone's body is black, the corner outside it transparent.
    EXPECT_EQ(at(page, {4, 438}), QColor(Qt::black));
    EXPECT_EQ(page.pixelColor(0, 0).alpha(), 0);
}

TEST(PhonePreview, DrawsTheFirst24ItemsOfAFullPageAndTheOpenFolder) {
    Preview p;
    p.view.showPage(1);
    ASSERT_EQ(p.view.pageGrid()->cells().size(), 24u);
    QImage page = p.render();
    for (int i : {0, 5, 23}) EXPECT_TRUE(near(at(page, cellIconCentre(i)), colourOf("q" + std::to_string(i)))) << i;
    const double dotsY = M::screenInset + (662 + 738) / 2.0;
    EXPECT_GT(at(page, {M::screenInset + 196.5, dotsY}).lightness(), 240);  // the middle of three dots

    p.view.showPage(0);
    p.view.setOpenFolder(FolderPath{1, 7});
    ASSERT_NE(p.view.folderView(), nullptr);
    page = p.render();
    const QRectF panel = p.view.folderView()->panelRect().translated(M::screenInset, M::screenInset);
    for (int i = 0; i < 9; ++i) {
        const QPointF centre(panel.left() + M::folderPadding + (i % 3) * M::folderCellWidth + M::folderCellWidth / 2,
                             panel.top() + M::folderPadding + (i / 3) * M::folderCellHeight + M::slotTop + 30);
        EXPECT_TRUE(near(at(page, centre), colourOf("t" + std::to_string(i)), 6)) << i;
    }
    EXPECT_TRUE(p.view.folderView()->previousButton() && !p.view.folderView()->previousButton()->enabledState());
    EXPECT_TRUE(p.view.folderView()->nextButton()->enabledState());
}

TEST(PhonePreview, RevealsAFoundAppOnItsPageAndInItsFoldersPage) {
    Preview p;
    p.view.showPage(2);
    // "t9" stands on the second page of the folder "Tools", on the first page.
    const auto matches = gridmoor::findApps(p.view.iconState(), "T9");
    ASSERT_EQ(matches.size(), 1u);
    p.view.reveal(matches.front());
    EXPECT_EQ(p.view.page(), 0);
    EXPECT_EQ(p.view.openFolder(), (FolderPath{1, 7}));
    ASSERT_NE(p.view.folderView(), nullptr);
    EXPECT_EQ(p.view.folderView()->page(), 1);
    EXPECT_EQ(p.view.highlighted(), "t9");
    // The ring: the accent colour just outside the icon's left edge, in the folder's first cell.
    const QImage page = p.render();
    const QRectF panel = p.view.folderView()->panelRect().translated(M::screenInset, M::screenInset);
    const QRectF cell(panel.left() + M::folderPadding, panel.top() + M::folderPadding, M::folderCellWidth, M::folderCellHeight);
    const double iconLeft = cell.center().x() - 30;
    EXPECT_TRUE(near(at(page, {iconLeft - 3.5, cell.top() + M::slotTop + 30}), arranzo::Theme::accent(), 40));

    // A loose app on another page: there, with the folder closed.
    p.view.reveal(gridmoor::findApps(p.view.iconState(), "q3").front());
    EXPECT_EQ(p.view.page(), 1);
    EXPECT_FALSE(p.view.openFolder().has_value());
    p.view.reveal(std::nullopt);
    EXPECT_FALSE(p.view.highlighted().has_value());
}

TEST(PhonePreview, KeysTurnPagesAndCloseFoldersOrPassOn) {
    Preview p;
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&p.view, &event);
        p.settle();
        return event.isAccepted();
    };
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool taken;
        int page;
    };
    const Step steps[] = {
        {Qt::Key_PageUp, Qt::NoModifier, false, 0},  // the first page: nothing before it
        {Qt::Key_Escape, Qt::NoModifier, false, 0},  // no folder open
        {Qt::Key_PageDown, Qt::NoModifier, true, 1},
        {Qt::Key_Right, Qt::ControlModifier, true, 2},
        {Qt::Key_PageDown, Qt::NoModifier, false, 2},  // the last page
        {Qt::Key_Left, Qt::ControlModifier, true, 1},
        {Qt::Key_PageUp, Qt::NoModifier, true, 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(press(step.key, step.modifiers), step.taken) << step.key;
        EXPECT_EQ(p.view.page(), step.page) << step.key;
    }
    EXPECT_FALSE(p.view.cursor().has_value());  // turning pages shows no ring
    p.view.setOpenFolder(FolderPath{0, 2});  // the dock's folder
    ASSERT_NE(p.view.folderView(), nullptr);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(p.view.openFolder().has_value());
    EXPECT_EQ(p.view.folderView(), nullptr);
}

TEST(PhonePreview, TheKeyboardMovesARingCarriesAppsAndOpensFolders) {
    Preview p(true);
    const auto press = [&](int key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(&p.view, &event);
            p.settle();
        }
    };
    using arranzo::PreviewCursor;
    const auto at = [](std::int64_t list, std::int64_t slot, std::optional<FolderPath> folder = std::nullopt) {
        return std::optional(PreviewCursor{list, slot, folder});
    };
    // Page 1 as the phone lays it out: p0–p3; p4, p5 and the widget's block (two rows); Tools, No Icon.
    press(Qt::Key_Right);  // the first arrow shows the ring
    EXPECT_EQ(p.view.cursor(), at(1, 0));
    press(Qt::Key_Down);
    EXPECT_EQ(p.view.cursor(), at(1, 4));
    press(Qt::Key_Right, 2);
    EXPECT_EQ(p.view.cursor(), at(1, 6));  // the widget is one stop
    press(Qt::Key_Down);
    EXPECT_EQ(p.view.cursor(), at(0, 2));  // nothing below the widget: the dock, under it
    press(Qt::Key_Up);
    EXPECT_EQ(p.view.cursor(), at(1, 6));
    press(Qt::Key_Left);
    press(Qt::Key_Down);
    EXPECT_EQ(p.view.cursor(), at(1, 8));  // below p5: No Icon
    press(Qt::Key_Down);
    EXPECT_EQ(p.view.cursor(), at(0, 1));

    // Return opens a folder with the ring on its first app; Escape closes it, the ring on it.
    press(Qt::Key_Up);
    press(Qt::Key_Left);
    EXPECT_EQ(p.view.cursor(), at(1, 7));
    press(Qt::Key_Return);
    EXPECT_EQ(p.view.openFolder(), FolderPath(1, 7));
    EXPECT_EQ(p.view.cursor(), at(1, 0, FolderPath{1, 7}));
    press(Qt::Key_Right, 9);  // on to the folder's second page
    EXPECT_EQ(p.view.folderView()->page(), 1);
    press(Qt::Key_Escape);
    EXPECT_FALSE(p.view.openFolder().has_value());
    EXPECT_EQ(p.view.cursor(), at(1, 7));
    press(Qt::Key_F2);
    EXPECT_EQ(p.view.openFolder(), FolderPath(1, 7));  // open, its name ready to be typed
    press(Qt::Key_Escape);
    EXPECT_EQ(p.view.cursor(), at(1, 7));

    // Space picks p0 up; the arrows carry it past the page's last item to the next page; Space drops it.
    press(Qt::Key_Up, 2);
    EXPECT_EQ(p.view.cursor(), at(1, 0));
    press(Qt::Key_Space);
    EXPECT_EQ(p.view.carried(), "p0");
    press(Qt::Key_Right, 9);
    EXPECT_EQ(p.view.cursor(), at(1, 9));  // after the last item
    press(Qt::Key_Right);
    EXPECT_EQ(p.view.cursor(), at(2, 0));
    EXPECT_EQ(p.view.page(), 1);
    EXPECT_TRUE(p.moves.empty());
    press(Qt::Key_Space);
    ASSERT_EQ(p.moves.size(), 1u);
    EXPECT_EQ(p.moves.back(), (std::pair<std::string, DropTarget>{"p0", DropTarget{DropTarget::Page{2, 0}}}));
    EXPECT_FALSE(p.view.carried().has_value());

    // Carried onto a folder it goes in; Escape puts a carried app back with no move.
    EXPECT_EQ(p.view.cursor(), at(1, 0));  // back on p0, which the recording editor left in place
    press(Qt::Key_Space);
    press(Qt::Key_Right, 7);
    press(Qt::Key_Return);
    EXPECT_EQ(p.moves.back(), (std::pair<std::string, DropTarget>{"p0", DropTarget{DropTarget::Folder{{1, 7}, std::nullopt}}}));
    press(Qt::Key_Space);
    press(Qt::Key_Right);
    press(Qt::Key_Escape);
    EXPECT_FALSE(p.view.carried().has_value());
    EXPECT_EQ(p.moves.size(), 2u);
}

TEST(PhonePreview, EachDropPlaceCallsMoveWithItsTarget) {
    Preview p(true);
    p.view.show();
    const auto drop = [&](QWidget* target, QPointF pixels) {
        QMimeData mime;
        mime.setText("dockA");
        QDragEnterEvent enter(pixels.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent event(pixels, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    arranzo::PageGridView* grid = p.view.pageGrid();
    const auto& cells = grid->cells();
    struct Case {
        const char* name;
        std::function<std::pair<QWidget*, QPointF>()> where;
        DropTarget expected;
    };
    const auto centreOf = [](QWidget* w) { return std::pair<QWidget*, QPointF>(w, QPointF(w->rect().center())); };
    const std::vector<Case> cases = {
        {"an app's cell", [&] { return centreOf(cells[2]); }, DropTarget{DropTarget::Page{1, 2}}},
        {"a folder's cell", [&] { return centreOf(cells[7]); }, DropTarget{DropTarget::Folder{{1, 7}, std::nullopt}}},
        {"an empty cell", [&] { return std::pair<QWidget*, QPointF>(grid, cellIconCentre(20) - QPointF(M::screenInset, M::screenInset + M::gridTop)); },
         DropTarget{DropTarget::Page{1, std::nullopt}}},
        {"a cell of the open folder",
         [&] {
             p.view.setOpenFolder(FolderPath{1, 7});
             return centreOf(p.view.folderView()->cells()[4]);
         },
         DropTarget{DropTarget::Folder{{1, 7}, 4}}},
        {"an empty cell of the open folder's second page",
         [&] {
             p.view.folderView()->turnTo(1);
             p.settle();
             const QRectF panel = p.view.folderView()->panelRect();
             return std::pair<QWidget*, QPointF>(p.view.folderView(), panel.bottomRight() - QPointF(M::folderPadding + 20, M::folderPadding + 20));
         },
         DropTarget{DropTarget::Folder{{1, 7}, std::nullopt}}},
        {"the open folder's second page, first cell", [&] { return centreOf(p.view.folderView()->cells()[0]); },
         DropTarget{DropTarget::Folder{{1, 7}, 9}}},
        {"the backdrop", [&] { return std::pair<QWidget*, QPointF>(p.view.folderView(), QPointF(20, 20)); },
         DropTarget{DropTarget::Page{1, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.moves.clear();
        const auto [widget, point] = c.where();
        EXPECT_TRUE(drop(widget, point));
        ASSERT_EQ(p.moves.size(), 1u);
        EXPECT_EQ(p.moves[0].first, "dockA");
        EXPECT_EQ(p.moves[0].second, c.expected);
    }
    // An occupied cell's grid position is not the grid's to take.
    p.view.setOpenFolder(std::nullopt);
    p.moves.clear();
    EXPECT_FALSE(drop(p.view.pageGrid(), cellIconCentre(1) - QPointF(M::screenInset, M::screenInset + M::gridTop)));
    EXPECT_TRUE(p.moves.empty());
}

TEST(PhonePreview, DroppingOntoTheMiddleOfAnAppMakesAFolder) {
    Preview p(true);
    std::vector<std::pair<std::string, std::string>> folders;
    p.view.setEditing(arranzo::PreviewEditing{[&p](const std::string& id, const DropTarget& target) {
                                                  p.moves.emplace_back(id, target);
                                                  return true;
                                              },
                                              [](const FolderPath&, const std::string&) {},
                                              [&folders](const std::string& dragged, const std::string& onto) {
                                                  folders.emplace_back(dragged, onto);
                                                  return true;
                                              },
                                              &arranzo::EditController::fixedReasons});
    p.view.show();
    const auto drop = [](QWidget* target, QPointF at, const char* id) {
        QMimeData mime;
        mime.setText(id);
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent event(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    arranzo::IconSlotView* cell = p.view.pageGrid()->cells()[2];  // "p2"
    const QRectF icon = cell->iconRect();
    const double scale = cell->scale();  // pixels per point
    EXPECT_TRUE(drop(cell, icon.center() * scale, "p0"));
    EXPECT_EQ(folders, (std::vector<std::pair<std::string, std::string>>{{"p0", "p2"}}));
    EXPECT_TRUE(p.moves.empty());
    // Near the icon's edge it is a move to before it. Onto itself (a drag let go where it began)
    // it is nothing: no edit is counted for a layout that did not change.
    EXPECT_TRUE(drop(cell, QPointF(icon.left() + 3, icon.center().y()) * scale, "p0"));
    EXPECT_FALSE(drop(cell, icon.center() * scale, "p2"));
    EXPECT_EQ(p.moves.size(), 1u);
    EXPECT_EQ(folders.size(), 1u);
}

TEST(PhonePreview, ASwipeTurnsOnePageAndAWheelPassesOn) {
    Preview p;
    p.view.show();
    QWidget* phone = p.view.phone();
    const QPointF inside = phone->mapToGlobal(QPointF(200, 400));
    const auto wheel = [&](Qt::ScrollPhase phase, double dx) {
        QWheelEvent event(QPointF(200, 400), inside, QPoint(qRound(dx), 0), QPoint(qRound(dx * 8), 0), Qt::NoButton, Qt::NoModifier,
                          phase, false);
        const bool swallowed = p.view.swipeCatcher()->handle(phone, event);
        p.settle();
        return swallowed;
    };
    // Fingers moving left 25 points: nothing yet; on to 31: the next page; further: no more.
    EXPECT_TRUE(wheel(Qt::ScrollBegin, 10));
    EXPECT_TRUE(wheel(Qt::ScrollUpdate, 15));
    EXPECT_EQ(p.view.page(), 0);
    EXPECT_TRUE(wheel(Qt::ScrollUpdate, 6));
    EXPECT_EQ(p.view.page(), 1);
    EXPECT_TRUE(wheel(Qt::ScrollUpdate, 60));
    EXPECT_TRUE(wheel(Qt::ScrollEnd, 0));
    EXPECT_EQ(p.view.page(), 1);
    EXPECT_TRUE(wheel(Qt::ScrollMomentum, 80));  // the glide is swallowed and turns nothing
    EXPECT_EQ(p.view.page(), 1);
    EXPECT_FALSE(wheel(Qt::NoScrollPhase, 120));  // a mouse wheel
    EXPECT_EQ(p.view.page(), 1);
    // Outside the phone, nothing is swallowed.
    QWheelEvent outside(QPointF(), phone->mapToGlobal(QPointF(-50, 400)), QPoint(40, 0), QPoint(320, 0), Qt::NoButton,
                        Qt::NoModifier, Qt::ScrollBegin, false);
    EXPECT_FALSE(p.view.swipeCatcher()->handle(phone, outside));
}

TEST(PhonePreview, ADragOverAPageButtonTurnsOnePageAtMostEveryHalfSecond) {
    Preview p(true);
    auto now = std::chrono::steady_clock::time_point(std::chrono::seconds(100));
    p.view.setClock([&] { return now; });
    const auto hover = [&](QWidget* button) {
        QMimeData mime;
        mime.setText("p0");
        QDragEnterEvent event(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &event);
        p.settle();
        return event.isAccepted();
    };
    EXPECT_FALSE(hover(p.view.nextButton()));  // the drop itself is refused
    EXPECT_EQ(p.view.page(), 1);
    now += std::chrono::milliseconds(300);
    hover(p.view.nextButton());
    EXPECT_EQ(p.view.page(), 1);
    now += std::chrono::milliseconds(250);
    hover(p.view.nextButton());
    EXPECT_EQ(p.view.page(), 2);
    EXPECT_TRUE(p.moves.empty());
}

TEST(PhonePreview, RenamesOnlyToANewName) {
    Preview p(true);
    p.view.setOpenFolder(FolderPath{1, 7});
    QLineEdit* title = p.view.folderView()->titleField();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Tools");
    title->setText("  \n ");
    p.view.folderView()->commitName();
    EXPECT_EQ(title->text(), "Tools");  // white space gives the old name back
    title->setText("Tools ");
    p.view.folderView()->commitName();
    EXPECT_TRUE(p.renames.empty());
    title->setText(" Utilities ");
    p.view.folderView()->commitName();
    ASSERT_EQ(p.renames.size(), 1u);
    EXPECT_EQ(p.renames[0], (std::pair{FolderPath{1, 7}, std::string("Utilities")}));
    // Read-only, the folder has a title but no field.
    Preview readOnly;
    readOnly.view.setOpenFolder(FolderPath{1, 7});
    EXPECT_EQ(readOnly.view.folderView()->titleField(), nullptr);
}

TEST(PhonePreview, KeepsThePageWhenTheLayoutLosesItsLastPage) {
    Preview p;
    p.view.showPage(2);
    gridmoor::IconState shorter = p.view.iconState();
    shorter.lists.pop_back();
    p.view.setIconState(shorter, gridmoor::HomeScreenGeometry::iPhone);
    EXPECT_EQ(p.view.page(), 1);  // at once, without waiting for a turn
    ASSERT_NE(p.view.pageGrid(), nullptr);
    EXPECT_EQ(p.view.pageGrid()->list(), 2);
    EXPECT_EQ(p.view.pageGrid()->frame().topLeft(), QPointF(0, M::gridTop));
    EXPECT_FALSE(p.view.nextButton()->enabledState());

    gridmoor::IconState none = shorter;
    none.lists.resize(1);
    p.view.setIconState(none, gridmoor::HomeScreenGeometry::iPhone);
    EXPECT_EQ(p.view.page(), 0);
    EXPECT_EQ(p.view.pageGrid(), nullptr);
    EXPECT_FALSE(p.view.previousButton()->enabledState());
    EXPECT_FALSE(p.view.nextButton()->enabledState());
}
