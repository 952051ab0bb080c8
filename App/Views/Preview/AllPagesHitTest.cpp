#include "Views/Preview/AllPagesView.hpp"

#include "Views/Shared/PhonePart.hpp"

namespace arranzo {

using gridmoor::HomeScreenGrid::Position;

AllPagesView::Hit AllPagesView::hitAt(const QPointF& point) const {
    if (openFolder_ && folderRect().contains(point)) return folderHitAt(point);
    for (std::int64_t list = 1; list < static_cast<std::int64_t>(layout_.lists.size()); ++list) {
        if (numberRect(list).contains(point)) return Hit{Hit::Kind::pageNumber, list, 0, false};
        if (!pageRect(list).contains(point)) continue;
        const auto& positions = positions_[static_cast<std::size_t>(list)];
        for (std::size_t slot = 0; slot < positions.size(); ++slot) {
            const Position& at = positions[slot];
            if (!geometry_.shows(at)) continue;  // below the page: shown nowhere
            const QRectF icon = iconRect(list, static_cast<std::int64_t>(slot));
            if (!geometry_.blockAround(icon, at.span, scale_).contains(point)) continue;
            const double inset = geometry_.shape().iconSize / 4 * scale_;
            const bool middle = at.span == gridmoor::HomeScreenGrid::Span{} && icon.adjusted(inset, inset, -inset, -inset).contains(point);
            return Hit{Hit::Kind::item, list, static_cast<std::int64_t>(slot), middle};
        }
        return Hit{Hit::Kind::emptyCell, list, 0, false};
    }
    if (dockRect().contains(point)) return Hit{Hit::Kind::dock, 0, 0, false};
    return Hit{};
}

// As the drop rules of every view name it; the open folder's arrows count as its room.
DropSpot AllPagesView::spotOf(const Hit& hit) {
    using K = DropSpot::Kind;
    const auto kind = [&] {
        switch (hit.kind) {
            case Hit::Kind::item: return K::item;
            case Hit::Kind::emptyCell: return K::emptyCell;
            case Hit::Kind::pageNumber: return K::pageNumber;
            case Hit::Kind::dock: return K::dock;
            case Hit::Kind::folderItem: return K::folderItem;
            case Hit::Kind::folderRoom:
            case Hit::Kind::folderArrow: return K::folderRoom;
            case Hit::Kind::nothing: break;
        }
        return K::nothing;
    }();
    return DropSpot{kind, hit.list, hit.slot, hit.middle, hit.position};
}

}  // namespace arranzo
