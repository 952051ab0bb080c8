#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "Controller/WindowController.hpp"
#include "Views/Connect/OrganizeChoices.hpp"
#include "Views/Connect/PreviewScreen.hpp"
#include "Views/Connect/StatusArea.hpp"
#include "Views/Preview/PhonePreviewView.hpp"

class QHBoxLayout;

class QShortcut;

namespace arranzo {

/// The whole content of the main window: the connection's phase (a guide, progress, the phone
/// list, a failure, or the phone's preview with its status and actions), the header, the
/// organize menu and the cards. It reads the controller and calls its operations; it changes
/// nothing itself.
class ConnectView : public QWidget {
public:
    enum class OrganizeMenu { primary, reorganize };
    static constexpr int headerHeight = 52;
    static constexpr int panelMargin = 157;  // half the panel's narrowest width plus 12; more when it is wider

    ConnectView(WindowController& model, bool reduceMotion, QWidget* parent = nullptr);

    WindowController& model() const { return model_; }
    /// Where the organize panel's left edge goes: centred on its button, its centre kept
    /// `panelMargin` inside the window's edges.
    static int panelLeft(const QRect& button, int windowWidth);
    /// The phone's scale for the height below the header: (height − 176) ÷ 876, between 0.55
    /// and 1. (On the Mac the header sits in the title bar, outside that height; here it takes
    /// the top of the window's content, so the column gets what a Mac window's content would.)
    static double phoneScale(double height);
    /// Small enough that the ready screen, menu bar included, fits 640 px: a laptop's 700 px work
    /// area under a desktop's top bar, with the window manager's title bar.
    static constexpr double smallestPhoneScale = 0.44;
    /// The least height that shows the whole ready screen: the header, the phone at its
    /// smallest scale, the status area and the action bar.
    static int minimumHeight();

    // What is shown, for the window's tests.
    QString headerTitle() const;
    QPushButton* restoreButton() const { return restore_; }
    /// "Leave Demo", shown while the demo iPhone runs.
    QPushButton* leaveDemoButton() const { return leaveDemo_; }
    QWidget* content() const { return content_; }
    PhonePreviewView* preview() const { return screen_ ? screen_->preview() : nullptr; }
    StatusArea* statusArea() const { return screen_ ? screen_->statusArea() : nullptr; }
    QWidget* actionBar() const { return screen_ ? screen_->actionBar() : nullptr; }
    /// The action bar's context menu, made anew for each right click: Undo and Redo, enabled as
    /// the controller allows. The caller owns it.
    QMenu* actionBarMenu() { return screen_ ? screen_->actionBarMenu() : nullptr; }
    QPushButton* organizeButton() const { return screen_ ? screen_->organizeButton() : nullptr; }
    QPushButton* revertButton() const { return screen_ ? screen_->revertButton() : nullptr; }
    QPushButton* applyButton() const { return screen_ ? screen_->applyButton() : nullptr; }
    std::optional<OrganizeMenu> organizeMenu() const { return menu_; }
    OrganizeChoices* organizePanel() const { return panel_; }
    /// The card up now, or none.
    QWidget* card() const { return card_; }
    /// The lines of the content now shown, in order (titles, details, steps), for tests.
    QStringList contentTexts() const;

    void toggleOrganizeMenu(OrganizeMenu menu);
    void closeOrganizeMenu();

    // Finding an app (Ctrl+F): a field in the header over the apps' names and bundle ids; the
    // preview shows the first match, Return the next one, Escape ends the search.
    void showFind();
    void findNext();
    void hideFind();
    /// Whether the view's own Ctrl+F opens the search; off where a menu item has the key.
    void setOwnFindShortcut(bool own);
    /// Selects every app of the page shown in All Pages (the one under the pointer, else the current one).
    void selectAllOnPage();
    QLineEdit* findField() const { return find_; }
    /// "2 of 5", "No app found", or nothing.
    QString findStatus() const;
    /// Every page side by side (the window's View → All Pages) instead of the phone; kept when
    /// the screen is made again.
    void setAllPages(bool shown);
    bool allPages() const { return allPages_; }
    AllPagesView* allPagesView() const { return screen_ ? screen_->allPages() : nullptr; }
    /// The App Library beside the preview (View → App Library); kept when the screen is made
    /// again. `onLibraryShown` hears when it opens or closes, from anywhere.
    void setLibrary(bool shown);
    bool library() const { return library_; }
    AppLibraryPanel* libraryPanel() const { return screen_ ? screen_->library() : nullptr; }
    std::function<void(bool shown)> onLibraryShown;
    /// The page the Delete Page command works on: All Pages' current page, else the phone's.
    std::int64_t currentPage() const;
    /// One folder of the apps selected in All Pages.
    void newFolderFromSelection();
    /// Deletes the current page, when it is empty.
    void deleteCurrentPage();

    /// Shows a card of the window's own (an update check's answer) until `closed` is called.
    void showExtraCard(QWidget* card);
    void closeExtraCard();

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void refresh();
    void rebuildContent();
    void refreshModal();
    QWidget* makeContent();
    void placeLayers();

    WindowController& model_;
    bool reduceMotion_;
    bool allPages_ = false;
    bool started_ = false;
    QWidget* header_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* leaveDemo_ = nullptr;
    QWidget* content_ = nullptr;
    QString contentKey_;
    PreviewScreen* screen_ = nullptr;  // while a phone is shown
    QWidget* daemonLine_ = nullptr;
    QLineEdit* find_ = nullptr;
    QShortcut* findShortcut_ = nullptr;
    QLabel* findStatus_ = nullptr;
    std::size_t findIndex_ = 0;  // of the match shown
    bool library_ = false;
    void runFind();
    // The find field and its status, in the header.
    void buildFind(QHBoxLayout& header);
    std::optional<OrganizeMenu> menu_;
    QWidget* menuLayer_ = nullptr;
    OrganizeChoices* panel_ = nullptr;
    bool wasBusy_ = false;
    QWidget* modalLayer_ = nullptr;
    bool modalAside_ = false;  // the layer stands beside the content rather than over it
    // Whether the card asked for now stands beside the content: the backups' list.
    bool asideModal() const;
    static constexpr int asideMargin = 16;
    QPointer<QWidget> focusBeforeCard_;  // where the keyboard was when the first card came up
    QWidget* card_ = nullptr;
    QString cardKey_;
    QWidget* extraCard_ = nullptr;
};


}  // namespace arranzo
