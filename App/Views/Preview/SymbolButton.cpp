#include "Views/Preview/SymbolButton.hpp"

#include <QDragEnterEvent>
#include <QMouseEvent>

#include "Views/Preview/PreviewPainters.hpp"

namespace arranzo {

SymbolButton::SymbolButton(QWidget* parent, double scale, const char* symbol, double size, QFont::Weight weight, QColor colour,
                           double disabledOpacity, double enabledOpacity)
    : PhonePart(parent, scale),
      symbol_(symbol),
      size_(size),
      weight_(weight),
      colour_(colour),
      disabledOpacity_(disabledOpacity),
      enabledOpacity_(enabledOpacity) {
    setAcceptDrops(true);
    // Painted, but a button all the same; said before its name, which would make it a plain
    // widget for screen readers for good.
    Accessibility::install();
    Accessibility::setRole(this, QAccessible::Button);
    setAccessibleName(QString::fromLatin1(symbol));
}

void SymbolButton::press() {
    if (canPress() && onClick) onClick();
}

void SymbolButton::setEnabledState(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    update();
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    beginPaint(painter);
    painter.setOpacity(enabled_ ? enabledOpacity_ : disabledOpacity_);
    PreviewPaint::symbol(painter, QRectF(QPointF(), frame().size()), symbol_, size_, weight_, colour_);
}

void SymbolButton::mouseReleaseEvent(QMouseEvent* event) {
    if (enabled_ && rect().contains(event->position().toPoint()) && onClick) onClick();
}

void SymbolButton::dragEnterEvent(QDragEnterEvent* event) {
    if (enabled_ && onDragEnter) onDragEnter();
    event->ignore();  // never a place to drop
}

}  // namespace arranzo
