#include "Views/Connect/ConnectView.hpp"

#include "LayoutModel/HomeScreenMetrics.hpp"

#include <QApplication>

#include <QHBoxLayout>
#include <QtMath>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>

#include "Localization/Text.hpp"
#include "Views/Cards/BackupListView.hpp"
#include "Views/Cards/CardForModal.hpp"
#include "Views/Connect/PhaseScreens.hpp"
#include "Views/Shared/Accessibility.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Formatting.hpp"
#include "Views/Shared/Theme.hpp"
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

}  // namespace

// MARK: - The screen

ConnectView::ConnectView(WindowController& model, bool reduceMotion, QWidget* parent)
    : QWidget(parent), model_(model), reduceMotion_(reduceMotion) {
    Accessibility::install();
    Accessibility::setRole(this, QAccessible::Client);
    setMinimumSize(600, minimumHeight());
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
    buildFind(*header);
    restore_ = Controls::borderedButton(text("Restore from Backup"));
    restore_->setIcon(Controls::symbolIcon("clock.arrow.circlepath", 16, Theme::text()));
    restore_->setToolTip(text("Restore from Backup"));
    QObject::connect(restore_, &QPushButton::clicked, this, [this] { model_.writer().showBackups(); });
    header->addWidget(restore_);
    leaveDemo_ = Controls::borderedButton(text("Leave Demo"));
    leaveDemo_->setToolTip(text("Stop the demo iPhone and look for yours"));
    QObject::connect(leaveDemo_, &QPushButton::clicked, this, [this] { model_.demoPhone().leaveDemo(); });
    leaveDemo_->hide();
    header->addWidget(leaveDemo_);
    QObject::connect(&model_, &WindowController::changed, this, [this] { refresh(); });
    refresh();
}

int ConnectView::panelLeft(const QRect& button, int windowWidth) {
    const int margin = std::max(panelMargin, OrganizeChoices::panelWidth() / 2 + 12);
    const double centre = std::clamp<double>(button.x() + button.width() / 2.0, margin, std::max<double>(margin, windowWidth - margin));
    return qRound(centre - OrganizeChoices::panelWidth() / 2.0);
}

double ConnectView::phoneScale(double height) { return std::clamp((height - 176) / 876, smallestPhoneScale, 1.0); }

int ConnectView::minimumHeight() { return headerHeight + 176 + qCeil(PhoneMetrics::bodyHeight * smallestPhoneScale); }

QString ConnectView::headerTitle() const { return title_->text(); }

void ConnectView::showEvent(QShowEvent*) {
    if (started_) return;
    started_ = true;
    model_.connection().start();  // the screen is shown: look for a phone
}

void ConnectView::refresh() {
    const Phase& phase = model_.connection().phase();
    const bool ready = phase.kind == Phase::Case::ready;
    // The demo phone is never taken for the user's own: the header names it for what it is.
    const bool demo = model_.demoPhone().demo() != WindowController::Demo::off;
    const QString name = demo ? text("Demo iPhone") : ready ? q(phase.snapshot->deviceName) : QString();
    // The system is named as the device names it: "iPadOS 17.5" on an iPad.
    const QString system = QString::fromUtf8(gridmoor::systemName(phase.snapshot ? phase.snapshot->geometry.device : gridmoor::DeviceClass::iPhone));
    title_->setText(ready ? name + " · " + system + " " + q(phase.snapshot->productVersion) : demo ? name : QStringLiteral("Arranzo"));
    if (const auto& look = model_.writer().backupLook(); ready && look) {
        // Whose backup and when, while it is shown in place of the phone.
        const gridmoor::Backup& backup = look->backup;
        const QString of = backup.phone && !backup.phone->name.empty() ? q(backup.phone->name) : name;
        title_->setText(q(gridmoor::formatText(gridmoor::tr("Backup of %1 · %2"),
                                               {of.toStdString(), Formatting::savedAt(model_.writer().backups(), backup, false).toStdString()})));
    }
    // At the side the window's lines start from, also for a name in Latin letters ("Ann’s iPhone")
    // in a right-to-left window, which a label would otherwise set at the left.
    title_->setAlignment((isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    restore_->setEnabled(model_.canAct());
    leaveDemo_->setVisible(demo);
    leaveDemo_->setEnabled(model_.demoPhone().canLeaveDemo());
    rebuildContent();
    if (ready && screen_) screen_->refresh();
    if (daemonLine_) daemonLine_->setVisible(model_.connection().daemonUnreachable());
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
    const Phase& phase = model_.connection().phase();
    QString key = QString::number(static_cast<int>(phase.kind)) + QString::number(static_cast<int>(model_.demoPhone().demo()));
    switch (phase.kind) {
        case Phase::Case::searching:
            key += model_.connection().lostConnection() ? (model_.connection().discardedOnDisconnect() ? "lost-discarded" : "lost") : "guide";
            if (model_.demoPhone().canTryDemo()) key += "demo";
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
    screen_ = nullptr;
    if (find_->isVisibleTo(this)) hideFind();  // there is no preview to search any more
    daemonLine_ = nullptr;
    content_ = makeContent();
    content_->setParent(this);
    content_->lower();
    content_->show();
    // The phone is what the screen is about: the keys go to it first (its ring shows once an
    // arrow is pressed or it is reached with Tab).
    if (screen_) screen_->preview()->setFocus(Qt::OtherFocusReason);
    placeLayers();
}

QWidget* ConnectView::makeContent() {
    const Phase& phase = model_.connection().phase();
    switch (phase.kind) {
        case Phase::Case::searching:
            if (model_.connection().lostConnection()) {
                return PhaseScreens::progress(text("Your iPhone was disconnected."),
                                              model_.connection().discardedOnDisconnect()
                                                  ? text("Plug the USB cable back in. Changes you hadn’t applied were discarded.")
                                                  : text("Plug the USB cable back in."));
            }
            return PhaseScreens::guide(model_.connection().daemonUnreachable(), daemonLine_,
                                       model_.demoPhone().canTryDemo() ? std::function<void()>([this] { model_.demoPhone().tryDemo(); }) : nullptr);
        case Phase::Case::connecting:
            if (model_.demoPhone().demo() == WindowController::Demo::starting) return PhaseScreens::progress(text("Starting the Demo iPhone…"));
            return PhaseScreens::progress(text("Connecting…"));
        case Phase::Case::reading: return PhaseScreens::progress(text("Reading your Home Screen…"));
        case Phase::Case::choosing:
            return PhaseScreens::choice(phase.devices, [this](const gridmoor::DeviceInfo& device) { model_.connection().connect(device); });
        case Phase::Case::failed: return PhaseScreens::failure(phase.message, phase.hint, [this] { model_.connection().retry(); });
        case Phase::Case::ready: break;
    }
    screen_ = new PreviewScreen(model_, phoneScale(height() - headerHeight), reduceMotion_, headerHeight + 8, [this] {
        toggleOrganizeMenu(model_.editor().pendingTarget() ? OrganizeMenu::reorganize : OrganizeMenu::primary);
    });
    if (allPages_) screen_->setAllPagesShown(true);
    screen_->onLibraryShown = [this](bool shown) {
        library_ = shown;
        if (onLibraryShown) onLibraryShown(shown);
    };
    if (library_) screen_->setLibraryShown(true);
    return screen_;
}

void ConnectView::setLibrary(bool shown) {
    if (screen_) {
        screen_->setLibraryShown(shown);  // tells onLibraryShown
    } else if (library_ != shown) {
        library_ = shown;
        if (onLibraryShown) onLibraryShown(shown);
    }
}

void ConnectView::setAllPages(bool shown) {
    allPages_ = shown;
    if (screen_) screen_->setAllPagesShown(shown);
}

std::int64_t ConnectView::currentPage() const {
    if (!screen_) return 0;
    return allPages_ ? screen_->allPages()->currentPage() : screen_->preview()->page() + 1;
}

void ConnectView::newFolderFromSelection() {
    if (!screen_ || !allPages_) return;
    const std::vector<std::string> selected = screen_->allPages()->selection();
    if (selected.size() < 2) return model_.editor().showEditMessage(gridmoor::tr("Select two apps or more in All Pages first."));
    model_.editor().makeFolder(selected);
}

void ConnectView::deleteCurrentPage() {
    if (const std::int64_t page = currentPage(); page >= 1) model_.editor().deletePage(page);
}

void ConnectView::toggleOrganizeMenu(OrganizeMenu menu) {
    if (menu_ == menu) return closeOrganizeMenu();
    closeOrganizeMenu();
    if (!screen_) return;
    menu_ = menu;
    menuLayer_ = new Layer(this, Qt::transparent, [this](QPoint) { closeOrganizeMenu(); });
    panel_ = new OrganizeChoices(
        [this](OrganizeChoices::Choice choice) {
            if (choice == OrganizeChoices::Choice::keepFolders) return model_.organizer().setKeepFolders(!model_.organizer().keepFolders());
            closeOrganizeMenu();
            switch (choice) {
                case OrganizeChoices::Choice::purpose: return model_.organizer().organize();
                case OrganizeChoices::Choice::color: return model_.organizer().organizeByColor();
                case OrganizeChoices::Choice::alphabetical: return model_.organizer().organizeAlphabetically();
                case OrganizeChoices::Choice::folders: return model_.organizer().organizeIntoFolders();
                case OrganizeChoices::Choice::keepFolders: return;
            }
        },
        [this] { closeOrganizeMenu(); }, [this] { return model_.organizer().keepFolders(); }, menuLayer_);
    placeLayers();
    menuLayer_->show();
    panel_->show();
    if (modalLayer_) modalLayer_->raise();
}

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

void ConnectView::refreshModal() {
    const std::optional<Modal> modal = model_.modal();
    QString key;
    if (modal) {
        key = QString::number(static_cast<int>(modal->kind));
        if (modal->backup) key += q(modal->backup->url.string());
        if (modal->kind == Modal::Case::outcome) key += q(model_.writer().outcome()->id());
        if (modal->kind == Modal::Case::backups) {
            for (const auto& b : model_.writer().backups()) key += q(b.url.string());
        }
    } else if (extraCard_) {
        key = "extra";
    }
    if (key == cardKey_) {
        if (auto* list = dynamic_cast<BackupListView*>(card_); list && list->selection() != model_.writer().backupSelection()) {
            list->setSelection(model_.writer().backupSelection());
        }
        return;
    }
    cardKey_ = key;
    if (card_ && card_ != extraCard_) card_->deleteLater();
    card_ = nullptr;
    bool closed = false;
    if (key.isEmpty()) {
        if (modalLayer_) modalLayer_->deleteLater();
        closed = modalLayer_ != nullptr;
        modalLayer_ = nullptr;
    } else {
        if (modalLayer_ && modalAside_ != asideModal()) {
            modalLayer_->deleteLater();  // another kind of layer
            modalLayer_ = nullptr;
        }
        if (!modalLayer_) {
            // Disabling the screen below takes the keyboard focus from it; it comes back there.
            QWidget* focused = QApplication::focusWidget();
            if (!focusBeforeCard_) focusBeforeCard_ = focused && isAncestorOf(focused) ? focused : nullptr;
            modalAside_ = asideModal();
            // The backups' list stands beside the preview, which shows the backup chosen.
            modalLayer_ = new Layer(this, modalAside_ ? Theme::background() : Theme::scrim());
            modalLayer_->setAccessibleName(QString());
        }
        card_ = modal ? cardFor(model_, *modal) : extraCard_;
        card_->setParent(modalLayer_);
        modalLayer_->show();
        modalLayer_->raise();
        card_->show();
    }
    // While a card is up, what lies below takes no input and is out of a screen reader's reach;
    // but for the preview beside the backups' list, read-only then.
    const bool blocked = modalLayer_ != nullptr && !modalAside_;
    if (content_) {
        content_->setEnabled(!blocked);
        Accessibility::setHidden(content_, blocked);
    }
    header_->setEnabled(!blocked);
    Accessibility::setHidden(header_, blocked);
    placeLayers();
    if (card_) {
        card_->setFocus();
    } else if (closed) {
        if (focusBeforeCard_ && focusBeforeCard_->isVisible() && focusBeforeCard_->isEnabled()) {
            focusBeforeCard_->setFocus(Qt::OtherFocusReason);
        } else if (PhonePreviewView* shown = preview()) {
            shown->setFocus(Qt::OtherFocusReason);
        }
        focusBeforeCard_ = nullptr;
    }
}

void ConnectView::resizeEvent(QResizeEvent*) {
    if (screen_) screen_->setPhoneScale(phoneScale(height() - headerHeight));
    placeLayers();
}

bool ConnectView::asideModal() const {
    const std::optional<Modal> modal = model_.modal();
    return modal && modal->kind == Modal::Case::backups && !model_.writer().backups().empty();
}

void ConnectView::placeLayers() {
    // Beside the content when a preview still has room next to it; in a narrower window (a wide
    // card of a longer language) over it, whole.
    const bool aside = modalLayer_ && modalAside_ && card_ && width() >= card_->width() + 2 * asideMargin + 300;
    const int asideWidth = aside ? card_->width() + 2 * asideMargin : 0;
    // The backups' list stands at the side a line of text starts from: the right in Arabic.
    const bool rightToLeft = isRightToLeft();
    if (content_) content_->setGeometry(rightToLeft ? rect().adjusted(0, 0, -asideWidth, 0) : rect().adjusted(asideWidth, 0, 0, 0));
    header_->setGeometry(0, 0, width(), headerHeight);
    header_->raise();
    if (menuLayer_) {
        menuLayer_->setGeometry(rect());
        menuLayer_->raise();
        if (QPushButton* organize = organizeButton(); panel_ && organize) {
            const QRect button(organize->mapTo(this, QPoint(0, 0)), organize->size());
            const int bandBottom = std::max(button.top() - 8, 0);
            panel_->move(panelLeft(button, width()), std::max(bandBottom - panel_->height(), 0));
        }
    }
    if (modalLayer_) {
        modalLayer_->setGeometry(aside ? QRect(rightToLeft ? width() - asideWidth : 0, headerHeight, asideWidth, height() - headerHeight) : rect());
        modalLayer_->raise();
        if (card_) {
            const QLayout* rows = card_->layout();
            const int cardHeight = rows && rows->hasHeightForWidth() ? rows->totalHeightForWidth(card_->width()) : card_->sizeHint().height();
            card_->resize(card_->width(), cardHeight);
            if (aside) {
                card_->move(asideMargin, std::max((modalLayer_->height() - card_->height()) / 2, 0));
            } else {
                card_->move((width() - card_->width()) / 2, std::max((height() - card_->height()) / 2, 0));
            }
        }
    }
}

}  // namespace arranzo
