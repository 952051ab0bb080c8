#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace arranzo {

/// The standard pieces the window is made of, in the theme's fonts and colours.
namespace Controls {

/// A text in the system font at `size` and `weight`, in `colour`, wrapping unless told not to.
QLabel* label(const QString& text, double size = 13, QFont::Weight weight = QFont::Normal, const QColor& colour = QColor(),
              QWidget* parent = nullptr);
/// A platform symbol as a button's icon, `size` points square, drawn for screens of device
/// pixel ratio 1, 2 and 3 so that none shows it scaled up.
QIcon symbolIcon(const char* name, int size, const QColor& colour, QFont::Weight weight = QFont::Normal);
/// A platform symbol as a label.
QLabel* symbol(const char* name, double size, const QColor& colour, QWidget* parent = nullptr);
/// A button filled with the accent colour: the window's main action.
QPushButton* prominentButton(const QString& text, QWidget* parent = nullptr);
/// A button with a light border: the other actions.
QPushButton* borderedButton(const QString& text, QWidget* parent = nullptr);
/// The style sheets of the two kinds of button.
QString prominentStyle();
QString borderedStyle();
/// The localised text for an English key.
QString text(const char* english);

}  // namespace Controls

}  // namespace arranzo
