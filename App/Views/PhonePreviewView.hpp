#pragma once

#include <QPointer>
#include <QTime>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <array>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "LayoutModel/HomeScreenGrid.hpp"
#include "LayoutModel/IconState.hpp"
#include "Planner/Find.hpp"
#include "Planner/LayoutEditor.hpp"
#include "Views/PhonePart.hpp"
#include "Views/PreviewPainters.hpp"

class QLineEdit;
class QWheelEvent;

namespace arranzo {

class IconLibrary;

/// The two edits the preview may ask for; handed in by the screen that shows it.
struct PreviewEditing {
    std::function<bool(const std::string& bundleId, const gridmoor::DropTarget& target)> move;
    std::function<void(const gridmoor::FolderPath& path, const std::string& name)> rename;
    /// An app dropped onto the middle of another app's icon on a page: a new folder of the two.
    std::function<bool(const std::string& dragged, const std::string& onto)> makeFolder;
};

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

/// A symbol as a borderless button, dimmed or hidden when disabled.
class SymbolButton : public PhonePart {
public:
    SymbolButton(QWidget* parent, double scale, const char* symbol, double size, QFont::Weight weight, QColor colour,
                 double disabledOpacity, double enabledOpacity = 1.0);

    void setEnabledState(bool enabled);
    bool enabledState() const { return enabled_; }
    std::function<void()> onClick;
    /// Called when a drag enters the enabled button; the drop itself is always refused.
    std::function<void()> onDragEnter;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    const char* symbol_;
    double size_;
    QFont::Weight weight_;
    QColor colour_;
    double disabledOpacity_, enabledOpacity_;
    bool enabled_ = true;
};

/// What the pieces of one preview share.
struct PreviewContext {
    IconImages* images = nullptr;
    const std::optional<PreviewEditing>* editing = nullptr;
    const std::unordered_map<std::string, std::string>* fixedReasons = nullptr;
    const std::optional<std::string>* highlighted = nullptr;  // the app a search found
    bool reduceMotion = false;
    bool isEditing() const { return editing && editing->has_value(); }
};

/// One occupied cell: an app, a folder or another item, with its label. When editing, an app
/// can be dragged (its bundle id as plain text) and the whole cell takes drops for its target.
class IconSlotView : public PhonePart {
public:
    IconSlotView(QWidget* parent, double scale, const PreviewContext& context, gridmoor::IconItem item, double iconTop, bool labelled,
                 std::optional<gridmoor::DropTarget> dropTarget, std::function<void()> openFolder,
                 gridmoor::HomeScreenGrid::Span span = {});

    const gridmoor::IconItem& item() const { return item_; }
    const std::optional<gridmoor::DropTarget>& dropTarget() const { return dropTarget_; }
    /// The icon's square, or for a widget on a page the whole of its block's tile.
    QRectF iconRect() const;
    const gridmoor::HomeScreenGrid::Span& span() const { return span_; }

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
    bool labelled_;
    std::optional<gridmoor::DropTarget> dropTarget_;
    std::function<void()> openFolder_;
    gridmoor::HomeScreenGrid::Span span_;
    std::optional<QPoint> pressedAt_;
};

/// One page of the Home Screen: its items on the 4 × 6 grid as the phone lays them out, a widget
/// in its whole block and the icons flowing round it; what falls below the sixth row is not
/// drawn. Empty cells take drops, which append the app to the page.
class PageGridView : public PhonePart {
public:
    PageGridView(QWidget* parent, double scale, const PreviewContext& context, const gridmoor::IconList& items, std::int64_t list,
                 std::function<void(std::int64_t slot)> openFolder);

    std::int64_t list() const { return list_; }
    const std::vector<IconSlotView*>& cells() const { return slots_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool inEmptyCell(const QPointF& pixels) const;
    const PreviewContext& context_;
    std::int64_t list_;
    std::array<bool, PhoneMetrics::slotsPerPage> occupied_{};
    std::vector<IconSlotView*> slots_;
};

/// The dock: its apps and folders in equal shares of a translucent bar, without labels.
class DockView : public PhonePart {
public:
    DockView(QWidget* parent, double scale, const PreviewContext& context, const gridmoor::IconList& items,
             std::function<void(std::int64_t slot)> openFolder);
    const std::vector<IconSlotView*>& cells() const { return slots_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<IconSlotView*> slots_;
};

/// An opened folder over the whole screen: a dimmed backdrop, the title (editable when
/// editing), the 3 × 3 grid of the shown folder page with buttons and dots, a swipe catcher.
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

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void layoutParts() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<gridmoor::DropTarget> dropTargetAt(const QPointF& points) const;
    void rebuildGrid();
    double titleHeight() const;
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

/// The phone preview: a Home Screen layout drawn as an iPhone, with buttons to turn its pages.
/// The user turns pages (buttons, arrow keys, a horizontal swipe), opens folders, and when
/// editing is given, drags apps and renames folders; the preview changes nothing itself but
/// calls the edits it was given.
class PhonePreviewView : public QWidget {
    Q_OBJECT

public:
    static constexpr double defaultScale = 0.72;
    static constexpr double rowSpacing = 16;
    static constexpr double buttonWidth = 24, buttonHeight = 44;
    static constexpr auto turnDuration = std::chrono::milliseconds(300);
    static constexpr auto dragTurnPause = std::chrono::milliseconds(500);

    PhonePreviewView(const IconLibrary* icons, double scale = defaultScale, QWidget* parent = nullptr);
    ~PhonePreviewView() override;

    /// Shows a layout; the page and the open folder stay where they can.
    void setIconState(const gridmoor::IconState& layout);
    const gridmoor::IconState& iconState() const { return layout_; }
    void setEditing(std::optional<PreviewEditing> editing);
    void setReduceMotion(bool reduce);
    /// Draws the phone at another scale; the page and the open folder stay.
    void setScale(double scale);
    double scale() const { return scale_; }
    /// The status bar shows this time instead of the clock's (for snapshots that must not change).
    void setFixedTime(std::optional<QTime> time);

    int page() const { return page_; }
    int pageCount() const { return static_cast<int>(layout_.pages().size()); }
    /// Turns to `target` on the next turn of the event loop, animated.
    void turnTo(int target);
    /// Shows `target` at once (snapshots).
    void showPage(int target);
    const std::optional<gridmoor::FolderPath>& openFolder() const { return openFolder_; }
    void setOpenFolder(std::optional<gridmoor::FolderPath> path);
    /// Shows a found app at once: turns to its page, opens its folder at the folder's page (or
    /// closes any folder) and rings its icon. None takes the ring away.
    void reveal(const std::optional<gridmoor::FindMatch>& match);
    const std::optional<std::string>& highlighted() const { return highlighted_; }

    // The pieces, for the window's tests and the snapshots.
    QWidget* phone() const;
    PageGridView* pageGrid() const;
    DockView* dock() const;
    FolderDetailView* folderView() const;
    SymbolButton* previousButton() const { return previous_; }
    SymbolButton* nextButton() const { return next_; }
    SwipeCatcher* swipeCatcher() const { return swipe_.get(); }
    /// The clock that spaces page turns while dragging; the steady clock unless a test sets one.
    void setClock(std::function<std::chrono::steady_clock::time_point()> clock) { clock_ = std::move(clock); }
    /// The phone's fixed reasons: apps the editor will not move, and why.
    const std::unordered_map<std::string, std::string>& fixedReasons() const { return fixedReasons_; }

    /// The time as the status bar shows it: hour and minute in the locale's manner, no AM/PM.
    static QString statusTime(const QTime& time, const QLocale& locale);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class ScreenView;
    void rebuild();
    void updateButtons();
    void dragTurn(int delta);

    const IconLibrary* icons_;
    double scale_;
    gridmoor::IconState layout_;
    std::optional<PreviewEditing> editing_;
    std::unordered_map<std::string, std::string> fixedReasons_;
    std::optional<std::string> highlighted_;
    IconImages images_;
    PreviewContext context_;
    int page_ = 0;
    bool flipForward_ = true;
    std::optional<gridmoor::FolderPath> openFolder_;
    std::optional<std::chrono::steady_clock::time_point> lastDragFlip_;  // none: the distant past
    std::optional<QTime> fixedTime_;
    std::function<std::chrono::steady_clock::time_point()> clock_ = [] { return std::chrono::steady_clock::now(); };
    SymbolButton* previous_ = nullptr;
    SymbolButton* next_ = nullptr;
    class PhoneView* phone_ = nullptr;
    std::unique_ptr<SwipeCatcher> swipe_;
};

}  // namespace arranzo
