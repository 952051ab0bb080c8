#pragma once

#include <QColor>
#include <QPalette>

namespace arranzo {

/// The one palette of every view. Dark only: the window is always dark, so the platform's
/// label and system colours are their dark-appearance values.
namespace Theme {

QColor background();       // 30, 30, 30
QColor modalBackground();  // 40, 40, 40
QColor scrim();            // black at 50 %
QColor text();             // the primary label colour: white at 85 %
QColor secondaryText();    // the secondary label colour: white at 55 %
QColor cardFill();         // white at 3 %
QColor cardStroke();       // white at 12 %
QColor selectedFill();     // white at 10 %
QColor accent();           // 47, 107, 216
QColor pending();          // system orange
QColor success();          // system green
QColor danger();           // system red

/// White (or black) at an opacity between 0 and 1, as the views' fills are given.
QColor white(double opacity);
QColor black(double opacity);

/// A Fusion palette of these colours, so that standard controls (buttons, check boxes, text
/// fields, scroll bars) sit in the dark window.
QPalette palette();

}  // namespace Theme

}  // namespace arranzo
