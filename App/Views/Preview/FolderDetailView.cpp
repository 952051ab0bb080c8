#include "Views/Preview/FolderDetailView.hpp"

#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "Localization/Text.hpp"
#include "Views/Preview/PageMotion.hpp"
#include "Views/Shared/Accessibility.hpp"
#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

namespace M = PhoneMetrics;

namespace {

std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }


constexpr double folderButtonWidth = 18, folderRowSpacing = 6, folderColumnSpacing = 10;

// The panel under the folder's grid: a translucent rounded square that clips the sliding pages.
class FolderPanel : public PhonePart {
public:
    FolderPanel(QWidget* parent, double scale, double radius) : PhonePart(parent, scale), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setLayoutDirection(Qt::LeftToRight);  // the phone's own, also in a right-to-left window
        beginPaint(painter);
        painter.fillPath(continuousRoundedRect(QRectF(QPointF(), frame().size()), radius_), Theme::white(0.22));
    }

private:
    double radius_;
};

// A plain holder of one folder page's cells.
class FolderGrid : public PhonePart {
public:
    using PhonePart::PhonePart;
};

}  // namespace

FolderDetailView::FolderDetailView(QWidget* parent, double scale, const PreviewContext& context, gridmoor::FolderPath path,
                                   std::function<void()> close)
    : PhonePart(parent, scale), context_(context), path_(path), close_(std::move(close)) {
    setAcceptDrops(context_.isEditing());
    Accessibility::setRole(this, QAccessible::Dialog);
    panel_ = new FolderPanel(this, scale, context_.geometry->shape().folderRadius);
    previous_ = new SymbolButton(this, scale, "chevron.left", 14, QFont::Bold, Qt::white, 0.0, 0.9);
    next_ = new SymbolButton(this, scale, "chevron.right", 14, QFont::Bold, Qt::white, 0.0, 0.9);
    previous_->onClick = [this] { turnTo(clampedPage() - 1); };
    next_->onClick = [this] { turnTo(clampedPage() + 1); };
    if (context_.isEditing()) {
        title_ = new QLineEdit(this);
        title_->setFrame(false);
        title_->setAlignment(Qt::AlignCenter);
        title_->setPlaceholderText(QString::fromStdString(gridmoor::tr("Folder Name")));
        title_->setToolTip(QString::fromStdString(gridmoor::tr("Click to rename the folder.")));
        title_->setAttribute(Qt::WA_MacShowFocusRect, false);
        QFont font = Typography::systemFont(28 * scale, QFont::Bold);
        title_->setFont(font);
        title_->setStyleSheet("QLineEdit { background: transparent; color: white; border: none; }");
        title_->setTextMargins(0, 0, 0, 0);
        connect(title_, &QLineEdit::editingFinished, this, [this] { commitName(); });
        focusAnimation_ = new QVariantAnimation(this);
        focusAnimation_->setDuration(150);
        focusAnimation_->setEasingCurve(PageMotion::easeOut());
        connect(focusAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            focusAmount_ = v.toDouble();
            update();
        });
        title_->installEventFilter(this);
    }
    swipe_ = std::make_unique<SwipeCatcher>(
        this, [] { return true; },
        [this](bool forward) {
            const int target = clampedPage() + (forward ? 1 : -1);
            if (target >= 0 && target < static_cast<int>(pages_.size())) turnTo(target);
        });
}

FolderDetailView::~FolderDetailView() = default;

bool FolderDetailView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == title_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        focusAnimation_->stop();
        focusAnimation_->setStartValue(focusAmount_);
        focusAnimation_->setEndValue(event->type() == QEvent::FocusIn ? 1.0 : 0.0);
        focusAnimation_->start();
    }
    return PhonePart::eventFilter(watched, event);
}

void FolderDetailView::setFolder(const std::string& name, const std::vector<gridmoor::IconList>& pages) {
    const bool renamed = name != name_;
    name_ = name;
    pages_ = pages;
    setAccessibleName(QString::fromStdString(gridmoor::formatText(gridmoor::tr("%1, open folder"), {name_})));
    if (renamed && title_) title_->setText(QString::fromStdString(name_));
    rebuildGrid();
    layoutParts();
    update();
}

std::int64_t FolderDetailView::itemCount() const {
    std::int64_t count = 0;
    for (const auto& page : pages_) count += static_cast<std::int64_t>(page.size());
    return count;
}

int FolderDetailView::clampedPage() const { return std::min(page_, std::max(static_cast<int>(pages_.size()) - 1, 0)); }

double FolderDetailView::titleHeight() const {
    return title_ ? 52 : QFontMetricsF(Typography::systemFont(28, QFont::Bold)).height();
}

double FolderDetailView::columnTop() const {
    const double dots = pages_.size() >= 2 ? folderColumnSpacing + M::dotSize : 0;
    const double height = titleHeight() + folderColumnSpacing + panelSize().height() + dots;
    return (frame().height() - height) / 2;
}

QRectF FolderDetailView::panelRect() const {
    const double top = columnTop() + titleHeight() + folderColumnSpacing;
    const QSizeF panel = panelSize();
    return QRectF((frame().width() - panel.width()) / 2, top, panel.width(), panel.height());
}

void FolderDetailView::layoutParts() {
    if (!panel_) return;
    const QRectF panel = panelRect();
    panel_->place(panel);
    const double buttonTop = panel.top();
    previous_->place(QRectF(panel.left() - folderRowSpacing - folderButtonWidth, buttonTop, folderButtonWidth, panel.height()));
    next_->place(QRectF(panel.right() + folderRowSpacing, buttonTop, folderButtonWidth, panel.height()));
    const int page = clampedPage();
    previous_->setEnabledState(page > 0);
    next_->setEnabledState(page + 1 < static_cast<int>(pages_.size()));
    if (title_) {
        title_->setFont(Typography::systemFont(28 * scale(), QFont::Bold));
        const QRectF field((frame().width() - 300) / 2, columnTop(), 300, 52);
        const QRectF pixels(field.topLeft() * scale(), field.size() * scale());
        title_->setGeometry(pixels.toAlignedRect().adjusted(qRound(16 * scale()), 0, -qRound(16 * scale()), 0));
    }
}

void FolderDetailView::rebuildGrid() {
    delete grid_;
    slots_.clear();
    grid_ = new FolderGrid(panel_, scale());
    grid_->place(gridRect());
    const int page = clampedPage();
    if (page < static_cast<int>(pages_.size())) {
        const gridmoor::IconList& items = pages_[static_cast<std::size_t>(page)];
        const int perPage = context_.geometry->slotsPerFolderPage();
        for (std::size_t i = 0; i < items.size() && i < static_cast<std::size_t>(perPage); ++i) {
            const std::int64_t index = context_.geometry->folderPosition(page, static_cast<int>(i));
            const gridmoor::DropTarget target{gridmoor::DropTarget::Folder{path_, index}};
            auto* view = new IconSlotView(grid_, scale(), context_, items[i], context_.geometry->shape().folderSlotTop,
                                          context_.geometry->shape().folderIconSize, true, target, [] {}, {},
                                          PreviewCursor{path_.list, index, path_});
            view->setAccessibleName(QString::fromStdString(gridmoor::formatText(
                gridmoor::tr("%1, in %2, %3 of %4"),
                {view->accessibleName().toStdString(), name_, gridmoor::numberText(index + 1), gridmoor::numberText(itemCount())})));
            view->place(context_.geometry->folderCell(static_cast<int>(i)));
            slots_.push_back(view);
        }
    }
    grid_->show();
}

void FolderDetailView::showPage(int target) {
    if (target < 0 || target >= static_cast<int>(pages_.size())) return;
    if (turn_) turn_->setCurrentTime(turn_->totalDuration());  // ends a turn under way
    page_ = target;
    rebuildGrid();
    layoutParts();
    update();
}

void FolderDetailView::turnTo(int target) {
    if (target < 0 || target >= static_cast<int>(pages_.size()) || target == clampedPage()) return;
    flipForward_ = clampedPage() < target;
    QPointer<FolderDetailView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, target] {
            if (!self) return;
            FolderDetailView& view = *self;
            if (view.turn_) view.turn_->setCurrentTime(view.turn_->totalDuration());  // ends the last turn
            PhonePart* leaving = view.grid_;
            view.grid_ = nullptr;
            view.page_ = target;
            view.rebuildGrid();
            view.leaving_ = leaving;
            const QRectF home = view.gridRect();
            view.turn_ = PageMotion::transition(&view, leaving, view.grid_, home, view.flipForward_, view.context_.reduceMotion, [self, leaving] {
                if (leaving) leaving->deleteLater();
                if (self) {
                    self->turn_ = nullptr;
                    self->leaving_ = nullptr;
                }
            });
            view.layoutParts();
            view.update();
        },
        Qt::QueuedConnection);
}

void FolderDetailView::commitName() {
    if (!title_) return;
    const std::string name = trimmed(title_->text());
    if (name.empty()) {
        title_->setText(QString::fromStdString(name_));
        return;
    }
    if (name != name_ && context_.isEditing()) (*context_.editing)->rename(path_, name);
}

void FolderDetailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight);  // the phone's own, also in a right-to-left window
    beginPaint(painter);
    const QRectF bounds(QPointF(), frame().size());
    const QPainterPath screen = continuousRoundedRect(bounds, context_.geometry->shape().screenRadius);
    if (PreviewPaint::hasWallpaper(context_.images)) {
        // The phone blurs its wallpaper behind an open folder, and the pages with it.
        PreviewPaint::wallpaper(painter, screen, bounds, context_.images, true);
        painter.fillPath(screen, Theme::black(0.25));
    } else {
        painter.fillPath(screen, Theme::black(0.45));
    }
    const double top = columnTop();
    if (title_) {
        const QRectF field((bounds.width() - 300) / 2, top, 300, 52);
        const QPainterPath shape = continuousRoundedRect(field, 14);
        painter.fillPath(shape, Theme::white(0.10 + 0.14 * focusAmount_));
        // An inside border: twice as wide, half of it clipped away outside the shape.
        const double width = 1 + focusAmount_;
        const QColor rest = Theme::white(0.22), focused = Theme::accent();
        const auto mix = [&](float a, float b) { return a + (b - a) * static_cast<float>(focusAmount_); };
        const QColor edge = QColor::fromRgbF(mix(rest.redF(), focused.redF()), mix(rest.greenF(), focused.greenF()),
                                             mix(rest.blueF(), focused.blueF()), mix(rest.alphaF(), focused.alphaF()));
        painter.save();
        painter.setClipPath(shape);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(edge, 2 * width));
        painter.drawPath(shape);
        painter.restore();
    } else {
        const QFont font = Typography::systemFont(28, QFont::Bold);
        painter.setFont(font);
        const QRectF line(0, top, bounds.width(), titleHeight());
        const QString name = QString::fromStdString(name_);
        painter.setPen(Theme::black(0.5));
        painter.drawText(line.translated(0, 0.5), Qt::AlignCenter, name);
        painter.setPen(Qt::white);
        painter.drawText(line, Qt::AlignCenter, name);
    }
    if (pages_.size() >= 2) {
        PreviewPaint::pageDots(painter, bounds.width() / 2, panelRect().bottom() + folderColumnSpacing, static_cast<int>(pages_.size()),
                               clampedPage());
    }
}

QSizeF FolderDetailView::panelSize() const {
    const QSizeF grid = context_.geometry->folderGrid();
    const double padding = context_.geometry->shape().folderPadding;
    return QSizeF(grid.width() + 2 * padding, grid.height() + 2 * padding);
}

QRectF FolderDetailView::gridRect() const {
    const double padding = context_.geometry->shape().folderPadding;
    return QRectF(QPointF(), context_.geometry->folderGrid()).translated(padding, padding);
}

std::optional<DropSpot> FolderDetailView::dropSpotAt(const QPointF& points) const {
    const QRectF grid = gridRect().translated(panelRect().topLeft());
    if (grid.contains(points)) {
        const std::optional<int> cell = context_.geometry->folderSlotAt(points - grid.topLeft());
        if (!cell || static_cast<std::size_t>(*cell) >= slots_.size()) return DropSpot{DropSpot::Kind::folderRoom, path_.list, path_.slot, false, 0};
        return std::nullopt;  // an occupied cell takes its own drops
    }
    if (panelRect().contains(points)) return std::nullopt;
    return DropSpot{DropSpot::Kind::outsideFolder, path_.list, path_.slot, false, 0};
}

void FolderDetailView::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF points = toPoints(event->position());
    if (!panelRect().contains(points) && close_) close_();
}

void FolderDetailView::dragEnterEvent(QDragEnterEvent* event) {
    context_.isEditing() && event->mimeData()->hasText() ? event->acceptProposedAction() : event->ignore();
}

void FolderDetailView::dragMoveEvent(QDragMoveEvent* event) {
    if (context_.isEditing() && event->mimeData()->hasText() && dropSpotAt(toPoints(event->position()))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FolderDetailView::dropEvent(QDropEvent* event) {
    const auto spot = dropSpotAt(toPoints(event->position()));
    if (!context_.isEditing() || !event->mimeData()->hasText() || !spot) return event->ignore();
    const std::string dragged = event->mimeData()->text().toStdString();
    const Drop drop = dropAt(*spot, nullptr, {dragged}, FolderMaking::notAllowed);
    const bool moved = drop.kind == Drop::Kind::move && (*context_.editing)->move(dragged, drop.target);
    moved ? event->acceptProposedAction() : event->ignore();
}

}  // namespace arranzo
