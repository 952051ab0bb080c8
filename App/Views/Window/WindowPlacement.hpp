#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QWidget>

#include <optional>

namespace arranzo {

/// Where the main window opens: the size and place it was closed at, else its default size
/// reduced to the screen and centred on it.
namespace WindowPlacement {

/// A first window of `preferred` size on a screen whose free area is `available`: reduced to
/// fit with its `frame`, never below `minimum`, centred. The result is the frame's top-left
/// corner (as `QWidget::move` takes it) with the size of the window's inside.
QRect centred(QSize preferred, QSize minimum, const QRect& available, const QMargins& frame);

/// A remembered window `saved` (frame's top-left, inside size) placed again: kept where it was
/// when the middle of its top edge is on one of the screens' free areas (`screens`), its size
/// reduced to fit that screen and moved no further than needed to fit; none when it is on no
/// screen any more.
std::optional<QRect> onScreen(const QRect& saved, const QList<QRect>& screens, QSize minimum, const QMargins& frame);

/// A window (`current`: the frame's top-left corner, the inside's size) made `wanted` wide inside
/// and kept on its screen's free area `available`: no wider than the area allows with its
/// `frame`, and moved left as far as needed for its right edge to stay on it.
QRect widened(const QRect& current, int wanted, const QRect& available, const QMargins& frame);

/// Gives `window` its first geometry from `settings` (or centred at `preferred`) and its
/// maximised state, before it is shown.
void restore(QWidget& window, QSettings& settings, QSize preferred);

/// Remembers `window`'s size, place and maximised state in `settings`.
void save(const QWidget& window, QSettings& settings);

}  // namespace WindowPlacement

}  // namespace arranzo
