#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "Controller/ConnectionModel.hpp"
#include "Launch/LaunchMode.hpp"
#include "Views/Cards/Cards.hpp"
#include "Views/Preview/PhonePreviewView.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/WindowBackground.hpp"

namespace arranzo {

/// The organize menu's panel: "Organize by Purpose", "Organize by Color" and "Sort A–Z",
/// chosen with the pointer or the keyboard (Up, Down, Return; Escape closes).
class OrganizeChoices : public QWidget {
public:
    enum class Choice { purpose, color, alphabetical };  // in the order of the rows
    static constexpr int width = 290, rowHeight = 34;

    OrganizeChoices(std::function<void(Choice)> choose, std::function<void()> close, QWidget* parent = nullptr);
    Choice highlighted() const { return highlighted_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent*) override;

private:
    std::optional<Choice> rowAt(const QPointF& point) const;
    QRectF rowRect(Choice choice) const;
    std::function<void(Choice)> choose_;
    std::function<void()> close_;
    Choice highlighted_ = Choice::purpose;
};

/// Under the preview: what is running, the last refused edit, the proposed layout's summary, or
/// that this is the phone as it is.
class StatusArea : public QWidget {
public:
    explicit StatusArea(QWidget* parent = nullptr);
    void refresh(const ConnectionModel& model);
    /// The texts shown now, for tests.
    QStringList texts() const;
    QProgressBar* progress() const { return progress_; }

private:
    QLabel* activity_;
    QProgressBar* progress_;
    QLabel* title_;
    QWidget* summaryRow_;
    QLabel* detail_;
    QLabel* warning_;
    QLabel* line_;
};

/// The whole content of the main window: the connection's phase (a guide, progress, the phone
/// list, a failure, or the phone's preview with its status and actions), the header, the
/// organize menu and the cards. It reads the controller and calls its operations; it changes
/// nothing itself.
class ConnectView : public QWidget {
public:
    enum class OrganizeMenu { primary, reorganize };
    static constexpr int headerHeight = 52;
    static constexpr int panelMargin = 157;  // half the panel's width plus 12

    ConnectView(ConnectionModel& model, bool reduceMotion, QWidget* parent = nullptr);

    ConnectionModel& model() const { return model_; }
    /// Where the organize panel's left edge goes: centred on its button, its centre kept
    /// `panelMargin` inside the window's edges.
    static int panelLeft(const QRect& button, int windowWidth);
    /// The phone's scale for the height below the header: (height − 176) ÷ 876, between 0.55
    /// and 1. (On the Mac the header sits in the title bar, outside that height; here it takes
    /// the top of the window's content, so the column gets what a Mac window's content would.)
    static double phoneScale(double height);

    // What is shown, for the window's tests.
    QString headerTitle() const;
    QPushButton* restoreButton() const { return restore_; }
    QWidget* content() const { return content_; }
    PhonePreviewView* preview() const { return preview_; }
    StatusArea* statusArea() const { return status_; }
    QWidget* actionBar() const { return actions_; }
    /// The action bar's context menu, made anew for each right click: Undo and Redo, enabled as
    /// the controller allows. The caller owns it.
    QMenu* actionBarMenu();
    QPushButton* organizeButton() const { return organize_; }
    QPushButton* revertButton() const { return revert_; }
    QPushButton* applyButton() const { return apply_; }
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
    QLineEdit* findField() const { return find_; }
    /// "2 of 5", "No app found", or nothing.
    QString findStatus() const;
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
    QWidget* makeCard();
    void placeLayers();

    ConnectionModel& model_;
    bool reduceMotion_;
    bool started_ = false;
    QWidget* header_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* restore_ = nullptr;
    QWidget* content_ = nullptr;
    QString contentKey_;
    PhonePreviewView* preview_ = nullptr;
    StatusArea* status_ = nullptr;
    QWidget* actions_ = nullptr;
    QPushButton* organize_ = nullptr;
    QPushButton* revert_ = nullptr;
    QPushButton* apply_ = nullptr;
    QWidget* daemonLine_ = nullptr;
    QLineEdit* find_ = nullptr;
    QLabel* findStatus_ = nullptr;
    std::size_t findIndex_ = 0;  // of the match shown
    void runFind();
    std::optional<OrganizeMenu> menu_;
    QWidget* menuLayer_ = nullptr;
    OrganizeChoices* panel_ = nullptr;
    bool wasBusy_ = false;
    QWidget* modalLayer_ = nullptr;
    QWidget* card_ = nullptr;
    QString cardKey_;
    QWidget* extraCard_ = nullptr;
};

/// The window's root: makes the window's controller for the launch mode and shows its screen.
class RootView : public WindowBackground {
public:
    RootView(std::unique_ptr<ConnectionModel> model, bool reduceMotion, QWidget* parent = nullptr);
    ~RootView() override;
    ConnectionModel& model() const { return *model_; }
    ConnectView* connectView() const { return view_; }

private:
    std::unique_ptr<ConnectionModel> model_;
    ConnectView* view_;
};

}  // namespace arranzo
