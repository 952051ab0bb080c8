#include "Views/Cards/ModalCard.hpp"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include "Views/Cards/ModalActions.hpp"
#include "Views/Shared/Accessibility.hpp"
#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Theme.hpp"

namespace arranzo {

ModalCard::ModalCard(const QString& title, int width, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent), cancel_(std::move(cancel)) {
    setFixedWidth(width);
    Accessibility::install();
    Accessibility::setRole(this, QAccessible::Dialog);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAccessibleName(title);
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(24, 24, 24, 24);
    rows_->setSpacing(14);
    rows_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 10);
    shadow->setColor(Theme::black(0.4));
    setGraphicsEffect(shadow);
}

void ModalCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    painter.fillPath(shape, Theme::modalBackground());
    painter.strokePath(shape, QPen(Theme::cardStroke(), 1));
}

void ModalCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && cancel_) return cancel_();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A card is no dialog, so Return is given to its default button here: the focused
        // button when one has the focus, else the card's action.
        if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget()); focused && isAncestorOf(focused)) {
            return focused->click();
        }
        // (These widgets carry no meta-object of their own, so they are found by their C++ type.)
        for (QWidget* child : findChildren<QWidget*>()) {
            if (auto* actions = dynamic_cast<ModalActions*>(child)) return actions->actionButton()->click();
        }
    }
    QWidget::keyPressEvent(event);
}

void ModalCard::showEvent(QShowEvent*) {
    // Keys reach the card at once, unless one of its own controls already has them.
    if (!isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
    // A screen reader reads a card out as it comes up: its title, then what it says.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

QWidget* modalTitle(const QString& title, const char* symbol, const QColor& colour) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (symbol) layout->addWidget(Controls::symbol(symbol, 22, colour));
    auto* label = Controls::label(title, 20, QFont::DemiBold);
    label->setAccessibleName(title);
    layout->addWidget(label, 1);
    row->setAccessibleName(title);
    return row;
}

}  // namespace arranzo
