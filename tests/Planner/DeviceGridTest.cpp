// Composing, editing and checking a layout on the Home Screen the device reports: an iPad's
// 5 × 6 with its dock of 14 and folders of 4 × 4, and a zoomed iPhone's 4 × 5.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "LayoutModel/HomeScreenGrid.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "Planner/Composer.hpp"
#include "Planner/LayoutEditor.hpp"
#include "Planner/PageBudget.hpp"
#include "support/LayoutBuilders.hpp"

using namespace gridmoor;
using namespace gridmoor::test;
using Strings = std::vector<std::string>;
using Sizes = std::vector<std::size_t>;
using V = PreflightViolation;

namespace {

// An iPhone with Display Zoom: a row fewer than the plain iPhone's.
const HomeScreenGeometry zoomed = [] {
    HomeScreenGeometry g = HomeScreenGeometry::iPhone;
    g.rows = 5;
    return g;
}();

Strings ids(const std::string& prefix, int from, int to) {
    Strings out;
    for (int i = from; i < to; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// Pages of `perPage` apps named prefix0, prefix1, … holding `count` in all.
std::vector<plist::Array> pagesOfApps(const std::string& prefix, int count, int perPage) {
    std::vector<plist::Array> pages;
    for (int i = 0; i < count; ++i) {
        if (i % perPage == 0) pages.emplace_back();
        pages.back().push_back(app(prefix + std::to_string(i)));
    }
    return pages;
}

// A layout of these pages and an empty dock.
IconState withDock(std::vector<plist::Array> pages) {
    pages.insert(pages.begin(), plist::Array{});
    return state(std::move(pages));
}

Sizes pageSizes(const IconState& state) {
    Sizes out;
    for (const IconList& page : state.pages()) out.push_back(page.size());
    return out;
}

Sizes folderPageSizes(const IconItem& item) {
    Sizes out;
    if (const auto* folder = item.folder()) {
        for (const IconList& page : folder->pages) out.push_back(page.size());
    }
    return out;
}

Strings pageIds(const IconList& items) {
    Strings out;
    for (const IconItem& item : items) out.push_back(item.app() ? item.app()->bundleId : item.folder() ? "folder:" + item.folder()->name : "w");
    return out;
}

Strings sortedIds(const IconState& state) {
    Strings all = state.allBundleIds();
    std::sort(all.begin(), all.end());
    return all;
}

// Everything a composed target must be on `geometry`: written without a refusal, within its
// pages, each page standing within its rows as the device lays it out, every app once.
void expectHeld(const IconState& original, const IconState& target, const HomeScreenGeometry& geometry) {
    for (const PreflightViolation& v : WritePreflight::check(original, target, geometry)) ADD_FAILURE() << v.message();
    EXPECT_LE(target.pages().size(), static_cast<std::size_t>(geometry.maxPages));
    for (std::size_t list = 1; list < target.lists.size(); ++list) {
        EXPECT_LE(HomeScreenGrid::rowsReached(HomeScreenGrid::arrange(target.lists[list], geometry)), geometry.rows) << "page " << list;
    }
    EXPECT_EQ(sortedIds(target), sortedIds(original));
}

DropTarget toPage(std::int64_t list, std::optional<std::int64_t> index = std::nullopt) { return {DropTarget::Page{list, index}}; }
DropTarget toFolder(std::int64_t list, std::int64_t slot) { return {DropTarget::Folder{{list, slot}, std::nullopt}}; }

}  // namespace

// 95 apps loose, 40 in a folder, 20 left to the archive: pages, folder pages and the archive's
// pages all take the device's sizes.
TEST(DeviceGrid, TheComposerFillsPagesAndFoldersOfTheDevicesGrid) {
    const IconState layout = withDock(pagesOfApps("a", 155, 20));
    const std::vector<LayoutUnit> plan = {LayoutUnit::apps(ids("a", 0, 95)), LayoutUnit::folder("F", ids("a", 95, 135))};
    struct Case {
        const char* name;
        HomeScreenGeometry geometry;
        Sizes pages;  // the archive's page of its own last
        Sizes folder;
        Sizes archive;
    };
    const std::vector<Case> cases = {
        {"iPad", HomeScreenGeometry::iPad, {30, 30, 30, 6, 1}, {16, 16, 8}, {16, 4}},
        {"iPhone", HomeScreenGeometry::iPhone, {24, 24, 24, 24, 1}, {9, 9, 9, 9, 4}, {9, 9, 2}},
        {"zoomed iPhone", zoomed, {20, 20, 20, 20, 16, 1}, {9, 9, 9, 9, 4}, {9, 9, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IconState target = Composer{c.geometry, "Archive"}.compose(plan, layout);
        ASSERT_EQ(pageSizes(target), c.pages);
        const IconList& beforeArchive = target.lists[target.lists.size() - 2];
        EXPECT_EQ(folderPageSizes(beforeArchive.back()), c.folder);
        EXPECT_EQ(folderPageSizes(target.lists.back().front()), c.archive);
        expectHeld(layout, target, c.geometry);
    }
}

// A large widget (4 × 4) stays first on page 1: beside it a zoomed iPhone has one row of four,
// an iPhone two, an iPad the fifth column and two rows of five.
TEST(DeviceGrid, AWidgetLeavesThePageWhatItsRowsHold) {
    plist::Array first = {sizedWidget("large")};
    for (int i = 0; i < 4; ++i) first.push_back(app("b" + std::to_string(i)));
    plist::Array second;
    for (int i = 4; i < 20; ++i) second.push_back(app("b" + std::to_string(i)));
    const IconState layout = state({{}, first, second});
    const std::vector<std::pair<HomeScreenGeometry, Sizes>> cases = {
        {zoomed, {5, 16}},
        {HomeScreenGeometry::iPhone, {9, 12}},
        {HomeScreenGeometry::iPad, {15, 6}},
    };
    for (const auto& [geometry, expected] : cases) {
        SCOPED_TRACE(testing::Message() << geometry.columns << " × " << geometry.rows);
        const IconState target = Composer{geometry, "Archive"}.compose({LayoutUnit::apps(ids("b", 0, 20))}, layout);
        EXPECT_EQ(pageSizes(target), expected);
        EXPECT_EQ(pageIds(target.lists[1]).front(), "w");
        expectHeld(layout, target, geometry);
    }
}

// 600 apps in 12 groups of 50, a page each: two iPad pages a group would be 24, so every group
// keeps 29 loose and its other 21 go into a folder of its name, the 30th slot.
TEST(DeviceGrid, SixHundredAppsOnAnIPadComposeWithinItsPages) {
    std::vector<plist::Array> pages;
    std::vector<LayoutUnit> plan;
    for (int group = 0; group < 12; ++group) {
        const std::string prefix = "g" + std::to_string(group) + ".";
        for (plist::Array& page : pagesOfApps(prefix, 50, 30)) pages.push_back(std::move(page));
        plan.push_back(LayoutUnit::newPage());
        plan.push_back(LayoutUnit::apps(ids(prefix, 0, 50)));
    }
    const IconState layout = withDock(std::move(pages));
    ASSERT_EQ(layout.allBundleIds().size(), 600u);
    const Gathering byGroup{[](const std::string& id) { return "G" + id.substr(1, id.find('.') - 1); }, false};

    std::size_t gathered = 0;
    const IconState target = composeWithinPages(Composer{HomeScreenGeometry::iPad, "Archive"}, plan, layout, byGroup, &gathered);
    expectHeld(layout, target, HomeScreenGeometry::iPad);
    EXPECT_EQ(gathered, 12u * 21u);
    ASSERT_EQ(pageSizes(target), Sizes(12, 30));
    for (std::size_t list = 1; list < target.lists.size(); ++list) {
        SCOPED_TRACE(list);
        const IconItem& last = target.lists[list].back();
        ASSERT_NE(last.folder(), nullptr);
        EXPECT_EQ(last.folder()->name, "G" + std::to_string(list - 1));
        EXPECT_EQ(folderPageSizes(last), (Sizes{16, 5}));
    }
}

TEST(DeviceGrid, ThePreflightHoldsEachDeviceToItsOwnLimits) {
    const auto pages = [](int count) {
        std::vector<plist::Array> lists = pagesOfApps("p", count, 1);
        lists.insert(lists.begin(), plist::Array{});
        return lists;
    };
    plist::Array widgetAndFive = {sizedWidget("large")};
    for (int i = 0; i < 5; ++i) widgetAndFive.push_back(app("w" + std::to_string(i)));
    struct Case {
        const char* name;
        HomeScreenGeometry geometry;
        std::vector<plist::Array> layout;
        std::vector<V> expected;
    };
    const std::vector<Case> cases = {
        {"an iPad's dock of 14", HomeScreenGeometry::iPad, {apps("d", 14)}, {}},
        {"an iPad's dock of 15", HomeScreenGeometry::iPad, {apps("d", 15)}, {V::DockOverflow{15, 14}}},
        {"an iPad's page of 30", HomeScreenGeometry::iPad, {{}, apps("a", 30)}, {}},
        {"an iPad's page of 31", HomeScreenGeometry::iPad, {{}, apps("a", 31)}, {V::PageOverflow{1, 31, 31, 30}}},
        {"an iPad's folder page of 16", HomeScreenGeometry::iPad, {{}, {folder("F", {apps("f", 16)})}}, {}},
        {"an iPad's folder page of 17", HomeScreenGeometry::iPad, {{}, {folder("F", {apps("f", 17)})}}, {V::FolderPageOverflow{"F", 0, 17, 16}}},
        {"an iPad's 16 pages", HomeScreenGeometry::iPad, pages(16), {V::TooManyPages{16, 15}}},
        {"an iPhone's dock of 5", HomeScreenGeometry::iPhone, {apps("d", 5)}, {V::DockOverflow{5, 4}}},
        {"a zoomed iPhone's page of 20", zoomed, {{}, apps("a", 20)}, {}},
        {"a zoomed iPhone's page of 21", zoomed, {{}, apps("a", 21)}, {V::PageOverflow{1, 21, 21, 20}}},
        {"a zoomed iPhone's widget and 5 apps", zoomed, {{}, widgetAndFive}, {V::PageOverflow{1, 6, 21, 20}}},
        {"the same on an iPhone", HomeScreenGeometry::iPhone, {{}, widgetAndFive}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WritePreflight::check(state(c.layout), state(c.layout), c.geometry), c.expected);
    }
}

TEST(DeviceGrid, TheEditorKeepsTheDevicesCapacity) {
    const IconState iPad = state({{}, apps("a", 29), {app("b"), app("c"), folder("F", {apps("f", 16)})}});
    // The thirtieth slot of an iPad page takes a drop; a folder of 17 there has pages of 16 and 1.
    const IconState thirty = LayoutEditor::move("b", toPage(1), iPad, HomeScreenGeometry::iPad);
    EXPECT_EQ(pageSizes(thirty), (Sizes{30, 2}));
    EXPECT_EQ(folderPageSizes(LayoutEditor::move("a0", toFolder(2, 2), iPad, HomeScreenGeometry::iPad).lists[2][2]), (Sizes{16, 1}));

    // Six apps onto a zoomed iPhone's page of 16: four fill it, two start the page after it.
    const IconState sixteen = state({{}, apps("a", 16), apps("b", 10)});
    const IconState flowed = LayoutEditor::moveApps(ids("b", 4, 10), toPage(1), sixteen, zoomed);
    EXPECT_EQ(pageIds(flowed.lists[1]).back(), "b7");
    EXPECT_EQ(pageIds(flowed.lists[2]), (Strings{"b8", "b9", "b0", "b1", "b2", "b3"}));

    // A zoomed iPhone's 15 pages, the last one short of full by one.
    const IconState full = withDock(pagesOfApps("z", 299, 20));
    ASSERT_EQ(full.pages().size(), 15u);
    plist::Array widgetAndFour = {sizedWidget("large")};
    for (int i = 0; i < 4; ++i) widgetAndFour.push_back(app("w" + std::to_string(i)));
    const IconState widgetPage = state({{}, widgetAndFour, {app("x")}});

    struct Case {
        const char* name;
        std::function<IconState()> edit;
        EditError::Case expected;
    };
    const std::vector<Case> cases = {
        {"onto an iPad's page of 30", [&] { return LayoutEditor::move("c", toPage(1), thirty, HomeScreenGeometry::iPad); },
         EditError::PageFull{1, 30}},
        {"onto a zoomed iPhone's page of 20",
         [&] { return LayoutEditor::move("b0", toPage(1), state({{}, apps("a", 20), {app("b0")}}), zoomed); }, EditError::PageFull{1, 20}},
        {"onto a zoomed iPhone's page its widget and 4 apps fill", [&] { return LayoutEditor::move("x", toPage(1), widgetPage, zoomed); },
         EditError::PageFull{1, 20}},
        {"a 16th page on an iPad", [&] { return LayoutEditor::addPage(withDock(pagesOfApps("p", 15, 1)), HomeScreenGeometry::iPad); },
         EditError::TooManyPages{15}},
        {"two apps past a zoomed iPhone's last page",
         [&] { return LayoutEditor::moveApps({"z0", "z1"}, toPage(15), full, zoomed); }, EditError::NoRoom{15, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.edit();
            ADD_FAILURE() << "not refused";
        } catch (const EditError& e) {
            EXPECT_EQ(e, EditError(c.expected)) << e.description();
        }
    }
    // The same edits an iPhone's 4 × 6 takes: its grid, not the zoomed one, was asked.
    EXPECT_NO_THROW(LayoutEditor::move("x", toPage(1), widgetPage, HomeScreenGeometry::iPhone));
    EXPECT_NO_THROW(LayoutEditor::moveApps({"z0", "z1"}, toPage(15), full, HomeScreenGeometry::iPhone));
}
