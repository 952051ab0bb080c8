#include "Views/Preview/DragGesture.hpp"

namespace arranzo {

bool DragGesture::moveTo(const QPointF& at) {
    at_ = at;
    if (!started_ && (at_ - from_).manhattanLength() >= distance_) started_ = true;
    return started_;
}

}  // namespace arranzo
