#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

class QWheelEvent;

namespace arranzo {

/// Turns a two-finger horizontal swipe over a widget into one page turn. It sees every wheel
/// event of the application first (an application-wide event filter): inside its widget and
/// while enabled, it swallows the swipe's events, momentum included; a plain mouse wheel, which
/// has no gesture phases, passes on.
class SwipeCatcher : public QObject {
public:
    static constexpr double threshold = 30;

    SwipeCatcher(QWidget* area, std::function<bool()> enabled, std::function<void(bool forward)> action);
    ~SwipeCatcher() override;

    /// Decides one wheel event that reached `receiver`: true when it is swallowed.
    bool handle(QWidget* receiver, const QWheelEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> area_;
    std::function<bool()> enabled_;
    std::function<void(bool)> action_;
    QPointF travel_;
    bool fired_ = false;
    // A wheel event is offered again to each parent while it propagates; it counts once.
    const QEvent* lastEvent_ = nullptr;
    quint64 lastTimestamp_ = 0;
    bool lastDecision_ = false;
};

}  // namespace arranzo
