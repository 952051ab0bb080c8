/*
 * Builds modal cards, the read-out of a write's outcome and the list of backups, out of rows
 * stacked in vertical layouts. ModalCard supplies the frame, the focus and the Escape and Return
 * keys, and finds the ModalActions among its children to know which button Return presses. The
 * cards do no writing, restoring or deleting themselves: clicks and keys end in the callbacks
 * given to the constructors. BackupListView reports a wanted selection through its callback, and
 * the highlight moves when setSelection is called.
 */
#include "Views/Cards/Cards.hpp"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

#include "Localization/Text.hpp"
#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Formatting.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

using Controls::text;

namespace {

// Two ids "a" and "b" give "a, b"; an empty vector gives an empty string, so callers check for
// that before they show a heading.
QString joined(const std::vector<std::string>& ids) {
    QStringList parts;
    for (const std::string& id : ids) parts << QString::fromStdString(id);
    return parts.join(", ");
}

// Returns the label it was given, so the call can be wrapped round Controls::label inside an
// addWidget or line call. Lets the user copy app ids and error texts.
QLabel* selectable(QLabel* label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// A backup's row in the list: saved-at phrase, size, Restore and a Trash button.
class BackupRow : public QWidget {
public:
    // The row keeps only `choose`, which its own mouse handler needs; the other two callbacks move
    // into the button connections. These use the row as context, so they end with it.
    BackupRow(const QString& when, const QString& size, std::function<void()> choose, std::function<void()> restore,
              std::function<void()> trash)
        : choose_(std::move(choose)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        row->addWidget(Controls::label(when, 13, QFont::DemiBold));
        row->addStretch();
        row->addWidget(Controls::label(size, 13, QFont::Normal, Theme::secondaryText()));
        auto* restoreButton = Controls::borderedButton(text("Restore"));
        QObject::connect(restoreButton, &QPushButton::clicked, this, std::move(restore));
        row->addWidget(restoreButton);
        // The button shows a glyph from the symbol font, or nothing if the symbol isn't found, so
        // the tooltip and the accessible name have to carry the words.
        auto* trashButton = Controls::borderedButton(Typography::symbol("trash").value_or(QString()));
        trashButton->setFont(Typography::symbolFont(16));
        trashButton->setToolTip(text("Move to Trash"));
        trashButton->setAccessibleName(text("Move to Trash"));
        QObject::connect(trashButton, &QPushButton::clicked, this, std::move(trash));
        row->addWidget(trashButton);
        for (QPushButton* button : {restoreButton, trashButton}) button->setFocusPolicy(Qt::NoFocus);  // the card has the keys
        // BackupListView::rowTexts reads this name back, so its format is also what that method
        // returns.
        setAccessibleName(when + ", " + size);
    }
    void setSelected(bool selected) {
        selected_ = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset is half of the 1.5 wide selection pen, so the outline stays inside the widget
        // and isn't cut off at its edges.
        const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6);
        painter.fillPath(shape, selected_ ? Theme::selectedFill() : Theme::cardFill());
        if (selected_) painter.strokePath(shape, QPen(Theme::accent(), 1.5));
    }
    // Presses on the row outside its buttons land here. The row doesn't mark itself as selected;
    // it waits for setSelected.
    void mousePressEvent(QMouseEvent*) override { choose_(); }

private:
    std::function<void()> choose_;
    bool selected_ = false;
};

}  // namespace

// MARK: - Card parts

ModalCard::ModalCard(const QString& title, int width, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent), cancel_(std::move(cancel)) {
    setFixedWidth(width);
    // Strong focus lets a click on the card's bare area take the keys back from a control, besides
    // reaching it with Tab.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAccessibleName(title);
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(24, 24, 24, 24);
    rows_->setSpacing(14);
    rows_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 10);
    shadow->setColor(Theme::black(0.4));
    setGraphicsEffect(shadow);
}

void ModalCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset keeps the 1 wide border whole within the widget.
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    painter.fillPath(shape, Theme::modalBackground());
    painter.strokePath(shape, QPen(Theme::cardStroke(), 1));
}

void ModalCard::keyPressEvent(QKeyEvent* event) {
    // With no cancel callback, Escape falls through to QWidget, which leaves the event for the
    // parent. Otherwise the method returns at once and touches nothing of the card after the
    // callback.
    if (event->key() == Qt::Key_Escape && cancel_) return cancel_();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A card is no dialog, so Return is given to its default button here: the focused
        // button when one has the focus, else the card's action.
        if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget()); focused && isAncestorOf(focused)) {
            return focused->click();
        }
        // (These widgets carry no meta-object of their own, so they are found by their C++ type.)
        for (QWidget* child : findChildren<QWidget*>()) {
            // The search goes through nested widgets too, and the first ModalActions found wins,
            // so a card should hold just one. A focused checkbox isn't a QPushButton, so Return
            // pressed there also comes to this action. If the action button is disabled, click()
            // does nothing and the key still ends here.
            if (auto* actions = dynamic_cast<ModalActions*>(child)) return actions->actionButton()->click();
        }
    }
    QWidget::keyPressEvent(event);
}

// isAncestorOf is false for a null focus widget, so the card also takes the focus when nothing in
// the application has it.
void ModalCard::showEvent(QShowEvent*) {
    // Keys reach the card at once, unless one of its own controls already has them.
    if (!isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
}

// The row comes back without a parent; the caller must put it in a layout, which hands it to the
// widget that owns the layout. A null `symbol` leaves the icon out, and `colour` then has no
// effect.
QWidget* modalTitle(const QString& title, const char* symbol, const QColor& colour) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (symbol) layout->addWidget(Controls::symbol(symbol, 22, colour));
    auto* label = Controls::label(title, 20, QFont::DemiBold);
    label->setAccessibleName(title);
    layout->addWidget(label, 1);
    row->setAccessibleName(title);
    return row;
}

ModalActions::ModalActions(const QString& title, std::function<void()> action, const QString& cancelTitle, std::function<void()> cancel,
                           QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addStretch();
    // An empty title means no cancel button at all: cancel_ stays null, and so does what
    // cancelButton() returns.
    if (!cancelTitle.isEmpty()) {
        cancel_ = Controls::borderedButton(cancelTitle);
        // An empty cancel callback is allowed and makes the button do nothing. The action below is
        // connected without such a check, so it must be callable.
        QObject::connect(cancel_, &QPushButton::clicked, this, [cancel = std::move(cancel)] {
            if (cancel) cancel();
        });
        row->addWidget(cancel_);
    }
    action_ = Controls::prominentButton(title);
    // Qt gives Return to a default button only inside a QDialog. Here ModalCard::keyPressEvent
    // does that work, and autoDefault lets the button answer Return while it has the focus itself.
    action_->setDefault(true);
    action_->setAutoDefault(true);
    QObject::connect(action_, &QPushButton::clicked, this, std::move(action));
    row->addWidget(action_);
}

// MARK: - Write confirmation

ConfirmWriteCard::ConfirmWriteCard(const QString& title, const QString& message, const QString& actionTitle, std::function<void()> cancel,
                                   std::function<void(bool)> confirm, QWidget* parent)
    : ModalCard(title, 480, cancel, parent) {
    // The base class got a copy of `cancel` for Escape, which leaves the original free to be moved
    // into the Cancel button further down.
    addRow(modalTitle(title, nullptr, Theme::accent()));
    addRow(Controls::label(message, 13, QFont::Normal, Theme::secondaryText()));
    auto* backup = new QWidget;
    auto* column = new QVBoxLayout(backup);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    backingUp_ = new QCheckBox(text("Back up the current layout first"));
    backingUp_->setChecked(true);
    backingUp_->setFont(Typography::systemFont(13));
    column->addWidget(backingUp_);
    auto* note = Controls::label(text("Without a backup, you can’t return to the current layout later."), 13, QFont::Normal,
                                 Theme::secondaryText());
    // The left margin indents the note so that it sits under the checkbox's text rather than its
    // box.
    note->setContentsMargins(20, 0, 0, 0);
    column->addWidget(note);
    addRow(backup);
    // The checkbox is read at the moment of the click, so `confirm` gets the final choice and not
    // the initial true. Capturing `this` holds because the buttons become children of the card and
    // go when it goes.
    actions_ = new ModalActions(actionTitle, [this, confirm = std::move(confirm)] { confirm(backingUp_->isChecked()); }, text("Cancel"),
                                std::move(cancel));
    addRow(actions_);
}

// MARK: - Outcomes

QString ApplyResultView::title(const ApplyOutcome& outcome) {
    // The write and the restore each have two headings: a report that isn't verified still says
    // that the layout was written, but adds that the result differs.
    if (const auto* applied = std::get_if<ApplyOutcome::Applied>(&outcome.value)) {
        return applied->report.isVerified() ? text("Applied") : text("Applied, but the result is different");
    }
    if (const auto* restored = std::get_if<ApplyOutcome::Restored>(&outcome.value)) {
        return restored->report.isVerified() ? text("Restored") : text("Restored, but the result is different");
    }
    if (std::holds_alternative<ApplyOutcome::Refused>(outcome.value)) return text("Nothing was written: the safety check failed");
    return text("Something went wrong");
}

// Adds the widget and its text together, which keeps lines() in the order shown. Code that adds a
// block of several labels straight to column_ must append their texts to lines_ itself.
void ApplyResultView::line(QWidget* widget, const QString& text) {
    column_->addWidget(widget);
    lines_ << text;
}

ApplyResultView::ApplyResultView(const ApplyOutcome& outcome, const std::string& archiveName, QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    const QString heading = title(outcome);
    const std::vector<gridmoor::Backup> none;
    // Shared by the applied and the restored outcome, which differ in their heading and in the
    // extra line that a restore adds at the end.
    const auto report = [&](const gridmoor::ApplyReport& r) {
        const bool verified = r.isVerified();
        line(verified ? modalTitle(heading, "checkmark.circle.fill", Theme::success())
                      : modalTitle(heading, "exclamationmark.triangle.fill", Theme::pending()),
             heading);
        const QString backup = r.backup ? text("Backup: ") + Formatting::savedAt(*r.backup, false, false) : text("No backup was made.");
        line(Controls::label(backup, 13, QFont::Normal, Theme::secondaryText()), backup);
        // This line needs all four lists of differences to be empty and no other items lost. One
        // moved app is enough to leave it out.
        if (r.diff.added.empty() && r.diff.missing.empty() && r.diff.moved.empty() && r.diff.reordered.empty() && r.lostOtherItems() == 0) {
            const QString all = text("Everything made it to your iPhone.");
            line(Controls::label(all), all);
        }
        if (const std::string changed = gridmoor::phoneChangedSummary(r, archiveName); !changed.empty()) {
            // Apps the user installed or deleted on the phone after it was read: not a fault of the write.
            const QString since = QString::fromStdString(changed);
            line(Controls::label(since, 13, QFont::Normal, Theme::secondaryText()), since);
        }
        // With two ids left out, this gives a bold line with the count 2 and then both ids, joined
        // by a comma, in a label that can be selected.
        if (!r.removedSinceBackup.empty()) {
            const QString left = QString::fromStdString(gridmoor::formatText(
                gridmoor::tr("%1 apps of the backup are no longer on your iPhone and were left out:"), {std::to_string(r.removedSinceBackup.size())}));
            const QString ids = joined(r.removedSinceBackup);
            line(Controls::label(left, 13, QFont::Bold), left);
            line(selectable(Controls::label(ids, 13, QFont::Normal, Theme::secondaryText())), ids);
        }
        if (!r.diff.added.empty()) {
            const QString put = QString::fromStdString(gridmoor::formatText(gridmoor::tr("iOS put %1 apps from the App Library back on the Home Screen."),
                                                                            {std::to_string(r.diff.added.size())}));
            const QString hide = QString::fromStdString(gridmoor::formatText(
                gridmoor::tr("To hide them, touch and hold the Home Screen on your iPhone, tap the page dots, and uncheck the last page, “%1”."),
                {archiveName}));
            const QString ids = joined(r.diff.added);
            auto* block = new QWidget;
            auto* column = new QVBoxLayout(block);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(6);
            column->addWidget(Controls::label(put, 13, QFont::Bold));
            column->addWidget(Controls::label(hide, 13, QFont::Normal, Theme::secondaryText()));
            column->addWidget(selectable(Controls::label(ids, 13, QFont::Normal, Theme::secondaryText())));
            column_->addWidget(block);
            // The block bypasses line() to use tighter spacing, so its three texts are recorded
            // here in the order of the labels.
            lines_ << put << hide << ids;
        }
        if (!verified) {
            auto* block = new QWidget;
            auto* column = new QVBoxLayout(block);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(4);
            // Pairs each untranslated label with a pointer to its list, so the vectors aren't
            // copied; text() translates the label when the line is built.
            const std::pair<const char*, const std::vector<std::string>*> differences[] = {
                {"Missing", &r.diff.missing}, {"Moved elsewhere", &r.diff.moved}, {"Out of order", &r.diff.reordered}};
            for (const auto& [name, ids] : differences) {
                // Only kinds that occurred get a line. If two apps "a" and "b" are missing and
                // nothing else differs, the one line is the label "Missing" followed by ": a, b".
                if (ids->empty()) continue;
                const QString difference = text(name) + ": " + joined(*ids);
                column->addWidget(selectable(Controls::label(difference, 14)));
                lines_ << difference;
            }
            if (const std::int64_t lost = r.lostOtherItems(); lost > 0) {
                const QString widgets = QString::fromStdString(gridmoor::formatText(gridmoor::tr("Widgets missing: %1"), {std::to_string(lost)}));
                column->addWidget(Controls::label(widgets, 14));
                lines_ << widgets;
            }
            const QString advice = text("Use Restore from Backup to go back to the layout from right before.");
            column->addWidget(Controls::label(advice, 13, QFont::Normal, Theme::secondaryText()));
            lines_ << advice;
            column_->addWidget(block);
        }
    };
    if (const auto* applied = std::get_if<ApplyOutcome::Applied>(&outcome.value)) {
        report(applied->report);
    } else if (const auto* restored = std::get_if<ApplyOutcome::Restored>(&outcome.value)) {
        report(restored->report);
        // Comes after the shared report, so the backup that was restored is named last, apart from
        // the backup made before the write.
        const QString from = text("Restored backup: ") + Formatting::savedAt(restored->from, false, false);
        line(Controls::label(from, 13, QFont::Normal, Theme::secondaryText()), from);
    } else if (const auto* refused = std::get_if<ApplyOutcome::Refused>(&outcome.value)) {
        line(modalTitle(heading, "hand.raised.fill", Theme::danger()), heading);
        for (const gridmoor::PreflightViolation& violation : refused->violations) {
            const QString message = QString::fromStdString(violation.message());
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            layout->addWidget(Controls::symbol("xmark.circle.fill", 15, Theme::danger()));
            layout->addWidget(Controls::label(message), 1);
            line(row, message);
        }
    } else {
        // std::get throws if the variant holds anything but Failed, so a new kind of outcome needs
        // its own branch before this one.
        const QString message = QString::fromStdString(std::get<ApplyOutcome::Failed>(outcome.value).text);
        line(modalTitle(heading, "exclamationmark.triangle.fill", Theme::danger()), heading);
        line(selectable(Controls::label(message)), message);
    }
}

// MARK: - Backups

BackupListView::BackupListView(const std::vector<gridmoor::Backup>& backups, int selection, std::function<void(int)> select,
                               std::function<void(const gridmoor::Backup&)> pick, std::function<void(const gridmoor::Backup&)> trash,
                               std::function<void()> dismiss, QWidget* parent)
    : ModalCard(text("Restore from Backup"), 540, dismiss, parent),
      backups_(backups),
      selection_(selection),
      select_(std::move(select)),
      pick_(std::move(pick)),
      trash_(std::move(trash)) {
    addRow(modalTitle(text("Restore from Backup"), "clock.arrow.circlepath", Theme::accent()));
    // Without backups the constructor returns early: rows_ stays empty and scroll_ null, which
    // setSelection has to allow for.
    if (backups_.empty()) {
        auto* empty = Controls::label(text("No backups yet. Each time you apply, the layout from right before is saved automatically."), 13,
                                      QFont::Normal, Theme::secondaryText());
        empty->setMinimumHeight(120);
        empty->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        addRow(empty);
        // Close is the action button here, so Return closes the card as Escape does; there is no
        // cancel button.
        actions_ = new ModalActions(text("Close"), dismiss);
        addRow(actions_);
        return;
    }
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(6);
    for (std::size_t i = 0; i < backups_.size(); ++i) {
        // The Restore and Trash callbacks each capture this copy, while choosing a row passes just
        // its index.
        const gridmoor::Backup backup = backups_[i];
        const int index = static_cast<int>(i);
        auto* row = new BackupRow(Formatting::savedAt(backups_, backup, false), Formatting::byteCount(backup.size),
                                  [this, index] { select_(index); }, [this, backup] { pick_(backup); },
                                  [this, backup] { trash_(backup); });
        column->addWidget(row);
        rows_.push_back(row);
    }
    column->addStretch();
    scroll_ = new QScrollArea;
    // The list already has its layout and rows by now, since QScrollArea needs the layout to be
    // set before the widget is handed over. The scroll area then owns the list.
    scroll_->setWidget(list);
    scroll_->setWidgetResizable(true);
    scroll_->setFixedHeight(260);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which turns the background fill on; otherwise the list would cover
    // the card's own background.
    list->setAutoFillBackground(false);
    addRow(scroll_);
    auto* hint = Controls::label(text("↑↓ to choose, Return to restore, ⌫ to move to the Trash"), 13, QFont::Normal, Theme::secondaryText());
    hint->setAccessibleName(QString());
    addRow(hint);
    actions_ = new ModalActions(
        text("Restore…"),
        [this] {
            // The selection is read at the click and checked first, so an index such as -1, or one
            // past the end, restores nothing.
            if (selection_ >= 0 && selection_ < static_cast<int>(backups_.size())) pick_(backups_[static_cast<std::size_t>(selection_)]);
        },
        text("Cancel"), dismiss);
    addRow(actions_);
    // Runs last because it needs the rows and the scroll area to exist.
    setSelection(selection_);
}

void BackupListView::setSelection(int row) {
    selection_ = row;
    // The header stores plain QWidget pointers because BackupRow is local to this file. The cast
    // is unchecked, so nothing but a BackupRow may go into rows_.
    for (std::size_t i = 0; i < rows_.size(); ++i) static_cast<BackupRow*>(rows_[i])->setSelected(static_cast<int>(i) == row);
    // An index out of range clears every highlight and doesn't scroll. The margin of 6 equals the
    // spacing between rows.
    if (scroll_ && row >= 0 && row < static_cast<int>(rows_.size())) scroll_->ensureWidgetVisible(rows_[static_cast<std::size_t>(row)], 0, 6);
}

QStringList BackupListView::rowTexts() const {
    QStringList texts;
    for (QWidget* row : rows_) texts << row->accessibleName();
    return texts;
}

void BackupListView::keyPressEvent(QKeyEvent* event) {
    // The outer max keeps the last index at 0 for an empty list, where the size minus one would be
    // -1.
    const int last = std::max(static_cast<int>(backups_.size()) - 1, 0);
    switch (event->key()) {
        // The keys stop at the ends and don't wrap. With three backups and row 2 selected, Down
        // asks for min(3, 2) = 2; from -1, both Up and Down ask for row 0.
        case Qt::Key_Up: return select_(std::max(selection_ - 1, 0));
        case Qt::Key_Down: return select_(std::min(selection_ + 1, last));
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            if (selection_ >= 0 && selection_ < static_cast<int>(backups_.size())) trash_(backups_[static_cast<std::size_t>(selection_)]);
            return;
        case Qt::Key_Return:
        // Skips the base class's look at the focused button, so a Return that reaches the list
        // presses the action: Restore, or Close when the list is empty.
        case Qt::Key_Enter: return actions_->actionButton()->click();
        // Escape and other keys keep the behaviour they have on a plain card.
        default: ModalCard::keyPressEvent(event);
    }
}

}  // namespace arranzo
