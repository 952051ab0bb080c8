// The "iPhone" menu's commands, enabled as the controller allows.

#include <gtest/gtest.h>

#include "Views/Window/AppCommands.hpp"
#include "Views/WindowFixture.hpp"

using arranzo::test::phoneA;
using arranzo::test::Window;

TEST(AppCommands, TheIPhoneMenuFollowsTheController) {
    arranzo::test::qtApp();
    const auto enabled = [](const arranzo::AppCommands& commands) {
        std::vector<bool> states;
        for (QAction* a : commands.all()) states.push_back(a->isEnabled());
        return states;  // reload, purpose, color, A–Z, folders, App Store, keep folders, apply, revert, undo, redo, new page, restore, forget
    };
    arranzo::AppCommands none(nullptr);
    EXPECT_EQ(enabled(none), std::vector<bool>(14, false));

    Window w({phoneA});
    w.settle();
    arranzo::AppCommands commands(&w.model);
    EXPECT_EQ(enabled(commands), (std::vector<bool>{true, true, true, true, true, true, true, false, false, false, false, true, true, true}));
    EXPECT_TRUE(commands.useAppStoreCategories->isChecked());
    EXPECT_TRUE(commands.keepMyFolders->isChecked());  // on until the user says otherwise
    commands.organizeByPurpose->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(enabled(commands), (std::vector<bool>{false, false, false, false, false, true, true, false, false, false, false, false, false, false}));  // busy
    w.settle();
    EXPECT_EQ(enabled(commands), (std::vector<bool>{true, true, true, true, true, true, true, true, true, true, false, true, true, true}));
    commands.revert->trigger();
    EXPECT_FALSE(w.model.editor().pendingTarget().has_value());
    EXPECT_EQ(enabled(commands), (std::vector<bool>{true, true, true, true, true, true, true, false, false, true, false, true, true, true}));
    // Ctrl+Z takes the revert back; Ctrl+Shift+Z makes it again.
    EXPECT_EQ(commands.undo->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(commands.redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    commands.undo->trigger();
    EXPECT_TRUE(w.model.editor().pendingTarget().has_value());
    commands.redo->trigger();
    EXPECT_FALSE(w.model.editor().pendingTarget().has_value());
    // The check item shows and changes whether the App Store may be asked.
    commands.useAppStoreCategories->trigger();
    EXPECT_EQ(w.model.organizer().storeLookup(), false);
    EXPECT_FALSE(commands.useAppStoreCategories->isChecked());
    commands.keepMyFolders->trigger();
    EXPECT_FALSE(w.model.organizer().keepFolders());
    EXPECT_FALSE(commands.keepMyFolders->isChecked());
}
