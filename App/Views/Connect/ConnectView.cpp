#include "Views/Connect/ConnectView.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include "DeviceKit/DeviceError.hpp"
#include "Launch/MigrationNotice.hpp"
#include "Localization/Text.hpp"
#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Formatting.hpp"
#include "Views/Shared/Spinner.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

using Controls::text;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A layer over the window that paints a colour and keeps clicks from what lies below.
class Layer : public QWidget {
public:
    Layer(QWidget* parent, QColor fill, std::function<void(QPoint)> clicked = {})
        : QWidget(parent), fill_(fill), clicked_(std::move(clicked)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (fill_.alpha() > 0) QPainter(this).fillRect(rect(), fill_);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (clicked_) clicked_(event->position().toPoint());
    }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

private:
    QColor fill_;
    std::function<void(QPoint)> clicked_;
};

// A column of fixed width, centred in its own area.
QWidget* centred(QWidget* column) {
    auto* area = new QWidget;
    auto* outer = new QVBoxLayout(area);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    return area;
}

QWidget* column(int width, int spacing = 12) {
    auto* widget = new QWidget;
    widget->setFixedWidth(width);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

QLabel* heading(const QString& title) {
    auto* label = Controls::label(title, 20, QFont::DemiBold);
    label->setAccessibleName(title);
    return label;
}

// A numbered step of the connect guide.
QWidget* step(int number, const QString& words) {
    class Number : public QWidget {
    public:
        explicit Number(int n) : n_(n) { setFixedSize(20, 20); }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::accent());
            painter.drawEllipse(rect());
            painter.setPen(Qt::white);
            painter.setFont(Typography::systemFont(12, QFont::Bold));
            painter.drawText(rect(), Qt::AlignCenter, QString::number(n_));
        }

    private:
        int n_;
    };
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new Number(number), 0, Qt::AlignTop);
    layout->addWidget(Controls::label(words), 1);
    return row;
}

QIcon chevronDown(const QColor& colour) {
    QPixmap pixmap(QSize(14, 14) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(colour);
    painter.setFont(Typography::symbolFont(14, QFont::Bold));
    painter.drawText(QRectF(0, 0, 14, 14), Qt::AlignCenter, *Typography::symbol("chevron.down"));
    return QIcon(pixmap);
}

QString activityText(const Activity& activity) {
    switch (activity.kind) {
        case Activity::Case::analyzingColors:
            if (activity.total == 0) return text("Analyzing icon colors…");
            return text("Analyzing icon colors… ") + QString::number(activity.done) + "/" + QString::number(activity.total);
        case Activity::Case::reading: return text("Reading your Home Screen…");
        case Activity::Case::sorting: return text("Sorting your apps…");
        case Activity::Case::applying: return text("Writing to your iPhone…");
        case Activity::Case::restoring: return text("Restoring the backup…");
    }
    return {};
}

// Hands a watched widget's key presses to `handle`, which says whether it took them.
class KeyCatcher : public QObject {
public:
    KeyCatcher(QObject* parent, std::function<bool(QKeyEvent*)> handle) : QObject(parent), handle_(std::move(handle)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && handle_(static_cast<QKeyEvent*>(event))) return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QKeyEvent*)> handle_;
};

}  // namespace

// MARK: - Organize panel

OrganizeChoices::OrganizeChoices(std::function<void(Choice)> choose, std::function<void()> close, QWidget* parent)
    : QWidget(parent), choose_(std::move(choose)), close_(std::move(close)) {
    setFixedSize(width, 3 * rowHeight + 12);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAccessibleName(text("Organize"));
}

QRectF OrganizeChoices::rowRect(Choice choice) const {
    return QRectF(6, 6 + static_cast<int>(choice) * rowHeight, width - 12, rowHeight);
}

std::optional<OrganizeChoices::Choice> OrganizeChoices::rowAt(const QPointF& point) const {
    for (Choice choice : {Choice::purpose, Choice::color, Choice::alphabetical}) {
        if (rowRect(choice).contains(point)) return choice;
    }
    return std::nullopt;
}

void OrganizeChoices::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
    painter.fillPath(shape, Theme::modalBackground());
    painter.strokePath(shape, QPen(Theme::cardStroke(), 1));
    struct Row {
        Choice choice;
        const char* symbol;
        const char* title;
        QKeySequence keys;
    };
    const Row rows[] = {{Choice::purpose, "square.grid.2x2.fill", "Organize by Purpose", QKeySequence(Qt::CTRL | Qt::Key_O)},
                        {Choice::color, "paintpalette.fill", "Organize by Color", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
                        {Choice::alphabetical, "textformat.abc", "Sort A–Z", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O)}};
    for (const Row& row : rows) {
        const QRectF r = rowRect(row.choice);
        if (row.choice == highlighted_) painter.fillPath(continuousRoundedRect(r, 6), Theme::selectedFill());
        const QRectF inner = r.adjusted(10, 0, -10, 0);
        painter.setPen(Theme::text());
        painter.setFont(Typography::symbolFont(16));
        painter.drawText(QRectF(inner.left(), inner.top(), 20, inner.height()), Qt::AlignCenter, *Typography::symbol(row.symbol));
        painter.setFont(Typography::systemFont(13));
        painter.drawText(inner.adjusted(30, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text(row.title));
        painter.setPen(Theme::secondaryText());
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, row.keys.toString(QKeySequence::NativeText));
    }
}

void OrganizeChoices::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            highlighted_ = static_cast<Choice>(std::max(0, static_cast<int>(highlighted_) - 1));
            return update();
        case Qt::Key_Down:
            highlighted_ = static_cast<Choice>(std::min(static_cast<int>(Choice::alphabetical), static_cast<int>(highlighted_) + 1));
            return update();
        case Qt::Key_Return:
        case Qt::Key_Enter: return choose_(highlighted_);
        case Qt::Key_Escape: return close_();
        default: QWidget::keyPressEvent(event);
    }
}

void OrganizeChoices::mouseMoveEvent(QMouseEvent* event) {
    if (const auto row = rowAt(event->position()); row && *row != highlighted_) {
        highlighted_ = *row;
        update();
    }
}

void OrganizeChoices::mouseReleaseEvent(QMouseEvent* event) {
    if (const auto row = rowAt(event->position())) choose_(*row);
}

void OrganizeChoices::showEvent(QShowEvent*) { setFocus(Qt::PopupFocusReason); }

// MARK: - Status area

StatusArea::StatusArea(QWidget* parent) : QWidget(parent) {
    setFixedSize(420, 80);
    setAccessibleName("status-area");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addStretch();
    activity_ = Controls::label({}, 13, QFont::Normal, Theme::secondaryText());
    activity_->setAlignment(Qt::AlignCenter);
    progress_ = new QProgressBar;
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    progress_->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255,255,255,0.12); border: none; border-radius: 3px; }"
                                            "QProgressBar::chunk { background: %1; border-radius: 3px; }")
                                 .arg(Theme::accent().name()));
    warning_ = Controls::label({}, 13, QFont::Normal, Theme::danger());
    warning_->setAlignment(Qt::AlignCenter);
    title_ = Controls::label({}, 13, QFont::DemiBold);
    title_->setAlignment(Qt::AlignCenter);
    summaryRow_ = new QWidget;
    auto* row = new QHBoxLayout(summaryRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch();
    row->addWidget(Controls::symbol("circle.fill", 7, Theme::pending()));
    detail_ = Controls::label({}, 13, QFont::Normal, Theme::secondaryText());
    detail_->setWordWrap(false);
    row->addWidget(detail_);
    row->addStretch();
    line_ = Controls::label(text("This is your iPhone’s Home Screen right now."), 13, QFont::Normal, Theme::secondaryText());
    line_->setAlignment(Qt::AlignCenter);
    for (QWidget* w : std::initializer_list<QWidget*>{activity_, progress_, warning_, title_, summaryRow_, line_}) layout->addWidget(w);
    layout->addStretch();
}

void StatusArea::refresh(const ConnectionModel& model) {
    for (QWidget* w : std::initializer_list<QWidget*>{activity_, progress_, warning_, title_, summaryRow_, line_}) w->hide();
    if (const auto& activity = model.activity()) {
        activity_->setText(model.quitting() && model.writing() ? text("Finishing the write to your iPhone…") : activityText(*activity));
        const bool measured = activity->kind == Activity::Case::analyzingColors && activity->total >= 1;
        progress_->setRange(0, measured ? activity->total : 0);
        if (measured) progress_->setValue(activity->done);
        activity_->show();
        progress_->show();
    } else if (const auto& message = model.editMessage()) {
        warning_->setText(*Typography::symbol("exclamationmark.triangle.fill") + "  " + q(*message));
        warning_->setFont(Typography::systemFont(13));
        warning_->show();
    } else if (const auto summary = model.pendingSummary()) {
        title_->setText(q(summary->title));
        detail_->setText(q(summary->detail));
        title_->show();
        summaryRow_->show();
    } else {
        line_->show();
    }
}

QStringList StatusArea::texts() const {
    QStringList texts;
    for (QLabel* label : {activity_, warning_, title_, detail_, line_}) {
        if (label->isVisibleTo(this)) texts << label->text();
    }
    return texts;
}

// MARK: - The screen

ConnectView::ConnectView(ConnectionModel& model, bool reduceMotion, QWidget* parent)
    : QWidget(parent), model_(model), reduceMotion_(reduceMotion) {
    setMinimumSize(600, 658);
    header_ = new QWidget(this);
    auto* header = new QHBoxLayout(header_);
#ifdef __APPLE__
    header->setContentsMargins(100, 0, 18, 0);  // the window's buttons sit in the title bar there
#else
    header->setContentsMargins(18, 0, 18, 0);
#endif
    header->setSpacing(10);
    title_ = Controls::label("Arranzo", 17, QFont::DemiBold);
    title_->setWordWrap(false);
    header->addWidget(title_, 1);
    find_ = new QLineEdit;
    find_->setPlaceholderText(text("Find an app"));
    find_->setClearButtonEnabled(true);
    find_->setMaximumWidth(360);
    find_->setAccessibleName(text("Find an app"));
    find_->hide();
    findStatus_ = Controls::label("", 12, QFont::Normal, Theme::secondaryText());
    findStatus_->setWordWrap(false);  // "2 of 5" on one line, taking the room it needs
    findStatus_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    findStatus_->hide();
    header->addWidget(find_, 1);
    header->addWidget(findStatus_);
    QObject::connect(find_, &QLineEdit::textEdited, this, [this] {
        findIndex_ = 0;
        runFind();
    });
    QObject::connect(find_, &QLineEdit::returnPressed, this, [this] { findNext(); });
    find_->installEventFilter(new KeyCatcher(find_, [this](QKeyEvent* key) {
        if (key->key() != Qt::Key_Escape) return false;
        hideFind();
        return true;
    }));
    new QShortcut(QKeySequence::Find, this, [this] { showFind(); });
    restore_ = Controls::borderedButton(text("Restore from Backup"));
    restore_->setIcon([] {
        QPixmap pixmap(QSize(16, 16) * 2);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(Theme::text());
        painter.setFont(Typography::symbolFont(16));
        painter.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, *Typography::symbol("clock.arrow.circlepath"));
        return QIcon(pixmap);
    }());
    restore_->setToolTip(text("Restore from Backup"));
    QObject::connect(restore_, &QPushButton::clicked, this, [this] { model_.showBackups(); });
    header->addWidget(restore_);
    QObject::connect(&model_, &ConnectionModel::changed, this, [this] { refresh(); });
    refresh();
}

int ConnectView::panelLeft(const QRect& button, int windowWidth) {
    const double centre = std::clamp<double>(button.x() + button.width() / 2.0, panelMargin, std::max<double>(panelMargin, windowWidth - panelMargin));
    return qRound(centre - OrganizeChoices::width / 2.0);
}

double ConnectView::phoneScale(double height) { return std::clamp((height - 176) / 876, 0.55, 1.0); }

QString ConnectView::headerTitle() const { return title_->text(); }

void ConnectView::showEvent(QShowEvent*) {
    if (started_) return;
    started_ = true;
    model_.start();  // the screen is shown: look for a phone
}

void ConnectView::refresh() {
    const Phase& phase = model_.phase();
    const bool ready = phase.kind == Phase::Case::ready;
    title_->setText(ready ? q(phase.snapshot->deviceName) + " · iOS " + q(phase.snapshot->productVersion) : QStringLiteral("Arranzo"));
    restore_->setEnabled(model_.canAct());
    rebuildContent();
    if (ready && preview_) {
        const gridmoor::IconState& shown = model_.pendingTarget() ? *model_.pendingTarget() : phase.snapshot->layout;
        if (!(shown == preview_->iconState())) {
            const int pagesBefore = preview_->pageCount();
            preview_->setIconState(shown);
            // A page just added by hand is empty and last: show it, ready for the apps dropped there.
            if (preview_->pageCount() == pagesBefore + 1 && shown.lists.size() > 1 && shown.lists.back().empty()) {
                preview_->turnTo(preview_->pageCount() - 1);
            }
        }
        status_->refresh(model_);
        const bool pending = model_.pendingTarget().has_value();
        revert_->setVisible(pending);
        apply_->setVisible(pending);
        organize_->setStyleSheet(pending ? Controls::borderedStyle() : Controls::prominentStyle());
        actions_->setEnabled(model_.canAct());
    }
    if (daemonLine_) daemonLine_->setVisible(model_.daemonUnreachable());
    if (model_.busy() != wasBusy_) {
        wasBusy_ = model_.busy();
        closeOrganizeMenu();
    }
    refreshModal();
    placeLayers();
}

QStringList ConnectView::contentTexts() const {
    QStringList texts;
    if (!content_) return texts;
    for (QLabel* label : content_->findChildren<QLabel*>()) {
        if (label->isVisibleTo(content_) && !label->text().isEmpty()) texts << label->text();
    }
    for (QPushButton* button : content_->findChildren<QPushButton*>()) {
        if (button->isVisibleTo(content_)) texts << button->text();
    }
    return texts;
}

void ConnectView::rebuildContent() {
    const Phase& phase = model_.phase();
    QString key = QString::number(static_cast<int>(phase.kind));
    switch (phase.kind) {
        case Phase::Case::searching:
            key += model_.lostConnection() ? (model_.discardedOnDisconnect() ? "lost-discarded" : "lost") : "guide";
            break;
        case Phase::Case::choosing:
            for (const auto& d : phase.devices) key += q(d.udid) + (d.isUSB ? "u" : "n");
            break;
        case Phase::Case::failed: key += q(phase.message) + q(phase.hint.value_or("")); break;
        default: break;
    }
    if (key == contentKey_ && content_) return;
    contentKey_ = key;
    delete content_;
    preview_ = nullptr;
    if (find_->isVisibleTo(this)) hideFind();  // there is no preview to search any more
    status_ = nullptr;
    actions_ = organize_ = revert_ = apply_ = nullptr;
    daemonLine_ = nullptr;
    content_ = makeContent();
    content_->setParent(this);
    content_->lower();
    content_->show();
    placeLayers();
}

QWidget* ConnectView::makeContent() {
    const Phase& phase = model_.phase();
    const auto progressCard = [](const QString& title, const QString& detail) {
        QWidget* card = column(380);
        auto* layout = static_cast<QVBoxLayout*>(card->layout());
        card->setMaximumWidth(380);
        card->setMinimumWidth(0);
        layout->addWidget(new Spinner, 0, Qt::AlignHCenter);
        auto* title_ = heading(title);
        title_->setAlignment(Qt::AlignCenter);
        layout->addWidget(title_);
        if (!detail.isEmpty()) {
            auto* words = Controls::label(detail, 13, QFont::Normal, Theme::secondaryText());
            words->setAlignment(Qt::AlignCenter);
            layout->addWidget(words);
        }
        return centred(card);
    };
    switch (phase.kind) {
        case Phase::Case::searching: {
            if (model_.lostConnection()) {
                return progressCard(text("Your iPhone was disconnected."),
                                    model_.discardedOnDisconnect() ? text("Plug the USB cable back in. Changes you hadn’t applied were discarded.")
                                                                   : text("Plug the USB cable back in."));
            }
            QWidget* guide = column(380);
            auto* layout = static_cast<QVBoxLayout*>(guide->layout());
            layout->addWidget(new Spinner, 0, Qt::AlignLeft);
            layout->addWidget(heading(text("Looking for your iPhone…")));
            layout->addWidget(step(1, text("Connect your iPhone to this Mac with a USB cable.")));
            layout->addWidget(step(2, text("Unlock your iPhone.")));
            layout->addWidget(step(3, text("When “Trust This Computer?” appears on your iPhone, tap Trust and enter your passcode.")));
            layout->addWidget(Controls::label(text("If you tapped Don’t Trust, unplug the cable and plug it back in."), 12, QFont::Normal,
                                              Theme::secondaryText()));
            daemonLine_ = Controls::label(q(gridmoor::daemonUnreachableAdvice()), 12, QFont::Normal, Theme::pending());
            daemonLine_->setVisible(model_.daemonUnreachable());
            layout->addWidget(daemonLine_);
            return centred(guide);
        }
        case Phase::Case::connecting: return progressCard(text("Connecting…"), {});
        case Phase::Case::reading: return progressCard(text("Reading your Home Screen…"), {});
        case Phase::Case::choosing: {
            QWidget* list = column(380);
            auto* layout = static_cast<QVBoxLayout*>(list->layout());
            layout->addWidget(heading(text("Choose an iPhone to connect")));
            for (const gridmoor::DeviceInfo& device : phase.devices) {
                auto* row = new QPushButton;
                row->setMinimumHeight(40);
                row->setCursor(Qt::PointingHandCursor);
                row->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,0.03); border: 1px solid rgba(255,255,255,0.12);"
                                                  " border-radius: 8px; padding: 8px 12px; text-align: left; }"
                                                  "QPushButton:hover { background: rgba(255,255,255,0.08); }"));
                auto* inner = new QVBoxLayout(row);
                inner->setContentsMargins(12, 8, 12, 8);
                inner->setSpacing(2);
                QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
                mono.setPixelSize(13);
                auto* udid = Controls::label({}, 13);
                udid->setFont(mono);
                udid->setWordWrap(false);
                udid->setText(QFontMetrics(mono).elidedText(q(device.udid), Qt::ElideMiddle, 330));
                udid->setAccessibleName(q(device.udid));
                inner->addWidget(udid);
                inner->addWidget(Controls::label(device.isUSB ? text("USB") : text("Network"), 12, QFont::Normal, Theme::secondaryText()));
                row->setMinimumHeight(std::max(40, inner->sizeHint().height()));
                QObject::connect(row, &QPushButton::clicked, this, [this, device] { model_.connect(device); });
                layout->addWidget(row);
            }
            return centred(list);
        }
        case Phase::Case::failed: {
            QWidget* card = column(380);
            auto* layout = static_cast<QVBoxLayout*>(card->layout());
            layout->addWidget(Controls::symbol("exclamationmark.triangle.fill", 32, Theme::pending()), 0, Qt::AlignHCenter);
            auto* message = heading(q(phase.message));
            message->setAlignment(Qt::AlignCenter);
            layout->addWidget(message);
            if (phase.hint) {
                auto* hint = Controls::label(q(*phase.hint), 13, QFont::Normal, Theme::secondaryText());
                hint->setAlignment(Qt::AlignCenter);
                layout->addWidget(hint);
            }
            auto* again = Controls::prominentButton(text("Try Again"));
            again->setDefault(true);
            again->setAutoDefault(true);
            QObject::connect(again, &QPushButton::clicked, this, [this] { model_.retry(); });
            layout->addWidget(again, 0, Qt::AlignHCenter);
            QWidget* area = centred(card);
            again->setFocus();
            return area;
        }
        case Phase::Case::ready: break;
    }

    // The preview column.
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, headerHeight + 8, 0, 4);
    layout->setSpacing(14);
    preview_ = new PhonePreviewView(model_.icons(), phoneScale(height() - headerHeight));
    preview_->setReduceMotion(reduceMotion_);
    preview_->setEditing(PreviewEditing{
        [this](const std::string& id, const gridmoor::DropTarget& target) { return model_.moveApp(id, target); },
        [this](const gridmoor::FolderPath& path, const std::string& name) { model_.renameFolder(path, name); },
        [this](const std::string& dragged, const std::string& onto) { return model_.makeFolder(dragged, onto); }});
    preview_->setAccessibleName(text("iPhone Preview"));
    preview_->setObjectName("phone-preview");
    layout->addWidget(preview_, 1);
    status_ = new StatusArea;
    layout->addWidget(status_, 0, Qt::AlignHCenter);
    actions_ = new QWidget;
    actions_->setFixedHeight(56);
    auto* bar = new QHBoxLayout(actions_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    bar->addStretch();
    revert_ = Controls::borderedButton(text("Revert"));
    QObject::connect(revert_, &QPushButton::clicked, this, [this] { model_.revert(); });
    organize_ = Controls::prominentButton(text("Organize"));
    organize_->setIcon(chevronDown(Qt::white));
    organize_->setLayoutDirection(Qt::RightToLeft);  // the chevron after the word
    organize_->setAccessibleDescription(text("Choose by purpose or by color"));
    QObject::connect(organize_, &QPushButton::clicked, this, [this] {
        toggleOrganizeMenu(model_.pendingTarget() ? OrganizeMenu::reorganize : OrganizeMenu::primary);
    });
    apply_ = Controls::prominentButton(text("Apply to iPhone"));
    QObject::connect(apply_, &QPushButton::clicked, this, [this] { model_.requestApply(); });
    for (QPushButton* button : {revert_, organize_, apply_}) {
        button->setMinimumHeight(40);
        button->setFont(Typography::systemFont(15, QFont::DemiBold));
        bar->addWidget(button);
    }
    bar->addStretch();
    layout->addWidget(actions_);
    // A right click on the bar (or on a button in it) offers Undo and Redo.
    actions_->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(actions_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = actionBarMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(actions_->mapToGlobal(at));
    });
    return area;
}

QMenu* ConnectView::actionBarMenu() {
    auto* menu = new QMenu(this);
    QAction* undo = menu->addAction(text("Undo"), this, [this] { model_.undo(); });
    undo->setShortcut(QKeySequence::Undo);  // shown in the menu; the window's own action takes the keys
    undo->setShortcutContext(Qt::WidgetShortcut);
    undo->setEnabled(model_.canUndo());
    QAction* redo = menu->addAction(text("Redo"), this, [this] { model_.redo(); });
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    redo->setShortcutContext(Qt::WidgetShortcut);
    redo->setEnabled(model_.canRedo());
    return menu;
}

void ConnectView::toggleOrganizeMenu(OrganizeMenu menu) {
    if (menu_ == menu) return closeOrganizeMenu();
    closeOrganizeMenu();
    if (!organize_) return;
    menu_ = menu;
    menuLayer_ = new Layer(this, Qt::transparent, [this](QPoint) { closeOrganizeMenu(); });
    panel_ = new OrganizeChoices(
        [this](OrganizeChoices::Choice choice) {
            closeOrganizeMenu();
            switch (choice) {
                case OrganizeChoices::Choice::purpose: return model_.organize();
                case OrganizeChoices::Choice::color: return model_.organizeByColor();
                case OrganizeChoices::Choice::alphabetical: return model_.organizeAlphabetically();
            }
        },
        [this] { closeOrganizeMenu(); }, menuLayer_);
    placeLayers();
    menuLayer_->show();
    panel_->show();
    if (modalLayer_) modalLayer_->raise();
}

void ConnectView::showFind() {
    if (!preview_) return;
    title_->hide();  // the field takes the title's place while it is open
    find_->show();
    findStatus_->show();
    find_->setFocus(Qt::ShortcutFocusReason);
    find_->selectAll();
    runFind();
}

// Shows match `findIndex_` of the layout the preview shows now (it may have changed since the
// last key), or takes the ring away when nothing matches.
void ConnectView::runFind() {
    if (!preview_) return;
    const std::vector<gridmoor::FindMatch> matches = gridmoor::findApps(preview_->iconState(), find_->text().toStdString());
    if (matches.empty()) {
        preview_->reveal(std::nullopt);
        findStatus_->setText(find_->text().trimmed().isEmpty() ? QString() : text("No app found"));
        return;
    }
    findIndex_ %= matches.size();
    preview_->reveal(matches[findIndex_]);
    findStatus_->setText(QString::fromStdString(gridmoor::formatText(gridmoor::tr("%1 of %2"),
                                                                     {std::to_string(findIndex_ + 1), std::to_string(matches.size())})));
}

void ConnectView::findNext() {
    ++findIndex_;
    runFind();
}

void ConnectView::hideFind() {
    find_->hide();
    findStatus_->hide();
    title_->show();
    findIndex_ = 0;
    if (preview_) {
        preview_->reveal(std::nullopt);
        preview_->setFocus();
    }
}

QString ConnectView::findStatus() const { return findStatus_->isVisibleTo(this) ? findStatus_->text() : QString(); }

void ConnectView::closeOrganizeMenu() {
    menu_.reset();
    if (menuLayer_) menuLayer_->deleteLater();
    menuLayer_ = nullptr;
    panel_ = nullptr;
}

void ConnectView::showExtraCard(QWidget* card) {
    closeExtraCard();
    extraCard_ = card;
    cardKey_.clear();
    refreshModal();
}

void ConnectView::closeExtraCard() {
    if (extraCard_ && extraCard_ == card_) card_ = nullptr;
    if (extraCard_) extraCard_->deleteLater();
    extraCard_ = nullptr;
    cardKey_.clear();
    refreshModal();
}

QWidget* ConnectView::makeCard() {
    const std::optional<Modal> modal = model_.modal();
    if (!modal) return nullptr;
    const std::vector<gridmoor::Backup>& backups = model_.backups();
    switch (modal->kind) {
        case Modal::Case::confirmApply:
            return new ConfirmWriteCard(text("Write the new layout to your iPhone?"),
                                        text("After applying, Arranzo checks that everything made it to your iPhone."), text("Apply"),
                                        [this] { model_.setConfirmingApply(false); }, [this](bool backingUp) { model_.confirmApply(backingUp); });
        case Modal::Case::confirmRestore:
            return new ConfirmWriteCard(
                text("Restore this backup?"),
                q(gridmoor::formatText(gridmoor::tr("This writes the backup from %1 to your iPhone."),
                                       {Formatting::savedAt(backups, *modal->backup, true).toStdString()})),
                text("Restore"), [this] { model_.setRestoreCandidate(std::nullopt); },
                [this](bool backingUp) { model_.confirmRestore(backingUp); });
        case Modal::Case::confirmTrash: {
            auto* card = new ModalCard(text("Move this backup to the Trash?"), 480, [this] { model_.setTrashCandidate(std::nullopt); });
            card->addRow(modalTitle(text("Move this backup to the Trash?"), "trash.fill", Theme::accent()));
            card->addRow(Controls::label(q(gridmoor::formatText(
                                             gridmoor::tr("The backup from %1 goes to the Trash. You can put it back from the Trash in Finder."),
                                             {Formatting::savedAt(backups, *modal->backup, true).toStdString()})),
                                         13, QFont::Normal, Theme::secondaryText()));
            card->addRow(new ModalActions(text("Move to Trash"), [this] { model_.confirmTrash(); }, text("Cancel"),
                                          [this] { model_.setTrashCandidate(std::nullopt); }));
            return card;
        }
        case Modal::Case::backups:
            return new BackupListView(
                backups, model_.backupSelection(), [this](int row) { model_.setBackupSelection(row); },
                [this](const gridmoor::Backup& backup) { model_.pickBackup(backup); },
                [this](const gridmoor::Backup& backup) { model_.setTrashCandidate(backup); }, [this] { model_.setShowingBackups(false); });
        case Modal::Case::outcome: {
            const ApplyOutcome& outcome = *model_.outcome();
            auto* card = new ModalCard(ApplyResultView::title(outcome), 520, [this] { model_.closeOutcome(); });
            card->addRow(new ApplyResultView(outcome, gridmoor::archiveName(model_.groups())));
            card->addRow(new ModalActions(text("Close"), [this] { model_.closeOutcome(); }));
            return card;
        }
        case Modal::Case::migrationFailure: {
            auto* card = new ModalCard(text("Couldn’t move your old data"), 480, [this] { model_.dismissMigrationFailure(); });
            card->addRow(modalTitle(text("Couldn’t move your old data"), "exclamationmark.triangle.fill", Theme::pending()));
            card->addRow(Controls::label(q(MigrationNotice::message(modal->reason)), 13, QFont::Normal, Theme::secondaryText()));
            card->addRow(new ModalActions(text("OK"), [this] { model_.dismissMigrationFailure(); }));
            return card;
        }
    }
    return nullptr;
}

void ConnectView::refreshModal() {
    const std::optional<Modal> modal = model_.modal();
    QString key;
    if (modal) {
        key = QString::number(static_cast<int>(modal->kind));
        if (modal->backup) key += q(modal->backup->url.string());
        if (modal->kind == Modal::Case::outcome) key += q(model_.outcome()->id());
        if (modal->kind == Modal::Case::backups) {
            for (const auto& b : model_.backups()) key += q(b.url.string());
        }
    } else if (extraCard_) {
        key = "extra";
    }
    if (key == cardKey_) {
        if (auto* list = dynamic_cast<BackupListView*>(card_); list && list->selection() != model_.backupSelection()) {
            list->setSelection(model_.backupSelection());
        }
        return;
    }
    cardKey_ = key;
    if (card_ && card_ != extraCard_) card_->deleteLater();
    card_ = nullptr;
    if (key.isEmpty()) {
        if (modalLayer_) modalLayer_->deleteLater();
        modalLayer_ = nullptr;
    } else {
        if (!modalLayer_) {
            modalLayer_ = new Layer(this, Theme::scrim());
            modalLayer_->setAccessibleName(QString());
        }
        card_ = modal ? makeCard() : extraCard_;
        card_->setParent(modalLayer_);
        modalLayer_->show();
        modalLayer_->raise();
        card_->show();
    }
    // While a card is up, what lies below takes no input and is hidden from accessibility.
    const bool blocked = modalLayer_ != nullptr;
    if (content_) content_->setEnabled(!blocked);
    header_->setEnabled(!blocked);
    placeLayers();
    if (card_) card_->setFocus();
}

void ConnectView::resizeEvent(QResizeEvent*) {
    if (preview_) preview_->setScale(phoneScale(height() - headerHeight));
    placeLayers();
}

void ConnectView::placeLayers() {
    if (content_) content_->setGeometry(rect());
    header_->setGeometry(0, 0, width(), headerHeight);
    header_->raise();
    if (menuLayer_) {
        menuLayer_->setGeometry(rect());
        menuLayer_->raise();
        if (panel_ && organize_) {
            const QRect button(organize_->mapTo(this, QPoint(0, 0)), organize_->size());
            const int bandBottom = std::max(button.top() - 8, 0);
            panel_->move(panelLeft(button, width()), std::max(bandBottom - panel_->height(), 0));
        }
    }
    if (modalLayer_) {
        modalLayer_->setGeometry(rect());
        modalLayer_->raise();
        if (card_) {
            const QLayout* rows = card_->layout();
            const int cardHeight = rows && rows->hasHeightForWidth() ? rows->totalHeightForWidth(card_->width()) : card_->sizeHint().height();
            card_->resize(card_->width(), cardHeight);
            card_->move((width() - card_->width()) / 2, std::max((height() - card_->height()) / 2, 0));
        }
    }
}

// MARK: - Root

RootView::RootView(std::unique_ptr<ConnectionModel> model, bool reduceMotion, QWidget* parent)
    : WindowBackground(parent), model_(std::move(model)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new ConnectView(*model_, reduceMotion, this);
    layout->addWidget(view_);
}

RootView::~RootView() { delete view_; }  // the screen goes before the controller it reads

}  // namespace arranzo
