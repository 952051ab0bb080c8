// What a drop onto the pages does, the same in the phone view and in All Pages.

#include <gtest/gtest.h>

#include "Views/Preview/DropRules.hpp"
#include "support/LayoutBuilders.hpp"

using arranzo::Drop;
using arranzo::DropSpot;
using arranzo::FolderMaking;
using gridmoor::DropTarget;
using K = DropSpot::Kind;

// Runs a table of drops through dropAt and compares each result with the expected Drop. A row
// gives the spot under the pointer, the item there if it has one, the ids being carried and
// whether a folder may be made. The call takes no view or widget, so one table can stand for every
// view. The expected answer is a folder of two apps, a move to a target, or nothing.
TEST(DropRules, EveryViewDropsAsThePhoneDoes) {
    const gridmoor::IconItem app = gridmoor::IconItem::fromPlistObject(gridmoor::test::app("b"));
    const gridmoor::IconItem folder = gridmoor::IconItem::fromPlistObject(gridmoor::test::folder("F", {{gridmoor::test::app("c")}}));
    const gridmoor::IconItem widget = gridmoor::IconItem::fromPlistObject(gridmoor::test::sizedWidget("small"));
    const auto move = [](DropTarget target) { return Drop::moveTo(std::move(target)); };
    // A default-constructed Drop stands for "no change", so the refused rows compare equal to it.
    const Drop nothing;
    struct Case {
        const char* name;
        // The values after the kind are list, slot, whether the pointer is on the icon's middle,
        // and position in an open folder. So {K::folderItem, 1, 2, false, 10} gives Folder{{1, 2},
        // 10}: the folder at slot 2 of list 1, before its item 10.
        DropSpot spot;
        // Points at the locals above, which must outlive the table; null where the spot has no
        // item.
        const gridmoor::IconItem* item;
        std::vector<std::string> carried;
        FolderMaking folders;
        Drop expected;
    };
    // The first four rows share a spot and differ from the first in one input each: the middle,
    // the number carried, the permission. Any one of them turns the folder into a move before slot
    // 3. A target with std::nullopt means the end of the list, not slot 0.
    const std::vector<Case> cases = {
        {"onto the middle of another app: a folder of the two", {K::item, 2, 3, true, 0}, &app, {"a"}, FolderMaking::allowed,
         Drop::folderWith("b")},
        {"onto its edge: before it", {K::item, 2, 3, false, 0}, &app, {"a"}, FolderMaking::allowed, move({DropTarget::Page{2, 3}})},
        {"several onto the middle: before it", {K::item, 2, 3, true, 0}, &app, {"a", "x"}, FolderMaking::allowed,
         move({DropTarget::Page{2, 3}})},
        {"onto the middle where no folder may be made: before it", {K::item, 2, 3, true, 0}, &app, {"a"}, FolderMaking::notAllowed,
         move({DropTarget::Page{2, 3}})},
        {"onto itself: nothing", {K::item, 2, 3, true, 0}, &app, {"b"}, FolderMaking::allowed, nothing},
        {"onto one of the carried apps: nothing", {K::item, 2, 3, false, 0}, &app, {"a", "b"}, FolderMaking::allowed, nothing},
        {"onto a folder: into it, at its end", {K::item, 1, 0, true, 0}, &folder, {"a"}, FolderMaking::allowed,
         move({DropTarget::Folder{{1, 0}, std::nullopt}})},
        {"onto a widget: before it", {K::item, 1, 4, true, 0}, &widget, {"a"}, FolderMaking::allowed, move({DropTarget::Page{1, 4}})},
        {"an item spot without its item", {K::item, 1, 4, false, 0}, nullptr, {"a"}, FolderMaking::allowed, nothing},
        {"an empty cell: the page's end", {K::emptyCell, 3, 0, false, 0}, nullptr, {"a"}, FolderMaking::allowed,
         move({DropTarget::Page{3, std::nullopt}})},
        {"a page's number: its end", {K::pageNumber, 4, 0, false, 0}, nullptr, {"a"}, FolderMaking::allowed,
         move({DropTarget::Page{4, std::nullopt}})},
        {"the dock: into it, for the editor to refuse", {K::dock, 0, 0, false, 0}, nullptr, {"a"}, FolderMaking::allowed,
         move({DropTarget::Page{0, std::nullopt}})},
        {"an item of the open folder: before it", {K::folderItem, 1, 2, false, 10}, nullptr, {"a"}, FolderMaking::allowed,
         move({DropTarget::Folder{{1, 2}, 10}})},
        {"the open folder's room: its end", {K::folderRoom, 1, 2, false, 0}, nullptr, {"a"}, FolderMaking::allowed,
         move({DropTarget::Folder{{1, 2}, std::nullopt}})},
        {"beside the open folder: out of it, at its page's end", {K::outsideFolder, 1, 2, false, 0}, nullptr, {"a"},
         FolderMaking::allowed, move({DropTarget::Page{1, std::nullopt}})},
        {"nothing under the pointer", {K::nothing, 0, 0, false, 0}, nullptr, {"a"}, FolderMaking::allowed, nothing},
        {"nothing carried", {K::emptyCell, 3, 0, false, 0}, nullptr, {}, FolderMaking::allowed, nothing},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure, as the rows share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(arranzo::dropAt(c.spot, c.item, c.carried, c.folders), c.expected);
    }
}
