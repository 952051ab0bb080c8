#include "Views/Preview/PageMotion.hpp"

#include <QGraphicsOpacityEffect>
#include <QPointer>

namespace arranzo {

QEasingCurve PageMotion::easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve PageMotion::easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// edge), or cross-fades them when motion is reduced; `done` runs at the end.
QVariantAnimation* PageMotion::transition(QWidget* owner, PhonePart* leaving, PhonePart* arriving, const QRectF& home, bool forward,
                              bool reduceMotion, std::function<void()> done) {
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(static_cast<int>(turnDuration.count()));
    animation->setEasingCurve(easeInOut());
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QGraphicsOpacityEffect* fadeOut = nullptr;
    QGraphicsOpacityEffect* fadeIn = nullptr;
    if (reduceMotion) {
        if (leaving) leaving->setGraphicsEffect(fadeOut = new QGraphicsOpacityEffect(leaving));
        if (arriving) arriving->setGraphicsEffect(fadeIn = new QGraphicsOpacityEffect(arriving));
        if (fadeIn) fadeIn->setOpacity(0);
    } else if (arriving) {
        arriving->place(home.translated(forward ? home.width() : -home.width(), 0));
    }
    QPointer<PhonePart> out(leaving), in(arriving);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [=](const QVariant& value) {
        const double t = value.toDouble();
        if (reduceMotion) {
            if (out && fadeOut) fadeOut->setOpacity(1 - t);
            if (in && fadeIn) fadeIn->setOpacity(t);
            return;
        }
        const double shift = home.width() * t;
        if (out) out->place(home.translated(forward ? -shift : shift, 0));
        if (in) in->place(home.translated(forward ? home.width() - shift : -home.width() + shift, 0));
    });
    QObject::connect(animation, &QVariantAnimation::finished, owner, [=] {
        if (in) {
            in->setGraphicsEffect(nullptr);
            in->place(home);
        }
        done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

}  // namespace arranzo
