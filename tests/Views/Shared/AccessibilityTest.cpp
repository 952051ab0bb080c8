// What a screen reader finds: the tree of the ready screen, walked through Qt's accessibility
// interfaces, names every icon, folder, widget, page and control; under a card, only the card;
// and the status line and the result card say what they show.

#include <gtest/gtest.h>

#include <QAccessible>

#include "Views/WindowFixture.hpp"

using arranzo::test::phoneA;
using arranzo::test::Window;

namespace {

struct Node {
    QString name;
    QAccessible::Role role;
    QString description;
};

// Every interface under `root`, depth first, as a screen reader walks the tree.
std::vector<Node> walk(QAccessibleInterface* root) {
    std::vector<Node> nodes;
    if (!root) return nodes;
    nodes.push_back({root->text(QAccessible::Name), root->role(), root->text(QAccessible::Description)});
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
    ASSERT_EQ(w.model.phase().kind, arranzo::Phase::Case::ready);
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
        {"Next Page", QAccessible::Client},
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
    w.model.organize();
    w.settle();
    const auto organized = walk(QAccessible::queryAccessibleInterface(&w.view));
    const QString summary = QString::fromStdString(w.model.pendingSummary()->title + " " + w.model.pendingSummary()->detail);
    EXPECT_TRUE(named(organized, summary).has_value()) << summary.toStdString();

    // A card up: the card and nothing of the dimmed screen below it.
    w.model.requestApply();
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
    w.model.organizeAlphabetically();
    w.settle();
    w.model.requestApply();
    w.settle();
    w.model.confirmApply(true);
    w.settle();
    ASSERT_TRUE(w.model.outcome().has_value());
    const auto tree = walk(QAccessible::queryAccessibleInterface(&w.view));
    const auto card = named(tree, "Applied");
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->role, QAccessible::Dialog);
    EXPECT_TRUE(card->description.contains("Everything made it to your iPhone.")) << card->description.toStdString();
}
