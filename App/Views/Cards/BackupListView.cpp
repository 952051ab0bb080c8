#include "Views/Cards/BackupListView.hpp"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <tuple>

#include "Localization/Text.hpp"
#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Formatting.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

using Controls::text;

namespace {

constexpr int rowHeight = 44, rowGap = 6, buttonHeight = 28, trashWidth = 36, restoreGap = 10;

// A row's two parts as drawn: when it was saved, and (for another phone's or an unknown one's)
// which phone it is from, on a line of its own so that neither is cut short.
constexpr int whenRole = Qt::UserRole + 1, fromRole = Qt::UserRole + 2;

// A row's parts, in the row's rectangle (the gap below it left out).
// The room a size takes: the widest of the language ("987.6 MB"), at least 90.
int sizeWidth() { return std::max(90, QFontMetrics(Typography::systemFont(13)).horizontalAdvance(Formatting::byteCount(987'600'000)) + 4); }

int restoreWidth() { return QFontMetrics(Typography::systemFont(13, QFont::DemiBold)).horizontalAdvance(Controls::text("Restore")) + 28; }

struct RowGeometry {
    QRect card, restore, trash, size, when;
    RowGeometry(const QRect& rect, Qt::LayoutDirection direction) {
        card = rect.adjusted(0, 0, -6, -rowGap);  // room for the scroll bar's gap, as before
        const int middle = card.center().y();
        trash = QRect(card.right() - 12 - trashWidth + 1, middle - buttonHeight / 2, trashWidth, buttonHeight);
        restore = QRect(trash.left() - restoreGap - restoreWidth(), trash.top(), restoreWidth(), buttonHeight);
        size = QRect(restore.left() - restoreGap - sizeWidth(), card.top(), sizeWidth(), card.height());
        when = QRect(card.left() + 12, card.top(), size.left() - card.left() - 22, card.height());
        // Right to left, the buttons stand at the row's left and the time at its right.
        if (direction == Qt::RightToLeft) {
            for (QRect* r : {&trash, &restore, &size, &when}) r->moveLeft(card.left() + card.right() - r->right());
        }
    }
    /// The row's width that gives `when` this much room.
    static int widthFor(int when) { return 6 + 12 + when + 22 + sizeWidth() + restoreGap + restoreWidth() + restoreGap + trashWidth + 12; }
};

// As wide as the longest saved-at phrase of the language needs (a day of another year, or
// yesterday, with seconds), at least 440 and at most 600.
int cardWidth(const QWidget& list) {
    const QFontMetrics metrics(Typography::systemFont(13, QFont::DemiBold));
    const QDateTime now = QDateTime::currentDateTime();
    const QDate yesterday = now.date().addDays(-1);
    int widest = metrics.horizontalAdvance(Formatting::savedAt(
        gridmoor::Backup{{}, gridmoor::BackupDate(std::chrono::milliseconds(QDateTime(yesterday, QTime(12, 58, 58)).toMSecsSinceEpoch())), 0, {}, {}},
        false, true, now));
    for (int month = 1; month <= 12; ++month) {
        const QDate day(now.date().year() - 1, month, 20 + month % 7);  // every month, and every day of the week
        const gridmoor::BackupDate date(std::chrono::milliseconds(QDateTime(day, QTime(12, 58, 58)).toMSecsSinceEpoch()));
        widest = std::max(widest, metrics.horizontalAdvance(Formatting::savedAt(gridmoor::Backup{{}, date, 0, {}, {}}, false, true, now)));
    }
    const int scrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    return std::clamp(RowGeometry::widthFor(widest) + scrollBar + 2 * 24 + 4, 440, 600);
}

// A button as the bordered style draws one.
void borderedButton(QPainter& painter, const QRect& rect, const QString& text, const QFont& font) {
    const QPainterPath shape = continuousRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 7);
    painter.fillPath(shape, Theme::white(0.08));
    painter.strokePath(shape, QPen(Theme::cardStroke(), 1));
    painter.setFont(font);
    painter.setPen(Theme::text());
    painter.drawText(rect, Qt::AlignCenter, text);
}

}  // namespace

// The backups as a list model: the saved-at phrase and the size, made when a row is drawn.
class BackupListView::Rows : public QAbstractListModel {
public:
    explicit Rows(const std::vector<gridmoor::Backup>& backups, QObject* parent) : QAbstractListModel(parent), backups_(backups) {}
    void setConnectedPhone(std::string udid) {
        beginResetModel();
        connected_ = std::move(udid);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(backups_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const gridmoor::Backup& backup = backups_[static_cast<std::size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole: return Formatting::savedAt(backups_, backup, false) + from(backup);
            case Qt::UserRole: return Formatting::byteCount(backup.size);
            case whenRole: return Formatting::savedAt(backups_, backup, false);
            case fromRole: return from(backup).mid(3);  // without its " · ": a line of its own
            case Qt::AccessibleTextRole:
                return Formatting::savedAt(backups_, backup, false) + from(backup) + ", " + Formatting::byteCount(backup.size);
            default: return {};
        }
    }

private:
    // Which phone a backup is from, unless it is the connected one's.
    QString from(const gridmoor::Backup& backup) const {
        if (connected_.empty()) return {};
        if (!backup.phone) return " · " + text("from an unknown iPhone");
        if (backup.phone->udid == connected_) return {};
        const std::string name = backup.phone->name.empty() ? backup.phone->udid : backup.phone->name;
        return " · " + QString::fromStdString(gridmoor::formatText(gridmoor::tr("from %1"), {name}));
    }

    const std::vector<gridmoor::Backup>& backups_;  // the card's, which outlives its model
    std::string connected_;
};

namespace {

// Draws a row as a card with its saved-at phrase, its size, Restore and a Trash button; a click
// on a button calls it, a click elsewhere chooses the row.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(std::function<void(int)> choose, std::function<void(int)> restore, std::function<void(int)> trash, QObject* parent)
        : QStyledItemDelegate(parent), choose_(std::move(choose)), restore_(std::move(restore)), trash_(std::move(trash)) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, rowHeight + rowGap}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const RowGeometry row(option.rect, option.direction);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = continuousRoundedRect(QRectF(row.card).adjusted(0.75, 0.75, -0.75, -0.75), 6);
        painter->fillPath(shape, selected ? Theme::selectedFill() : Theme::cardFill());
        if (selected) painter->strokePath(shape, QPen(Theme::accent(), 1.5));
        const QFontMetrics whenMetrics(Typography::systemFont(13, QFont::DemiBold));
        const QString from = index.data(fromRole).toString();
        QRect when = row.when;
        if (!from.isEmpty()) {
            const QFont small = Typography::systemFont(11);
            const QFontMetrics fromMetrics(small);
            const int height = whenMetrics.height() + fromMetrics.height();
            when = QRect(row.when.left(), row.when.center().y() - height / 2, row.when.width(), whenMetrics.height());
            painter->setFont(small);
            painter->setPen(Theme::secondaryText());
            painter->drawText(QRect(when.left(), when.bottom() + 1, when.width(), fromMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              fromMetrics.elidedText(from, Qt::ElideRight, when.width()));
        }
        painter->setFont(Typography::systemFont(13, QFont::DemiBold));
        painter->setPen(Theme::text());
        painter->drawText(when, Qt::AlignLeft | Qt::AlignVCenter,
                          whenMetrics.elidedText(index.data(whenRole).toString(), Qt::ElideRight, when.width()));
        painter->setFont(Typography::systemFont(13));
        painter->setPen(Theme::secondaryText());
        painter->drawText(row.size, Qt::AlignRight | Qt::AlignVCenter, index.data(Qt::UserRole).toString());
        borderedButton(*painter, row.restore, Controls::text("Restore"), Typography::systemFont(13, QFont::DemiBold));
        borderedButton(*painter, row.trash, Typography::symbol("trash").value_or(QString()), Typography::symbolFont(16));
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease) return event->type() == QEvent::MouseButtonPress;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const RowGeometry row(option.rect, option.direction);
        const QPoint at = mouse->position().toPoint();
        if (row.restore.contains(at)) {
            restore_(index.row());
        } else if (row.trash.contains(at)) {
            trash_(index.row());
        } else if (row.card.contains(at)) {
            choose_(index.row());
        }
        return true;
    }

private:
    std::function<void(int)> choose_, restore_, trash_;
};

}  // namespace

BackupListView::BackupListView(const std::vector<gridmoor::Backup>& backups, int selection, std::function<void(int)> select,
                               std::function<void(const gridmoor::Backup&)> pick, std::function<void(const gridmoor::Backup&)> trash,
                               std::function<void()> dismiss, QWidget* parent)
    : ModalCard(text("Restore from Backup"), 440, dismiss, parent),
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
    rows_ = new Rows(backups_, this);
    list_ = new QListView;
    list_->setModel(rows_);
    list_->setItemDelegate(new RowDelegate(
        [this](int row) { select_(row); }, [this](int row) { pick_(backups_[static_cast<std::size_t>(row)]); },
        [this](int row) { trash_(backups_[static_cast<std::size_t>(row)]); }, list_));
    list_->setUniformItemSizes(true);  // every row is as tall: no row is measured to scroll
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setFixedHeight(260);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFocusPolicy(Qt::NoFocus);  // the card has the keys
    list_->setMouseTracking(false);
    list_->viewport()->setAutoFillBackground(false);
    setFixedWidth(cardWidth(*list_));
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    list_->setAccessibleName(text("Backups"));
    addRow(list_);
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
    if (!list_) return;
    const QModelIndex index = rows_->index(row);
    if (!index.isValid()) {
        list_->clearSelection();
        return;
    }
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list_->scrollTo(index);
}

void BackupListView::setConnectedPhone(const std::string& udid) {
    if (rows_) rows_->setConnectedPhone(udid);  // no rows: the card says there are no backups
}

QStringList BackupListView::rowTexts() const {
    QStringList texts;
    if (!rows_) return texts;
    for (int row = 0; row < rows_->rowCount(); ++row) texts << rows_->index(row).data(Qt::AccessibleTextRole).toString();
    return texts;
}

QStringList BackupListView::cutTexts() const {
    QStringList cut;
    if (!rows_) return cut;
    const RowGeometry row(QRect(0, 0, list_->viewport()->width(), rowHeight + rowGap), list_->layoutDirection());
    const QFontMetrics when(Typography::systemFont(13, QFont::DemiBold)), from(Typography::systemFont(11)), size(Typography::systemFont(13));
    for (int i = 0; i < rows_->rowCount(); ++i) {
        const QModelIndex index = rows_->index(i);
        for (const auto& [text, metrics, room] : {std::tuple(index.data(whenRole).toString(), &when, row.when.width()),
                                                  std::tuple(index.data(fromRole).toString(), &from, row.when.width()),
                                                  std::tuple(index.data(Qt::UserRole).toString(), &size, row.size.width())}) {
            if (metrics->horizontalAdvance(text) > room) cut << text;
        }
    }
    return cut;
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
