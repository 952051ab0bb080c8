#include "Views/Preview/PhonePreviewView.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>

#include "Controller/IconLibrary.hpp"
#include "Localization/Text.hpp"
#include "Views/Preview/ScreenView.hpp"
#include "Views/Shared/Accessibility.hpp"
#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

namespace {

QString deviceName(const DeviceShape& shape) {
    return QString::fromStdString(shape.device == gridmoor::DeviceClass::iPad ? gridmoor::tr("iPad Preview") : gridmoor::tr("iPhone Preview"));
}

}  // namespace

/// The device's black body, holding the screen, in the shape of the preview's device.
class PhoneView : public PhonePart {
public:
    PhoneView(PhonePreviewView& preview, QWidget* parent, double scale) : PhonePart(parent, scale), preview_(preview) {
        const DeviceShape& shape = preview_.geometry().shape();
        setFixedSize(qCeil(shape.bodyWidth * scale), qCeil(shape.bodyHeight * scale));
        screen = new ScreenView(preview, this, scale);
        placeScreen();
        setObjectName("phone-preview");
    }
    ScreenView* screen;

    /// Takes the shape of the preview's device (another one), drawn at `scale`.
    void reshape(double scale) {
        const DeviceShape& shape = preview_.geometry().shape();
        setFixedSize(qCeil(shape.bodyWidth * scale), qCeil(shape.bodyHeight * scale));
        if (scale != this->scale()) setScale(scale);
        placeScreen();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const DeviceShape& shape = preview_.geometry().shape();
        QPainter painter(this);
        painter.setLayoutDirection(Qt::LeftToRight);  // the phone's own, also in a right-to-left window
        beginPaint(painter);
        painter.fillPath(continuousRoundedRect(QRectF(0, 0, shape.bodyWidth, shape.bodyHeight), shape.bodyRadius), Qt::black);
    }

private:
    void placeScreen() {
        const DeviceShape& shape = preview_.geometry().shape();
        place(QRectF(0, 0, shape.bodyWidth, shape.bodyHeight));
        screen->place(QRectF(shape.screenInset, shape.screenInset, shape.screenWidth, shape.screenHeight));
        setAccessibleName(deviceName(shape));
    }

    const PhonePreviewView& preview_;
};

// MARK: - The preview

PhonePreviewView::PhonePreviewView(const IconLibrary* icons, double scale, QWidget* parent)
    : QWidget(parent), icons_(icons), scale_(scale), images_(icons) {
    Typography::ensureLoaded();
    Accessibility::install();
    // The phone as the phone draws it, its pages in its order and its arrows with them, also in
    // a right-to-left window.
    setLayoutDirection(Qt::LeftToRight);
    context_.images = &images_;
    context_.editing = &editing_;
    context_.fixedReasons = &fixedReasons_;
    context_.highlighted = &highlighted_;
    context_.cursor = &cursor_;
    context_.carried = &carried_;
    context_.geometry = &geometry_;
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
    phone_ = new PhoneView(*this, this, drawnScale());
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
        connect(icons_, &IconLibrary::wallpaperChanged, this, [this] {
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

void PhonePreviewView::setIconState(const gridmoor::IconState& layout, const gridmoor::HomeScreenGeometry& geometry) {
    const bool listsChanged = layout.lists.size() != layout_.lists.size();
    const bool reshaped = !(geometry == geometry_.grid());
    layout_ = layout;
    geometry_ = PageGeometry(geometry);
    if (reshaped) {
        phone_->reshape(drawnScale());
        setAccessibleName(deviceName(geometry_.shape()));
    }
    if (listsChanged) page_ = std::min(page_, std::max(pageCount() - 1, 0));  // at once, no animation
    if (carried_ && !CursorMoves::find(layout_, *carried_)) carried_.reset();  // it is gone from the layout
    if (cursor_) cursor_ = CursorMoves::clamped(layout_, *cursor_, carried_.has_value());
    fixedReasons_.clear();
    if (editing_ && editing_->fixedReasons) fixedReasons_ = editing_->fixedReasons(layout_);
    rebuild();
}

void PhonePreviewView::setEditing(std::optional<PreviewEditing> editing) {
    editing_ = std::move(editing);
    setIconState(gridmoor::IconState(layout_), gridmoor::HomeScreenGeometry(geometry_.grid()));
}

void PhonePreviewView::setReduceMotion(bool reduce) { context_.reduceMotion = reduce; }

void PhonePreviewView::setScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    const double drawn = drawnScale();
    const DeviceShape& shape = geometry_.shape();
    phone_->setFixedSize(qCeil(shape.bodyWidth * drawn), qCeil(shape.bodyHeight * drawn));
    phone_->setScale(drawn);
    if (FolderDetailView* folder = folderView()) folder->place(folder->frame());  // its title field follows
}

double PhonePreviewView::scaleForWidth(double width) const {
    // A pixel spare for the body's width rounded up.
    const double body = width - 2 * (buttonWidth + rowSpacing) - 1;
    return std::max(body, 0.0) / (geometry_.shape().bodyWidth * drawnScale(1.0, geometry_.shape()));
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
            // Turned by a button or a swipe: the ring follows to the page shown.
            if (const auto& cursor = self->cursor_; cursor && !cursor->folder && cursor->list >= 1 && cursor->list != target + 1) {
                self->cursor_ = CursorMoves::firstOn(self->layout_, target, self->carried_.has_value());
            }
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
    using D = CursorMoves::Direction;
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    const bool taken = [&] {
        switch (event->key()) {
            case Qt::Key_PageUp: return turnPageByKey(-1);
            case Qt::Key_PageDown: return turnPageByKey(+1);
            case Qt::Key_Left: return control ? turnPageByKey(-1) : moveCursor(D::left);
            case Qt::Key_Right: return control ? turnPageByKey(+1) : moveCursor(D::right);
            case Qt::Key_Up: return !control && moveCursor(D::up);
            case Qt::Key_Down: return !control && moveCursor(D::down);
            case Qt::Key_Return:
            case Qt::Key_Enter: return activate();
            case Qt::Key_Space: return pickOrDrop();
            case Qt::Key_Escape: return cancel();
            case Qt::Key_F2: return renameByKey();
            default: return false;
        }
    }();
    if (!taken) event->ignore();  // left to the views around
}

void PhonePreviewView::focusInEvent(QFocusEvent* event) {
    // Reached with Tab: the ring shows where the keyboard is.
    const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    context_.keyboardFocus = true;
    if (tabbed && !cursor_ && (pageCount() > 0 || !layout_.dock().empty())) {
        setCursor(CursorMoves::firstOn(layout_, page_, false));
    } else {
        refreshRing();  // the ring shows again where it was
    }
    QWidget::focusInEvent(event);
}

void PhonePreviewView::focusOutEvent(QFocusEvent* event) {
    context_.keyboardFocus = false;
    refreshRing();
    QWidget::focusOutEvent(event);
}

void PhonePreviewView::setCursor(std::optional<PreviewCursor> cursor) {
    cursor_ = std::move(cursor);
    if (cursor_ && !cursor_->folder && openFolder_) setOpenFolder(std::nullopt);
    if (cursor_ && cursor_->folder && !(openFolder_ == cursor_->folder)) setOpenFolder(cursor_->folder);
    if (cursor_ && cursor_->list >= 1 && !cursor_->folder && cursor_->list - 1 != page_) showPage(static_cast<int>(cursor_->list) - 1);
    if (cursor_ && cursor_->folder) {
        if (FolderDetailView* folder = folderView(); folder && folder->clampedPage() != geometry_.folderPageOf(cursor_->slot)) {
            folder->showPage(geometry_.folderPageOf(cursor_->slot));
        }
    }
    refreshRing();
}

void PhonePreviewView::refreshRing() {
    for (QWidget* part : findChildren<QWidget*>()) part->update();  // the ring is drawn by the cell under it
}

bool PhonePreviewView::moveCursor(CursorMoves::Direction direction) {
    const bool carrying = carried_.has_value();
    // The first arrow shows the ring: in the open folder, else on the page shown.
    if (openFolder_ && (!cursor_ || !(cursor_->folder == openFolder_))) {
        setCursor(PreviewCursor{openFolder_->list, 0, openFolder_});
        return true;
    }
    if (!cursor_) {
        if (pageCount() == 0 && layout_.dock().empty()) return false;
        setCursor(CursorMoves::firstOn(layout_, page_, carrying));
        return true;
    }
    if (const auto next = CursorMoves::step(layout_, *cursor_, direction, carrying, page_, geometry_)) setCursor(*next);
    return true;  // at an edge the key is still the preview's
}

bool PhonePreviewView::turnPageByKey(int delta) {
    const int target = page_ + delta;
    if (target < 0 || target >= pageCount()) return false;  // no page that way: the key passes on
    if (cursor_ && !cursor_->folder) {
        setCursor(CursorMoves::firstOn(layout_, target, carried_.has_value()));
        if (cursor_->list == 0) showPage(target);  // a page with nothing to stop at is still shown
    } else {
        turnTo(target);
    }
    return true;
}

bool PhonePreviewView::activate() {
    if (carried_) return pickOrDrop();
    if (!cursor_ || cursor_->folder) return false;
    const auto item = CursorMoves::itemAt(layout_, *cursor_);
    if (!item || !item->folder()) return false;
    setCursor(PreviewCursor{cursor_->list, 0, gridmoor::FolderPath{cursor_->list, cursor_->slot}});
    return true;
}

bool PhonePreviewView::pickOrDrop() {
    if (!cursor_ || !editing_) return false;
    if (!carried_) {
        const auto item = CursorMoves::itemAt(layout_, *cursor_);
        if (!item || !item->app()) return true;
        carried_ = item->app()->bundleId;
        setCursor(cursor_);
        return true;
    }
    // One move, as a drop of the same app at the same place would be; refused, it goes back.
    const std::string app = *carried_;
    const gridmoor::DropTarget target = CursorMoves::dropTarget(layout_, *cursor_);
    carried_.reset();
    const bool moved = editing_->move && editing_->move(app, target);
    if (const auto now = CursorMoves::find(layout_, app); moved && now) {
        setCursor(*now);
    } else {
        setCursor(CursorMoves::clamped(layout_, *cursor_, false));
    }
    return true;
}

bool PhonePreviewView::cancel() {
    if (carried_) {
        const std::string app = *carried_;
        carried_.reset();
        setCursor(CursorMoves::find(layout_, app).value_or(CursorMoves::clamped(layout_, *cursor_, false)));
        return true;
    }
    if (!openFolder_) return false;
    const gridmoor::FolderPath folder = *openFolder_;
    setOpenFolder(std::nullopt);
    if (cursor_) setCursor(PreviewCursor{folder.list, folder.slot, std::nullopt});
    return true;
}

bool PhonePreviewView::renameByKey() {
    if (!cursor_ || !editing_) return false;
    if (!cursor_->folder) {
        const auto item = CursorMoves::itemAt(layout_, *cursor_);
        if (!item || !item->folder()) return false;
        setCursor(PreviewCursor{cursor_->list, 0, gridmoor::FolderPath{cursor_->list, cursor_->slot}});
    }
    FolderDetailView* folder = folderView();
    if (!folder || !folder->titleField()) return false;
    folder->titleField()->setFocus(Qt::ShortcutFocusReason);
    folder->titleField()->selectAll();
    return true;
}

QString PhonePreviewView::statusTime(const QTime& time, const QLocale& locale) {
    // The locale's short time without its AM/PM marker: "9:41", "09:41", "9.41".
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*[aA][pP]?\\s*")));
    format.remove(QRegularExpression(QStringLiteral("[:.]?s+(\\.z+)?")));  // hour and minute only
    return locale.toString(time, format.trimmed());
}

}  // namespace arranzo
