/*
 * Checks that composing a plan onto a layout, or editing a layout step by step, rearranges the
 * icons without losing any. The first tests build small layouts and compare the result with an
 * expected picture, in which list 0 is the dock and the pages follow. The later ones feed seeded
 * random layouts and plans through the composer, and random edits through the editor. There
 * WritePreflight looks for lost or doubled items and HomeScreenGrid measures whether the pages
 * still hold what was put on them. Refused plans and edits count as correct behaviour, so each
 * random test also demands a minimum number of successes.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "LayoutModel/HomeScreenGrid.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "Planner/Composer.hpp"
#include "Planner/LayoutEditor.hpp"
#include "Planner/UserFolders.hpp"
#include "support/LayoutBuilders.hpp"

using namespace gridmoor;
using namespace gridmoor::test;
using Strings = std::vector<std::string>;

namespace {

// Shared by the tests and constant; a test that needs another setting, such as PageBreaks, changes
// a copy.
const Composer composer{HomeScreenGeometry::iPhone, "Archive"};

// A short picture of a layout: per page, its items as ids, "w" for a widget, and
// "Name[a b | c]" for a folder with its pages.
std::vector<Strings> picture(const IconState& state) {
    // Empty pages stay in the picture as empty lists, but widget sizes and a folder's other keys
    // are left out, so tests that depend on those look into the state itself.
    std::vector<Strings> out;
    for (const IconList& list : state.lists) {
        Strings items;
        for (const IconItem& item : list) {
            if (const auto* app = item.app()) {
                items.push_back(app->bundleId);
            } else if (const auto* folder = item.folder()) {
                std::string text = folder->name + "[";
                for (std::size_t p = 0; p < folder->pages.size(); ++p) {
                    if (p) text += " |";
                    // A space goes before an item unless it opens its page: pages {a, b} and {c}
                    // of F give "F[a b |c]". Whatever is not an app, even a nested folder, shows
                    // as "w" in here.
                    for (const IconItem& inner : folder->pages[p]) text += (text.back() == '[' || text.back() == '|' ? "" : " ") + std::string(inner.app() ? inner.app()->bundleId : "w");
                }
                items.push_back(text + "]");
            } else {
                items.push_back("w");
            }
        }
        out.push_back(items);
    }
    return out;
}

// ids("a", 3) gives a0, a1, a2. The tests name the icons built by apps("a", 3) this way.
Strings ids(const std::string& prefix, int count) {
    Strings out;
    for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

}  // namespace

// Apps that a plan leaves out are not dropped: they go into the archive folder in layout order.
TEST(Composer, AnEmptyPlanArchivesEveryMovableApp) {
    const IconState plain = state({{app("d")}, {app("a"), app("b")}});
    EXPECT_EQ(picture(composer.compose({}, plain)), (std::vector<Strings>{{"d"}, {"Archive[a b]"}}));

    // The widget is not the plan's to move into a folder. It comes forward from page 2 because
    // page 1 has been emptied, and the archive takes a page after it.
    const IconState withWidget = state({{app("d")}, {app("a")}, {widget(), app("c")}});
    EXPECT_EQ(picture(composer.compose({}, withWidget)), (std::vector<Strings>{{"d"}, {"w"}, {"Archive[a c]"}}));
}

TEST(Composer, RefusesPlansThatNameAppsItMayNotPlace) {
    // Two kinds of app are fixed here: "dock", which stands in the dock, and "twice", which has
    // icons on two pages.
    const IconState layout = state({{app("dock")}, {app("a"), app("b"), app("twice")}, {app("twice")}});
    // A repeat counts across units as well as within one. The last plan holds two mistakes, and
    // the one reported is "ghost", which comes before "dock" in the plan.
    const std::vector<std::pair<std::vector<LayoutUnit>, ComposerError>> cases = {
        {{LayoutUnit::apps({"a", "dock"})}, {ComposerError::Kind::fixedItem, "dock"}},
        {{LayoutUnit::folder("F", {"twice"})}, {ComposerError::Kind::fixedItem, "twice"}},
        {{LayoutUnit::apps({"a"}), LayoutUnit::folder("F", {"b", "a"})}, {ComposerError::Kind::duplicateInUnits, "a"}},
        {{LayoutUnit::apps({"b", "b"})}, {ComposerError::Kind::duplicateInUnits, "b"}},
        {{LayoutUnit::apps({"a", "ghost", "dock"})}, {ComposerError::Kind::unknownApp, "ghost"}},
    };
    for (const auto& [units, expected] : cases) {
        try {
            composer.compose(units, layout);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "composed " << expected.description();
        } catch (const ComposerError& e) {
            EXPECT_EQ(e, expected) << e.description();
        }
    }
    EXPECT_EQ(ComposerError(ComposerError::Kind::unknownApp, "x").description(), "unknownApp(bundleId: \"x\")");
}

TEST(Composer, PoursAppsOntoPagesAroundTheFixedItems) {
    // 30 apps on pages of 24 slots make 24 and 6; the third list is the dock.
    plist::Array thirty = apps("a", 30);
    const IconState loose = state({{}, thirty});
    const IconState flowed = composer.compose({LayoutUnit::apps(ids("a", 30))}, loose);
    ASSERT_EQ(flowed.lists.size(), 3u);
    EXPECT_EQ(flowed.lists[1].size(), 24u);
    EXPECT_EQ(flowed.lists[2].size(), 6u);

    // Two small widgets take 8 of the 24 slots: 16 apps flow in beside them.
    plist::Array page = apps("a", 16);
    // The second position already counts the first widget, so the page reads 3 apps, widget, 6
    // apps, widget, 7 apps.
    page.insert(page.begin() + 3, widget());
    page.insert(page.begin() + 10, widget());
    const IconState twoWidgets = composer.compose({LayoutUnit::apps(ids("a", 16)), LayoutUnit::apps({"b0"})},
                                                  state({{}, page, {app("b0")}}));
    ASSERT_EQ(twoWidgets.lists.size(), 3u);
    // 16 apps and 2 widgets are 18 items in 24 slots. The page is then full, so b0 goes to the
    // next one.
    EXPECT_EQ(twoWidgets.lists[1].size(), 18u);
    EXPECT_TRUE(twoWidgets.lists[1][3].other());
    EXPECT_TRUE(twoWidgets.lists[1][10].other());
    EXPECT_EQ(picture(twoWidgets)[2], (Strings{"b0"}));
}

TEST(Composer, APageItsWidgetsFillTakesNoFlowedApps) {
    // Page 1: a large and a medium widget, 24 slots between them; page 2 holds one app.
    const IconState layout = state({{}, {sizedWidget("large"), app("a"), sizedWidget("medium")}, {app("b"), app("c")}});
    // The app a stood between the widgets, yet it moves to page 2 with the others, and there the
    // plan's order counts, not the old one.
    const IconState result = composer.compose({LayoutUnit::apps({"c", "a", "b"})}, layout);
    EXPECT_EQ(picture(result), (std::vector<Strings>{{}, {"w", "w"}, {"c", "a", "b"}}));
    // The picture shows both widgets as "w", so the preflight is what compares the real items.
    EXPECT_TRUE(WritePreflight::check(layout, result, HomeScreenGeometry::iPhone).empty());
}

TEST(Composer, CutsFoldersIntoPagesOfNine) {
    const IconState layout = state({{}, apps("a", 20)});
    // 20 apps are cut into 9, 9 and 2. A folder without apps still gets one page, an empty one,
    // rather than none.
    const IconState result = composer.compose({LayoutUnit::folder("Big", ids("a", 20)), LayoutUnit::folder("Empty", {})}, layout);
    const auto& big = *result.lists[1][0].folder();
    ASSERT_EQ(big.pages.size(), 3u);
    EXPECT_EQ(big.pages[0].size(), 9u);
    EXPECT_EQ(big.pages[2].size(), 2u);
    EXPECT_EQ(*big.raw.find("displayName"), plist::Value("Big"));
    const auto& empty = *result.lists[1][1].folder();
    ASSERT_EQ(empty.pages.size(), 1u);
    EXPECT_TRUE(empty.pages[0].empty());
}

TEST(Composer, EachFolderKeepsItsOwnDictionary) {
    // The extra keys are set after the folder is built, so they would replace a key of the same
    // name.
    const auto folderWith = [](const std::string& name, const std::string& app_, plist::Dictionary extra) {
        plist::Value f = folder(name, {{app(app_)}});
        for (const auto& [key, value] : extra) f.asDictionary()->set(key, value);
        return f;
    };
    // Two folders share the name Games, so the name alone cannot tell them apart; their
    // identifiers and the note on G2 show which dictionary ended up where.
    const IconState layout = state({{}, {app("a"),
                                         folderWith("Work", "w", {{"folderIdentifier", "W1"}, {"style", "glass"}, {"pinned", true}}),
                                         folderWith("Games", "g", {{"folderIdentifier", "G1"}, {"style", "glass"}}),
                                         folderWith("Games", "h", {{"folderIdentifier", "G2"}, {"style", "glass"}, {"note", "x"}})}});
    // The plan's order differs from the layout's: slots 0 to 3 of the result are Games with g,
    // Games with h, New and Work.
    const IconState result = composer.compose(
        {LayoutUnit::folder("Games", {"g"}), LayoutUnit::folder("Games", {"h"}), LayoutUnit::folder("New", {"a"}),
         LayoutUnit::folder("Work", {"w"})},
        layout);
    // The return type is a plain auto, so each call makes a copy; what find returns from it may be
    // used only within the same expression.
    const auto raw = [&](std::size_t slot) { return result.lists[1][slot].folder()->raw; };
    // A folder that goes on keeps its own keys; two of one name each keep theirs, in order.
    EXPECT_EQ(*raw(0).find("folderIdentifier"), plist::Value("G1"));
    // The note belongs to the second Games folder, so finding it here would mean that the two
    // dictionaries were mixed up.
    EXPECT_FALSE(raw(0).contains("note"));
    EXPECT_EQ(*raw(1).find("folderIdentifier"), plist::Value("G2"));
    EXPECT_EQ(*raw(1).find("note"), plist::Value("x"));
    EXPECT_EQ(*raw(3).find("pinned"), plist::Value(true));
    EXPECT_EQ(*raw(3).find("folderIdentifier"), plist::Value("W1"));
    // A new folder takes only what every folder shares, never another folder's own keys.
    EXPECT_EQ(raw(2), (plist::Dictionary{{"listType", "folder"}, {"style", "glass"}, {"displayName", "New"}}));
    // This holds for continued and new folders alike.
    for (std::size_t slot = 0; slot < 4; ++slot) EXPECT_FALSE(raw(slot).contains("iconLists")) << slot;

    // The only folder's identity is not copied either.
    plist::Value only = folder("Work", {{app("w")}});
    // With a single folder in the layout, each of its keys is trivially shared by all folders, so
    // a rule based on sharing alone would copy this identifier.
    only.asDictionary()->set("uniqueIdentifier", "U1");
    // The app is the same but the name differs, so Other counts as a new folder and not as Work
    // continued.
    const IconState single = composer.compose({LayoutUnit::folder("Other", {"w"})}, state({{}, {only}}));
    EXPECT_EQ(single.lists[1][0].folder()->raw, (plist::Dictionary{{"listType", "folder"}, {"displayName", "Other"}}));
}

TEST(Composer, PageBreaks) {
    // A copy, so that keepPages stays unchanged in the composer the other tests share.
    Composer pageByPage = composer;
    pageByPage.keepPages = true;
    const auto w = [] { return widget(); };
    struct Case {
        const char* what;
        // A reference to one of the two composers above, both of which outlive the table.
        const Composer& by;
        IconState layout;
        std::vector<LayoutUnit> units;
        std::vector<Strings> expected;
    };
    // Each expected picture opens with the empty dock. The third and fourth cases show what
    // keepPages changes: without it a widget-only page takes in the next group, with it the page
    // uses up one break and the apps start on the page after.
    const Case cases[] = {
        {"a plan's leading break on an empty page", composer, state({{}, {app("a")}}),
         {LayoutUnit::newPage(), LayoutUnit::apps({"a"})}, {{}, {"a"}}},
        {"a plan's apps start beside the widgets of the first page", composer, state({{}, {w(), app("a")}}),
         {LayoutUnit::newPage(), LayoutUnit::apps({"a"})}, {{}, {"w", "a"}}},
        {"a widget-only page takes the next group", composer, state({{}, {app("a"), app("b")}, {w()}}),
         {LayoutUnit::newPage(), LayoutUnit::apps({"a"}), LayoutUnit::newPage(), LayoutUnit::apps({"b"})}, {{}, {"a"}, {"w", "b"}}},
        {"page by page, a widget-only page stays apart", pageByPage, state({{}, {w()}, {app("a")}}),
         {LayoutUnit::newPage(), LayoutUnit::newPage(), LayoutUnit::apps({"a"})}, {{}, {"w"}, {"a"}}},
        {"page by page, apps beside a widget stay there", pageByPage, state({{}, {w(), app("a")}, {app("b")}}),
         {LayoutUnit::newPage(), LayoutUnit::apps({"a"}), LayoutUnit::newPage(), LayoutUnit::apps({"b"})}, {{}, {"w", "a"}, {"b"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(picture(c.by.compose(c.units, c.layout)), c.expected) << c.what;
}

TEST(Composer, TheFirstGroupFillsTheFirstPageBesideItsWidgets) {
    // Per widget size, the apps that fit beside it on page 1 when it stands first.
    const std::pair<const char*, std::size_t> sizes[] = {{"small", 20}, {"medium", 16}, {"large", 8}};
    // Out of 24 slots a small widget takes 4, a medium one 8 and a large one 16, which leaves 20,
    // 16 and 8.
    for (const auto& [size, room] : sizes) {
        // The widget has page 1 to itself and the apps begin on page 2, so a full first page
        // proves that apps moved forward in spite of the plan's leading break.
        const IconState layout = state({{}, {sizedWidget(size)}, apps("a", 30)});
        const IconState result = composer.compose({LayoutUnit::newPage(), LayoutUnit::apps(ids("a", 30))}, layout);
        ASSERT_GE(result.lists.size(), 3u) << size;
        // One more than the apps, for the widget itself.
        EXPECT_EQ(result.lists[1].size(), room + 1) << size;
        // A matching slot count does not prove that the page fits, since a widget needs its slots
        // in one block; arranging the items shows the rows really used.
        EXPECT_LE(HomeScreenGrid::rowsReached(HomeScreenGrid::arrange(result.lists[1], HomeScreenGeometry::iPhone)), HomeScreenGeometry::iPhone.rows) << size;
        EXPECT_TRUE(WritePreflight::check(layout, result, HomeScreenGeometry::iPhone).empty()) << size;
    }
}

TEST(Composer, AWidgetThatWouldFollowTheIconsStillFitsInTheRows) {
    // The widget stood after 20 icons: inserted after as many flowed icons, it would start on
    // row 6 and reach below the page although the slots add up to 24.
    plist::Array page = apps("a", 20);
    page.push_back(sizedWidget("small"));
    const IconState layout = state({{}, page, apps("b", 10)});
    Strings all = ids("a", 20);
    for (const std::string& id : ids("b", 10)) all.push_back(id);
    // Where the widget ends up is left open. The test asks just that no page runs past its last
    // row and that the preflight finds nothing.
    const IconState result = composer.compose({LayoutUnit::apps(all)}, layout);
    // Starts at 1 because list 0 is the dock, which has no rows of this grid.
    for (std::size_t list = 1; list < result.lists.size(); ++list) {
        EXPECT_LE(HomeScreenGrid::rowsReached(HomeScreenGrid::arrange(result.lists[list], HomeScreenGeometry::iPhone)), HomeScreenGeometry::iPhone.rows) << "page " << list;
    }
    EXPECT_TRUE(WritePreflight::check(layout, result, HomeScreenGeometry::iPhone).empty());
}

TEST(Composer, FixedItemsFarBackMoveUpAndTheArchiveFollows) {
    const IconState layout = state({{}, apps("a", 30), {app("b")}, {app("c")}, {app("d")}, {widget(), app("e")}});
    // The 30 apps fill page 1 and part of page 2. The widget moves up from page 5 to page 3, and
    // the archive follows on page 4 with the apps the plan does not name.
    const IconState result = composer.compose({LayoutUnit::apps(ids("a", 30))}, layout);
    EXPECT_EQ(picture(result).size(), 5u);
    EXPECT_EQ(picture(result)[3], (Strings{"w"}));
    EXPECT_EQ(picture(result)[4], (Strings{"Archive[b c d e]"}));
}

TEST(Composer, AWidgetInAFolderStaysAtTheFoldersSlot) {
    // The plan has no folder F, so F goes away. Its widget comes out at index 1, where the folder
    // stood, and the apps flow around it in the plan's order.
    const IconState layout = state({{}, {app("a"), folder("F", {{app("b"), widget()}}), app("c")}});
    EXPECT_EQ(picture(composer.compose({LayoutUnit::apps({"a", "b", "c"})}, layout)),
              (std::vector<Strings>{{}, {"a", "w", "b", "c"}}));
}

TEST(Composer, PageIconsOfADockAppStayAtTheirSlot) {
    // The app x has three icons: in the dock, on page 1 and inside F on page 2. Being in the dock
    // makes it fixed, so a plan may not name it, and its page icons still have to survive.
    const IconState layout = state({{app("x")}, {app("a"), app("x"), app("b")}, {folder("F", {{app("x"), app("c")}})}});
    const IconState result = composer.compose({LayoutUnit::apps({"b", "a", "c"})}, layout);
    // On page 1 x keeps index 1 while b, a and c flow around it. F is gone, but its x stays behind
    // on page 2.
    EXPECT_EQ(picture(result), (std::vector<Strings>{{"x"}, {"b", "x", "a", "c"}, {"x"}}));
    EXPECT_TRUE(WritePreflight::check(layout, result, HomeScreenGeometry::iPhone).empty());
}

TEST(Composer, ArchiveFolderOfAnyApps) {
    const IconState layout = state({{app("d")}, {app("a"), app("b")}});
    // The app d is in the dock, where compose would refuse it in a unit; here it is accepted. An
    // id unknown to the layout still throws.
    const IconItem archive = composer.archiveFolder({"a", "d"}, layout);
    EXPECT_EQ(archive.folder()->name, "Archive");
    EXPECT_EQ(archive.allBundleIds(), (Strings{"a", "d"}));
    EXPECT_THROW(composer.archiveFolder({"ghost"}, layout), ComposerError);
}

TEST(LayoutUnits, DescribeEachPage) {
    const IconState layout = state({{app("dock")}, {app("A"), app("B"), folder("F", {{app("C"), app("D")}}), widget(), app("E")},
                                    {folder("G", {{app("dock"), folder("Inner", {{app("H")}})}})}});
    // Each page opens with a break, the first one too, and the dock gives no unit. The folder
    // splits the loose apps into two runs. G holds just a dock app and a nested folder, neither of
    // which is listed, so its unit stays but is empty.
    EXPECT_EQ(layoutUnits(layout), (std::vector<LayoutUnit>{
                                       LayoutUnit::newPage(), LayoutUnit::apps({"A", "B"}), LayoutUnit::folder("F", {"C", "D"}),
                                       LayoutUnit::apps({"E"}), LayoutUnit::newPage(), LayoutUnit::folder("G", {})}));
}

// ---- Nothing is ever lost -----------------------------------------------------------------

namespace {

// A random cluttered layout that a phone could hold: dock apps, widgets of every size on pages
// and in folders, apps with two icons (one of them sometimes in the dock), nested folders and
// full pages. A page never takes more than its 24 slots, a widget in a folder counted at its
// size (the composer takes it out onto the page).
IconState randomLayout(std::mt19937& random) {
    static const char* const sizes[] = {"small", "medium", "large"};
    // Numbers the apps, so that newApp makes a fresh id each time. Second icons come solely from
    // the case below that reuses an earlier number.
    int next = 0;
    const auto newApp = [&] { return app("app" + std::to_string(next++)); };
    const auto randomWidget = [&] { return sizedWidget(sizes[random() % 3]); };
    const auto slotsOf = [](const plist::Value& entry) {
        return static_cast<int>(HomeScreenGrid::span(IconItem::fromPlistObject(entry)).slotCount());
    };
    std::vector<plist::Array> lists;
    plist::Array dock;
    // The count is drawn once, in the loop's first part; drawn in the condition, it would change
    // at every turn.
    for (int i = 0, n = static_cast<int>(random() % 5); i < n; ++i) dock.push_back(newApp());
    lists.push_back(dock);
    const int pages = 1 + static_cast<int>(random() % 6);
    for (int p = 0; p < pages; ++p) {
        plist::Array page;
        int free = 24;
        // One page in five gets 40 attempts, which nearly always fills it; the others get 0 to 23.
        // The loop ends early once no slot is free.
        const int attempts = random() % 5 == 0 ? 40 : static_cast<int>(random() % 24);
        for (int i = 0; i < attempts && free > 0; ++i) {
            switch (random() % 10) {
                case 0: {
                    plist::Value w = randomWidget();
                    // A widget that is too big for what is left is dropped, and the attempt is
                    // used up.
                    if (slotsOf(w) <= free) {
                        free -= slotsOf(w);
                        page.push_back(std::move(w));
                    }
                    break;
                }
                case 1: {
                    plist::Array inner;
                    // The folder's own icon takes 1 slot, which is there because the loop runs
                    // only while free is above 0.
                    int taken = 1;
                    for (int k = 0, n = static_cast<int>(random() % 12); k < n; ++k) {
                        plist::Value entry = random() % 6 ? newApp() : randomWidget();
                        // The gridSize key tells a widget from an app. Apps inside a folder cost
                        // the page nothing.
                        if (!entry.asDictionary()->contains("gridSize")) {
                            inner.push_back(std::move(entry));
                        } else if (taken + slotsOf(entry) <= free) {
                            taken += slotsOf(entry);
                            inner.push_back(std::move(entry));
                        }
                    }
                    if (random() % 3 == 0) inner.push_back(folder("Nested", {{newApp()}}));
                    // With just two names, layouts often hold several folders of the same name,
                    // which the composer must keep apart.
                    page.push_back(folder(random() % 2 ? "Work" : "Games", {inner}));
                    free -= taken;
                    break;
                }
                case 2:  // a second icon of an earlier app, perhaps one in the dock
                    // Before the first app exists there is nothing to repeat, and the remainder by
                    // zero must not be reached, so the case falls through to a new app.
                    if (next > 0) {
                        page.push_back(app("app" + std::to_string(random() % next)));
                        --free;
                        break;
                    }
                    [[fallthrough]];
                default: page.push_back(newApp()); --free;
            }
        }
        lists.push_back(page);
    }
    return state(lists);
}

// The pages of `layout` that take more than their 24 slots.
std::vector<std::size_t> overfullPages(const IconState& layout) {
    std::vector<std::size_t> out;
    // Skips list 0, since the limit of 24 slots is for pages and not for the dock.
    for (std::size_t list = 1; list < layout.lists.size(); ++list) {
        if (HomeScreenGrid::slotsUsed(layout.lists[list]) > 24) out.push_back(list);
    }
    return out;
}

// The pages of `result` that reach below the page's rows and hold an item the composer placed
// (a folder, or an app it may move): only a page of fixed items may, as the phone had it.
std::vector<std::size_t> pagesBelowTheRows(const IconState& layout, const IconState& result) {
    // Taken from the layout before composing, because that is what decides which apps the composer
    // was free to move.
    const auto fixed = Composer::fixedBundleIds(layout);
    std::vector<std::size_t> out;
    for (std::size_t list = 1; list < result.lists.size(); ++list) {
        if (HomeScreenGrid::rowsReached(HomeScreenGrid::arrange(result.lists[list], HomeScreenGeometry::iPhone)) <= HomeScreenGeometry::iPhone.rows) continue;
        // Widgets do not count as placed, so a page of widgets and fixed apps alone is not
        // reported.
        const bool placed = std::any_of(result.lists[list].begin(), result.lists[list].end(), [&](const IconItem& item) {
            return item.folder() || (item.app() && !fixed.contains(item.app()->bundleId));
        });
        if (placed) out.push_back(list);
    }
    return out;
}

// With `keepFolders`, the user's folders ("Games") go into the plan whole, an app sometimes
// taken out of one or added to one.
std::vector<LayoutUnit> randomPlan(const IconState& layout, std::mt19937& random, bool keepFolders = false) {
    std::vector<LayoutUnit::Folder> kept = keepFolders ? userFolders(layout, GroupDefinition::defaults()) : std::vector<LayoutUnit::Folder>{};
    // Apps of the kept folders are held back from the candidates; otherwise the plan would name
    // them twice and be refused.
    const std::set<std::string> keptApps = appsIn(kept);
    Strings candidates;
    for (std::string& id : Composer::movableBundleIds(layout)) {
        if (!keptApps.contains(id)) candidates.push_back(std::move(id));
    }
    for (LayoutUnit::Folder& folder : kept) {
        // An app taken out here joins the end of the candidates, so the next step may put the same
        // one straight back.
        if (random() % 3 == 0) {
            candidates.push_back(folder.apps.back());
            folder.apps.pop_back();
        }
        if (random() % 3 == 0 && !candidates.empty()) {
            folder.apps.push_back(candidates.back());
            candidates.pop_back();
        }
    }
    // A repeated app or a ghost makes the composer refuse the plan, unless the shortening below
    // happens to cut it off again.
    if (random() % 4 == 0 && !candidates.empty()) candidates.push_back(candidates[random() % candidates.size()]);  // a mistake
    if (random() % 6 == 0) candidates.push_back("ghost");
    std::shuffle(candidates.begin(), candidates.end(), random);
    // Keeps one to four quarters, rounded down: 10 candidates at three quarters leave 7. Apps cut
    // here are not in the plan, so the archive has to catch them.
    candidates.resize(candidates.size() * (random() % 4 + 1) / 4);
    std::vector<LayoutUnit> plan;
    for (std::size_t i = 0; i < candidates.size();) {
        // Up to 30 apps in a chunk, enough to run over a page of 24 slots and over several folder
        // pages of 9.
        const std::size_t n = std::min<std::size_t>(candidates.size() - i, 1 + random() % 30);
        Strings chunk(candidates.begin() + static_cast<std::ptrdiff_t>(i), candidates.begin() + static_cast<std::ptrdiff_t>(i + n));
        switch (random() % 3) {
            case 0: plan.push_back(LayoutUnit::apps(chunk)); break;
            // The start index makes the name unique within the plan.
            case 1: plan.push_back(LayoutUnit::folder("F" + std::to_string(i), chunk)); break;
            default: plan.push_back(LayoutUnit::newPage()); plan.push_back(LayoutUnit::apps(chunk)); break;
        }
        i += n;
    }
    // The + 1 lets a folder land at the very end too. It may also land between a page break and
    // the apps that followed it.
    for (LayoutUnit::Folder& folder : kept) plan.insert(plan.begin() + static_cast<std::ptrdiff_t>(random() % (plan.size() + 1)), LayoutUnit{std::move(folder)});
    return plan;
}

// Other kinds of violation are ignored here, so a caller that cares about them has to check
// separately.
bool losesOrDuplicates(const std::vector<PreflightViolation>& violations) {
    return std::any_of(violations.begin(), violations.end(), [](const PreflightViolation& v) {
        return std::holds_alternative<PreflightViolation::MissingItems>(v.violation()) ||
               std::holds_alternative<PreflightViolation::DuplicateApps>(v.violation()) ||
               std::holds_alternative<PreflightViolation::MissingOtherItems>(v.violation());
    });
}

}  // namespace

TEST(Composer, NeverLosesOrDuplicatesAnythingOnRandomLayouts) {
    // Plans of loose apps and new folders, then plans that keep the user's folders whole.
    for (const bool keepFolders : {false, true}) {
        SCOPED_TRACE(keepFolders ? "keeping the user's folders" : "new folders");
        // Fixed seeds make the run repeatable, so the round number in a failure message is enough
        // to find the layout again.
        std::mt19937 random(keepFolders ? 6160 : 5150);
        int composed = 0;
        for (int round = 0; round < 400; ++round) {
            const IconState layout = randomLayout(random);
            const auto plan = randomPlan(layout, random, keepFolders);
            IconState result;
            try {
                result = composer.compose(plan, layout);
            } catch (const ComposerError&) {
                // A refused plan is no failure, since randomPlan makes mistakes on purpose; it
                // just does not add to the count.
                continue;
            }
            ++composed;
            const auto violations = WritePreflight::check(layout, result, HomeScreenGeometry::iPhone);
            // The message is built only if the assertion fails, and then there is at least one
            // violation for front() to return.
            ASSERT_FALSE(losesOrDuplicates(violations)) << "round " << round << ": " << violations.front().message();
            // The input is checked before the result, so an overfull page from the generator is
            // not blamed on the composer.
            ASSERT_EQ(overfullPages(layout), std::vector<std::size_t>{}) << "round " << round << " (the generator)";
            ASSERT_EQ(overfullPages(result), std::vector<std::size_t>{}) << "round " << round;
            ASSERT_EQ(pagesBelowTheRows(layout, result), std::vector<std::size_t>{}) << "round " << round;
            EXPECT_EQ(result.dock(), layout.dock());
        }
        // More than half of the 400 rounds must compose; otherwise the checks above could pass by
        // hardly ever running.
        EXPECT_GT(composed, 200);
    }
}

TEST(LayoutEditor, RandomEditsNeverLoseAnythingNorTouchTheirInput) {
    std::mt19937 random(8086);
    int moved = 0;
    for (int round = 0; round < 150; ++round) {
        // Not const: each successful edit becomes the input of the next, so up to 20 edits build
        // on one another.
        IconState layout = randomLayout(random);
        for (int step = 0; step < 20; ++step) {
            const Strings all = layout.allBundleIds();
            // Without apps the remainders below would divide by zero, and with fewer than two
            // lists there is no page to edit.
            if (all.empty() || layout.lists.size() < 2) break;
            const std::string id = random() % 10 ? all[random() % all.size()] : "ghost";
            const std::string other = all[random() % all.size()];
            // Runs from the dock at 0 to one past the last page, so some targets do not exist.
            const auto list = static_cast<std::int64_t>(random() % (layout.lists.size() + 1));
            // Indices reach 25, beyond the 24 slots of a page; one time in three no index is
            // given.
            const std::optional<std::int64_t> index =
                random() % 3 ? std::optional<std::int64_t>(random() % 26) : std::nullopt;
            const DropTarget target = random() % 2 ? DropTarget{DropTarget::Page{list, index}}
                                                   : DropTarget{DropTarget::Folder{{list, static_cast<std::int64_t>(random() % 8)}, index}};
            // Several apps at once, from anywhere (a mistake among them now and then).
            Strings several;
            // Drawn with repetition, so one id can appear twice in the same move.
            for (int k = 0, n = 2 + static_cast<int>(random() % 12); k < n; ++k) several.push_back(all[random() % all.size()]);
            if (random() % 8 == 0) several.push_back("ghost");
            const auto pages = static_cast<std::int64_t>(layout.lists.size());
            // Both positions can also be the dock or one past the last page.
            const std::int64_t from = static_cast<std::int64_t>(random() % (pages + 1)), to = static_cast<std::int64_t>(random() % (pages + 1));
            // Mostly moves; now and then a new page, a folder made by hand, a move of several
            // apps, a page moved or deleted, a folder of several apps.
            const unsigned kind = random() % 14;
            // Of the 14 kinds, 9 to 13 fall through to the single move at the end. The lambda runs
            // inside the try block below, so a refusal by any of these calls is caught there.
            const auto edit = [&] {
                if (kind == 0) return LayoutEditor::addPage(layout, HomeScreenGeometry::iPhone);
                if (kind <= 2) return LayoutEditor::makeFolder(id, other, "Folder", layout);
                if (kind <= 5) return LayoutEditor::moveApps(several, target, layout, HomeScreenGeometry::iPhone);
                if (kind == 6) return LayoutEditor::movePage(from, to, layout);
                if (kind == 7) return LayoutEditor::deletePage(from, layout);
                if (kind == 8) return LayoutEditor::makeFolder(several, "Folder", layout, HomeScreenGeometry::iPhone);
                return LayoutEditor::move(id, target, layout, HomeScreenGeometry::iPhone);
            };
            // A full copy taken before the edit, to compare with in both outcomes.
            const IconState before = layout;
            try {
                IconState after = edit();
                // Checked before `layout` is overwritten, since afterwards a change to the input
                // could no longer be seen.
                ASSERT_EQ(layout, before);
                ASSERT_FALSE(losesOrDuplicates(WritePreflight::check(before, after, HomeScreenGeometry::iPhone))) << round << "/" << step;
                ASSERT_EQ(overfullPages(after), std::vector<std::size_t>{}) << round << "/" << step;
                layout = std::move(after);
                ++moved;
            } catch (const EditError&) {
                // A refused edit must leave its input as it was, with nothing half done.
                ASSERT_EQ(layout, before);
            }
        }
    }
    // At most 3000 edits are tried, 150 rounds of 20. More than 500 must succeed, so that refusals
    // alone cannot pass the test.
    EXPECT_GT(moved, 500);
}
