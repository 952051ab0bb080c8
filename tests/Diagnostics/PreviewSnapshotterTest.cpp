// Preview snapshots: one file per page, the first folder on the pages, the summary line.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "Diagnostics/PreviewSnapshotter.hpp"
#include "Views/Preview/PhonePreviewView.hpp"
#include "PropertyList/JsonBridge.hpp"
#include "support/ManualScheduler.hpp"
#include "support/QtApp.hpp"
#include "support/ScratchDir.hpp"

#include <map>

namespace fs = std::filesystem;

namespace {

gridmoor::IconState layoutOf(const std::string& json) {
    return gridmoor::IconState::fromPlistObject(gridmoor::plist::fromJson(gridmoor::plist::parseJson(json)));
}

std::set<std::string> filesIn(const fs::path& directory) {
    std::set<std::string> names;
    if (fs::exists(directory)) {
        for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace

TEST(PreviewSnapshotter, WritesAFilePerPageAndOneForTheFirstFolderOnThePages) {
    arranzo::test::qtApp();
    struct Case {
        const char* name;
        const char* layout;
        std::set<std::string> files;
        const char* summary;
    };
    const Case cases[] = {
        {"three pages, no folder", R"([[{"bundleIdentifier": "a"}], [{"bundleIdentifier": "b"}], [{"bundleIdentifier": "c"}, {"bundleIdentifier": "d"}], [{"bundleIdentifier": "e"}]])",
         {"page-1.png", "page-2.png", "page-3.png"}, "snapshot: dock 1, pages [1, 2, 1], apps 5, icons 0\n"},
        {"a folder only in the dock", R"([[{"listType": "folder", "displayName": "F", "iconLists": [[{"bundleIdentifier": "a"}]]}], [{"bundleIdentifier": "b"}]])",
         {"page-1.png"}, "snapshot: dock 1, pages [1], apps 2, icons 0\n"},
        {"a folder on the second page", R"([[], [{"bundleIdentifier": "a"}], [{"listType": "folder", "displayName": "F", "iconLists": [[{"bundleIdentifier": "b"}]]}]])",
         {"page-1.png", "page-2.png", "folder.png"}, "snapshot: dock 0, pages [1, 1], apps 2, icons 0\n"},
        {"no pages", R"([[{"bundleIdentifier": "a"}]])", {}, "snapshot: dock 1, pages [], apps 1, icons 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gridmoor::test::ScratchDir scratch("snapshots");
        arranzo::test::ManualScheduler scheduler;
        arranzo::IconLibrary icons(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
        const fs::path out = scratch / "out" / "deeper";
        testing::internal::CaptureStderr();
        arranzo::PreviewSnapshotter::write({"Phone", "18.0", layoutOf(c.layout)}, icons, gridmoor::IconCache::oneByOne([](const std::string&) { return gridmoor::Bytes{}; }),
                                           out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.summary);
        EXPECT_EQ(filesIn(out), c.files);
        for (const std::string& file : c.files) {
            const QImage image(QString::fromStdString((out / file).string()));
            EXPECT_EQ(image.size(), file == "folder.png" ? QSize(393, 852) : QSize(497, 876)) << file;
        }
    }
}

TEST(PreviewSnapshotter, RaisesWhenTheFolderCannotBeMade) {
    arranzo::test::qtApp();
    gridmoor::test::ScratchDir scratch("snapshots");
    arranzo::test::ManualScheduler scheduler;
    arranzo::IconLibrary icons(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
    scratch.file("taken", "a file");
    EXPECT_ANY_THROW(arranzo::PreviewSnapshotter::write({"Phone", "18.0", layoutOf(R"([[], [{"bundleIdentifier": "a"}]])")}, icons,
                                                        gridmoor::IconCache::oneByOne([](const std::string&) { return gridmoor::Bytes{}; }), scratch / "taken" / "out"));
}

// At a device pixel ratio of 2 an icon is drawn from its full-size image: an icon of one-pixel
// stripes, 120 pixels wide, keeps its stripes in a snapshot at ratio 2 (60 points at twice the
// pixels), where at ratio 1 they can only blur into grey, and an image scaled up from that would too.
TEST(PreviewSnapshotter, DrawsIconsFromTheirFullImagesAtRatioTwo) {
    arranzo::test::qtApp();
    QImage stripes(120, 120, QImage::Format_RGB32);
    for (int x = 0; x < 120; ++x) {
        for (int y = 0; y < 120; ++y) stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(stripes.save(&buffer, "PNG"));
    const gridmoor::Bytes bytes(png.begin(), png.end());
    const auto contrast = [](const QImage& page, QPoint centre) {
        int most = 0;
        for (int x = centre.x() - 10; x < centre.x() + 10; ++x) {
            most = std::max(most, std::abs(qGray(page.pixel(x, centre.y())) - qGray(page.pixel(x + 1, centre.y()))));
        }
        return most;
    };
    std::map<qreal, int> contrastAt;
    for (const qreal ratio : {1.0, 2.0}) {
        gridmoor::test::ScratchDir scratch("snapshots-ratio");
        arranzo::test::ManualScheduler scheduler;
        arranzo::IconLibrary icons(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
        testing::internal::CaptureStderr();
        arranzo::PreviewSnapshotter::write({"Phone", "18.0", layoutOf(R"([[], [{"bundleIdentifier": "s"}]])")}, icons,
                                           gridmoor::IconCache::oneByOne([&](const std::string&) { return bytes; }), scratch / "out", ratio);
        testing::internal::GetCapturedStderr();
        const QImage page(QString::fromStdString((scratch / "out" / "page-1.png").string()));
        ASSERT_EQ(page.size(), QSize(497, 876) * ratio);
        // The first cell's icon, in points: the page button and its gap, the screen's inset, the
        // grid's padding and top.
        const QPointF iconCentre(24 + 16 + 12 + 22 + 87.25 / 2, 12 + 86 + 8 + 30);
        contrastAt[ratio] = contrast(page, (iconCentre * ratio).toPoint());
    }
    EXPECT_LT(contrastAt[1.0], 100);  // blurred: the stripes are finer than a pixel
    EXPECT_GT(contrastAt[2.0], 200);  // sharp: a pixel each
}

namespace {

gridmoor::Bytes pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return gridmoor::Bytes(png.begin(), png.end());
}

// A snapshot of one app, "Readable", on the phone's wallpaper `wallpaper`: its first page and,
// when `folder`, the folder it is in.
std::map<std::string, QImage> snapshotOn(const QImage& wallpaper, bool folder = false) {
    gridmoor::test::ScratchDir scratch("snapshots-wallpaper");
    arranzo::test::ManualScheduler scheduler;
    arranzo::IconLibrary icons(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
    icons.loadWallpaperSynchronously("phone", [&] { return pngOf(wallpaper); });
    const char* layout = folder ? R"([[], [{"listType": "folder", "displayName": "F", "iconLists": [[{"bundleIdentifier": "a", "displayName": "Readable"}]]}]])"
                                : R"([[], [{"bundleIdentifier": "a", "displayName": "Readable"}]])";
    testing::internal::CaptureStderr();
    arranzo::PreviewSnapshotter::write({"Phone", "18.0", layoutOf(layout)}, icons,
                                       gridmoor::IconCache::oneByOne([](const std::string&) { return gridmoor::Bytes{}; }), scratch / "out");
    testing::internal::GetCapturedStderr();
    std::map<std::string, QImage> out;
    for (const char* name : {"page-1", "folder"}) {
        const fs::path file = scratch / "out" / (std::string(name) + ".png");
        if (fs::exists(file)) out[name] = QImage(QString::fromStdString(file.string()));
    }
    return out;
}

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance && std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

// The phone's wallpaper stands behind the page where no icon stands, fitted to the screen; behind
// an open folder it is blurred and dimmed.
TEST(PreviewSnapshotter, DrawsThePhonesWallpaperBehindThePageAndBlurredBehindAFolder) {
    arranzo::test::qtApp();
    // Twice the screen's points, orange above and green below, as a phone renders it.
    QImage wallpaper(786, 1704, QImage::Format_RGB32);
    wallpaper.fill(QColor(255, 140, 0));
    for (int y = 852; y < 1704; ++y) {
        for (int x = 0; x < 786; ++x) wallpaper.setPixel(x, y, qRgb(0, 160, 80));
    }
    const auto shots = snapshotOn(wallpaper);
    const QImage& page = shots.at("page-1");
    // The screen starts 52 points in (the page button, its gap and the screen's inset) and 12 down.
    const auto onScreen = [&](int x, int y) { return page.pixelColor(52 + x, 12 + y); };
    EXPECT_TRUE(near(onScreen(196, 300), QColor(255, 140, 0), 3)) << onScreen(196, 300).name().toStdString();
    EXPECT_TRUE(near(onScreen(300, 420), QColor(255, 140, 0), 3));
    EXPECT_TRUE(near(onScreen(196, 600), QColor(0, 160, 80), 3)) << onScreen(196, 600).name().toStdString();

    const auto folderShots = snapshotOn(wallpaper, true);
    const QImage& folder = folderShots.at("folder");
    // Far from the edge between the colours and from the panel: the colour, dimmed by a quarter.
    EXPECT_TRUE(near(folder.pixelColor(30, 60), QColor(191, 105, 0), 12)) << folder.pixelColor(30, 60).name().toStdString();
    EXPECT_TRUE(near(folder.pixelColor(30, 800), QColor(0, 120, 60), 12)) << folder.pixelColor(30, 800).name().toStdString();
    // Blurred: halfway down, the two colours run into each other.
    const QColor edge = folder.pixelColor(30, 426);
    EXPECT_GT(edge.red(), 30);
    EXPECT_GT(edge.green(), 90);
}

// White labels stay readable on a white wallpaper: their shadow gives the letters a dark edge.
TEST(PreviewSnapshotter, KeepsLabelsReadableOnAWhiteWallpaper) {
    arranzo::test::qtApp();
    QImage white(393, 852, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QImage page = snapshotOn(white).at("page-1");
    // The label under the first cell's icon (its centre 117 points in, its bottom 166 down).
    int darkest = 255;
    for (int y = 166; y < 190; ++y) {
        for (int x = 84; x < 152; ++x) darkest = std::min(darkest, qGray(page.pixel(x, y)));
    }
    EXPECT_LE(darkest, 120);  // against the white letters, a contrast of more than 4 to 1
    // The status bar's time and symbols turn dark, as the phone's do on a light wallpaper.
    int darkestStatus = 255;
    for (int y = 12 + 10; y < 12 + 44; ++y) {
        for (int x = 52 + 20; x < 52 + 120; ++x) darkestStatus = std::min(darkestStatus, qGray(page.pixel(x, y)));
    }
    EXPECT_LE(darkestStatus, 60);
    // Away from the label, the wallpaper's own white.
    EXPECT_EQ(qGray(page.pixel(52 + 300, 12 + 600)), 255);
}

// A preview kept open while the phone's wallpaper changes from dark to white follows it: the
// status bar turns dark with the new one, not as the old one was judged.
TEST(PreviewSnapshotter, AnOpenPreviewFollowsANewWallpaper) {
    arranzo::test::qtApp();
    gridmoor::test::ScratchDir scratch("preview-new-wallpaper");
    arranzo::test::ManualScheduler scheduler;
    arranzo::IconLibrary icons(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
    arranzo::PhonePreviewView view(&icons, 1.0);
    view.setIconState(layoutOf(R"([[], [{"bundleIdentifier": "a"}]])"), gridmoor::HomeScreenGeometry::iPhone);
    view.resize(view.sizeHint());
    const auto darkestStatus = [&] {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int darkest = 255;
        for (int y = 12 + 10; y < 12 + 44; ++y) {
            for (int x = 52 + 20; x < 52 + 120; ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
        }
        return darkest;
    };
    for (const QColor colour : {QColor(20, 20, 60), QColor(Qt::white)}) {
        QImage wallpaper(393, 852, QImage::Format_RGB32);
        wallpaper.fill(colour);
        icons.loadWallpaperSynchronously("phone", [&] { return pngOf(wallpaper); });
        const int darkest = darkestStatus();
        if (colour == Qt::white) {
            EXPECT_LE(darkest, 60);
        } else {
            EXPECT_LE(darkest, 30);  // the dark wallpaper itself, under white text
        }
    }
}
