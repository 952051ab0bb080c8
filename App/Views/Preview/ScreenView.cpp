#include "Views/Preview/ScreenView.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QTime>

#include <string_view>

#include "Views/Preview/PageMotion.hpp"
#include "Views/Preview/PhonePreviewView.hpp"
#include "Views/Preview/PreviewPainters.hpp"
#include "Localization/Text.hpp"
#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

namespace M = PhoneMetrics;

ScreenView::ScreenView(PhonePreviewView& preview, QWidget* parent, double scale) : PhonePart(parent, scale), preview_(preview) {
    minute_.setSingleShot(true);
    QObject::connect(&minute_, &QTimer::timeout, this, [this] {
        update();
        scheduleMinute();
    });
    scheduleMinute();
}

void ScreenView::rebuild() {
    const PhonePreviewView& p = preview_;
    stopTurn();
    delete grid_;
    grid_ = makeGrid(p.page_);
    delete dock_;
    const gridmoor::IconList& dockItems = p.layout_.dock();
    dock_ = new DockView(this, scale(), p.context_, dockItems, [this](std::int64_t slot) { preview_.setOpenFolder({{0, slot}}); });
    dock_->place(p.geometry_.shape().dock(static_cast<std::int64_t>(dockItems.size())).frame);
    dock_->show();
    refreshFolder();
    update();
}

void ScreenView::refreshFolder() {
    const PhonePreviewView& p = preview_;
    const gridmoor::IconItem::Folder* folder = nullptr;
    if (p.openFolder_) {
        const auto& lists = p.layout_.lists;
        const auto [list, slot] = *p.openFolder_;
        if (list >= 0 && list < static_cast<std::int64_t>(lists.size()) && slot >= 0 &&
            slot < static_cast<std::int64_t>(lists[static_cast<std::size_t>(list)].size())) {
            folder = lists[static_cast<std::size_t>(list)][static_cast<std::size_t>(slot)].folder();
        }
    }
    if (!folder) {
        delete folder_;
        folder_ = nullptr;
        return;
    }
    if (folder_ && !(folder_->path() == *p.openFolder_)) {
        delete folder_;
        folder_ = nullptr;
    }
    if (!folder_) folder_ = new FolderDetailView(this, scale(), p.context_, *p.openFolder_, [this] { preview_.setOpenFolder(std::nullopt); });
    // Over the whole screen, placed again when the device, and with it the screen, changed.
    const DeviceShape& shape = p.geometry_.shape();
    if (const QRectF screen(0, 0, shape.screenWidth, shape.screenHeight); folder_->frame() != screen) folder_->place(screen);
    folder_->setFolder(folder->name, folder->pages);
    folder_->show();
    folder_->raise();
}

void ScreenView::turn(int target, bool forward, bool animated) {
    stopTurn();
    PageGridView* leaving = grid_;
    grid_ = makeGrid(target);
    if (folder_) folder_->raise();
    if (!animated || (!leaving && !grid_)) {
        delete leaving;
        update();
        return;
    }
    QPointer<ScreenView> self(this);
    turn_ = PageMotion::transition(this, leaving, grid_, gridHome(), forward, preview_.context_.reduceMotion, [self, leaving] {
        delete leaving;
        if (self) self->turn_ = nullptr;
    });
    update();
}

void ScreenView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight);  // the phone's own, also in a right-to-left window
    beginPaint(painter);
    const PhonePreviewView& p = preview_;
    const DeviceShape& shape = p.geometry_.shape();
    const QRectF bounds(QPointF(), frame().size());
    const QPainterPath screen = continuousRoundedRect(bounds, shape.screenRadius);
    PreviewPaint::wallpaper(painter, screen, bounds, p.context_.images);

    // The dots sit halfway between the grid (when shown) and the dock.
    const int pages = p.pageCount();
    const double above = p.page_ < pages ? shape.gridTop + p.geometry_.gridHeight() : 0;
    const double dockTop = shape.screenHeight - shape.dockBottom - shape.dockHeight;
    const double dotsTop = above + (dockTop - above - M::dotSize) / 2;
    // What the phone draws in white turns dark on a light wallpaper.
    IconImages* images = p.context_.images;
    const double height = bounds.height();
    const bool dotsOnLight = images && images->lightBehind(dotsTop / height, (dotsTop + M::dotSize) / height);
    PreviewPaint::pageDots(painter, bounds.width() / 2, dotsTop, std::max(pages, 1), p.page_, dotsOnLight);

    // The status bar: the time, the signal symbols (an iPad's without the cellular bars) and the island.
    const QTime now = p.fixedTime_.value_or(QTime::currentTime());
    const QColor status = images && images->lightBehind(0, shape.statusBarHeight / height) ? QColor(Qt::black) : QColor(Qt::white);
    painter.setPen(status);
    painter.setFont(Typography::systemFont(shape.statusTextSize, QFont::DemiBold));
    const QRectF bar(shape.statusBarPadding, 0, bounds.width() - 2 * shape.statusBarPadding, shape.statusBarHeight);
    painter.drawText(bar, Qt::AlignLeft | Qt::AlignVCenter, PhonePreviewView::statusTime(now, QLocale()));
    double right = bar.right();
    const bool cellular = shape.device != gridmoor::DeviceClass::iPad;
    for (const char* name : {"battery.100percent", "wifi", "cellularbars"}) {
        if (!cellular && std::string_view(name) == "cellularbars") continue;
        const QString glyph = *Typography::symbol(name);
        const QFont font = Typography::symbolFont(shape.statusSymbolSize, QFont::DemiBold);
        const double width = QFontMetricsF(font).horizontalAdvance(glyph);
        PreviewPaint::symbol(painter, QRectF(right - width, 0, width, shape.statusBarHeight), name, shape.statusSymbolSize, QFont::DemiBold,
                             status);
        right -= width + 7;
    }
    if (shape.hasIsland()) {
        painter.fillPath(capsule(QRectF((bounds.width() - shape.islandWidth) / 2, shape.islandTop, shape.islandWidth, shape.islandHeight)),
                         Qt::black);
    }
    painter.fillPath(capsule(QRectF((bounds.width() - shape.homeWidth) / 2, bounds.height() - shape.homeBottom - shape.homeHeight,
                                    shape.homeWidth, shape.homeHeight)),
                     images && images->lightBehind(1 - (shape.homeBottom + shape.homeHeight) / height, 1 - shape.homeBottom / height)
                         ? QColor(Qt::black)
                         : QColor(Qt::white));
}

QRectF ScreenView::gridHome() const {
    return QRectF(0, preview_.geometry_.shape().gridTop, preview_.geometry_.pageWidth(), preview_.geometry_.gridHeight());
}

PageGridView* ScreenView::makeGrid(int page) {
    const PhonePreviewView& p = preview_;
    if (page < 0 || page >= p.pageCount()) return nullptr;
    const auto list = static_cast<std::int64_t>(page) + 1;
    auto* grid = new PageGridView(this, scale(), p.context_, p.layout_.lists[static_cast<std::size_t>(list)], list,
                                  [this, list](std::int64_t slot) { preview_.setOpenFolder({{list, slot}}); });
    grid->setAccessibleName(QString::fromStdString(
        gridmoor::formatText(gridmoor::tr("Page %1 of %2"), {gridmoor::numberText(page + 1), gridmoor::numberText(p.pageCount())})));
    grid->place(gridHome());
    grid->show();
    grid->lower();
    return grid;
}

void ScreenView::stopTurn() {
    if (turn_) turn_->setCurrentTime(turn_->totalDuration());  // its end deletes the page that was leaving
    turn_ = nullptr;
}

void ScreenView::scheduleMinute() {
    const QTime now = QTime::currentTime();
    minute_.start(std::max(1, (60 - now.second()) * 1000 - now.msec()));
}

}  // namespace arranzo
