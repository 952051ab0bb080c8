#pragma once

#include <QEasingCurve>
#include <QRectF>
#include <QVariantAnimation>

#include <chrono>
#include <functional>

#include "Views/Shared/PhonePart.hpp"

namespace arranzo {

/// How the preview's pages and folder pages move.
namespace PageMotion {

/// How long a page turn takes.
inline constexpr auto turnDuration = std::chrono::milliseconds(300);

/// The platform's ease-in-out: a cubic from (0.42, 0) to (0.58, 1).
QEasingCurve easeInOut();
/// The platform's ease-out.
QEasingCurve easeOut();

/// Slides `leaving` out and `arriving` in over `home`'s width (forward: towards the leading
/// edge), or cross-fades them when motion is reduced; `done` runs at the end. The animation
/// deletes itself when it stops.
QVariantAnimation* transition(QWidget* owner, PhonePart* leaving, PhonePart* arriving, const QRectF& home, bool forward,
                              bool reduceMotion, std::function<void()> done);

}  // namespace PageMotion

}  // namespace arranzo
