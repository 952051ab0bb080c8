#include "Views/Preview/SwipeCatcher.hpp"

#include <QApplication>
#include <QWheelEvent>

#include <cmath>

namespace arranzo {

SwipeCatcher::SwipeCatcher(QWidget* area, std::function<bool()> enabled, std::function<void(bool forward)> action)
    : area_(area), enabled_(std::move(enabled)), action_(std::move(action)) {
    qApp->installEventFilter(this);
}

SwipeCatcher::~SwipeCatcher() {
    if (qApp) qApp->removeEventFilter(this);
}

bool SwipeCatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return false;
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (!receiver) return false;
    const auto* wheel = static_cast<const QWheelEvent*>(event);
    if (event == lastEvent_ && wheel->timestamp() == lastTimestamp_) return lastDecision_;
    lastEvent_ = event;
    lastTimestamp_ = wheel->timestamp();
    lastDecision_ = handle(receiver, *wheel);
    return lastDecision_;
}

bool SwipeCatcher::handle(QWidget* receiver, const QWheelEvent& event) {
    if (!area_ || !enabled_ || !enabled_()) return false;
    if (!receiver || receiver->window() != area_->window()) return false;
    if (!area_->rect().contains(area_->mapFromGlobal(event.globalPosition()).toPoint())) return false;
    if (event.phase() == Qt::ScrollMomentum) return true;  // the glide after the fingers lift
    if (event.phase() == Qt::NoScrollPhase) return false;  // a mouse wheel scrolls what it scrolls
    if (event.phase() == Qt::ScrollBegin) {
        travel_ = {};
        fired_ = false;
    }
    const QPointF delta = event.pixelDelta().isNull() ? QPointF(event.angleDelta()) / 8.0 : QPointF(event.pixelDelta());
    const double sign = event.inverted() ? 1 : -1;
    travel_ += delta * sign;
    if (fired_) return true;
    if (std::abs(travel_.x()) > threshold && std::abs(travel_.x()) > std::abs(travel_.y())) {
        fired_ = true;
        if (action_) action_(travel_.x() < 0);
    }
    return true;
}

}  // namespace arranzo
