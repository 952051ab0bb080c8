#pragma once

#include <QTime>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "LayoutModel/IconState.hpp"
#include "LayoutModel/LayoutPlace.hpp"
#include "Views/Preview/DockView.hpp"
#include "Views/Preview/FolderDetailView.hpp"
#include "Views/Preview/PageGridView.hpp"
#include "Views/Preview/PageMotion.hpp"
#include "Views/Preview/PreviewContext.hpp"
#include "Views/Preview/PreviewPainters.hpp"
#include "Views/Preview/SwipeCatcher.hpp"
#include "Views/Preview/SymbolButton.hpp"

namespace arranzo {

class IconLibrary;

/// The phone preview: a Home Screen layout drawn as the device it belongs to (an iPhone, an iPad,
/// each on the screen and grid it reports), with buttons to turn its pages.
/// The user turns pages (buttons, Page Up and Down, Ctrl+Left and Right, a horizontal swipe),
/// opens folders, and when editing is given, drags apps and renames folders; the preview
/// changes nothing itself but calls the edits it was given.
///
/// All of it works from the keyboard too: the arrows move a ring over the icons, folders and
/// the dock; Return opens a folder and Escape closes it; F2 renames a folder; Space picks the
/// app up, the arrows carry it (across a page's edge, into the dock), Space or Return drops it
/// (one move, refused as a drag would be) and Escape puts it back.
class PhonePreviewView : public QWidget {
    Q_OBJECT

public:
    static constexpr double defaultScale = 0.72;
    static constexpr double rowSpacing = 16;
    static constexpr double buttonWidth = 24, buttonHeight = 44;
    static constexpr auto turnDuration = PageMotion::turnDuration;
    static constexpr auto dragTurnPause = std::chrono::milliseconds(500);

    PhonePreviewView(const IconLibrary* icons, double scale = defaultScale, QWidget* parent = nullptr);
    ~PhonePreviewView() override;

    /// Shows a layout on the device's Home Screen `geometry`; the page and the open folder stay
    /// where they can.
    void setIconState(const gridmoor::IconState& layout, const gridmoor::HomeScreenGeometry& geometry);
    const gridmoor::IconState& iconState() const { return layout_; }
    const PageGeometry& geometry() const { return geometry_; }
    void setEditing(std::optional<PreviewEditing> editing);
    bool isEditing() const { return editing_.has_value(); }
    void setReduceMotion(bool reduce);
    /// Draws the phone at another scale; the page and the open folder stay. The scale is pixels
    /// per point of a current iPhone: a device of another size is drawn at the scale that makes
    /// its body as tall as the iPhone's (`drawnScale`), so that a scale that fits the iPhone's
    /// height fits every device's; an iPad, wider for its height, takes more width.
    void setScale(double scale);
    double scale() const { return scale_; }
    /// The pixels per point of the device shown, at the preview's scale: its pieces' scale.
    double drawnScale() const { return drawnScale(scale_, geometry_.shape()); }
    static double drawnScale(double scale, const DeviceShape& shape) { return scale * (PhoneMetrics::bodyHeight / shape.bodyHeight); }
    /// The largest scale at which the preview, the body and the page buttons beside it, is no
    /// wider than `width` pixels: a device wide for its height (an iPad) may meet the width first.
    double scaleForWidth(double width) const;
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
    /// Where the keyboard's ring is; none until the keyboard is used in the preview.
    const std::optional<PreviewCursor>& cursor() const { return cursor_; }
    /// The app the keyboard carries; none when it carries nothing.
    const std::optional<std::string>& carried() const { return carried_; }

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
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class ScreenView;
    // The keyboard's editing: each says whether it took the key.
    bool moveCursor(CursorMoves::Direction direction);
    bool turnPageByKey(int delta);
    bool activate();     // Return: open the folder under the ring, or drop what is carried
    bool pickOrDrop();   // Space
    bool cancel();       // Escape
    bool renameByKey();  // F2
    void setCursor(std::optional<PreviewCursor> cursor);
    void refreshRing();
    void rebuild();
    void updateButtons();
    void dragTurn(int delta);

    const IconLibrary* icons_;
    double scale_;
    gridmoor::IconState layout_;
    PageGeometry geometry_{gridmoor::HomeScreenGeometry::iPhone};  // until a layout comes with its own
    std::optional<PreviewEditing> editing_;
    std::unordered_map<std::string, std::string> fixedReasons_;
    std::optional<std::string> highlighted_;
    std::optional<PreviewCursor> cursor_;
    std::optional<std::string> carried_;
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
