#include <gtest/gtest.h>

#include "LayoutModel/WritePreflight.hpp"
#include "support/LayoutBuilders.hpp"

using namespace gridmoor;
using namespace gridmoor::test;
using V = PreflightViolation;

namespace {

std::vector<plist::Array> pagesOf(int count, int appsEach) {
    std::vector<plist::Array> lists = {{}};
    for (int p = 0; p < count; ++p) lists.push_back(apps("p" + std::to_string(p) + ".", appsEach));
    return lists;
}

}  // namespace

TEST(WritePreflight, FindsEveryReasonNotToWrite) {
    struct Case {
        const char* name;
        std::vector<plist::Array> original;
        std::vector<plist::Array> target;
        std::vector<V> expected;
    };
    const std::vector<Case> cases = {
        {"same layout", {{app("a")}, {app("b"), widget()}}, {{app("a")}, {app("b"), widget()}}, {}},
        {"moving apps is fine", {{app("a")}, {app("b"), app("c")}},
         {{app("a")}, {folder("F", {{app("c")}})}, {app("b")}}, {}},
        {"one of two icons dropped", {{app("x")}, {app("x")}}, {{app("x")}, {}}, {V::MissingItems{{"x"}}}},
        {"app from nowhere", {{app("a")}}, {{app("a"), app("z"), app("m")}}, {V::DuplicateApps{{"m", "z"}}}},
        {"two widgets become one", {{}, {widget(), widget()}}, {{}, {widget()}}, {V::MissingOtherItems{2, 1}}},
        {"more widgets is fine", {{}, {widget()}}, {{}, {widget(), widget()}}, {}},
        {"dock of four", {apps("d", 4)}, {apps("d", 4)}, {}},
        {"dock of five", {apps("d", 5)}, {apps("d", 5)}, {V::DockOverflow{5}}},
        {"page 3 of 25", {{}, {}, {}, apps("a", 25)}, {{}, {}, {}, apps("a", 25)}, {V::PageOverflow{3, 25, 25}}},
        {"folder page 2 of 10", {{}, {folder("Big", {apps("a", 9), apps("b", 10)})}},
         {{}, {folder("Big", {apps("a", 9), apps("b", 10)})}}, {V::FolderPageOverflow{"Big", 1, 10}}},
        {"a large widget and 8 icons fill a page", {{}, {sizedWidget("large")}, apps("a", 8)},
         {{}, [] { auto p = apps("a", 8); p.insert(p.begin(), sizedWidget("large")); return p; }()}, {}},
        {"a large widget and 9 icons overflow it", {{}, {sizedWidget("large")}, apps("a", 9)},
         {{}, [] { auto p = apps("a", 9); p.insert(p.begin(), sizedWidget("large")); return p; }()},
         {V::PageOverflow{1, 10, 25}}},
        {"medium and two small widgets take 16 slots", {{}, {sizedWidget("medium"), sizedWidget("small"), sizedWidget("small")}, apps("a", 9)},
         {{}, [] { auto p = apps("a", 9); p.push_back(sizedWidget("medium")); p.push_back(sizedWidget("small")); p.push_back(sizedWidget("small")); return p; }()},
         {V::PageOverflow{1, 12, 25}}},
        {"fifteen pages", pagesOf(15, 1), pagesOf(15, 1), {}},
        {"sixteen pages", pagesOf(16, 1), pagesOf(16, 1), {V::TooManyPages{16}}},
        {"several, in order",
         {apps("d", 5), apps("a", 25), apps("b", 26)},
         {apps("d", 5), apps("a", 25), apps("b", 25)},
         {V::MissingItems{{"b25"}}, V::DockOverflow{5}, V::PageOverflow{1, 25, 25}, V::PageOverflow{2, 25, 25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WritePreflight::check(state(c.original), state(c.target), HomeScreenGeometry::iPhone), c.expected);
    }
}

// Knowing the phone's installed apps, an app on no page may come in once from the App Library;
// one the phone does not have, or a second icon of it, is still refused. "No app lost" stays.
TEST(WritePreflight, LetsAnInstalledAppComeInOnceFromTheAppLibrary) {
    const std::unordered_set<std::string> installed = {"a", "lib", "lib2"};
    struct Case {
        const char* name;
        std::vector<plist::Array> target;
        std::vector<V> expected;
    };
    const std::vector<Case> cases = {
        {"one from the library", {{app("a")}, {app("lib")}}, {}},
        {"two from the library, one in a folder", {{app("a")}, {app("lib"), folder("F", {{app("lib2")}})}}, {}},
        {"twice from the library", {{app("a")}, {app("lib"), app("lib")}}, {V::DuplicateApps{{"lib"}}}},
        {"not installed", {{app("a")}, {app("lib"), app("zz")}}, {V::NotInstalled{{"zz"}}}},
        {"a page app twice is still a duplicate", {{app("a")}, {app("a")}}, {V::DuplicateApps{{"a"}}}},
        {"a page app lost for a library one", {{}, {app("lib")}}, {V::MissingItems{{"a"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WritePreflight::check(state({{app("a")}}), state(c.target), HomeScreenGeometry::iPhone, installed), c.expected);
    }
    // Without the installed apps, nothing says the phone has one: refused as before.
    EXPECT_EQ(WritePreflight::check(state({{app("a")}}), state({{app("a")}, {app("lib")}}), HomeScreenGeometry::iPhone), (std::vector<V>{V::DuplicateApps{{"lib"}}}));
}

TEST(WritePreflight, MessagesAreTheUserTexts) {
    const std::vector<std::pair<V, std::string>> cases = {
        {V::MissingItems{{"a.b", "c.d"}}, "Apps from the original layout are missing: a.b, c.d"},
        {V::MissingOtherItems{2, 1}, "Widgets or other items went missing (2 → 1)"},
        {V::DuplicateApps{{"x"}}, "The same app appears twice: x"},
        {V::DockOverflow{5}, "The Dock has 5 items (max 4)"},
        {V::PageOverflow{3, 25, 25}, "Page 3 has 25 items (max 24)"},
        {V::PageOverflow{1, 10, 25}, "Page 1 has 10 items taking 25 spots (max 24)"},
        {V::FolderPageOverflow{"Work", 1, 10}, "Page 2 of folder “Work” has 10 items (max 9)"},
        {V::TooManyPages{16}, "There are 16 pages (max 15)"},
        {V::NotInstalled{{"com.gone"}}, "Apps that aren’t installed on your iPhone: com.gone"},
    };
    for (const auto& [violation, text] : cases) {
        EXPECT_EQ(violation.message(), text) << violation.caseName();
    }
}

TEST(WritePreflight, ChecksAgainstTheDevicesOwnLimits) {
    // A grid of 5 × 6 with a dock of 8, folders of 4 × 4 and 10 pages.
    HomeScreenGeometry grid = HomeScreenGeometry::iPhone;
    grid.columns = 5;
    grid.dockSlots = 8;
    grid.folderColumns = grid.folderRows = 4;
    grid.maxPages = 10;
    struct Case {
        const char* name;
        std::vector<plist::Array> layout;
        std::vector<V> expected;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a dock of eight and a page of thirty fit", {apps("d", 8), apps("a", 30)}, {}, ""},
        {"a dock of nine", {apps("d", 9)}, {V::DockOverflow{9, 8}}, "The Dock has 9 items (max 8)"},
        {"a page of thirty-one", {{}, apps("a", 31)}, {V::PageOverflow{1, 31, 31, 30}}, "Page 1 has 31 items (max 30)"},
        {"a folder page of sixteen fits, seventeen does not", {{}, {folder("F", {apps("a", 16), apps("b", 17)})}},
         {V::FolderPageOverflow{"F", 1, 17, 16}}, "Page 2 of folder “F” has 17 items (max 16)"},
        {"eleven pages", pagesOf(11, 1), {V::TooManyPages{11, 10}}, "There are 11 pages (max 10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<V> found = WritePreflight::check(state(c.layout), state(c.layout), grid);
        EXPECT_EQ(found, c.expected);
        if (!found.empty()) {
            EXPECT_EQ(found.front().message(), c.message);
        }
    }
}
