#include "Views/Shared/Spinner.hpp"

#include <QPainter>

#include "Views/Shared/Theme.hpp"

namespace arranzo {

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(28, 28);
    timer_.setInterval(16);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 6) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    painter.setPen(QPen(Theme::white(0.15), 3));
    painter.drawEllipse(box);
    painter.setPen(QPen(Theme::secondaryText(), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(box, -angle_ * 16, 90 * 16);
}

void Spinner::showEvent(QShowEvent*) { timer_.start(); }
void Spinner::hideEvent(QHideEvent*) { timer_.stop(); }

}  // namespace arranzo
