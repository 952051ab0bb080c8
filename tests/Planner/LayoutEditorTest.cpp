#include <gtest/gtest.h>

#include "Planner/LayoutEditor.hpp"
#include "support/LayoutBuilders.hpp"

using namespace gridmoor;
using namespace gridmoor::test;
using Strings = std::vector<std::string>;

namespace {

DropTarget toPage(std::int64_t list, std::optional<std::int64_t> index = std::nullopt) { return {DropTarget::Page{list, index}}; }
DropTarget toFolder(std::int64_t list, std::int64_t slot, std::optional<std::int64_t> index = std::nullopt) {
    return {DropTarget::Folder{{list, slot}, index}};
}

Strings ids(const IconList& items) {
    Strings out;
    for (const IconItem& item : items) out.push_back(item.app() ? item.app()->bundleId : item.folder() ? "folder:" + item.folder()->name : "w");
    return out;
}

}  // namespace

TEST(LayoutEditor, RefusesWithTheUsersText) {
    plist::Array full = apps("f", 24);
    const IconState layout = state({{app("dock"), folder("DockFolder", {{app("df")}})},
                                    {app("a"), app("twice"), folder("F", {{app("b")}})},
                                    {app("twice"), app("df")},
                                    full,
                                    {sizedWidget("large"), app("g1"), sizedWidget("small"), app("g2"), app("g3"), app("g4")}});
    struct Case {
        const char* name;
        std::string id;
        DropTarget target;
        EditError::Case expected;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"dock app", "dock", toPage(1), EditError::InDock{"dock"}, "Apps in the Dock can’t be moved."},
        {"dock folder app also on a page", "df", toPage(1), EditError::InDock{"df"}, "Apps in the Dock can’t be moved."},
        {"two icons", "twice", toPage(1), EditError::MultipleIcons{"twice"}, "Apps with more than one icon can’t be moved."},
        {"drop on the dock", "a", toPage(0), EditError::Dock{}, "Apps can’t be dropped on the Dock."},
        {"drop into a dock folder", "a", toFolder(0, 1), EditError::Dock{}, "Apps can’t be dropped on the Dock."},
        {"page beyond", "a", toPage(7), EditError::PageNotFound{7}, "Page 7 doesn’t exist."},
        {"negative page", "a", toPage(-1), EditError::PageNotFound{-1}, "Page -1 doesn’t exist."},
        {"folder slot holds an app", "a", toFolder(1, 0), EditError::FolderNotFound{{1, 0}}, "Couldn’t find the folder."},
        {"folder slot beyond", "a", toFolder(1, 9), EditError::FolderNotFound{{1, 9}}, "Couldn’t find the folder."},
        {"unknown app", "ghost", toPage(1), EditError::UnknownApp{"ghost"}, "This app isn’t in the layout: ghost"},
        {"full page", "a", toPage(3), EditError::PageFull{3}, "Page 3 is full (24 spots)."},
        {"page its widgets fill, 6 items in 24 slots", "a", toPage(4, 0), EditError::PageFull{4}, "Page 4 is full (24 spots)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            LayoutEditor::move(c.id, c.target, layout);
            ADD_FAILURE() << "moved";
        } catch (const EditError& e) {
            EXPECT_EQ(e, EditError(c.expected));
            EXPECT_EQ(e.description(), c.text);
        }
    }
    const auto reasons = LayoutEditor::fixedReasons(layout);
    EXPECT_EQ(reasons.size(), 3u);
    for (const std::string& id : layout.allBundleIds()) {  // the one-app answer agrees with the map
        const auto found = reasons.find(id);
        EXPECT_EQ(LayoutEditor::fixedReason(id, layout), found == reasons.end() ? std::nullopt : std::optional(found->second)) << id;
    }
}

TEST(LayoutEditor, MovesWithinAndBetweenPages) {
    const IconState layout = state({{}, apps("a", 8), {app("b")}});
    EXPECT_EQ(ids(LayoutEditor::move("a2", toPage(1, 5), layout).lists[1]), (Strings{"a0", "a1", "a3", "a4", "a2", "a5", "a6", "a7"}));
    EXPECT_EQ(ids(LayoutEditor::move("a2", toPage(1, 99), layout).lists[1]).back(), "a2");
    const IconState moved = LayoutEditor::move("a0", toPage(2, 0), layout);
    EXPECT_EQ(ids(moved.lists[2]), (Strings{"a0", "b"}));

    const IconState full = state({{}, apps("f", 24)});
    EXPECT_EQ(ids(LayoutEditor::move("f0", toPage(1), full).lists[1]).back(), "f0");  // taken out first, so it fits
}

TEST(LayoutEditor, FoldersGrowShrinkAndVanish) {
    const IconState layout = state({{}, {app("x"), folder("Nine", {apps("n", 9)}), folder("One", {{app("only")}})}, {app("last")}});
    const IconState tenth = LayoutEditor::move("x", toFolder(1, 1), layout);
    const auto& nine = *tenth.lists[1][0].folder();  // the folder moved up a slot
    ASSERT_EQ(nine.pages.size(), 2u);
    EXPECT_EQ(ids(nine.pages[1]), (Strings{"x"}));

    const IconState emptied = LayoutEditor::move("only", toPage(2), layout);
    EXPECT_EQ(ids(emptied.lists[1]), (Strings{"x", "folder:Nine"}));
    EXPECT_EQ(ids(emptied.lists[2]), (Strings{"last", "only"}));

    const IconState pageGone = LayoutEditor::move("last", toFolder(1, 2), layout);
    EXPECT_EQ(pageGone.lists.size(), 2u);  // the page left empty is dropped

    const IconState within = LayoutEditor::move("n1", toFolder(1, 1, 4), layout);
    EXPECT_EQ(ids(within.lists[1][1].folder()->pages[0]), (Strings{"n0", "n2", "n3", "n1", "n4", "n5", "n6", "n7", "n8"}));
}

TEST(LayoutEditor, RenamesFoldersOnly) {
    const IconState layout = state({{folder("Dock", {{app("d")}})}, {app("a"), folder("Old", {{app("b")}})}});
    const IconState renamed = LayoutEditor::renameFolder({1, 1}, "New", layout);
    EXPECT_EQ(renamed.lists[1][1].folder()->name, "New");
    EXPECT_EQ(*renamed.lists[1][1].folder()->raw.find("displayName"), plist::Value("New"));
    EXPECT_EQ(LayoutEditor::renameFolder({0, 0}, "", layout).lists[0][0].folder()->name, "");
    EXPECT_EQ(LayoutEditor::renameFolder({1, 0}, "X", layout), layout);
    EXPECT_EQ(LayoutEditor::renameFolder({5, 0}, "X", layout), layout);
}

TEST(LayoutEditor, AddsPagesUpToFifteen) {
    IconState layout = state({{app("d")}, {app("a")}});
    layout = LayoutEditor::addPage(layout);
    ASSERT_EQ(layout.lists.size(), 3u);
    EXPECT_TRUE(layout.lists[2].empty());
    // The empty page takes a drop; one left empty goes with the next move, as on the phone.
    EXPECT_EQ(ids(LayoutEditor::move("a", toPage(2), layout).lists[1]), (Strings{"a"}));
    while (layout.lists.size() < 16) layout = LayoutEditor::addPage(layout);
    try {
        LayoutEditor::addPage(layout);
        ADD_FAILURE() << "a 16th page";
    } catch (const EditError& e) {
        EXPECT_EQ(e, EditError(EditError::TooManyPages{}));
        EXPECT_EQ(e.description(), "An iPhone can’t have more than 15 pages.");
    }
}

TEST(LayoutEditor, DroppingAnAppOnAnotherMakesAFolderOfTheTwo) {
    const IconState layout = state({{app("dock")}, {app("a"), app("b"), folder("F", {{app("inside")}})}, {app("c")}});
    const IconState same = LayoutEditor::makeFolder("b", "a", "Work", layout);
    ASSERT_EQ(same.lists[1].size(), 2u);
    const auto* made = same.lists[1][0].folder();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "Work");
    EXPECT_EQ(*made->raw.find("displayName"), plist::Value("Work"));
    EXPECT_EQ(ids(made->pages.at(0)), (Strings{"a", "b"}));
    // Written and read back, it is a folder like the phone's.
    EXPECT_EQ(IconState::parse(same.serialize()), same);

    const IconState across = LayoutEditor::makeFolder("c", "b", "Folder", layout);
    EXPECT_EQ(across.lists.size(), 2u);  // the page "c" left is empty and dropped
    EXPECT_EQ(ids(across.lists[1]), (Strings{"a", "folder:Folder", "folder:F"}));

    struct Case {
        const char* name;
        std::string dragged, onto;
        EditError::Case expected;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"onto itself", "a", "a", EditError::SameApp{"a"}, "An app can’t be put in a folder with itself."},
        {"onto the dock", "a", "dock", EditError::FolderInDock{}, "Folders can’t be made in the Dock."},
        {"from the dock", "dock", "a", EditError::InDock{"dock"}, "Apps in the Dock can’t be moved."},
        {"onto an app in a folder", "a", "inside", EditError::UnknownApp{"inside"}, "This app isn’t in the layout: inside"},
        {"unknown", "ghost", "a", EditError::UnknownApp{"ghost"}, "This app isn’t in the layout: ghost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            LayoutEditor::makeFolder(c.dragged, c.onto, "X", layout);
            ADD_FAILURE() << "made";
        } catch (const EditError& e) {
            EXPECT_EQ(e, EditError(c.expected));
            EXPECT_EQ(e.description(), c.text);
        }
    }
    EXPECT_EQ(LayoutEditor::folderName(GroupID::work, GroupID::work), "Work");
    EXPECT_EQ(LayoutEditor::folderName(GroupID::work, GroupID::money), "Folder");
    EXPECT_EQ(LayoutEditor::folderName(std::nullopt, std::nullopt), "Folder");
}
