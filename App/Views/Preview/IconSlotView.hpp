#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "LayoutModel/HomeScreenGrid.hpp"
#include "LayoutModel/IconItem.hpp"
#include "Views/Preview/DragGesture.hpp"
#include "Views/Preview/DropRules.hpp"
#include "Views/Preview/PreviewContext.hpp"
#include "Views/Shared/PhonePart.hpp"

namespace arranzo {

/// One occupied cell: an app, a folder or another item, with its label. When editing, an app
/// can be dragged (its bundle id as plain text) and the whole cell takes drops for its target.
/// Its icon is `iconSize` square, `iconTop` below the cell's top: a page's, the dock's or a
/// folder's, as the device's shape has them.
class IconSlotView : public PhonePart {
public:
    IconSlotView(QWidget* parent, double scale, const PreviewContext& context, gridmoor::IconItem item, double iconTop, double iconSize,
                 bool labelled, std::optional<gridmoor::DropTarget> dropTarget, std::function<void()> openFolder,
                 gridmoor::HomeScreenGrid::Span span = {}, std::optional<PreviewCursor> place = std::nullopt);

    const gridmoor::IconItem& item() const { return item_; }
    const std::optional<gridmoor::DropTarget>& dropTarget() const { return dropTarget_; }
    /// The icon's square, or for a widget on a page the whole of its block's tile.
    QRectF iconRect() const;
    const gridmoor::HomeScreenGrid::Span& span() const { return span_; }
    /// What a screen reader says of `item` before where it is: "Notes, app", "Tools, folder,
    /// 2 apps", "Weather, medium widget".
    static QString spokenName(const gridmoor::IconItem& item);
    /// Where the keyboard finds this cell.
    const std::optional<PreviewCursor>& keyboardPlace() const { return place_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    const PreviewContext& context_;
    gridmoor::IconItem item_;
    double iconTop_;
    double iconSize_;
    bool labelled_;
    // What stands under the pointer at a drop on this item.
    DropSpot spot(bool onMiddle) const;
    std::optional<gridmoor::DropTarget> dropTarget_;
    std::function<void()> openFolder_;
    gridmoor::HomeScreenGrid::Span span_;
    std::optional<PreviewCursor> place_;
    std::optional<DragGesture> press_;  // until it drags
};

}  // namespace arranzo
