#pragma once

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include "Views/Preview/DockView.hpp"
#include "Views/Preview/FolderDetailView.hpp"
#include "Views/Preview/PageGridView.hpp"
#include "Views/Shared/PhonePart.hpp"

namespace arranzo {

class PhonePreviewView;

/// The screen: wallpaper, the page, the dots, the dock, the status bar, the home indicator and
/// the open folder, clipped to the screen's rounded shape. It draws what its preview holds.
class ScreenView : public PhonePart {
public:
    ScreenView(PhonePreviewView& preview, QWidget* parent, double scale);

    PageGridView* grid() const { return grid_; }
    DockView* dock() const { return dock_; }
    FolderDetailView* folder() const { return folder_; }

    /// Makes the shown page, the dock and the open folder anew from the preview's layout.
    void rebuild();
    /// Opens, refreshes or closes the folder as the preview's open folder says.
    void refreshFolder();
    /// Shows page `target`, sliding it in from the side it comes from when animated.
    void turn(int target, bool forward, bool animated);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRectF gridHome() const;
    PageGridView* makeGrid(int page);
    void stopTurn();
    void scheduleMinute();

    PhonePreviewView& preview_;
    PageGridView* grid_ = nullptr;
    DockView* dock_ = nullptr;
    FolderDetailView* folder_ = nullptr;
    QPointer<QVariantAnimation> turn_;
    QTimer minute_;
};

}  // namespace arranzo
