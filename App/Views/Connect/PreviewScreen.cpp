#include "Views/Connect/PreviewScreen.hpp"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QKeySequence>
#include <QVBoxLayout>

#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

using Controls::text;


PreviewScreen::PreviewScreen(ConnectionModel& model, double scale, bool reduceMotion, int topMargin, std::function<void()> organize,
                             QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, topMargin, 0, 4);
    layout->setSpacing(14);
    preview_ = new PhonePreviewView(model_.icons(), scale);
    preview_->setReduceMotion(reduceMotion);
    preview_->setEditing(PreviewEditing{
        [this](const std::string& id, const gridmoor::DropTarget& target) { return model_.moveApp(id, target); },
        [this](const gridmoor::FolderPath& path, const std::string& name) { model_.renameFolder(path, name); },
        [this](const std::string& dragged, const std::string& onto) { return model_.makeFolder(dragged, onto); }});
    preview_->setAccessibleName(text("iPhone Preview"));
    preview_->setObjectName("phone-preview");
    layout->addWidget(preview_, 1);
    allPages_ = new AllPagesView(model_.icons());
    allPages_->setEditing(AllPagesView::Editing{
        [this](const std::vector<std::string>& ids, const gridmoor::DropTarget& target) { return model_.moveApps(ids, target); },
        [this](const std::string& dragged, const std::string& onto) { return model_.makeFolder(dragged, onto); },
        [this](std::int64_t from, std::int64_t to) { return model_.movePage(from, to); }});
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
    layout->addWidget(allPagesArea_, 1);
    status_ = new StatusArea([this] { model_.cancelLookup(); });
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
    organize_->setIcon(Controls::symbolIcon("chevron.down", 14, Qt::white, QFont::Bold));
    organize_->setLayoutDirection(Qt::RightToLeft);  // the chevron after the word
    organize_->setAccessibleDescription(text("Choose by purpose or by color"));
    QObject::connect(organize_, &QPushButton::clicked, this, std::move(organize));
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
}

void PreviewScreen::refresh() {
    const Phase& phase = model_.phase();
    if (phase.kind != Phase::Case::ready) return;
    const gridmoor::IconState& shown = model_.pendingTarget() ? *model_.pendingTarget() : phase.snapshot->layout;
    if (!(shown == allPages_->iconState())) allPages_->setIconState(shown);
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

void PreviewScreen::setAllPagesShown(bool shown) {
    allPagesShown_ = shown;
    preview_->setVisible(!shown);
    allPagesArea_->setVisible(shown);
    if (shown) allPages_->setCurrentPage(preview_->page() + 1);  // where the phone was
}

QMenu* PreviewScreen::actionBarMenu() {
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

}  // namespace arranzo
