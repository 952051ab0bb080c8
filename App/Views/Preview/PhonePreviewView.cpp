#include "Views/Preview/PhonePreviewView.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>

#include "Controller/IconLibrary.hpp"
#include "Localization/Text.hpp"
#include "Views/Preview/ScreenView.hpp"
#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

namespace M = PhoneMetrics;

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
