#include "Views/Window/WindowPlacement.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace arranzo {

namespace {

const QString sizeKey = QStringLiteral("MainWindow/size");
const QString positionKey = QStringLiteral("MainWindow/position");
const QString maximizedKey = QStringLiteral("MainWindow/maximized");
const QString frameKey = QStringLiteral("MainWindow/frame");

// Before a window manager has framed the window its frame is unknown: the frame it had when it
// was last closed, else a title bar and thin borders, so that the framed window still fits.
const QMargins assumedFrame(4, 32, 4, 4);

QSize fitted(QSize size, QSize minimum, const QRect& available, const QMargins& frame) {
    const QSize room = available.size().shrunkBy(frame);
    return size.boundedTo(room).expandedTo(minimum);
}

}  // namespace

QRect WindowPlacement::centred(QSize preferred, QSize minimum, const QRect& available, const QMargins& frame) {
    const QSize size = fitted(preferred, minimum, available, frame);
    const QSize outer = size.grownBy(frame);
    return QRect(QPoint(available.x() + std::max(0, (available.width() - outer.width()) / 2),
                        available.y() + std::max(0, (available.height() - outer.height()) / 2)),
                 size);
}

std::optional<QRect> WindowPlacement::onScreen(const QRect& saved, const QList<QRect>& screens, QSize minimum, const QMargins& frame) {
    // The title bar is what a user grabs: the window counts as on a screen while the middle of
    // its top edge is on one.
    const QPoint grip(saved.x() + saved.width() / 2, saved.y());
    for (const QRect& available : screens) {
        if (!available.contains(grip)) continue;
        const QSize size = fitted(saved.size(), minimum, available, frame);
        const QSize outer = size.grownBy(frame);
        // Reduced, it stays where it was as far as the screen allows.
        const int x = std::clamp(saved.x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width()));
        const int y = std::clamp(saved.y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height()));
        return QRect(QPoint(x, y), size);
    }
    return std::nullopt;
}

QRect WindowPlacement::widened(const QRect& current, int wanted, const QRect& available, const QMargins& frame) {
    const int room = available.width() - frame.left() - frame.right();
    const int width = std::max(current.width(), std::min(wanted, room));
    const int outer = width + frame.left() + frame.right();
    const int x = std::max(available.left(), std::min(current.x(), available.right() + 1 - outer));
    return QRect(QPoint(x, current.y()), QSize(width, current.height()));
}

void WindowPlacement::restore(QWidget& window, QSettings& settings, QSize preferred) {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
    const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
    const QRect savedFrame = settings.value(frameKey).toRect();  // left, top, right, bottom
    const QMargins frame = settings.contains(frameKey)
                               ? QMargins(savedFrame.x(), savedFrame.y(), savedFrame.width(), savedFrame.height())
                               : assumedFrame;
    std::optional<QRect> placed;
    const QSize savedSize = settings.value(sizeKey).toSize();
    const QPoint savedPosition = settings.value(positionKey).toPoint();
    if (savedSize.isValid() && settings.contains(positionKey)) placed = onScreen(QRect(savedPosition, savedSize), screens, minimum, frame);
    if (!placed) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        placed = centred(preferred, minimum, screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080), frame);
    }
    window.resize(placed->size());
    window.move(placed->topLeft());
    if (settings.value(maximizedKey, false).toBool()) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void WindowPlacement::save(const QWidget& window, QSettings& settings) {
    const bool maximized = window.isMaximized();
    // A maximised window is remembered at the size and place it returns to.
    const QRect inside = maximized ? window.normalGeometry() : window.geometry();
    const QPoint framed = maximized ? inside.topLeft() - (window.geometry().topLeft() - window.pos()) : window.pos();
    settings.setValue(sizeKey, inside.size());
    settings.setValue(positionKey, framed);
    settings.setValue(maximizedKey, maximized);
    if (!maximized) {
        const QRect outer = window.frameGeometry();
        settings.setValue(frameKey, QRect(inside.x() - outer.x(), inside.y() - outer.y(), outer.right() - inside.right(),
                                          outer.bottom() - inside.bottom()));
    }
    settings.sync();
}

}  // namespace arranzo
