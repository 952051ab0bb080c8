/*
 * Checks the edits LayoutEditor makes to a home screen layout: moving one or several apps, making
 * and renaming folders, handling pages, and adding an app the layout does not hold yet. Each test
 * builds an IconState in which list 0 is the Dock and the pages count from 1, runs an edit on it,
 * and inspects the IconState that comes back, since the input stays const and serves the next call
 * too. A refused edit throws EditError, which is compared by its case and mostly by its text as
 * well. Item order is compared through ids(), which turns a list into strings.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Planner/LayoutEditor.hpp"
#include "support/LayoutBuilders.hpp"

using namespace gridmoor;
using namespace gridmoor::test;
using Strings = std::vector<std::string>;

namespace {

// The list number counts the Dock as 0, so page 1 is list 1. The index counts items as they stand
// before the edit, and without one the app goes to the end of the page.
DropTarget toPage(std::int64_t list, std::optional<std::int64_t> index = std::nullopt) { return {DropTarget::Page{list, index}}; }
// The slot is the folder's position in its list before the edit, even when the moved app stands in
// front of the folder and its leaving shifts it. The index works as for a page, but among the
// folder's own apps.
DropTarget toFolder(std::int64_t list, std::int64_t slot, std::optional<std::int64_t> index = std::nullopt) {
    return {DropTarget::Folder{{list, slot}, index}};
}

// Runs `edit`, which must be refused with `expected` and the user's `text`.
void expectRefused(const std::function<IconState()>& edit, const EditError::Case& expected, const std::string& text) {
    try {
        edit();
        // Reached only when the edit returns. It records a failure without ending the test, so the
        // other rows of a table still run.
        ADD_FAILURE() << "not refused";
    } catch (const EditError& e) {
        // The case carries the ids and numbers of the refusal and the text is what they turn into,
        // so a right sentence with a wrong case fails here, and a wrong sentence on the next line.
        EXPECT_EQ(e, EditError(expected));
        EXPECT_EQ(e.description(), text);
    }
}

Strings ids(const IconList& items) {
    Strings out;
    // An app gives its bare id and a folder its name behind a prefix, so the two can't be
    // confused. Whatever is neither becomes "w", so widgets of different sizes look the same in
    // these comparisons.
    for (const IconItem& item : items) out.push_back(item.app() ? item.app()->bundleId : item.folder() ? "folder:" + item.folder()->name : "w");
    return out;
}

}  // namespace

TEST(LayoutEditor, RefusesWithTheUsersText) {
    plist::Array full = apps("f", 24);
    // The Dock holds an app and a folder with "df", which also stands on page 2. "twice" stands on
    // pages 1 and 2. Page 3 is full with 24 single apps, and page 4 with only six items: the large
    // widget covers 16 slots, the small one 4, and the four apps the rest.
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
    // Some rows also settle which refusal wins. "df" has two icons, one of them in the Dock's
    // folder, and is refused for the Dock, not for the second icon. Likewise a drop into slot 1 of
    // list 0 names the Dock although a folder does stand there.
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
            LayoutEditor::move(c.id, c.target, layout, HomeScreenGeometry::iPhone);
            ADD_FAILURE() << "moved";
        } catch (const EditError& e) {
            EXPECT_EQ(e, EditError(c.expected));
            EXPECT_EQ(e.description(), c.text);
        }
    }
    const auto reasons = LayoutEditor::fixedReasons(layout);
    // The three are "dock", "df" and "twice". The map has one entry per id, so the second icons of
    // "df" and "twice" add nothing to the count.
    EXPECT_EQ(reasons.size(), 3u);
    for (const std::string& id : layout.allBundleIds()) {  // the one-app answer agrees with the map
        const auto found = reasons.find(id);
        // An id missing from the map must give nullopt from the single lookup, so an app wrongly
        // held fixed by either of the two is caught as well as a differing reason.
        EXPECT_EQ(LayoutEditor::fixedReason(id, layout), found == reasons.end() ? std::nullopt : std::optional(found->second)) << id;
    }
}

TEST(LayoutEditor, MovesWithinAndBetweenPages) {
    const IconState layout = state({{}, apps("a", 8), {app("b")}});
    // Index 5 names the gap before a5 as the page stands now. Once a2 is taken out, a5 sits at
    // index 4, so the insertion point has to step back by one; using 5 unchanged would put a2
    // behind a5.
    EXPECT_EQ(ids(LayoutEditor::move("a2", toPage(1, 5), layout, HomeScreenGeometry::iPhone).lists[1]), (Strings{"a0", "a1", "a3", "a4", "a2", "a5", "a6", "a7"}));
    // An index past the end is not refused: it is taken as the end of the page.
    EXPECT_EQ(ids(LayoutEditor::move("a2", toPage(1, 99), layout, HomeScreenGeometry::iPhone).lists[1]).back(), "a2");
    const IconState moved = LayoutEditor::move("a0", toPage(2, 0), layout, HomeScreenGeometry::iPhone);
    EXPECT_EQ(ids(moved.lists[2]), (Strings{"a0", "b"}));

    const IconState full = state({{}, apps("f", 24)});
    EXPECT_EQ(ids(LayoutEditor::move("f0", toPage(1), full, HomeScreenGeometry::iPhone).lists[1]).back(), "f0");  // taken out first, so it fits
}

TEST(LayoutEditor, FoldersGrowShrinkAndVanish) {
    // On page 1 "x" is in slot 0, "Nine" in slot 1 and "One" in slot 2. The targets below use
    // these slots, whatever the move itself shifts.
    const IconState layout = state({{}, {app("x"), folder("Nine", {apps("n", 9)}), folder("One", {{app("only")}})}, {app("last")}});
    const IconState tenth = LayoutEditor::move("x", toFolder(1, 1), layout, HomeScreenGeometry::iPhone);
    const auto& nine = *tenth.lists[1][0].folder();  // the folder moved up a slot
    // A folder page of the iPhone grid holds nine apps, so the tenth opens a second page in place
    // of being refused. This is an ASSERT because the next line reads pages[1].
    ASSERT_EQ(nine.pages.size(), 2u);
    EXPECT_EQ(ids(nine.pages[1]), (Strings{"x"}));

    // "only" is the single app of "One", so the folder has nothing left and goes with the move,
    // while "Nine" keeps its place.
    const IconState emptied = LayoutEditor::move("only", toPage(2), layout, HomeScreenGeometry::iPhone);
    EXPECT_EQ(ids(emptied.lists[1]), (Strings{"x", "folder:Nine"}));
    EXPECT_EQ(ids(emptied.lists[2]), (Strings{"last", "only"}));

    // The target is "One" in slot 2. "last" was alone on page 2, so the Dock and page 1 are the
    // two lists that remain.
    const IconState pageGone = LayoutEditor::move("last", toFolder(1, 2), layout, HomeScreenGeometry::iPhone);
    EXPECT_EQ(pageGone.lists.size(), 2u);  // the page left empty is dropped

    // Within one folder the index is again read before the app is taken out: 4 means before n4, so
    // n1 ends up fourth, at index 3.
    const IconState within = LayoutEditor::move("n1", toFolder(1, 1, 4), layout, HomeScreenGeometry::iPhone);
    EXPECT_EQ(ids(within.lists[1][1].folder()->pages[0]), (Strings{"n0", "n2", "n3", "n1", "n4", "n5", "n6", "n7", "n8"}));
}

TEST(LayoutEditor, RenamesFoldersOnly) {
    const IconState layout = state({{folder("Dock", {{app("d")}})}, {app("a"), folder("Old", {{app("b")}})}});
    const IconState renamed = LayoutEditor::renameFolder({1, 1}, "New", layout);
    EXPECT_EQ(renamed.lists[1][1].folder()->name, "New");
    // The name is held twice, in the name field and as displayName in the raw dictionary. A rename
    // that changed only one would leave the two telling different names.
    EXPECT_EQ(*renamed.lists[1][1].folder()->raw.find("displayName"), plist::Value("New"));
    // Renaming does not touch positions, so a folder in the Dock may be renamed although its apps
    // can't be moved. An empty name is accepted and kept as it is.
    EXPECT_EQ(LayoutEditor::renameFolder({0, 0}, "", layout).lists[0][0].folder()->name, "");
    // A slot that holds an app, or a list past the last one as on the next line, is no error for a
    // rename: the layout comes back unchanged. A move to such a folder slot throws FolderNotFound
    // instead.
    EXPECT_EQ(LayoutEditor::renameFolder({1, 0}, "X", layout), layout);
    EXPECT_EQ(LayoutEditor::renameFolder({5, 0}, "X", layout), layout);
}

TEST(LayoutEditor, AddsPagesUpToFifteen) {
    IconState layout = state({{app("d")}, {app("a")}});
    layout = LayoutEditor::addPage(layout, HomeScreenGeometry::iPhone);
    ASSERT_EQ(layout.lists.size(), 3u);
    EXPECT_TRUE(layout.lists[2].empty());
    // The empty page takes a drop; one left empty goes with the next move, as on the phone.
    EXPECT_EQ(ids(LayoutEditor::move("a", toPage(2), layout, HomeScreenGeometry::iPhone).lists[1]), (Strings{"a"}));
    while (layout.lists.size() < 16) layout = LayoutEditor::addPage(layout, HomeScreenGeometry::iPhone);
    // The loop above stops at 16 lists, which are the Dock and 15 pages. The next page is the
    // first one over the limit.
    try {
        LayoutEditor::addPage(layout, HomeScreenGeometry::iPhone);
        ADD_FAILURE() << "a 16th page";
    } catch (const EditError& e) {
        // A default TooManyPages equals the one raised for the iPhone grid; a grid with another
        // limit needs its number given, as in the test of the grid's limits.
        EXPECT_EQ(e, EditError(EditError::TooManyPages{}));
        EXPECT_EQ(e.description(), "An iPhone can’t have more than 15 pages.");
    }
}

TEST(LayoutEditor, DroppingAnAppOnAnotherMakesAFolderOfTheTwo) {
    const IconState layout = state({{app("dock")}, {app("a"), app("b"), folder("F", {{app("inside")}})}, {app("c")}});
    // The dragged app comes first in the call, the app it lands on second. The folder takes the
    // slot of the second, and that app is also the first one inside.
    const IconState same = LayoutEditor::makeFolder("b", "a", "Work", layout);
    ASSERT_EQ(same.lists[1].size(), 2u);
    const auto* made = same.lists[1][0].folder();
    // The lines below dereference the pointer, so a slot without a folder has to end the test
    // here.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "Work");
    EXPECT_EQ(*made->raw.find("displayName"), plist::Value("Work"));
    EXPECT_EQ(ids(made->pages.at(0)), (Strings{"a", "b"}));
    // Written and read back, it is a folder like the phone's.
    EXPECT_EQ(IconState::parse(same.serialize()), same);

    // "c" comes from page 2 and lands on "b" in slot 1 of page 1, so the folder stands between "a"
    // and "F".
    const IconState across = LayoutEditor::makeFolder("c", "b", "Folder", layout);
    EXPECT_EQ(across.lists.size(), 2u);  // the page "c" left is empty and dropped
    EXPECT_EQ(ids(across.lists[1]), (Strings{"a", "folder:Folder", "folder:F"}));

    struct Case {
        const char* name;
        std::string dragged, onto;
        EditError::Case expected;
        const char* text;
    };
    // The app dropped on needs a slot of its own on a page. "inside" is in the layout, but within
    // folder F, and so it is refused with the same case as an id found nowhere.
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
    // Two apps of the same group give the folder that group's name; with two different groups
    // there is no common name and it falls back to "Folder".
    EXPECT_EQ(LayoutEditor::folderName(GroupID::work, GroupID::work), "Work");
    EXPECT_EQ(LayoutEditor::folderName(GroupID::work, GroupID::money), "Folder");
    // Two empty optionals compare equal, so equality of the groups alone is not enough: a group
    // must be there to take a name from.
    EXPECT_EQ(LayoutEditor::folderName(std::nullopt, std::nullopt), "Folder");
}

TEST(LayoutEditor, MovesSeveralAppsAtOnceInTheirOrder) {
    // Page 1: a0…a4 and folder F; page 2: b0, b1.
    const IconState layout = state({{app("dock")}, {app("a0"), app("a1"), app("a2"), app("a3"), app("a4"), folder("F", {apps("f", 5)})},
                                    {app("b0"), app("b1")}});
    // From a page, another page and a folder, to before a3: the run stands there in its order.
    const IconState gathered = LayoutEditor::moveApps({"b1", "a1", "f0", "b1"}, toPage(1, 3), layout, HomeScreenGeometry::iPhone);
    // "b1" is listed twice but placed once, where it was first named. Index 3 means a3 as the page
    // stood. Because a1 leaves from in front of it, the run goes in at index 2 of what remains,
    // after a0 and a2.
    EXPECT_EQ(ids(gathered.lists[1]), (Strings{"a0", "a2", "b1", "a1", "f0", "a3", "a4", "folder:F"}));
    EXPECT_EQ(ids(gathered.lists[2]), (Strings{"b0"}));
    // Into a folder before its second app, with one of its own apps among them.
    const IconState intoFolder = LayoutEditor::moveApps({"a4", "f3"}, toFolder(1, 5, 1), layout, HomeScreenGeometry::iPhone);
    // The folder was addressed in slot 5 and is read back in slot 4, since a4 left the page in
    // front of it. f3 is taken out of the same folder and set down again behind a4, both before
    // f1, which index 1 named.
    EXPECT_EQ(ids(intoFolder.lists[1][4].folder()->pages[0]), (Strings{"f0", "a4", "f3", "f1", "f2", "f4"}));
    // One app moves as a single move does: onto a full page it is refused, not flowed.
    const IconState crowded = state({{}, apps("x", 24), {app("one")}});
    EXPECT_THROW(LayoutEditor::moveApps({"one"}, toPage(1), crowded, HomeScreenGeometry::iPhone), EditError);
    // Moving no apps is a valid edit and changes nothing.
    EXPECT_EQ(LayoutEditor::moveApps({}, toPage(1), layout, HomeScreenGeometry::iPhone), layout);

    // A page fills, and the rest flows onto the start of the pages after it.
    const IconState tight = state({{}, apps("x", 22), apps("y", 23), {app("z0"), app("z1"), app("z2"), app("z3"), app("z4"), app("k")}});
    // Page 1 has 22 apps, so z0 and z1 bring it to 24. Page 2 has 23 and takes z2 at its start. z3
    // and z4 find no room there and go on to page 3, the page they came from, where they stand
    // before "k".
    const IconState flowed = LayoutEditor::moveApps({"z0", "z1", "z2", "z3", "z4"}, toPage(1), tight, HomeScreenGeometry::iPhone);
    const Strings first = ids(flowed.lists[1]);
    EXPECT_EQ(first.size(), 24u);
    EXPECT_EQ(Strings(first.end() - 2, first.end()), (Strings{"z0", "z1"}));
    EXPECT_EQ(ids(flowed.lists[2]).front(), "z2");
    EXPECT_EQ(ids(flowed.lists[3]), (Strings{"z3", "z4", "k"}));
    // Past the last page, new pages while the phone takes more.
    const IconState lastFull = state({{}, {app("p0"), app("p1"), app("p2")}, apps("q", 24)});
    // Page 2 is full and is the last page, so the run opens page 3. Page 1 still holds p2 and
    // stays, which makes four lists with the Dock.
    const IconState grown = LayoutEditor::moveApps({"p0", "p1"}, toPage(2), lastFull, HomeScreenGeometry::iPhone);
    ASSERT_EQ(grown.lists.size(), 4u);
    EXPECT_EQ(ids(grown.lists[3]), (Strings{"p0", "p1"}));

    struct Refusal {
        const char* name;
        IconState layout;
        Strings apps;
        DropTarget target;
        EditError::Case expected;
        const char* text;
    };
    std::vector<plist::Array> fifteen = {{}};
    // The vector starts with one empty list for the Dock, so the loop's page 0 becomes page 1 of
    // the layout and "p0_0" stands there.
    for (int page = 0; page < 15; ++page) fifteen.push_back(apps("p" + std::to_string(page) + "_", 24));
    // The flow only runs forward: taking p0_0 and p0_1 from page 1 frees two slots there, but page
    // 15 is full and no sixteenth page may follow, hence NoRoom with page 15 and 2 apps. The
    // folder row goes one over the limit, as 134 + 2 = 136 and a folder ends at 135.
    const Refusal refusals[] = {
        {"a dock app among them", layout, {"a0", "dock"}, toPage(2), EditError::InDock{"dock"}, "Apps in the Dock can’t be moved."},
        {"an unknown app", layout, {"a0", "ghost"}, toPage(2), EditError::UnknownApp{"ghost"}, "This app isn’t in the layout: ghost"},
        {"onto the dock", layout, {"a0", "a1"}, toPage(0), EditError::Dock{}, "Apps can’t be dropped on the Dock."},
        {"no room on the last pages", state(fifteen), {"p0_0", "p0_1"}, toPage(15), EditError::NoRoom{15, 2},
         "There isn’t room for 2 apps from page 15 on."},
        {"a folder past 135 apps", state({{}, {folder("Big", {apps("g", 134)}), app("c0"), app("c1")}}), {"c0", "c1"}, toFolder(1, 0),
         EditError::FolderFull{}, "A folder holds at most 135 apps."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        try {
            LayoutEditor::moveApps(r.apps, r.target, r.layout, HomeScreenGeometry::iPhone);
            ADD_FAILURE() << "moved";
        } catch (const EditError& e) {
            EXPECT_EQ(e, EditError(r.expected));
            EXPECT_EQ(e.description(), r.text);
        }
    }
}

TEST(LayoutEditor, MovesPagesAndDeletesEmptyOnes) {
    const IconState layout = state({{app("dock")}, {app("a")}, {sizedWidget("medium"), app("b")}, {}, {app("c")}});
    // The second number is where the page stands afterwards. Pages 1 to 4 hold "a", the widget
    // with "b", nothing, and "c"; taking the first out and setting it down third gives the widget
    // page, the empty page, "a", "c".
    const IconState moved = LayoutEditor::movePage(1, 3, layout);
    EXPECT_EQ(ids(moved.lists[1]), (Strings{"w", "b"}));  // widgets and all
    // This also shows that moving a page keeps empty ones. Were the empty page dropped as it is
    // after an app's move, list 3 would be the page with "c".
    EXPECT_EQ(ids(moved.lists[3]), (Strings{"a"}));
    EXPECT_EQ(LayoutEditor::movePage(4, 1, layout).lists[1], layout.lists[4]);
    EXPECT_EQ(LayoutEditor::movePage(2, 2, layout), layout);
    EXPECT_EQ(LayoutEditor::deletePage(3, layout).lists.size(), 4u);

    struct Refusal {
        const char* name;
        // The edit is stored as a function so that it throws inside expectRefused and not while
        // the table is being built.
        std::function<IconState()> edit;
        EditError::Case expected;
        const char* text;
    };
    // The Dock is list 0 and not a page, so both moving onto it and deleting it give PageNotFound.
    // In the last row page 1 is empty, which would allow the deletion, but it is the only page.
    const Refusal refusals[] = {
        {"move from a page that is not there", [&] { return LayoutEditor::movePage(5, 1, layout); }, EditError::PageNotFound{5},
         "Page 5 doesn’t exist."},
        {"move to the dock", [&] { return LayoutEditor::movePage(1, 0, layout); }, EditError::PageNotFound{0}, "Page 0 doesn’t exist."},
        {"delete a page with apps", [&] { return LayoutEditor::deletePage(2, layout); }, EditError::PageNotEmpty{2},
         "Page 2 isn’t empty: only an empty page can be deleted."},
        {"delete the dock", [&] { return LayoutEditor::deletePage(0, layout); }, EditError::PageNotFound{0}, "Page 0 doesn’t exist."},
        {"delete the only page", [] { return LayoutEditor::deletePage(1, state({{}, {}})); }, EditError::LastPage{},
         "The Home Screen keeps at least one page."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        expectRefused(r.edit, r.expected, r.text);
    }
}

TEST(LayoutEditor, MakesOneFolderOfSeveralApps) {
    const IconState layout = state({{}, {app("a0"), app("a1"), folder("F", {{app("f0"), app("f1")}}), app("a2")}, {app("b0")}});
    // Where the first stood.
    const IconState made = LayoutEditor::makeFolder({"a1", "b0", "f1"}, "Work", layout, HomeScreenGeometry::iPhone);
    // The folder takes the slot of "a1", the first app named. "F" gives up f1 but keeps f0, so it
    // stays.
    EXPECT_EQ(ids(made.lists[1]), (Strings{"a0", "folder:Work", "folder:F", "a2"}));
    // Inside, the apps stand in the order they were named, not in the order they had in the
    // layout.
    EXPECT_EQ(ids(made.lists[1][1].folder()->pages[0]), (Strings{"a1", "b0", "f1"}));
    EXPECT_EQ(made.lists.size(), 2u);  // page 2, left empty, goes
    // The first in a folder: just after that folder.
    EXPECT_EQ(ids(LayoutEditor::makeFolder({"f0", "a0"}, "Mixed", layout, HomeScreenGeometry::iPhone).lists[1]), (Strings{"a1", "folder:F", "folder:Mixed", "a2"}));
    // A repeated id counts once, so two entries of "a0" are one app and fall short of the two a
    // folder needs.
    try {
        LayoutEditor::makeFolder({"a0", "a0"}, "One", layout, HomeScreenGeometry::iPhone);
        ADD_FAILURE() << "made";
    } catch (const EditError& e) {
        EXPECT_EQ(e.description(), "A folder needs at least two apps.");
    }
}

// An app from the App Library goes where a drag puts it, as a move of an app already there
// would; one the layout holds already, or a place a move is refused, is refused.
TEST(LayoutEditor, AddsAnAppFromTheAppLibraryWhereItIsDropped) {
    const IconState layout = state({{app("dock")}, {app("a"), folder("F", {{app("f0")}}), app("b")}, apps("full", 24)});
    const IconItem lib = LayoutEditor::libraryApp("lib", "Library", "2.0");
    struct Case {
        const char* name;
        DropTarget target;
        std::size_t list;
        Strings expected;  // that list's items after the drop
    };
    // The index is that of the existing items: 1 puts the new app between "a" and the folder, and
    // no index puts it behind "b".
    const std::vector<Case> placed = {
        {"before an app", toPage(1, 1), 1, {"a", "lib", "folder:F", "b"}},
        {"at a page's end", toPage(1), 1, {"a", "folder:F", "b", "lib"}},
    };
    for (const Case& c : placed) {
        SCOPED_TRACE(c.name);
        const IconState added = LayoutEditor::addApp(lib, c.target, layout, HomeScreenGeometry::iPhone);
        EXPECT_EQ(ids(added.lists[c.list]), c.expected);
        EXPECT_EQ(added.lists.size(), layout.lists.size());  // no page left behind
    }
    const IconState inFolder = LayoutEditor::addApp(lib, toFolder(1, 1, 0), layout, HomeScreenGeometry::iPhone);
    EXPECT_EQ(ids(inFolder.lists[1][1].folder()->pages[0]), (Strings{"lib", "f0"}));
    // As when one placed app is dropped on another, the folder takes the slot of "b" and "b"
    // stands first in it.
    const IconState onto = LayoutEditor::addAppOnto(lib, "b", "Folder", layout);
    EXPECT_EQ(ids(onto.lists[1]), (Strings{"a", "folder:F", "folder:Folder"}));
    EXPECT_EQ(ids(onto.lists[1][2].folder()->pages[0]), (Strings{"b", "lib"}));
    // Written and read back, the entry keeps its name and version for the phone.
    const IconState reread = IconState::parse(inFolder.serialize());
    EXPECT_EQ(reread, inFolder);
    EXPECT_EQ(lib.displayName(), "Library");

    struct Refusal {
        const char* name;
        std::function<IconState()> edit;
        EditError::Case expected;
    };
    // An app inside a folder counts as placed just like one on a page. The layout ends at page 2,
    // so a drop on page 3 is refused; adding an app opens no page for it.
    const std::vector<Refusal> refusals = {
        {"already on a page", [&] { return LayoutEditor::addApp(LayoutEditor::libraryApp("b", "B", ""), toPage(1), layout, HomeScreenGeometry::iPhone); },
         EditError::AlreadyPlaced{"b"}},
        {"already in a folder", [&] { return LayoutEditor::addAppOnto(LayoutEditor::libraryApp("f0", "F0", ""), "a", "X", layout); },
         EditError::AlreadyPlaced{"f0"}},
        {"onto the dock", [&] { return LayoutEditor::addApp(lib, toPage(0), layout, HomeScreenGeometry::iPhone); }, EditError::Dock{}},
        {"onto a full page", [&] { return LayoutEditor::addApp(lib, toPage(2), layout, HomeScreenGeometry::iPhone); }, EditError::PageFull{2}},
        {"onto the staging place", [&] { return LayoutEditor::addApp(lib, toPage(3), layout, HomeScreenGeometry::iPhone); }, EditError::PageNotFound{3}},
        {"onto an app in the dock", [&] { return LayoutEditor::addAppOnto(lib, "dock", "X", layout); }, EditError::FolderInDock{}},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        try {
            r.edit();
            ADD_FAILURE() << "added";
        } catch (const EditError& e) {
            EXPECT_EQ(e, EditError(r.expected));
        }
    }
    // The table above compares only the cases, so the wording shown to the user is checked here.
    EXPECT_EQ(EditError(EditError::AlreadyPlaced{"b"}).description(), "“b” is already on your Home Screen.");
}

TEST(LayoutEditor, KeepsTheLimitsOfTheDevicesGrid) {
    // Pages of 5 × 6, folder pages of 4 × 4, at most 3 pages and 2 folder pages.
    HomeScreenGeometry grid = HomeScreenGeometry::iPhone;
    // This changes a copy of the iPhone's geometry. The rows keep their value of 6, so a page has
    // 5 × 6 = 30 slots.
    grid.columns = 5;
    grid.folderColumns = grid.folderRows = 4;
    grid.maxPages = 3;
    grid.maxFolderPages = 2;
    const IconState layout = state({{}, apps("a", 29), {app("b"), folder("F", {apps("f", 16)})}});

    // The thirtieth slot of a page of 30 takes a drop; a folder of 17 is cut into pages of 16.
    const IconState onPage = LayoutEditor::move("b", toPage(1), layout, grid);
    EXPECT_EQ(onPage.lists[1].size(), 30u);
    // a0 is the folder's seventeenth app: sixteen fill the first page of 4 × 4 and one goes on a
    // second, the last this grid allows.
    const IconState inFolder = LayoutEditor::move("a0", toFolder(2, 1), layout, grid);
    const auto* folder = inFolder.lists[2][1].folder();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->pages.size(), 2u);
    EXPECT_EQ(folder->pages[0].size(), 16u);

    struct Case {
        const char* name;
        std::function<IconState()> edit;
        EditError::Case expected;
        const char* text;
    };
    // The first row starts from onPage, where page 1 already holds 30 apps. In the second, the
    // layout has two pages: the inner addPage makes the third, which is allowed, and the outer one
    // asks for the fourth.
    const std::vector<Case> cases = {
        {"a full page", [&] { return LayoutEditor::move("f0", toPage(1), onPage, grid); }, EditError::PageFull{1, 30},
         "Page 1 is full (30 spots)."},
        {"a fourth page", [&] { return LayoutEditor::addPage(LayoutEditor::addPage(layout, grid), grid); }, EditError::TooManyPages{3},
         "An iPhone can’t have more than 3 pages."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.edit, c.expected, c.text);
    }
    // Seventeen more into the folder of sixteen: past its two pages of 16, refused with its count.
    std::vector<std::string> many;
    // a0 is already in that folder, so f0 to f15 and a0 to a16 make 33 different apps, one more
    // than 2 × 16 = 32.
    for (int i = 0; i < 17; ++i) many.push_back("a" + std::to_string(i));
    expectRefused([&] { return LayoutEditor::moveApps(many, toFolder(2, 1), inFolder, grid); }, EditError::FolderFull{32},
                  "A folder holds at most 32 apps.");
}
