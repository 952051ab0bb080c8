#include "Views/PhonePreviewView.hpp"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTime>
#include <QToolTip>
#include <QWheelEvent>

#include "Controller/IconLibrary.hpp"
#include "Localization/Text.hpp"
#include "Views/ContinuousCorners.hpp"
#include "Views/Theme.hpp"
#include "Views/Typography.hpp"

namespace arranzo {

namespace M = PhoneMetrics;

namespace {

// The platform's ease-in-out: a cubic from (0.42, 0) to (0.58, 1).
QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

// A widget's own name and the app it belongs to, when its entry says.
QString widgetName(const gridmoor::IconItem& item) {
    const auto* other = item.other();
    const auto* entry = other ? other->raw.asDictionary() : nullptr;
    const auto* name = entry ? entry->find("displayName") : nullptr;
    return name && name->asString() ? QString::fromStdString(*name->asString()) : QString();
}

// The app a widget belongs to; for a stack, that of the widget it shows first.
std::string widgetContainer(const gridmoor::IconItem& item) {
    const auto* other = item.other();
    const auto* entry = other ? other->raw.asDictionary() : nullptr;
    if (!entry) return {};
    if (const auto* container = entry->find("containerBundleIdentifier"); container && container->asString()) return *container->asString();
    const auto* widgets = entry->find("widgets");
    const auto* list = widgets ? widgets->asArray() : nullptr;
    const auto* first = list && !list->empty() ? list->front().asDictionary() : nullptr;
    const auto* container = first ? first->find("containerBundleIdentifier") : nullptr;
    return container && container->asString() ? *container->asString() : std::string();
}

QString labelOf(const gridmoor::IconItem& item) {
    if (item.other()) {
        const QString name = widgetName(item);
        return name.isEmpty() ? QString::fromStdString(gridmoor::tr("Widget")) : name;
    }
    if (const auto name = item.displayName()) return QString::fromStdString(*name);
    return QString::fromStdString(item.bundleId().value_or(""));
}

// Slides `leaving` out and `arriving` in over `width` points (forward: towards the leading
// edge), or cross-fades them when motion is reduced; `done` runs at the end.
QVariantAnimation* transition(QWidget* owner, PhonePart* leaving, PhonePart* arriving, const QRectF& home, bool forward,
                              bool reduceMotion, std::function<void()> done) {
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(static_cast<int>(PhonePreviewView::turnDuration.count()));
    animation->setEasingCurve(easeInOut());
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QGraphicsOpacityEffect* fadeOut = nullptr;
    QGraphicsOpacityEffect* fadeIn = nullptr;
    if (reduceMotion) {
        if (leaving) leaving->setGraphicsEffect(fadeOut = new QGraphicsOpacityEffect(leaving));
        if (arriving) arriving->setGraphicsEffect(fadeIn = new QGraphicsOpacityEffect(arriving));
        if (fadeIn) fadeIn->setOpacity(0);
    } else if (arriving) {
        arriving->place(home.translated(forward ? home.width() : -home.width(), 0));
    }
    QPointer<PhonePart> out(leaving), in(arriving);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [=](const QVariant& value) {
        const double t = value.toDouble();
        if (reduceMotion) {
            if (out && fadeOut) fadeOut->setOpacity(1 - t);
            if (in && fadeIn) fadeIn->setOpacity(t);
            return;
        }
        const double shift = home.width() * t;
        if (out) out->place(home.translated(forward ? -shift : shift, 0));
        if (in) in->place(home.translated(forward ? home.width() - shift : -home.width() + shift, 0));
    });
    QObject::connect(animation, &QVariantAnimation::finished, owner, [=] {
        if (in) {
            in->setGraphicsEffect(nullptr);
            in->place(home);
        }
        done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

}  // namespace

// MARK: - Swipes

SwipeCatcher::SwipeCatcher(QWidget* area, std::function<bool()> enabled, std::function<void(bool forward)> action)
    : area_(area), enabled_(std::move(enabled)), action_(std::move(action)) {
    qApp->installEventFilter(this);
}

SwipeCatcher::~SwipeCatcher() {
    if (qApp) qApp->removeEventFilter(this);
}

bool SwipeCatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return false;
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (!receiver) return false;
    const auto* wheel = static_cast<const QWheelEvent*>(event);
    if (event == lastEvent_ && wheel->timestamp() == lastTimestamp_) return lastDecision_;
    lastEvent_ = event;
    lastTimestamp_ = wheel->timestamp();
    lastDecision_ = handle(receiver, *wheel);
    return lastDecision_;
}

bool SwipeCatcher::handle(QWidget* receiver, const QWheelEvent& event) {
    if (!area_ || !enabled_ || !enabled_()) return false;
    if (!receiver || receiver->window() != area_->window()) return false;
    if (!area_->rect().contains(area_->mapFromGlobal(event.globalPosition()).toPoint())) return false;
    if (event.phase() == Qt::ScrollMomentum) return true;  // the glide after the fingers lift
    if (event.phase() == Qt::NoScrollPhase) return false;  // a mouse wheel scrolls what it scrolls
    if (event.phase() == Qt::ScrollBegin) {
        travel_ = {};
        fired_ = false;
    }
    const QPointF delta = event.pixelDelta().isNull() ? QPointF(event.angleDelta()) / 8.0 : QPointF(event.pixelDelta());
    const double sign = event.inverted() ? 1 : -1;
    travel_ += delta * sign;
    if (fired_) return true;
    if (std::abs(travel_.x()) > threshold && std::abs(travel_.x()) > std::abs(travel_.y())) {
        fired_ = true;
        if (action_) action_(travel_.x() < 0);
    }
    return true;
}

// MARK: - Buttons

SymbolButton::SymbolButton(QWidget* parent, double scale, const char* symbol, double size, QFont::Weight weight, QColor colour,
                           double disabledOpacity, double enabledOpacity)
    : PhonePart(parent, scale),
      symbol_(symbol),
      size_(size),
      weight_(weight),
      colour_(colour),
      disabledOpacity_(disabledOpacity),
      enabledOpacity_(enabledOpacity) {
    setAcceptDrops(true);
    setAccessibleName(QString::fromLatin1(symbol));
}

void SymbolButton::setEnabledState(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    update();
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    beginPaint(painter);
    painter.setOpacity(enabled_ ? enabledOpacity_ : disabledOpacity_);
    PreviewPaint::symbol(painter, QRectF(QPointF(), frame().size()), symbol_, size_, weight_, colour_);
}

void SymbolButton::mouseReleaseEvent(QMouseEvent* event) {
    if (enabled_ && rect().contains(event->position().toPoint()) && onClick) onClick();
}

void SymbolButton::dragEnterEvent(QDragEnterEvent* event) {
    if (enabled_ && onDragEnter) onDragEnter();
    event->ignore();  // never a place to drop
}

// MARK: - Cells

IconSlotView::IconSlotView(QWidget* parent, double scale, const PreviewContext& context, gridmoor::IconItem item, double iconTop,
                           bool labelled, std::optional<gridmoor::DropTarget> dropTarget, std::function<void()> openFolder,
                           gridmoor::HomeScreenGrid::Span span)
    : PhonePart(parent, scale),
      context_(context),
      item_(std::move(item)),
      iconTop_(iconTop),
      labelled_(labelled),
      dropTarget_(std::move(dropTarget)),
      openFolder_(std::move(openFolder)),
      span_(span) {
    setAcceptDrops(context_.isEditing() && dropTarget_.has_value());
    if (context_.isEditing()) {
        if (const auto* app = item_.app(); app && context_.fixedReasons) {
            if (const auto found = context_.fixedReasons->find(app->bundleId); found != context_.fixedReasons->end()) {
                setToolTip(QString::fromStdString(found->second));
            }
        } else if (item_.other()) {
            setToolTip(QString::fromStdString(gridmoor::tr("Widgets can’t be moved.")));
        }
    }
    setAccessibleName(labelOf(item_));
}

QRectF IconSlotView::iconRect() const {
    if (span_ == gridmoor::HomeScreenGrid::Span{}) {
        return QRectF((frame().width() - M::iconSize) / 2, iconTop_, M::iconSize, M::iconSize);
    }
    // A block's tile reaches from its first icon's edge to its last's, as on the phone.
    return QRectF((M::cellWidth - M::iconSize) / 2, iconTop_, (span_.columns - 1) * M::cellWidth + M::iconSize,
                  (span_.rows - 1) * M::cellHeight + M::iconSize);
}

void IconSlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    beginPaint(painter);
    const QRectF icon = iconRect();
    if (const auto* app = item_.app()) {
        PreviewPaint::appIcon(painter, icon, *context_.images, app->bundleId);
    } else if (const auto* folder = item_.folder()) {
        PreviewPaint::folderIcon(painter, icon, *folder, *context_.images);
    } else if (span_ == gridmoor::HomeScreenGrid::Span{}) {
        PreviewPaint::otherSlot(painter, icon);
    } else {
        PreviewPaint::widget(painter, icon, *context_.images, widgetContainer(item_), widgetName(item_));
    }
    if (labelled_) {
        PreviewPaint::iconLabel(painter, QRectF(0, icon.bottom() + M::labelGap, frame().width(), 16), labelOf(item_));
    }
    if (const auto* app = item_.app(); app && context_.highlighted && *context_.highlighted == app->bundleId) {
        PreviewPaint::foundRing(painter, icon);
    }
}

void IconSlotView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
}

void IconSlotView::mouseMoveEvent(QMouseEvent* event) {
    const auto* app = item_.app();
    if (!pressedAt_ || !app || !context_.isEditing()) return;
    if ((event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    pressedAt_.reset();
    // Owned by the window, not this cell: the drop rebuilds the page, and this cell with it,
    // while the drag is still running, and Qt's drag would be left holding a deleted object.
    auto* drag = new QDrag(window());
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(app->bundleId));
    drag->setMimeData(mime);
    const int pixels = qRound(M::iconSize * scale());
    if (const QImage* image = context_.images->scaled(app->bundleId, pixels, 1.0)) {
        drag->setPixmap(QPixmap::fromImage(*image));
        drag->setHotSpot(QPoint(pixels / 2, pixels / 2));
    }
    drag->exec(Qt::MoveAction);
}

void IconSlotView::mouseReleaseEvent(QMouseEvent* event) {
    const bool clicked = pressedAt_.has_value();
    pressedAt_.reset();
    if (!clicked || !item_.folder() || !openFolder_) return;
    if (iconRect().contains(toPoints(event->position()))) openFolder_();
}

void IconSlotView::dragEnterEvent(QDragEnterEvent* event) {
    if (context_.isEditing() && dropTarget_ && event->mimeData()->hasText()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void IconSlotView::dropEvent(QDropEvent* event) {
    if (!context_.isEditing() || !dropTarget_ || !event->mimeData()->hasText()) return event->ignore();
    const std::string dragged = event->mimeData()->text().toStdString();
    // Onto the middle of another app's icon on a page, as on the phone: a folder of the two.
    // Nearer its edges, or anywhere in a folder: a move to before it.
    const auto* app = item_.app();
    const QRectF middle = iconRect().adjusted(M::iconSize / 4, M::iconSize / 4, -M::iconSize / 4, -M::iconSize / 4);
    const bool ontoApp = app && app->bundleId != dragged && std::holds_alternative<gridmoor::DropTarget::Page>(dropTarget_->target) &&
                         (*context_.editing)->makeFolder && middle.contains(toPoints(event->position()));
    const bool changed = ontoApp ? (*context_.editing)->makeFolder(dragged, app->bundleId) : (*context_.editing)->move(dragged, *dropTarget_);
    changed ? event->acceptProposedAction() : event->ignore();
}

// MARK: - A page

PageGridView::PageGridView(QWidget* parent, double scale, const PreviewContext& context, const gridmoor::IconList& items,
                           std::int64_t list, std::function<void(std::int64_t)> openFolder)
    : PhonePart(parent, scale), context_(context), list_(list) {
    setAcceptDrops(context_.isEditing());
    const std::vector<gridmoor::HomeScreenGrid::Position> positions = gridmoor::HomeScreenGrid::arrange(items);
    for (std::size_t slot = 0; slot < items.size(); ++slot) {
        const auto& at = positions[slot];
        if (at.row + at.span.rows > M::rows) continue;  // below the last row: the phone shows it nowhere
        for (int r = at.row; r < at.row + at.span.rows; ++r) {
            for (int c = at.column; c < at.column + at.span.columns; ++c) occupied_[static_cast<std::size_t>(r * M::columns + c)] = true;
        }
        const gridmoor::IconItem& item = items[slot];
        const auto index = static_cast<std::int64_t>(slot);
        const gridmoor::DropTarget target = item.folder() ? gridmoor::DropTarget{gridmoor::DropTarget::Folder{{list, index}, std::nullopt}}
                                                          : gridmoor::DropTarget{gridmoor::DropTarget::Page{list, index}};
        auto* view = new IconSlotView(this, scale, context_, item, M::slotTop, true, target, [openFolder, index] { openFolder(index); },
                                      at.span);
        view->place(QRectF(M::gridPadding + at.column * M::cellWidth, at.row * M::cellHeight, at.span.columns * M::cellWidth,
                           at.span.rows * M::cellHeight));
        slots_.push_back(view);
    }
}

bool PageGridView::inEmptyCell(const QPointF& pixels) const {
    const QPointF p = toPoints(pixels);
    const double x = p.x() - M::gridPadding;
    if (x < 0 || x >= M::columns * M::cellWidth || p.y() < 0 || p.y() >= M::rows * M::cellHeight) return false;
    const auto cell = static_cast<std::size_t>(p.y() / M::cellHeight) * M::columns + static_cast<std::size_t>(x / M::cellWidth);
    return cell < occupied_.size() && !occupied_[cell];
}

void PageGridView::dragEnterEvent(QDragEnterEvent* event) {
    context_.isEditing() && event->mimeData()->hasText() ? event->acceptProposedAction() : event->ignore();
}

void PageGridView::dragMoveEvent(QDragMoveEvent* event) {
    if (context_.isEditing() && event->mimeData()->hasText() && inEmptyCell(event->position())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void PageGridView::dropEvent(QDropEvent* event) {
    if (!context_.isEditing() || !event->mimeData()->hasText() || !inEmptyCell(event->position())) return event->ignore();
    const bool moved = (*context_.editing)->move(event->mimeData()->text().toStdString(), {gridmoor::DropTarget::Page{list_, std::nullopt}});
    moved ? event->acceptProposedAction() : event->ignore();
}

// MARK: - The dock

DockView::DockView(QWidget* parent, double scale, const PreviewContext& context, const gridmoor::IconList& items,
                   std::function<void(std::int64_t)> openFolder)
    : PhonePart(parent, scale) {
    const double share = items.empty() ? 0 : (M::screenWidth - 2 * M::dockSide - 2 * M::dockPadding) / static_cast<double>(items.size());
    for (std::size_t slot = 0; slot < items.size(); ++slot) {
        const gridmoor::IconItem& item = items[slot];
        if (item.other()) continue;  // nothing is drawn for other items in the dock
        const auto index = static_cast<std::int64_t>(slot);
        auto* view = new IconSlotView(this, scale, context, item, (M::dockHeight - M::iconSize) / 2, false, std::nullopt,
                                      [openFolder, index] { openFolder(index); });
        view->place(QRectF(M::dockPadding + static_cast<double>(slot) * share, 0, share, M::dockHeight));
        slots_.push_back(view);
    }
}

void DockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    beginPaint(painter);
    painter.fillPath(continuousRoundedRect(QRectF(QPointF(), frame().size()), M::dockRadius), Theme::white(0.20));
}

// MARK: - An open folder

namespace {

constexpr double folderButtonWidth = 18, folderRowSpacing = 6, folderColumnSpacing = 10;
const QRectF folderGridRect(0, 0, M::folderColumns* M::folderCellWidth, M::folderRows* M::folderCellHeight);
const double panelSide = M::folderColumns * M::folderCellWidth + 2 * M::folderPadding;  // 276
const double panelHeight = M::folderRows * M::folderCellHeight + 2 * M::folderPadding;  // 300

// The panel under the folder's grid: a translucent rounded square that clips the sliding pages.
class FolderPanel : public PhonePart {
public:
    using PhonePart::PhonePart;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        beginPaint(painter);
        painter.fillPath(continuousRoundedRect(QRectF(QPointF(), frame().size()), M::folderRadius), Theme::white(0.22));
    }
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
    panel_ = new FolderPanel(this, scale);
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
        focusAnimation_->setEasingCurve(easeOut());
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
    if (renamed && title_) title_->setText(QString::fromStdString(name_));
    rebuildGrid();
    layoutParts();
    update();
}

int FolderDetailView::clampedPage() const { return std::min(page_, std::max(static_cast<int>(pages_.size()) - 1, 0)); }

double FolderDetailView::titleHeight() const {
    return title_ ? 52 : QFontMetricsF(Typography::systemFont(28, QFont::Bold)).height();
}

double FolderDetailView::columnTop() const {
    const double dots = pages_.size() >= 2 ? folderColumnSpacing + M::dotSize : 0;
    const double height = titleHeight() + folderColumnSpacing + panelHeight + dots;
    return (frame().height() - height) / 2;
}

QRectF FolderDetailView::panelRect() const {
    const double top = columnTop() + titleHeight() + folderColumnSpacing;
    return QRectF((frame().width() - panelSide) / 2, top, panelSide, panelHeight);
}

void FolderDetailView::layoutParts() {
    if (!panel_) return;
    const QRectF panel = panelRect();
    panel_->place(panel);
    const double buttonTop = panel.top();
    previous_->place(QRectF(panel.left() - folderRowSpacing - folderButtonWidth, buttonTop, folderButtonWidth, panelHeight));
    next_->place(QRectF(panel.right() + folderRowSpacing, buttonTop, folderButtonWidth, panelHeight));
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
    grid_->place(folderGridRect.translated(M::folderPadding, M::folderPadding));
    const int page = clampedPage();
    if (page < static_cast<int>(pages_.size())) {
        const gridmoor::IconList& items = pages_[static_cast<std::size_t>(page)];
        for (std::size_t i = 0; i < items.size() && i < static_cast<std::size_t>(M::slotsPerFolderPage); ++i) {
            const gridmoor::DropTarget target{
                gridmoor::DropTarget::Folder{path_, static_cast<std::int64_t>(page) * M::slotsPerFolderPage + static_cast<std::int64_t>(i)}};
            auto* view = new IconSlotView(grid_, scale(), context_, items[i], M::slotTop, true, target, [] {});
            view->place(QRectF(static_cast<double>(i % M::folderColumns) * M::folderCellWidth,
                               static_cast<double>(i / M::folderColumns) * M::folderCellHeight, M::folderCellWidth, M::folderCellHeight));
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
            const QRectF home = folderGridRect.translated(M::folderPadding, M::folderPadding);
            view.turn_ = transition(&view, leaving, view.grid_, home, view.flipForward_, view.context_.reduceMotion, [self, leaving] {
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
    beginPaint(painter);
    const QRectF bounds(QPointF(), frame().size());
    painter.fillPath(continuousRoundedRect(bounds, M::screenRadius), Theme::black(0.45));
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

std::optional<gridmoor::DropTarget> FolderDetailView::dropTargetAt(const QPointF& points) const {
    const QRectF grid = folderGridRect.translated(panelRect().topLeft() + QPointF(M::folderPadding, M::folderPadding));
    if (grid.contains(points)) {
        const auto cell = static_cast<std::size_t>((points.y() - grid.top()) / M::folderCellHeight) * M::folderColumns +
                          static_cast<std::size_t>((points.x() - grid.left()) / M::folderCellWidth);
        if (cell >= slots_.size()) return gridmoor::DropTarget{gridmoor::DropTarget::Folder{path_, std::nullopt}};  // an empty cell
        return std::nullopt;  // an occupied cell takes its own drops
    }
    if (panelRect().contains(points)) return std::nullopt;
    return gridmoor::DropTarget{gridmoor::DropTarget::Page{path_.list, std::nullopt}};  // the backdrop: out of the folder
}

void FolderDetailView::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF points = toPoints(event->position());
    if (!panelRect().contains(points) && close_) close_();
}

void FolderDetailView::dragEnterEvent(QDragEnterEvent* event) {
    context_.isEditing() && event->mimeData()->hasText() ? event->acceptProposedAction() : event->ignore();
}

void FolderDetailView::dragMoveEvent(QDragMoveEvent* event) {
    if (context_.isEditing() && event->mimeData()->hasText() && dropTargetAt(toPoints(event->position()))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FolderDetailView::dropEvent(QDropEvent* event) {
    const auto target = dropTargetAt(toPoints(event->position()));
    if (!context_.isEditing() || !event->mimeData()->hasText() || !target) return event->ignore();
    (*context_.editing)->move(event->mimeData()->text().toStdString(), *target) ? event->acceptProposedAction() : event->ignore();
}

// MARK: - The screen and the phone

/// The screen: wallpaper, the page, the dots, the dock, the status bar, the home indicator and
/// the open folder, clipped to the screen's rounded shape.
class ScreenView : public PhonePart {
public:
    ScreenView(PhonePreviewView& preview, QWidget* parent, double scale) : PhonePart(parent, scale), preview_(preview) {
        minute_.setSingleShot(true);
        QObject::connect(&minute_, &QTimer::timeout, this, [this] {
            update();
            scheduleMinute();
        });
        scheduleMinute();
    }

    PageGridView* grid() const { return grid_; }
    DockView* dock() const { return dock_; }
    FolderDetailView* folder() const { return folder_; }

    void rebuild() {
        const PhonePreviewView& p = preview_;
        stopTurn();
        delete grid_;
        grid_ = makeGrid(p.page_);
        delete dock_;
        const gridmoor::IconList& dockItems = p.layout_.dock();
        dock_ = new DockView(this, scale(), p.context_, dockItems, [this](std::int64_t slot) { preview_.setOpenFolder({{0, slot}}); });
        dock_->place(QRectF(M::dockSide, M::screenHeight - M::dockBottom - M::dockHeight, M::screenWidth - 2 * M::dockSide, M::dockHeight));
        dock_->show();
        refreshFolder();
        update();
    }

    void refreshFolder() {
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
        if (!folder_) {
            folder_ = new FolderDetailView(this, scale(), p.context_, *p.openFolder_, [this] { preview_.setOpenFolder(std::nullopt); });
            folder_->place(QRectF(0, 0, M::screenWidth, M::screenHeight));
        }
        folder_->setFolder(folder->name, folder->pages);
        folder_->show();
        folder_->raise();
    }

    void turn(int target, bool forward, bool animated) {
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
        turn_ = transition(this, leaving, grid_, gridHome(), forward, preview_.context_.reduceMotion, [self, leaving] {
            delete leaving;
            if (self) self->turn_ = nullptr;
        });
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        beginPaint(painter);
        const QRectF bounds(QPointF(), frame().size());
        const QPainterPath screen = continuousRoundedRect(bounds, M::screenRadius);
        QLinearGradient wallpaper(bounds.topLeft(), bounds.bottomLeft());
        wallpaper.setColorAt(0, QColor::fromRgbF(0.16f, 0.20f, 0.38f));
        wallpaper.setColorAt(1, QColor::fromRgbF(0.07f, 0.08f, 0.16f));
        painter.fillPath(screen, wallpaper);

        // The dots sit halfway between the grid (when shown) and the dock.
        const PhonePreviewView& p = preview_;
        const int pages = p.pageCount();
        const double above = p.page_ < pages ? M::gridTop + M::rows * M::cellHeight : 0;
        const double dockTop = M::screenHeight - M::dockBottom - M::dockHeight;
        const double dotsTop = above + (dockTop - above - M::dotSize) / 2;
        PreviewPaint::pageDots(painter, bounds.width() / 2, dotsTop, std::max(pages, 1), p.page_);

        // The status bar: the time, the signal symbols and the island.
        const QTime now = p.fixedTime_.value_or(QTime::currentTime());
        painter.setPen(Qt::white);
        painter.setFont(Typography::systemFont(17, QFont::DemiBold));
        const QRectF bar(M::statusBarPadding, 0, bounds.width() - 2 * M::statusBarPadding, M::statusBarHeight);
        painter.drawText(bar, Qt::AlignLeft | Qt::AlignVCenter, PhonePreviewView::statusTime(now, QLocale()));
        double right = bar.right();
        for (const char* name : {"battery.100percent", "wifi", "cellularbars"}) {
            const QString glyph = *Typography::symbol(name);
            const QFont font = Typography::symbolFont(14, QFont::DemiBold);
            const double width = QFontMetricsF(font).horizontalAdvance(glyph);
            PreviewPaint::symbol(painter, QRectF(right - width, 0, width, M::statusBarHeight), name, 14, QFont::DemiBold, Qt::white);
            right -= width + 7;
        }
        painter.fillPath(capsule(QRectF((bounds.width() - M::islandWidth) / 2, M::islandTop, M::islandWidth, M::islandHeight)), Qt::black);
        painter.fillPath(capsule(QRectF((bounds.width() - M::homeWidth) / 2, bounds.height() - M::homeBottom - M::homeHeight, M::homeWidth,
                                        M::homeHeight)),
                         Qt::white);
    }

private:
    static QRectF gridHome() { return QRectF(0, M::gridTop, M::screenWidth, M::rows * M::cellHeight); }

    PageGridView* makeGrid(int page) {
        const PhonePreviewView& p = preview_;
        if (page < 0 || page >= p.pageCount()) return nullptr;
        const auto list = static_cast<std::int64_t>(page) + 1;
        auto* grid = new PageGridView(this, scale(), p.context_, p.layout_.lists[static_cast<std::size_t>(list)], list,
                                      [this, list](std::int64_t slot) { preview_.setOpenFolder({{list, slot}}); });
        grid->place(gridHome());
        grid->show();
        grid->lower();
        return grid;
    }

    void stopTurn() {
        if (turn_) turn_->setCurrentTime(turn_->totalDuration());  // its end deletes the page that was leaving
        turn_ = nullptr;
    }

    void scheduleMinute() {
        const QTime now = QTime::currentTime();
        minute_.start(std::max(1, (60 - now.second()) * 1000 - now.msec()));
    }

    PhonePreviewView& preview_;
    PageGridView* grid_ = nullptr;
    DockView* dock_ = nullptr;
    FolderDetailView* folder_ = nullptr;
    QPointer<QVariantAnimation> turn_;
    QTimer minute_;
};

/// The phone's black body, holding the screen.
class PhoneView : public PhonePart {
public:
    PhoneView(PhonePreviewView& preview, QWidget* parent, double scale) : PhonePart(parent, scale) {
        setFixedSize(qCeil(M::bodyWidth * scale), qCeil(M::bodyHeight * scale));
        screen = new ScreenView(preview, this, scale);
        place(QRectF(0, 0, M::bodyWidth, M::bodyHeight));
        screen->place(QRectF(M::screenInset, M::screenInset, M::screenWidth, M::screenHeight));
        setAccessibleName(QString::fromStdString(gridmoor::tr("iPhone Preview")));
        setObjectName("phone-preview");
    }
    ScreenView* screen;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        beginPaint(painter);
        painter.fillPath(continuousRoundedRect(QRectF(0, 0, M::bodyWidth, M::bodyHeight), M::bodyRadius), Qt::black);
    }
};

// MARK: - The preview

PhonePreviewView::PhonePreviewView(const IconLibrary* icons, double scale, QWidget* parent)
    : QWidget(parent), icons_(icons), scale_(scale), images_(icons) {
    Typography::ensureLoaded();
    context_.images = &images_;
    context_.editing = &editing_;
    context_.fixedReasons = &fixedReasons_;
    context_.highlighted = &highlighted_;
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAccessibleName(QString::fromStdString(gridmoor::tr("iPhone Preview")));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(rowSpacing));
    previous_ = new SymbolButton(this, 1.0, "chevron.left", 20, QFont::DemiBold, Theme::secondaryText(), 0.25);
    next_ = new SymbolButton(this, 1.0, "chevron.right", 20, QFont::DemiBold, Theme::secondaryText(), 0.25);
    for (SymbolButton* button : {previous_, next_}) {
        button->setFixedSize(static_cast<int>(buttonWidth), static_cast<int>(buttonHeight));
        button->place(QRectF(0, 0, buttonWidth, buttonHeight));
    }
    previous_->setAccessibleName(QString::fromStdString(gridmoor::tr("Previous Page")));
    next_->setAccessibleName(QString::fromStdString(gridmoor::tr("Next Page")));
    previous_->onClick = [this] { turnTo(page_ - 1); };
    next_->onClick = [this] { turnTo(page_ + 1); };
    previous_->onDragEnter = [this] { dragTurn(-1); };
    next_->onDragEnter = [this] { dragTurn(+1); };
    phone_ = new PhoneView(*this, this, scale_);
    row->addStretch();
    row->addWidget(previous_, 0, Qt::AlignVCenter);
    row->addWidget(phone_, 0, Qt::AlignVCenter);
    row->addWidget(next_, 0, Qt::AlignVCenter);
    row->addStretch();

    swipe_ = std::make_unique<SwipeCatcher>(
        phone_, [this] { return !folderView(); },
        [this](bool forward) {
            const int target = page_ + (forward ? 1 : -1);
            if (target >= 0 && target < pageCount()) turnTo(target);
        });
    if (icons_) {
        connect(icons_, &IconLibrary::imageArrived, this, [this](const QString& id) {
            images_.forget(id.toStdString());
            phone_->update();
            const auto children = phone_->findChildren<QWidget*>();
            for (QWidget* child : children) child->update();
        });
    }
    rebuild();
}

PhonePreviewView::~PhonePreviewView() = default;

QWidget* PhonePreviewView::phone() const { return phone_; }
PageGridView* PhonePreviewView::pageGrid() const { return phone_->screen->grid(); }
DockView* PhonePreviewView::dock() const { return phone_->screen->dock(); }
FolderDetailView* PhonePreviewView::folderView() const { return phone_->screen->folder(); }

void PhonePreviewView::setIconState(const gridmoor::IconState& layout) {
    const bool listsChanged = layout.lists.size() != layout_.lists.size();
    layout_ = layout;
    if (listsChanged) page_ = std::min(page_, std::max(pageCount() - 1, 0));  // at once, no animation
    fixedReasons_.clear();
    if (editing_) {
        for (const auto& [id, reason] : gridmoor::LayoutEditor::fixedReasons(layout_)) fixedReasons_.emplace(id, reason.description());
    }
    rebuild();
}

void PhonePreviewView::setEditing(std::optional<PreviewEditing> editing) {
    editing_ = std::move(editing);
    setIconState(gridmoor::IconState(layout_));
}

void PhonePreviewView::setReduceMotion(bool reduce) { context_.reduceMotion = reduce; }

void PhonePreviewView::setScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    phone_->setFixedSize(qCeil(M::bodyWidth * scale), qCeil(M::bodyHeight * scale));
    phone_->setScale(scale);
    if (FolderDetailView* folder = folderView()) folder->place(folder->frame());  // its title field follows
}

void PhonePreviewView::setFixedTime(std::optional<QTime> time) {
    fixedTime_ = time;
    phone_->screen->update();
}

void PhonePreviewView::rebuild() {
    phone_->screen->rebuild();
    updateButtons();
}

void PhonePreviewView::updateButtons() {
    previous_->setEnabledState(page_ >= 1);
    next_->setEnabledState(page_ < pageCount() - 1);
}

void PhonePreviewView::turnTo(int target) {
    if (target < 0 || target >= pageCount() || target == page_) return;
    flipForward_ = page_ < target;
    // On the next turn of the event loop, as a view's state changes after the event that asked.
    QPointer<PhonePreviewView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, target] {
            if (!self || target >= self->pageCount()) return;
            self->page_ = target;
            self->phone_->screen->turn(target, self->flipForward_, true);
            self->updateButtons();
        },
        Qt::QueuedConnection);
}

void PhonePreviewView::showPage(int target) {
    if (target < 0 || target >= pageCount()) return;
    page_ = target;
    phone_->screen->turn(target, true, false);
    updateButtons();
}

void PhonePreviewView::setOpenFolder(std::optional<gridmoor::FolderPath> path) {
    openFolder_ = path;
    phone_->screen->refreshFolder();
}

void PhonePreviewView::reveal(const std::optional<gridmoor::FindMatch>& match) {
    highlighted_ = match ? std::optional(match->bundleId) : std::nullopt;
    if (match && match->page) showPage(static_cast<int>(*match->page));
    if (match) setOpenFolder(match->folder);
    if (match && match->folder) {
        if (FolderDetailView* folder = folderView()) folder->showPage(static_cast<int>(match->folderPage));
    }
    // The ring is drawn by each icon: every part of the phone is drawn again.
    for (QWidget* part : findChildren<QWidget*>()) part->update();
}

void PhonePreviewView::dragTurn(int delta) {
    const auto now = clock_();
    if (lastDragFlip_ && now - *lastDragFlip_ < dragTurnPause) return;
    const int target = page_ + delta;
    if (target < 0 || target >= pageCount()) return;
    lastDragFlip_ = now;
    turnTo(target);
}

void PhonePreviewView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            if (page_ >= 1) return turnTo(page_ - 1);
            break;
        case Qt::Key_Right:
            if (page_ < pageCount() - 1) return turnTo(page_ + 1);
            break;
        case Qt::Key_Escape:
            if (openFolder_) return setOpenFolder(std::nullopt);
            break;
        default: break;
    }
    event->ignore();  // left to the views around
}

QString PhonePreviewView::statusTime(const QTime& time, const QLocale& locale) {
    // The locale's short time without its AM/PM marker: "9:41", "09:41", "9.41".
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*[aA][pP]?\\s*")));
    format.remove(QRegularExpression(QStringLiteral("[:.]?s+(\\.z+)?")));  // hour and minute only
    return locale.toString(time, format.trimmed());
}

}  // namespace arranzo
