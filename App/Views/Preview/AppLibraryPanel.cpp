#include "Views/Preview/AppLibraryPanel.hpp"

#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include "Controller/IconLibrary.hpp"
#include "Localization/Text.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/PhonePart.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

namespace M = PhoneMetrics;
using Controls::text;

namespace {

constexpr int rowIcon = 36;
constexpr int bundleIdRole = Qt::UserRole;

// The list: an app dragged out carries its bundle id as text, as an app of the preview does,
// with its icon under the pointer; Return adds the one picked.
class LibraryList : public QListWidget {
public:
    LibraryList(IconImages& images, std::function<void(const std::string&)> add) : images_(images), add_(std::move(add)) {
        setDragDropMode(QAbstractItemView::DragOnly);
        setDefaultDropAction(Qt::CopyAction);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setIconSize(QSize(rowIcon, rowIcon));
        setUniformItemSizes(true);
        setSpacing(2);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet(QString("QListWidget { background: transparent; color: %1; outline: none; }"
                              "QListWidget::item { padding: 4px; border-radius: 8px; }"
                              "QListWidget::item:selected { background: %2; color: %1; }"
                              "QListWidget::item:hover:!selected { background: %3; }")
                          .arg(Theme::text().name(QColor::HexArgb), Theme::accent().name(), Theme::selectedFill().name(QColor::HexArgb)));
        setFont(Typography::systemFont(13, QFont::Medium));
        QObject::connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
            add_(item->data(bundleIdRole).toString().toStdString());
        });
    }

protected:
    void startDrag(Qt::DropActions) override {
        QListWidgetItem* item = currentItem();
        if (!item) return;
        const std::string id = item->data(bundleIdRole).toString().toStdString();
        auto* drag = new QDrag(window());  // the drop rebuilds this list while the drag still runs
        auto* mime = new QMimeData;
        mime->setText(QString::fromStdString(id));
        drag->setMimeData(mime);
        const qreal ratio = devicePixelRatioF();
        const int pixels = qRound(M::iconSize * 0.8 * ratio);
        if (const QImage* image = images_.scaled(id, pixels, ratio)) {
            QPixmap pixmap = QPixmap::fromImage(*image);
            pixmap.setDevicePixelRatio(ratio);
            drag->setPixmap(pixmap);
            drag->setHotSpot(QPoint(qRound(pixels / ratio / 2), qRound(pixels / ratio / 2)));
        }
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }

private:
    IconImages& images_;
    std::function<void(const std::string&)> add_;
};

}  // namespace

AppLibraryPanel::AppLibraryPanel(const IconLibrary* icons, std::function<void(const std::string&)> add, std::function<void()> close,
                                 QWidget* parent)
    : QWidget(parent), images_(icons), add_(std::move(add)) {
    setFixedWidth(panelWidth);
    setAccessibleName(text("App Library"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 12);
    layout->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(Controls::label(text("App Library"), 15, QFont::DemiBold, Theme::text()), 1);
    auto* shut = new QPushButton;
    shut->setIcon(Controls::symbolIcon("xmark", 14, Theme::secondaryText(), QFont::Bold));
    shut->setFlat(true);
    shut->setFixedSize(28, 28);
    shut->setAccessibleName(text("Close App Library"));
    shut->setToolTip(text("Close App Library"));
    shut->setFocusPolicy(Qt::TabFocus);
    QObject::connect(shut, &QPushButton::clicked, this, std::move(close));
    head->addWidget(shut);
    layout->addLayout(head);
    search_ = new QLineEdit;
    search_->setPlaceholderText(text("Search App Library"));
    search_->setAccessibleName(text("Search App Library"));
    search_->setClearButtonEnabled(true);
    QObject::connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    layout->addWidget(search_);
    note_ = Controls::label("", 12, QFont::Normal, Theme::secondaryText());
    layout->addWidget(note_);
    list_ = new LibraryList(images_, add_);
    list_->setAccessibleName(text("Apps on no page"));
    layout->addWidget(list_, 1);
    auto* hint = Controls::label(text("Drag an app onto a page, a folder or another app. Return adds it to the page shown."), 11,
                                 QFont::Normal, Theme::secondaryText());
    layout->addWidget(hint);
    // Down from the search field goes into the list, as in a launcher.
    search_->installEventFilter(this);
    if (icons) {
        QObject::connect(icons, &IconLibrary::imageArrived, this, [this](const QString& id) { iconArrived(id); });
    }
}

void AppLibraryPanel::setContents(Contents contents) {
    const bool same = contents.apps == contents_.apps && contents.loading == contents_.loading && contents.failure == contents_.failure;
    contents_ = std::move(contents);
    if (!same) rebuild();
}

void AppLibraryPanel::setFilter(const QString& filter) {
    if (search_->text() != filter) search_->setText(filter);
}

QString AppLibraryPanel::filter() const { return search_->text(); }

std::vector<std::string> AppLibraryPanel::shownIds() const {
    std::vector<std::string> ids;
    for (int row = 0; row < list_->count(); ++row) ids.push_back(list_->item(row)->data(bundleIdRole).toString().toStdString());
    return ids;
}

QString AppLibraryPanel::note() const { return note_->text(); }

QIcon AppLibraryPanel::iconOf(const std::string& bundleId) {
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(QSize(rowIcon, rowIcon) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    PreviewPaint::appIcon(painter, QRectF(0, 0, rowIcon, rowIcon), images_, bundleId);
    painter.end();
    return QIcon(pixmap);
}

void AppLibraryPanel::rebuild() {
    const QString wanted = search_->text().trimmed();
    const std::string picked = list_->currentItem() ? list_->currentItem()->data(bundleIdRole).toString().toStdString() : std::string();
    list_->clear();
    for (const gridmoor::InstalledApp& app : contents_.apps) {
        const QString name = QString::fromStdString(app.name);
        if (!wanted.isEmpty() && !name.contains(wanted, Qt::CaseInsensitive) &&
            !QString::fromStdString(app.bundleId).contains(wanted, Qt::CaseInsensitive)) {
            continue;
        }
        auto* item = new QListWidgetItem(iconOf(app.bundleId), name, list_);
        item->setData(bundleIdRole, QString::fromStdString(app.bundleId));
        item->setToolTip(QString::fromStdString(app.bundleId + (app.version.empty() ? "" : "  " + app.version)));
        if (app.bundleId == picked) list_->setCurrentItem(item);
    }
    QString note;
    if (contents_.loading && contents_.apps.empty()) {
        note = text("Asking your iPhone for its apps…");
    } else if (!contents_.failure.empty()) {
        note = QString::fromStdString(gridmoor::formatText(gridmoor::tr("Your iPhone couldn’t list its apps: %1"), {contents_.failure}));
    } else if (contents_.apps.empty()) {
        note = text("Every app is on your Home Screen.");
    } else if (list_->count() == 0) {
        note = QString::fromStdString(gridmoor::formatText(gridmoor::tr("No app matches “%1”."), {wanted.toStdString()}));
    } else if (!wanted.isEmpty()) {
        note = QString::fromStdString(gridmoor::formatText(gridmoor::trn("%1 of %n app on no page", "%1 of %n apps on no page", contents_.apps.size()),
                                                           {gridmoor::numberText(list_->count())}));
    } else {
        const std::size_t n = contents_.apps.size();
        note = QString::fromStdString(gridmoor::trn("%n app on no page", "%n apps on no page", n));
    }
    note_->setText(note);
}

void AppLibraryPanel::paintEvent(QPaintEvent*) {
    // A card of its own beside the preview.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(4.5, 0.5, -6.5, -0.5);
    painter.setPen(QPen(Theme::cardStroke(), 1));
    painter.setBrush(Theme::cardFill());
    painter.drawRoundedRect(card, 12, 12);
}

bool AppLibraryPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress && list_->count() > 0) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down) {
            list_->setFocus(Qt::TabFocusReason);
            if (!list_->currentItem()) list_->setCurrentRow(0);
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_->count() == 1) {
            add_(list_->item(0)->data(bundleIdRole).toString().toStdString());  // the one app searched for
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppLibraryPanel::iconArrived(const QString& bundleId) {
    images_.forget(bundleId.toStdString());
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        if (item->data(bundleIdRole).toString() == bundleId) item->setIcon(iconOf(bundleId.toStdString()));
    }
}

}  // namespace arranzo
