#include <gtest/gtest.h>

#include "LayoutModel/LayoutDiff.hpp"
#include "support/LayoutBuilders.hpp"

using namespace gridmoor;
using namespace gridmoor::test;
using Strings = std::vector<std::string>;

namespace gridmoor {
void PrintTo(const LayoutDiff& d, std::ostream* os) {
    const auto list = [&](const char* name, const Strings& items) {
        *os << name << ": [";
        for (const auto& i : items) *os << i << ";";
        *os << "] ";
    };
    list("added", d.added);
    list("missing", d.missing);
    list("moved", d.moved);
    list("reordered", d.reordered);
}
}  // namespace gridmoor

TEST(Placements, ContainersNameEveryFolderOnTheWayDown) {
    const IconState s = state({
        {app("dock.app")},
        {app("p1")},
        {folder("N", {{app("a")}, {app("b")}}), app("c"),
         folder("N", {{app("d"), folder("Inner", {{app("e")}})}})},
    });
    std::vector<std::pair<std::string, std::string>> got;
    for (const Placement& p : s.placements()) got.emplace_back(p.key, p.container);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"dock.app", "dock"},
        {"p1", "page 1"},
        {"folder:N", "page 2"},
        {"a", "page 2/folder N#0/page 0"},
        {"b", "page 2/folder N#0/page 1"},
        {"c", "page 2"},
        {"folder:N#1", "page 2"},
        {"d", "page 2/folder N#1/page 0"},
        {"folder:Inner", "page 2/folder N#1/page 0"},
        {"e", "page 2/folder N#1/page 0/folder Inner#0/page 0"},
    };
    EXPECT_EQ(got, expected);
}

TEST(Placements, LaterIconsOfAnAppGetNumberedKeys) {
    const IconState s = state({{app("x")}, {app("x"), folder("F", {{app("x")}})}});
    Strings keys;
    for (const Placement& p : s.placements()) keys.push_back(p.key);
    EXPECT_EQ(keys, (Strings{"x", "x#1", "folder:F", "x#2"}));
}

TEST(LayoutDiff, ReportsWhatTheReadBackChanged) {
    const auto base = [] {
        return std::vector<plist::Array>{
            {app("dock1")},
            {app("a"), app("b"), app("c"), widget()},
            {app("d"), folder("Work", {{app("w1"), app("w2")}})},
        };
    };
    struct Case {
        const char* name;
        std::vector<plist::Array> actual;
        LayoutDiff expected;
    };
    std::vector<Case> cases;
    cases.push_back({"identical", base(), {}});
    {
        auto l = base();
        l[2].push_back(app("new"));
        cases.push_back({"phone added an app", l, LayoutDiff{}});
        cases.back().expected.added = {"new"};
    }
    {
        auto l = base();
        std::swap(l[1][0], l[1][1]);
        cases.push_back({"swap on page 1", l, {}});
        cases.back().expected.reordered = {"page 1"};
    }
    {
        auto l = base();
        l[1].erase(l[1].begin());
        l[2].insert(l[2].begin() + 1, app("a"));
        cases.push_back({"move from page 1 to page 2", l, {}});
        cases.back().expected.moved = {"a"};
    }
    {
        auto l = base();
        l[2][1] = folder("Office", {{app("w1"), app("w2")}});
        cases.push_back({"renamed folder", l, {}});
        cases.back().expected.moved = {"w1", "w2"};
    }
    {
        auto l = base();
        l[1].pop_back();
        cases.push_back({"widget lost", l, {}});
    }
    {
        auto l = base();
        l[1].erase(l[1].begin() + 2);
        cases.push_back({"app missing", l, {}});
        cases.back().expected.missing = {"c"};
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayoutDiff diff(state(base()), state(c.actual));
        EXPECT_EQ(diff, c.expected);
        EXPECT_EQ(diff.isEmpty(), c.expected == LayoutDiff{});
    }
}

TEST(LayoutDiff, OneOfTwoIconsDroppedIsMissingOnce) {
    const IconState expected = state({{app("x")}, {app("x"), app("y")}});
    const IconState actual = state({{app("x")}, {app("y")}});
    const LayoutDiff diff(expected, actual);
    EXPECT_EQ(diff.missing, (Strings{"x"}));
    EXPECT_TRUE(diff.added.empty());
    EXPECT_TRUE(diff.moved.empty());
}

TEST(LayoutDiff, ReorderedContainersAreSortedAscending) {
    const IconState expected = state({{app("d1"), app("d2")}, {app("a"), app("b")}, {app("c"), app("e")}});
    const IconState actual = state({{app("d2"), app("d1")}, {app("b"), app("a")}, {app("e"), app("c")}});
    EXPECT_EQ(LayoutDiff(expected, actual).reordered, (Strings{"dock", "page 1", "page 2"}));
}
