#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "LayoutModel/IconItem.hpp"
#include "Views/Preview/IconSlotView.hpp"
#include "Views/Preview/PreviewContext.hpp"
#include "Views/Shared/PhonePart.hpp"

namespace arranzo {

/// The dock: its apps and folders in equal shares of a translucent bar, without labels; across
/// an iPhone's screen, or an iPad's floating one as wide as its items. Its frame is the
/// shape's (`DeviceShape::dock`).
class DockView : public PhonePart {
public:
    DockView(QWidget* parent, double scale, const PreviewContext& context, const gridmoor::IconList& items,
             std::function<void(std::int64_t slot)> openFolder);
    const std::vector<IconSlotView*>& cells() const { return slots_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const PreviewContext& context_;
    std::vector<IconSlotView*> slots_;
};

}  // namespace arranzo
