#pragma once

#include <QPointer>
#include <QVariantAnimation>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LayoutModel/IconItem.hpp"
#include "LayoutModel/LayoutPlace.hpp"
#include "Views/Preview/IconSlotView.hpp"
#include "Views/Preview/PreviewContext.hpp"
#include "Views/Preview/SwipeCatcher.hpp"
#include "Views/Preview/SymbolButton.hpp"
#include "Views/Shared/PhonePart.hpp"

class QLineEdit;

namespace arranzo {

/// An opened folder over the whole screen: a dimmed backdrop, the title (editable when
/// editing), the grid of the shown folder page with buttons and dots, a swipe catcher.
class FolderDetailView : public PhonePart {
public:
    FolderDetailView(QWidget* parent, double scale, const PreviewContext& context, gridmoor::FolderPath path,
                     std::function<void()> close);
    ~FolderDetailView() override;

    /// The folder's content; a changed name resets the draft title.
    void setFolder(const std::string& name, const std::vector<gridmoor::IconList>& pages);

    const gridmoor::FolderPath& path() const { return path_; }
    int page() const { return page_; }
    int clampedPage() const;
    void turnTo(int target);
    /// Shows `target` at once (a search jumps there).
    void showPage(int target);
    QLineEdit* titleField() const { return title_; }
    /// The name as typed, trimmed, handed to `rename` when it is a new one.
    void commitName();
    const std::vector<IconSlotView*>& cells() const { return slots_; }
    SymbolButton* previousButton() const { return previous_; }
    SymbolButton* nextButton() const { return next_; }
    /// The panel's rectangle, in points of this view.
    QRectF panelRect() const;
    // The panel's size: the folder's grid of the device with a margin round it.
    QSizeF panelSize() const;
    // The folder page's grid of slots, in the panel.
    QRectF gridRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void layoutParts() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<DropSpot> dropSpotAt(const QPointF& points) const;
    void rebuildGrid();
    double titleHeight() const;
    std::int64_t itemCount() const;
    double columnTop() const;

    const PreviewContext& context_;
    gridmoor::FolderPath path_;
    std::function<void()> close_;
    std::string name_;
    std::vector<gridmoor::IconList> pages_;
    int page_ = 0;
    bool flipForward_ = false;
    QLineEdit* title_ = nullptr;
    double focusAmount_ = 0;  // 0 unfocused … 1 focused, animated
    QVariantAnimation* focusAnimation_ = nullptr;
    SymbolButton* previous_ = nullptr;
    SymbolButton* next_ = nullptr;
    PhonePart* panel_ = nullptr;
    PhonePart* grid_ = nullptr;
    PhonePart* leaving_ = nullptr;
    QPointer<QVariantAnimation> turn_;
    std::vector<IconSlotView*> slots_;
    std::unique_ptr<SwipeCatcher> swipe_;
};

}  // namespace arranzo
