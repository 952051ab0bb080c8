#pragma once

#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <functional>

#include "Controller/WindowController.hpp"
#include "Views/Connect/StatusArea.hpp"
#include "Views/Preview/AllPagesView.hpp"
#include "Views/Preview/AppLibraryPanel.hpp"
#include "Views/Preview/PhonePreviewView.hpp"

namespace arranzo {

/// The screen of a connected phone: its preview, editable, below the window's header; the status
/// area; and the action bar with Revert, Organize and Apply. It shows the pending target when
/// there is one, else the phone's layout, and calls the controller for every edit and action.
class PreviewScreen : public QWidget {
public:
    /// `topMargin` leaves room for the header drawn over the screen; `organize` opens the
    /// organize menu.
    PreviewScreen(WindowController& model, double scale, bool reduceMotion, int topMargin, std::function<void()> organize,
                  QWidget* parent = nullptr);

    /// Shows what the controller holds now.
    void refresh();

    PhonePreviewView* preview() const { return preview_; }
    /// Every page side by side in place of the phone, scrolling when they do not fit.
    AllPagesView* allPages() const { return allPages_; }
    void setAllPagesShown(bool shown);
    bool allPagesShown() const { return allPagesShown_; }
    /// The App Library beside the preview; opening it asks the phone for its apps again.
    AppLibraryPanel* library() const { return library_; }
    void setLibraryShown(bool shown);
    /// The phone's scale that the window's height allows; the preview takes less where its width
    /// does not allow as much (an iPad, wide for its height, beside the App Library).
    void setPhoneScale(double scale);
    bool libraryShown() const { return library_->isVisibleTo(this); }
    QPushButton* libraryButton() const { return libraryButton_; }
    /// Called when the panel opens or closes, by its button or its own close button.
    std::function<void(bool shown)> onLibraryShown;
    StatusArea* statusArea() const { return status_; }
    QWidget* actionBar() const { return actions_; }
    QPushButton* organizeButton() const { return organize_; }
    QPushButton* revertButton() const { return revert_; }
    QPushButton* applyButton() const { return apply_; }
    /// The action bar's context menu, made anew for each right click: Undo and Redo, enabled as
    /// the controller allows. The caller owns it.
    QMenu* actionBarMenu();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitPreview();
    // Adds an App Library app at the end of the page shown.
    void addToShownPage(const std::string& bundleId);
    bool isLibraryApp(const std::string& bundleId) const;

    WindowController& model_;
    double phoneScale_;  // what the window's height allows
    AppLibraryPanel* library_ = nullptr;
    QPushButton* libraryButton_;
    PhonePreviewView* preview_;
    AllPagesView* allPages_;
    QWidget* allPagesArea_;
    bool allPagesShown_ = false;
    StatusArea* status_;
    QWidget* actions_;
    QPushButton* revert_;
    QPushButton* organize_;
    QPushButton* apply_;
    PreviewEditing previewEditing_;
    AllPagesView::Editing allPagesEditing_;
    bool editable_ = true;  // false while a backup is shown
};

}  // namespace arranzo
