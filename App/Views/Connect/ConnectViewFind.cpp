// Finding an app from the header (Ctrl+F): the field over the apps' names and bundle ids, the
// ring on each match in turn, and the App Library opened on an app no page holds.

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>

#include "Views/Preview/AllPagesView.hpp"

#include "Localization/Text.hpp"
#include "Views/Connect/ConnectView.hpp"
#include "Views/Connect/PreviewScreen.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Theme.hpp"

namespace arranzo {

using Controls::text;

namespace {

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

void ConnectView::buildFind(QHBoxLayout& header) {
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
    header.addWidget(find_, 1);
    header.addWidget(findStatus_);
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
    // A window with an Edit menu takes Ctrl+F for its Find item instead.
    findShortcut_ = new QShortcut(QKeySequence::Find, this, [this] { showFind(); });
}

void ConnectView::setOwnFindShortcut(bool own) {
    if (findShortcut_) findShortcut_->setEnabled(own);
}

void ConnectView::selectAllOnPage() {
    if (AllPagesView* view = allPagesView(); view && allPages_) view->selectPageShown();
}

void ConnectView::showFind() {
    if (!screen_) return;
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
    if (!screen_) return;
    PhonePreviewView* preview = screen_->preview();
    const std::vector<gridmoor::FindMatch> matches = EditController::findApps(preview->iconState(), find_->text().toStdString());
    if (matches.empty()) {
        preview->reveal(std::nullopt);
        const QString wanted = find_->text().trimmed();
        // Not on a page: perhaps in the App Library, which opens on it.
        bool inLibrary = false;
        for (const gridmoor::InstalledApp& app : model_.editor().libraryApps()) {
            inLibrary = inLibrary || QString::fromStdString(app.name).contains(wanted, Qt::CaseInsensitive) ||
                        QString::fromStdString(app.bundleId).contains(wanted, Qt::CaseInsensitive);
        }
        if (!wanted.isEmpty() && inLibrary) {
            setLibrary(true);
            screen_->library()->setFilter(wanted);
            find_->setFocus(Qt::OtherFocusReason);  // typing goes on in the find field
            findStatus_->setText(text("In the App Library"));
            return;
        }
        findStatus_->setText(wanted.isEmpty() ? QString() : text("No app found"));
        return;
    }
    findIndex_ %= matches.size();
    preview->reveal(matches[findIndex_]);
    findStatus_->setText(QString::fromStdString(gridmoor::formatText(gridmoor::tr("%1 of %2"),
                                                                     {gridmoor::numberText(findIndex_ + 1), gridmoor::numberText(matches.size())})));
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
    if (screen_) {
        screen_->preview()->reveal(std::nullopt);
        screen_->preview()->setFocus();
    }
}

QString ConnectView::findStatus() const { return findStatus_->isVisibleTo(this) ? findStatus_->text() : QString(); }

}  // namespace arranzo
