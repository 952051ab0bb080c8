// Where the main window opens: fitted to the screen and centred the first time, then where it
// was closed, unless that place is on no screen any more.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include "Views/Window/WindowPlacement.hpp"
#include "support/QtApp.hpp"
#include "support/ScratchDir.hpp"

using arranzo::WindowPlacement::centred;
using arranzo::WindowPlacement::onScreen;
using arranzo::WindowPlacement::widened;

namespace {

const QSize preferred(600, 1118), minimum(600, 635);
const QMargins frame(4, 32, 4, 4);

}  // namespace

TEST(WindowPlacement, TheFirstWindowFitsItsScreenAndIsCentred) {
    struct Case {
        const char* name;
        QRect available;
        QRect expected;  // the frame's corner, the inside's size
    };
    const Case cases[] = {
        {"a laptop", QRect(0, 0, 1366, 768), QRect(379, 0, 600, 732)},
        {"under a top panel", QRect(0, 27, 1920, 1053), QRect(656, 27, 600, 1017)},
        {"tall enough for all of it", QRect(0, 0, 1440, 1300), QRect(416, 73, 600, 1118)},
        {"the second screen", QRect(1920, 0, 1280, 1024), QRect(2256, 0, 600, 988)},
        {"a laptop under a 32 px top bar", QRect(0, 32, 1366, 700), QRect(379, 32, 600, 664)},
        {"too small: never below the minimum", QRect(0, 0, 800, 600), QRect(96, 0, 600, 635)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centred(preferred, minimum, c.available, frame), c.expected) << c.name;
    }
}

TEST(WindowPlacement, ARememberedPlaceIsKeptFittedOrDropped) {
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        const char* name;
        QRect saved;
        std::optional<QRect> expected;
    };
    const Case cases[] = {
        {"on the first screen", QRect(100, 50, 700, 900), QRect(100, 50, 700, 900)},
        {"on the second screen", QRect(2000, 10, 600, 800), QRect(2000, 10, 600, 800)},
        {"too tall: reduced and moved up", QRect(100, 500, 600, 1118), QRect(100, 0, 600, 1044)},
        {"hanging off the right edge: moved in", QRect(2800, 10, 600, 800), QRect(2592, 10, 600, 800)},
        {"on a screen since unplugged", QRect(3400, 100, 600, 800), std::nullopt},
        {"a size the user chose, below the old minimum", QRect(300, 40, 640, 700), QRect(300, 40, 640, 700)},
        {"title bar above every screen", QRect(100, -400, 600, 800), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(onScreen(c.saved, screens, minimum, frame), c.expected) << c.name;
    }
}

TEST(WindowPlacement, ReopensWhereItWasClosed) {
    arranzo::test::qtApp();
    gridmoor::test::ScratchDir scratch{"placement"};
    QSettings settings(QString::fromStdString((scratch / "Arranzo.conf").string()), QSettings::IniFormat);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    // The first time: centred, no larger than the screen.
    QWidget first;
    first.setMinimumSize(300, 200);
    arranzo::WindowPlacement::restore(first, settings, QSize(400, 5000));
    EXPECT_LE(first.height(), screen.height());
    EXPECT_EQ(first.width(), 400);
    EXPECT_EQ(first.pos().x(), screen.x() + (screen.width() - 408) / 2);

    // Closed elsewhere, at another size: the next window opens there.
    first.resize(350, 250);
    first.move(screen.topLeft() + QPoint(20, 30));
    arranzo::WindowPlacement::save(first, settings);
    QWidget second;
    second.setMinimumSize(300, 200);
    arranzo::WindowPlacement::restore(second, settings, QSize(400, 5000));
    EXPECT_EQ(second.size(), QSize(350, 250));
    EXPECT_EQ(second.pos(), screen.topLeft() + QPoint(20, 30));
    EXPECT_FALSE(second.isMaximized());

    // A place on no screen any more is dropped: centred again, with the frame it had (none here).
    settings.setValue("MainWindow/position", QPoint(screen.right() + 5000, 0));
    QWidget third;
    third.setMinimumSize(300, 200);
    arranzo::WindowPlacement::restore(third, settings, QSize(400, 300));
    EXPECT_EQ(third.pos(), QPoint(screen.x() + (screen.width() - 400) / 2, screen.y() + (screen.height() - 300) / 2));
}

// Made wider for a panel or All Pages, the window stays on its screen's free area: it grows to
// the right where there is room, leftwards where there is not, and no wider than the area.
TEST(WindowPlacement, AWindowMadeWiderStaysOnItsScreen) {
    const QRect laptop(0, 32, 1366, 700);
    struct Case {
        const char* name;
        QRect current;
        int wanted;
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        {"room to the right", QRect(100, 32, 600, 664), 872, laptop, QRect(100, 32, 872, 664)},
        {"All Pages at x = 379 opening the App Library", QRect(379, 32, 940, 664), 1212, laptop, QRect(146, 32, 1212, 664)},
        {"at the right edge already", QRect(762, 32, 600, 664), 872, laptop, QRect(486, 32, 872, 664)},
        {"a screen too narrow: as wide as it allows", QRect(200, 0, 940, 700), 1212, QRect(0, 0, 1024, 768), QRect(0, 0, 1016, 700)},
        {"on the second screen", QRect(1950, 0, 600, 700), 1212, QRect(1920, 0, 1280, 1024), QRect(1950, 0, 1212, 700)},
        {"wide enough: unchanged", QRect(10, 32, 1000, 664), 900, laptop, QRect(10, 32, 1000, 664)},
    };
    for (const Case& c : cases) {
        const QRect got = widened(c.current, c.wanted, c.available, frame);
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.x() << "," << got.y() << " " << got.width() << "x" << got.height();
        const QRect outer(got.topLeft(), got.size().grownBy(frame));
        EXPECT_TRUE(c.available.contains(QRect(outer.x(), c.available.y(), outer.width(), 1))) << c.name;
    }
}
