#pragma once

#include <QPointF>
#include <QRectF>

namespace arranzo {

/// A press of the mouse that becomes a drag once the pointer has gone the drag distance from
/// where it was pressed (across plus down, as Qt measures it), and stays one until released.
/// The phone view's cells and All Pages both tell a click from a drag by it; what a drag
/// carries, and where it may land, is each view's own.
class DragGesture {
public:
    /// A press at `at`; `distance` is the platform's (QApplication::startDragDistance).
    DragGesture(const QPointF& at, int distance) : from_(at), at_(at), distance_(distance) {}

    /// The pointer moved to `at`: whether the press is a drag now.
    bool moveTo(const QPointF& at);
    bool started() const { return started_; }
    /// Released where it was pressed, or near enough: a click.
    bool isClick() const { return !started_; }

    const QPointF& from() const { return from_; }
    const QPointF& at() const { return at_; }
    /// The rectangle the drag has drawn, from the press to the pointer.
    QRectF band() const { return QRectF(from_, at_).normalized(); }

private:
    QPointF from_;
    QPointF at_;
    int distance_;
    bool started_ = false;
};

}  // namespace arranzo
