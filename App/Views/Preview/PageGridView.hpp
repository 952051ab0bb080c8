#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "LayoutModel/HomeScreenGrid.hpp"
#include "LayoutModel/IconItem.hpp"
#include "Views/Preview/IconSlotView.hpp"
#include "Views/Preview/PreviewContext.hpp"
#include "Views/Shared/PhonePart.hpp"

namespace arranzo {

/// One page of the Home Screen: its items on the device's grid as the phone lays them out, a
/// widget in its whole block and the icons flowing round it; what falls below the last row is
/// not drawn. Empty cells take drops, which append the app to the page.
class PageGridView : public PhonePart {
public:
    PageGridView(QWidget* parent, double scale, const PreviewContext& context, const gridmoor::IconList& items, std::int64_t list,
                 std::function<void(std::int64_t slot)> openFolder);

    std::int64_t list() const { return list_; }
    const std::vector<IconSlotView*>& cells() const { return slots_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool inEmptyCell(const QPointF& pixels) const;
    const PreviewContext& context_;
    std::int64_t list_;
    std::int64_t count_;
    gridmoor::HomeScreenGrid::Position end_;  // where one more app would stand
    std::vector<bool> occupied_;  // per slot, in reading order
    std::vector<IconSlotView*> slots_;
};

}  // namespace arranzo
