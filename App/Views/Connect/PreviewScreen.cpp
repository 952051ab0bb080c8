#include "Views/Connect/PreviewScreen.hpp"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QKeySequence>
#include <QVBoxLayout>

#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

using Controls::text;


PreviewScreen::PreviewScreen(WindowController& model, double scale, bool reduceMotion, int topMargin, std::function<void()> organize,
                             QWidget* parent)
    : QWidget(parent), model_(model), phoneScale_(scale) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, topMargin, 0, 4);
    layout->setSpacing(14);
    preview_ = new PhonePreviewView(model_.icons(), scale);
    preview_->setReduceMotion(reduceMotion);
    // An app dragged in from the App Library lands as an app of the preview does.
    const auto move = [this](const std::string& id, const gridmoor::DropTarget& target) {
        return isLibraryApp(id) ? model_.editor().addFromLibrary(id, target) : model_.editor().moveApp(id, target);
    };
    const auto makeFolder = [this](const std::string& dragged, const std::string& onto) {
        return isLibraryApp(dragged) ? model_.editor().addFromLibraryOnto(dragged, onto) : model_.editor().makeFolder(dragged, onto);
    };
    previewEditing_ = PreviewEditing{move, [this](const gridmoor::FolderPath& path, const std::string& name) { model_.editor().renameFolder(path, name); },
                                     makeFolder, &EditController::fixedReasons};
    preview_->setEditing(previewEditing_);
    preview_->setAccessibleName(text("iPhone Preview"));
    preview_->setObjectName("phone-preview");
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(preview_, 1);
    layout->addLayout(middle, 1);
    allPages_ = new AllPagesView(model_.icons());
    allPagesEditing_ = AllPagesView::Editing{
        [this, move](const std::vector<std::string>& ids, const gridmoor::DropTarget& target) {
            return ids.size() == 1 ? move(ids.front(), target) : model_.editor().moveApps(ids, target);
        },
        makeFolder, [this](std::int64_t from, std::int64_t to) { return model_.editor().movePage(from, to); }};
    allPages_->setEditing(allPagesEditing_);
    auto* area = new QScrollArea;
    area->setWidget(allPages_);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    allPages_->setAutoFillBackground(false);
    area->setStyleSheet("QScrollArea { background: transparent; }");
    allPagesArea_ = area;
    allPagesArea_->hide();
    middle->addWidget(allPagesArea_, 1);
    library_ = new AppLibraryPanel(
        model_.icons(), [this](const std::string& id) { addToShownPage(id); }, [this] { setLibraryShown(false); });
    library_->hide();
    middle->addWidget(library_);
    status_ = new StatusArea([this] { model_.organizer().cancelLookup(); });
    layout->addWidget(status_, 0, Qt::AlignHCenter);
    actions_ = new QWidget;
    actions_->setFixedHeight(56);
    auto* bar = new QHBoxLayout(actions_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    libraryButton_ = Controls::borderedButton(text("App Library"));
    libraryButton_->setIcon(Controls::symbolIcon("square.grid.2x2.fill", 16, Theme::text()));
    libraryButton_->setCheckable(true);
    libraryButton_->setToolTip(text("The apps on no page (Ctrl+L)"));
    libraryButton_->setMinimumHeight(40);
    libraryButton_->setFont(Typography::systemFont(15, QFont::DemiBold));
    QObject::connect(libraryButton_, &QPushButton::clicked, this, [this](bool checked) { setLibraryShown(checked); });
    bar->addSpacing(16);
    bar->addWidget(libraryButton_);
    bar->addStretch();
    revert_ = Controls::borderedButton(text("Revert"));
    QObject::connect(revert_, &QPushButton::clicked, this, [this] { model_.editor().revert(); });
    organize_ = Controls::prominentButton(text("Organize"));
    organize_->setIcon(Controls::symbolIcon("chevron.down", 14, Qt::white, QFont::Bold));
    organize_->setLayoutDirection(Qt::RightToLeft);  // the chevron after the word
    organize_->setAccessibleDescription(text("Choose by purpose or by color"));
    QObject::connect(organize_, &QPushButton::clicked, this, std::move(organize));
    apply_ = Controls::prominentButton(text("Apply to iPhone"));
    QObject::connect(apply_, &QPushButton::clicked, this, [this] { model_.writer().requestApply(); });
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
}

void PreviewScreen::refresh() {
    const Phase& phase = model_.connection().phase();
    if (phase.kind != Phase::Case::ready) return;
    // A backup chosen to restore is shown as a restore would write it, and nothing in it moves.
    const auto& look = model_.writer().backupLook();
    const bool looking = look && look->layout;
    const gridmoor::IconState& shown = looking                         ? *look->layout
                                       : model_.editor().pendingTarget() ? *model_.editor().pendingTarget()
                                                                         : phase.snapshot->layout;
    if (looking == editable_) {
        editable_ = !looking;
        allPages_->setEditing(editable_ ? std::optional(allPagesEditing_) : std::nullopt);
        preview_->setEditing(editable_ ? std::optional(previewEditing_) : std::nullopt);
    }
    const gridmoor::HomeScreenGeometry& geometry = model_.connection().geometry();
    if (!(shown == allPages_->iconState()) || allPages_->geometry().grid() != geometry) allPages_->setIconState(shown, geometry);
    if (!(shown == preview_->iconState()) || preview_->geometry().grid() != geometry) {
        const int pagesBefore = preview_->pageCount();
        const bool reshaped = preview_->geometry().grid() != geometry;
        preview_->setIconState(shown, geometry);
        if (reshaped) fitPreview();
        // A page just added by hand is empty and last: show it, ready for the apps dropped there.
        if (preview_->pageCount() == pagesBefore + 1 && shown.lists.size() > 1 && shown.lists.back().empty()) {
            preview_->turnTo(preview_->pageCount() - 1);
        }
    }
    status_->refresh(model_);
    library_->setContents(AppLibraryPanel::Contents{model_.editor().libraryApps(), model_.connection().readingInstalledApps(),
                                                    model_.connection().installedAppsFailure().value_or("")});
    const bool pending = model_.editor().pendingTarget().has_value();
    revert_->setVisible(pending);
    apply_->setVisible(pending);
    apply_->setText(geometry.device == gridmoor::DeviceClass::iPad ? text("Apply to iPad") : text("Apply to iPhone"));
    organize_->setStyleSheet(pending ? Controls::borderedStyle() : Controls::prominentStyle());
    actions_->setEnabled(model_.canAct());
}

void PreviewScreen::setPhoneScale(double scale) {
    phoneScale_ = scale;
    fitPreview();
}

void PreviewScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitPreview();
}

void PreviewScreen::fitPreview() {
    double scale = phoneScale_;
    if (width() > 0) {
        const int beside = library_ && !library_->isHidden() ? library_->width() : 0;
        scale = std::min(scale, preview_->scaleForWidth(width() - beside));
    }
    if (scale != preview_->scale()) preview_->setScale(scale);
}

void PreviewScreen::setAllPagesShown(bool shown) {
    allPagesShown_ = shown;
    preview_->setVisible(!shown);
    allPagesArea_->setVisible(shown);
    if (shown) allPages_->setCurrentPage(preview_->page() + 1);  // where the phone was
}

void PreviewScreen::setLibraryShown(bool shown) {
    if (shown == libraryShown()) return;
    library_->setVisible(shown);
    libraryButton_->setChecked(shown);
    fitPreview();
    if (shown) {
        if (!model_.connection().readingInstalledApps()) model_.connection().readInstalledApps();  // apps come and go on the phone
        library_->searchField()->setFocus(Qt::OtherFocusReason);
    }
    if (onLibraryShown) onLibraryShown(shown);
}

bool PreviewScreen::isLibraryApp(const std::string& bundleId) const {
    for (const gridmoor::InstalledApp& app : model_.editor().libraryApps()) {
        if (app.bundleId == bundleId) return true;
    }
    return false;
}

void PreviewScreen::addToShownPage(const std::string& bundleId) {
    const std::int64_t page = allPagesShown_ ? allPages_->currentPage() : preview_->page() + 1;
    model_.editor().addFromLibrary(bundleId, gridmoor::DropTarget{gridmoor::DropTarget::Page{page, std::nullopt}});
}

QMenu* PreviewScreen::actionBarMenu() {
    auto* menu = new QMenu(this);
    QAction* undo = menu->addAction(text("Undo"), this, [this] { model_.editor().undo(); });
    undo->setShortcut(QKeySequence::Undo);  // shown in the menu; the window's own action takes the keys
    undo->setShortcutContext(Qt::WidgetShortcut);
    undo->setEnabled(model_.editor().canUndo());
    QAction* redo = menu->addAction(text("Redo"), this, [this] { model_.editor().redo(); });
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    redo->setShortcutContext(Qt::WidgetShortcut);
    redo->setEnabled(model_.editor().canRedo());
    return menu;
}

}  // namespace arranzo
