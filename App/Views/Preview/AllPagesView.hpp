#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LayoutModel/HomeScreenGrid.hpp"
#include "LayoutModel/IconState.hpp"
#include "LayoutModel/LayoutPlace.hpp"
#include "Views/Preview/AppSelection.hpp"
#include "Views/Preview/DragGesture.hpp"
#include "Views/Preview/DropRules.hpp"
#include "Views/Preview/PageGeometry.hpp"
#include "Views/Preview/PagePainter.hpp"
#include "Views/Preview/PreviewCursor.hpp"
#include "Views/Preview/PreviewPainters.hpp"

namespace arranzo {

class IconLibrary;

/// Every page of a Home Screen side by side, wrapping to the width it is given, with the dock
/// beneath: the big screen's view of the layout. Drawn in one piece, so that a full phone paints
/// in a frame.
///
/// Apps are selected as on a desktop: a click selects one, Ctrl+click adds or removes one,
/// Shift+click takes the run from the last one clicked, a drag on empty space draws a rectangle,
/// Ctrl+A takes every app of the page under the pointer; Shift and the arrows extend the
/// selection from the keyboard. Dragging a selected app carries the whole selection, in its
/// order, to any slot of any page, into a folder or onto another app (one app: a new folder of
/// the two); dragging a page by its number, or Ctrl+Shift+Left and Right, moves the page. From the
/// keyboard, Space picks the selection up, the arrows carry it (Page Up and Down a page at a time)
/// and Space or Return puts it down. The view changes nothing itself but calls the edits it was
/// given.
///
/// Its code stands in several files: this view's state, its events and where its pages stand
/// (AllPagesView.cpp), what stands under a point (AllPagesHitTest.cpp), the painting
/// (AllPagesPainter.cpp), the keyboard (AllPagesKeyboard.cpp) and the folder opened in place
/// (AllPagesFolder.cpp). The moves of the keyboard, the drag gesture and the painting of an item
/// are the phone view's too.
class AllPagesView : public QWidget {
public:
    struct Editing {
        std::function<bool(const std::vector<std::string>& bundleIds, const gridmoor::DropTarget& target)> moveApps;
        std::function<bool(const std::string& dragged, const std::string& onto)> makeFolder;
        std::function<bool(std::int64_t from, std::int64_t to)> movePage;
    };

    /// What stands under a point.
    struct Hit {
        /// In the open folder: one of its apps (`position` among all its items), its empty
        /// room, or the arrow to its previous (`position` −1) or next (+1) page.
        enum class Kind { item, emptyCell, pageNumber, dock, folderItem, folderRoom, folderArrow, nothing };
        Kind kind = Kind::nothing;
        std::int64_t list = 0;      // 0: the dock
        std::int64_t slot = 0;      // item: its slot; in the open folder: the folder's
        bool middle = false;        // item: on the middle of its icon
        std::int64_t position = 0;  // folderItem, folderArrow
        friend bool operator==(const Hit&, const Hit&) = default;
    };

    static constexpr double defaultScale = 0.72;
    // In points of the unscaled phone.
    static constexpr double margin = 20, gap = 28, numberHeight = 30, pagePadding = 12;

    AllPagesView(const IconLibrary* icons, double scale = defaultScale, QWidget* parent = nullptr);

    /// Shows a layout; the apps of the selection still in it stay selected.
    /// Shows a layout on the device's Home Screen `geometry`.
    void setIconState(const gridmoor::IconState& layout, const gridmoor::HomeScreenGeometry& geometry);
    const gridmoor::IconState& iconState() const { return layout_; }
    const PageGeometry& geometry() const { return geometry_; }
    void setEditing(std::optional<Editing> editing) { editing_ = std::move(editing); }
    void setScale(double scale);
    double scale() const { return scale_; }

    /// The selected apps, in the layout's order.
    std::vector<std::string> selection() const;
    void setSelection(const std::vector<std::string>& bundleIds);
    /// The page the keyboard works on (1 is the first): the last one clicked or moved.
    std::int64_t currentPage() const { return currentPage_; }
    void setCurrentPage(std::int64_t list);
    /// Selects every app of page `list`.
    void selectPage(std::int64_t list);
    /// Selects every app of the page under the pointer, else of the current page (Select All).
    void selectPageShown();

    /// The folder opened in place over its page (a click on it), and the page of it shown.
    const std::optional<gridmoor::FolderPath>& openFolder() const { return openFolder_; }
    void setOpenFolder(std::optional<gridmoor::FolderPath> path);
    int folderPage() const { return folderPage_; }

    /// Where things are, in the widget's pixels.
    QRectF pageRect(std::int64_t list) const;
    QRectF numberRect(std::int64_t list) const;
    QRectF iconRect(std::int64_t list, std::int64_t slot) const;
    QRectF dockRect() const;
    /// The open folder's panel, and the icon of its item at `position`; empty when it is shut
    /// or the item is on another of its pages.
    QRectF folderRect() const;
    QRectF folderIconRect(std::int64_t position) const;
    Hit hitAt(const QPointF& point) const;
    /// The slots of page `list` (0: the dock) that are drawn, in order, and where each is.
    std::vector<std::int64_t> shownSlots(std::int64_t list) const;
    QRectF itemRect(std::int64_t list, std::int64_t slot) const;
    const gridmoor::HomeScreenGrid::Position& position(std::int64_t list, std::int64_t slot) const;
    /// The app the keyboard is on.
    const std::optional<std::string>& focusedApp() const { return selection_.focus(); }

    /// Where the selection carried by the keyboard (Space) goes when dropped (Space or Return):
    /// before item `slot` of page `list`, at its end when `slot` is the page's count.
    using KeyDrop = CarryPlace;
    const std::optional<KeyDrop>& keyDrop() const { return keyDrop_; }
    /// How many pages stand in a row at `width` pixels.
    int pagesPerRow(int width) const;

    // The drag as the mouse drives it, for tests and the benchmark: a press at a point, moves,
    // a release. What a release drops, it drops through the edits.
    void pressAt(const QPointF& point, Qt::KeyboardModifiers modifiers);
    void moveTo(const QPointF& point);
    void releaseAt(const QPointF& point);
    bool dragging() const { return drag_.has_value(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Drag {
        enum class Kind { apps, page, band, folder } kind;
        DragGesture gesture;
        std::vector<std::string> base;  // band: the selection it adds to
        std::int64_t page = 0;          // page: the page carried
        std::int64_t slot = 0;          // folder: the folder pressed, opened by a click
        bool shutsFolder = false;       // pressed beside the open folder: a click shuts it
    };
    // Where the pages stand (AllPagesView.cpp): page `list`'s top-left corner, in points.
    QPointF pageOrigin(std::int64_t list, int perRow) const;
    double pageWidth() const;
    double pageHeight() const;
    void relayout();
    // Shows `point` when the view scrolls in an area, `xMargin` and `yMargin` pixels round it.
    void scrollTo(const QPointF& point, int xMargin, int yMargin);
    void drop(const Hit& hit, const std::vector<std::string>& carried);
    std::vector<std::string> allApps() const;  // every app of the pages, in folders too, in order
    std::optional<std::string> appAt(std::int64_t list, std::int64_t slot) const;
    bool dragStarted() const { return drag_ && drag_->gesture.started(); }
    // Apps are being dragged over the view, from it or from outside.
    bool draggingApps() const { return (dragStarted() && drag_->kind == Drag::Kind::apps) || arriving_; }

    // What stands under a point (AllPagesHitTest.cpp), and the spot a drop there goes to.
    static DropSpot spotOf(const Hit& hit);

    // Painting (AllPagesPainter.cpp).
    void paintPage(QPainter& painter, std::int64_t list);
    void paintDock(QPainter& painter);
    void paintDrag(QPainter& painter);
    // An item at `icon` (points), marked when selected and faded while carried away; `iconScale`
    // as `ItemLook`'s.
    void paintItem(QPainter& painter, const QRectF& icon, const gridmoor::IconItem& item, bool inBlock, bool carrying, double iconScale);

    // The keyboard (AllPagesKeyboard.cpp).
    void moveFocus(CursorMoves::Direction direction, bool extend);
    void pickUpByKey();
    void moveKeyDrop(const KeyDrop& to);
    void dropByKey();
    QRectF keyDropBar() const;
    // Tells a screen reader where the keyboard is now.
    void announceFocus(std::int64_t list, std::int64_t slot);

    // The folder opened in place (AllPagesFolder.cpp): its items, all its pages as one run.
    gridmoor::IconList folderItems() const;
    QRectF folderArrowRect(int direction) const;
    // What stands under `point` in the open folder's panel.
    Hit folderHitAt(const QPointF& point) const;
    void paintFolder(QPainter& painter);

    IconImages images_;
    LabelImages labels_;
    double scale_;
    gridmoor::IconState layout_;
    PageGeometry geometry_{gridmoor::HomeScreenGeometry::iPhone};  // until a layout comes with its own
    std::vector<std::vector<gridmoor::HomeScreenGrid::Position>> positions_;  // per page list, from 1
    std::optional<Editing> editing_;
    AppSelection selection_;
    std::int64_t currentPage_ = 1;
    int perRow_ = 1;
    std::optional<Drag> drag_;
    std::optional<KeyDrop> keyDrop_;
    bool arriving_ = false;  // an app dragged in from outside is over the view
    std::optional<gridmoor::FolderPath> openFolder_;
    int folderPage_ = 0;
    Hit hover_;
};

}  // namespace arranzo
