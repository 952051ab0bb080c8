#include "Views/Window/AppCommands.hpp"

#include <QKeySequence>

#include <functional>

#include "Localization/Text.hpp"
#include "Views/Shared/Controls.hpp"

namespace arranzo {

using Controls::text;

AppCommands::AppCommands(WindowController* model, QObject* parent) : QObject(parent), model_(model) {
    const auto action = [this](const char* title, QKeySequence keys, std::function<void(WindowController&)> run) {
        auto* a = new QAction(text(title), this);
        if (!keys.isEmpty()) a->setShortcut(keys);
        QObject::connect(a, &QAction::triggered, this, [this, run] {
            if (model_) run(*model_);
        });
        return a;
    };
    reload = action(gridmoor::trLater("Reload"), QKeySequence(Qt::CTRL | Qt::Key_R), [](WindowController& m) { m.connection().read(); });
    organizeByPurpose = action(gridmoor::trLater("Organize by Purpose"), QKeySequence(Qt::CTRL | Qt::Key_O),
                               [](WindowController& m) { m.organizer().organize(); });
    organizeByColor = action(gridmoor::trLater("Organize by Color"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
                             [](WindowController& m) { m.organizer().organizeByColor(); });
    newPage = action(gridmoor::trLater("New Page"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
                     [](WindowController& m) { m.editor().addPage(); });
    sortAlphabetically = action(gridmoor::trLater("Sort A–Z"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O),
                                [](WindowController& m) { m.organizer().organizeAlphabetically(); });
    organizeIntoFolders = action(gridmoor::trLater("Organize into Folders"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
                                 [](WindowController& m) { m.organizer().organizeIntoFolders(); });
    useAppStoreCategories = new QAction(text("Use App Store Categories"), this);
    useAppStoreCategories->setCheckable(true);
    QObject::connect(useAppStoreCategories, &QAction::triggered, this, [this](bool checked) {
        if (model_) model_->organizer().setStoreLookup(checked);
    });
    keepMyFolders = new QAction(text("Keep My Folders"), this);
    keepMyFolders->setCheckable(true);
    QObject::connect(keepMyFolders, &QAction::triggered, this, [this](bool checked) {
        if (model_) model_->organizer().setKeepFolders(checked);
    });
    forgetChoices = action(gridmoor::trLater("Forget My Choices…"), {}, [](WindowController& m) { m.organizer().requestForgetChoices(); });
    apply = action(gridmoor::trLater("Apply to iPhone…"), QKeySequence(Qt::CTRL | Qt::Key_Return),
                   [](WindowController& m) { m.writer().requestApply(); });
    revert = action(gridmoor::trLater("Revert"), {}, [](WindowController& m) { m.editor().revert(); });
    undo = action(gridmoor::trLater("Undo"), QKeySequence::Undo, [](WindowController& m) { m.editor().undo(); });
    redo = action(gridmoor::trLater("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [](WindowController& m) { m.editor().redo(); });
    restore = action(gridmoor::trLater("Restore from Backup…"), {}, [](WindowController& m) { m.writer().showBackups(); });
    if (model_) QObject::connect(model_, &WindowController::changed, this, [this] { refresh(); });
    refresh();
}

void AppCommands::refresh() {
    const bool canAct = model_ && model_->canAct();
    const bool pending = canAct && model_->editor().pendingTarget().has_value();
    for (QAction* a : {reload, organizeByPurpose, organizeByColor, sortAlphabetically, organizeIntoFolders, newPage, restore, forgetChoices}) {
        a->setEnabled(canAct);
    }
    useAppStoreCategories->setEnabled(model_ != nullptr);
    useAppStoreCategories->setChecked(model_ && model_->organizer().storeLookup().value_or(false));
    keepMyFolders->setEnabled(model_ != nullptr);
    keepMyFolders->setChecked(model_ && model_->organizer().keepFolders());
    apply->setEnabled(pending);
    const bool iPad = model_ && model_->connection().geometry().device == gridmoor::DeviceClass::iPad;
    apply->setText(iPad ? text("Apply to iPad…") : text("Apply to iPhone…"));
    revert->setEnabled(pending);
    undo->setEnabled(model_ && model_->editor().canUndo());
    redo->setEnabled(model_ && model_->editor().canRedo());
}

}  // namespace arranzo
