// What a screen reader finds: the tree of the ready screen, walked through Qt's accessibility
// interfaces, names every icon, folder, widget, page and control; under a card, only the card;
// and the status line and the result card say what they show.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "Views/Connect/OrganizeChoices.hpp"
#include "Views/Preview/AllPagesView.hpp"
#include "Views/Preview/PhonePreviewView.hpp"
#include "Views/WindowFixture.hpp"

using arranzo::test::phoneA;
using arranzo::test::Window;

namespace {

// A key pressed and let go on `widget`, as the window system delivers it.
void press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &down);
    QApplication::sendEvent(widget, &up);
}

struct Node {
    QString name;
    QAccessible::Role role;
    QString description;
    bool selected = false;
    QRect rect;
};

// Every interface under `root`, depth first, as a screen reader walks the tree: what is hidden,
// with all it holds, is passed over.
std::vector<Node> walk(QAccessibleInterface* root) {
    std::vector<Node> nodes;
    if (!root || root->state().invisible) return nodes;
    nodes.push_back({root->text(QAccessible::Name), root->role(), root->text(QAccessible::Description), root->state().selected != 0, root->rect()});
    for (int i = 0; i < root->childCount(); ++i) {
        for (Node& node : walk(root->child(i))) nodes.push_back(std::move(node));
    }
    return nodes;
}

std::optional<Node> named(const std::vector<Node>& nodes, const QString& name) {
    for (const Node& node : nodes) {
        if (node.name == name) return node;
    }
    return std::nullopt;
}

}  // namespace

TEST(Accessibility, AScreenReaderFindsEveryPartOfTheReadyScreenAndOnlyTheCardAboveIt) {
    Window w({phoneA});
    w.settle();
    ASSERT_EQ(w.model.connection().phase().kind, arranzo::Phase::Case::ready);
    const auto tree = walk(QAccessible::queryAccessibleInterface(&w.view));
    struct Expected {
        const char* name;
        QAccessible::Role role;
    };
    // fixture-mini's first page: a small widget in the top-left block, then Notes and the Tools folder.
    const Expected expected[] = {
        {"Small widget, page 1, row 1, column 1", QAccessible::ListItem},
        {"Notes, app, page 1, row 1, column 3", QAccessible::ListItem},
        {"Tools, folder, 2 apps, page 1, row 1, column 4", QAccessible::ListItem},
        {"Page 1 of 2", QAccessible::List},
        {"Mail, app, in the Dock", QAccessible::ListItem},
        {"Dock", QAccessible::List},
        {"Next Page", QAccessible::Button},
        {"Organize", QAccessible::Button},
        {"Restore from Backup", QAccessible::Button},
        {"This is your iPhone’s Home Screen right now.", QAccessible::StatusBar},
    };
    for (const Expected& e : expected) {
        const auto node = named(tree, QString::fromUtf8(e.name));
        ASSERT_TRUE(node.has_value()) << e.name;
        EXPECT_EQ(node->role, e.role) << e.name;
    }

    // The status line's name is what it shows: a screen reader reads the new text.
    w.model.organizer().organize();
    w.settle();
    const auto organized = walk(QAccessible::queryAccessibleInterface(&w.view));
    const QString summary = QString::fromStdString(w.model.editor().pendingSummary()->title + " " + w.model.editor().pendingSummary()->detail);
    EXPECT_TRUE(named(organized, summary).has_value()) << summary.toStdString();

    // A card up: the card and nothing of the dimmed screen below it.
    w.model.writer().requestApply();
    w.settle();
    const auto carded = walk(QAccessible::queryAccessibleInterface(&w.view));
    const auto card = named(carded, "Write the new layout to your iPhone?");
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->role, QAccessible::Dialog);
    EXPECT_TRUE(named(carded, "Apply").has_value());
    for (const char* below : {"Notes, app, page 1, row 1, column 3", "Dock", "Organize", "Restore from Backup"}) {
        EXPECT_FALSE(named(carded, below).has_value()) << below;
    }
}

TEST(Accessibility, TheResultCardSaysWhatTheWriteDid) {
    Window w({phoneA});
    w.settle();
    w.model.organizer().organizeAlphabetically();
    w.settle();
    w.model.writer().requestApply();
    w.settle();
    w.model.writer().confirmApply(true);
    w.settle();
    ASSERT_TRUE(w.model.writer().outcome().has_value());
    const auto tree = walk(QAccessible::queryAccessibleInterface(&w.view));
    const auto card = named(tree, "Applied");
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->role, QAccessible::Dialog);
    EXPECT_TRUE(card->description.contains("Everything made it to your iPhone.")) << card->description.toStdString();
}

// All Pages is painted in one piece; a screen reader still finds each page, the dock and every
// item by its place, follows the layout as it changes, and hears which apps are selected.
TEST(Accessibility, AllPagesNamesEveryPageAndItemAndTheSelection) {
    Window w({phoneA});
    w.view.resize(1300, 900);
    w.view.setAllPages(true);
    w.settle();
    arranzo::AllPagesView* pages = w.view.allPagesView();
    ASSERT_NE(pages, nullptr);
    const auto tree = walk(QAccessible::queryAccessibleInterface(&w.view));
    const std::pair<const char*, QAccessible::Role> expected[] = {
        {"Page 1 of 2", QAccessible::List},
        {"Small widget, page 1, row 1, column 1", QAccessible::ListItem},
        {"Notes, app, page 1, row 1, column 3", QAccessible::ListItem},
        {"Tools, folder, 2 apps, page 1, row 1, column 4", QAccessible::ListItem},
        {"Page 2 of 2", QAccessible::List},
        {"Game, app, page 2, row 1, column 1", QAccessible::ListItem},
        {"Dock", QAccessible::List},
        {"Mail, app, in the Dock", QAccessible::ListItem},
    };
    for (const auto& [name, role] : expected) {
        const auto node = named(tree, QString::fromUtf8(name));
        ASSERT_TRUE(node.has_value()) << name;
        EXPECT_EQ(node->role, role) << name;
    }
    // Where a reader points is where the icon is drawn.
    const QPoint notes = pages->mapToGlobal(pages->iconRect(1, 1).center().toPoint());
    EXPECT_TRUE(named(tree, "Notes, app, page 1, row 1, column 3")->rect.contains(notes));

    EXPECT_FALSE(named(tree, "Notes, app, page 1, row 1, column 3")->selected);

    // Selected, then moved to page 2: the same walk finds it there, selected.
    pages->pressAt(pages->iconRect(1, 1).center(), Qt::NoModifier);
    pages->releaseAt(pages->iconRect(1, 1).center());
    w.model.editor().moveApps({"com.example.notes"}, gridmoor::DropTarget{gridmoor::DropTarget::Page{2, std::nullopt}});
    w.settle();
    const auto moved = walk(QAccessible::queryAccessibleInterface(&w.view));
    const auto there = named(moved, "Notes, app, page 2, row 1, column 2");
    ASSERT_TRUE(there.has_value());
    EXPECT_TRUE(there->selected);
    EXPECT_FALSE(named(moved, "Notes, app, page 1, row 1, column 3").has_value());
}

// The painted controls are controls to a screen reader: the page arrows are buttons it can press
// (and that say when they cannot be), the Organize menu's rows are menu items with their
// shortcuts and the check item's state, and Return presses the focused button as Space does.
TEST(Accessibility, PaintedControlsAreButtonsAndMenuItemsAScreenReaderCanUse) {
    Window w({phoneA});
    w.settle();
    ASSERT_EQ(w.model.connection().phase().kind, arranzo::Phase::Case::ready);
    arranzo::PhonePreviewView* preview = w.view.preview();
    ASSERT_NE(preview, nullptr);
    const auto interfaceNamed = [](QWidget* root, const QString& name) -> QAccessibleInterface* {
        std::vector<QAccessibleInterface*> stack{QAccessible::queryAccessibleInterface(root)};
        while (!stack.empty()) {
            QAccessibleInterface* node = stack.back();
            stack.pop_back();
            if (!node) continue;
            if (node->text(QAccessible::Name) == name) return node;
            for (int i = 0; i < node->childCount(); ++i) stack.push_back(node->child(i));
        }
        return nullptr;
    };
    QAccessibleInterface* previous = interfaceNamed(&w.view, "Previous Page");
    QAccessibleInterface* next = interfaceNamed(&w.view, "Next Page");
    ASSERT_TRUE(previous && next);
    EXPECT_EQ(next->role(), QAccessible::Button);
    EXPECT_TRUE(previous->state().disabled);  // on the first page
    EXPECT_FALSE(next->state().disabled);
    ASSERT_NE(next->actionInterface(), nullptr);
    ASSERT_TRUE(next->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    next->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    w.settle();
    EXPECT_EQ(preview->page(), 1);
    previous->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    w.settle();
    EXPECT_EQ(preview->page(), 0);

    // Return on the focused Organize button opens its menu, as a click does.
    QPushButton* organize = w.view.organizeButton();
    ASSERT_NE(organize, nullptr);
    organize->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(organize->hasFocus());
    press(organize, Qt::Key_Return);
    w.settle();
    ASSERT_TRUE(w.view.organizeMenu().has_value());
    arranzo::OrganizeChoices* menu = w.view.organizePanel();
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->role(), QAccessible::PopupMenu);
    const std::pair<const char*, QAccessible::Role> rows[] = {{"Organize by Purpose", QAccessible::MenuItem},
                                                              {"Organize by Color", QAccessible::MenuItem},
                                                              {"Sort A–Z", QAccessible::MenuItem},
                                                              {"Organize into Folders", QAccessible::MenuItem},
                                                              {"Keep My Folders", QAccessible::CheckBox}};
    ASSERT_EQ(popup->childCount(), static_cast<int>(std::size(rows)));
    for (int i = 0; i < popup->childCount(); ++i) {
        QAccessibleInterface* row = popup->child(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(QAccessible::Name).toStdString(), rows[i].first);
        EXPECT_EQ(row->role(), rows[i].second) << rows[i].first;
        EXPECT_EQ(popup->indexOfChild(row), i);
    }
    EXPECT_EQ(popup->child(0)->text(QAccessible::Accelerator), QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText));
    QAccessibleInterface* keep = popup->child(4);
    const bool before = w.model.organizer().keepFolders();
    EXPECT_EQ(keep->state().checked != 0, before);
    keep->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(w.model.organizer().keepFolders(), !before);
    EXPECT_EQ(keep->state().checked != 0, !before);

    // Return and Enter press a focused button; with Ctrl they are another shortcut's.
    QPushButton button("Press");
    int pressed = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++pressed; });
    button.show();
    button.activateWindow();
    button.setFocus();
    w.settle();
    ASSERT_TRUE(button.hasFocus());
    press(&button, Qt::Key_Return);
    press(&button, Qt::Key_Enter, Qt::KeypadModifier);
    press(&button, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(pressed, 2);
}
