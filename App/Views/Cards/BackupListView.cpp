#include "Views/Cards/BackupListView.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Formatting.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

using Controls::text;

namespace {

// A backup's row in the list: saved-at phrase, size, Restore and a Trash button.
class BackupRow : public QWidget {
public:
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
        auto* trashButton = Controls::borderedButton(Typography::symbol("trash").value_or(QString()));
        trashButton->setFont(Typography::symbolFont(16));
        trashButton->setToolTip(text("Move to Trash"));
        trashButton->setAccessibleName(text("Move to Trash"));
        QObject::connect(trashButton, &QPushButton::clicked, this, std::move(trash));
        row->addWidget(trashButton);
        for (QPushButton* button : {restoreButton, trashButton}) button->setFocusPolicy(Qt::NoFocus);  // the card has the keys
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
        const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6);
        painter.fillPath(shape, selected_ ? Theme::selectedFill() : Theme::cardFill());
        if (selected_) painter.strokePath(shape, QPen(Theme::accent(), 1.5));
    }
    void mousePressEvent(QMouseEvent*) override { choose_(); }

private:
    std::function<void()> choose_;
    bool selected_ = false;
};

}  // namespace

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
    if (backups_.empty()) {
        auto* empty = Controls::label(text("No backups yet. Each time you apply, the layout from right before is saved automatically."), 13,
                                      QFont::Normal, Theme::secondaryText());
        empty->setMinimumHeight(120);
        empty->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        addRow(empty);
        actions_ = new ModalActions(text("Close"), dismiss);
        addRow(actions_);
        return;
    }
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(6);
    for (std::size_t i = 0; i < backups_.size(); ++i) {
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
    scroll_->setWidget(list);
    scroll_->setWidgetResizable(true);
    scroll_->setFixedHeight(260);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    addRow(scroll_);
    auto* hint = Controls::label(text("↑↓ to choose, Return to restore, ⌫ to move to the Trash"), 13, QFont::Normal, Theme::secondaryText());
    hint->setAccessibleName(QString());
    addRow(hint);
    actions_ = new ModalActions(
        text("Restore…"),
        [this] {
            if (selection_ >= 0 && selection_ < static_cast<int>(backups_.size())) pick_(backups_[static_cast<std::size_t>(selection_)]);
        },
        text("Cancel"), dismiss);
    addRow(actions_);
    setSelection(selection_);
}

void BackupListView::setSelection(int row) {
    selection_ = row;
    for (std::size_t i = 0; i < rows_.size(); ++i) static_cast<BackupRow*>(rows_[i])->setSelected(static_cast<int>(i) == row);
    if (scroll_ && row >= 0 && row < static_cast<int>(rows_.size())) scroll_->ensureWidgetVisible(rows_[static_cast<std::size_t>(row)], 0, 6);
}

QStringList BackupListView::rowTexts() const {
    QStringList texts;
    for (QWidget* row : rows_) texts << row->accessibleName();
    return texts;
}

void BackupListView::keyPressEvent(QKeyEvent* event) {
    const int last = std::max(static_cast<int>(backups_.size()) - 1, 0);
    switch (event->key()) {
        case Qt::Key_Up: return select_(std::max(selection_ - 1, 0));
        case Qt::Key_Down: return select_(std::min(selection_ + 1, last));
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            if (selection_ >= 0 && selection_ < static_cast<int>(backups_.size())) trash_(backups_[static_cast<std::size_t>(selection_)]);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: return actions_->actionButton()->click();
        default: ModalCard::keyPressEvent(event);
    }
}

}  // namespace arranzo
