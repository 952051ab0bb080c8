#pragma once

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>

#include "Controller/WindowController.hpp"

namespace arranzo {

/// The "iPhone" menu's commands on the front window's controller, enabled by its state: all
/// off without a controller or while it cannot act; Apply and Revert only with a proposed layout.
class AppCommands : public QObject {
public:
    AppCommands(WindowController* model, QObject* parent = nullptr);

    void refresh();
    QAction* reload;
    QAction* organizeByPurpose;
    QAction* organizeByColor;
    QAction* sortAlphabetically;
    QAction* organizeIntoFolders;
    /// A check item: whether a purpose organise may ask the App Store for the apps' genres.
    QAction* useAppStoreCategories;
    /// A check item: whether organising keeps the folders the user made whole.
    QAction* keepMyFolders;
    QAction* forgetChoices;
    QAction* newPage;
    QAction* undo;
    QAction* redo;
    QAction* apply;
    QAction* revert;
    QAction* restore;
    QList<QAction*> all() const {
        return {reload, organizeByPurpose, organizeByColor, sortAlphabetically, organizeIntoFolders, useAppStoreCategories,
                keepMyFolders, apply, revert, undo, redo, newPage, restore, forgetChoices};
    }

private:
    QPointer<WindowController> model_;
};

}  // namespace arranzo
