/*
 * Runs RuleClassifier over a small set of tables and checks the group, the reason and the reason's
 * wording for each case. The main test puts its cases into a single batch, because one rule looks
 * at which other apps are installed; the cases are thus not independent of each other. Later tests
 * cover the order of test suffixes, a group that is not on offer, and repeated or absent apps. The
 * last one builds a Classification by hand and checks its queries without running a classifier.
 */
#include <gtest/gtest.h>

#include "Classifier/RuleClassifier.hpp"

using namespace gridmoor;
using Reason = ClassificationReason;

namespace {

// Two rows point at groups that the defaults do not offer: com.gone.app at games and genre 6000 at
// nowhere. Parsing keeps them, and only classification turns them into a "Group deleted" reason,
// so both are needed by the cases below.
RuleTables tables() {
    return RuleTables::parse(
        R"({"com.apple.mobilemail": "work", "com.known.app": "money", "com.gone.app": "games"})",
        R"({"6015": {"name": "Finance", "group": "money"},
            "6014": {"name": "Games", "group": "media"},
            "6026": {"name": "Developer Tools", "group": "dev"},
            "6000": {"name": "Business", "group": "nowhere"}})");
}

// Derives the display name from the id, so "com.x" is named "com.x name". Leaving out the genre is
// how a case describes an app that was not found on the App Store.
AppInfo app(std::string id, std::optional<AppGenre> genre = std::nullopt) {
    return AppInfo{id, id + " name", std::move(genre)};
}

// The order of the ids matters, since the first one found in the table decides. The primary name
// shows up only when no id is mapped, as in "No group for genre Stickers"; otherwise the reason
// takes its name from the table, which is why "Primary" appears in no expected text.
AppGenre genre(std::vector<std::int64_t> ids, std::string primary = "Primary") { return AppGenre{std::move(primary), std::move(ids)}; }

// Wraps a cause in the two layers that a Reason needs, so that it can be compared with the reason
// of an assignment that has no group.
Reason unclassified(UnclassifiedCause cause) { return Reason{Reason::Unclassified{std::move(cause)}}; }

}  // namespace

// Each case sets a rule against those that would also match. com.acme.ledger.beta has the Finance
// genre and still goes to dev by its suffix, and com.apple.tool.debug goes to dev and not to the
// archive. Since all cases share one batch, a new id that equals another one plus a test suffix
// would change the result of that other case.
TEST(RuleClassifier, TheFirstMatchingRuleDecides) {
    struct Case {
        const char* name;
        AppInfo app;
        // Empty means that the app is expected to stay without a group; the reason then has to be
        // an Unclassified one.
        std::optional<GroupID> group;
        Reason reason;
        // The wording is checked apart from the reason, because two equal reasons say nothing
        // about the text that is shown for them.
        const char* text;
    };
    const std::vector<Case> cases = {
        {"known app list", app("com.known.app", genre({6014})), GroupID::money, Reason{Reason::Table{}}, "Known app list"},
        {"table beats Apple", app("com.apple.mobilemail"), GroupID::work, Reason{Reason::Table{}}, "Known app list"},
        {"test suffix", app("com.acme.ledger.beta", genre({6015})), GroupID::dev, Reason{Reason::BundlePattern{"beta"}},
         "Bundle ID ends with .beta"},
        {"Apple app with a test suffix", app("com.apple.tool.debug"), GroupID::dev, Reason{Reason::BundlePattern{"debug"}},
         "Bundle ID ends with .debug"},
        {"id without dots is its own last piece", app("staging"), GroupID::dev, Reason{Reason::BundlePattern{"staging"}},
         "Bundle ID ends with .staging"},
        {"trailing dots are dropped", app("com.acme.app.test.."), GroupID::dev, Reason{Reason::BundlePattern{"test"}},
         "Bundle ID ends with .test"},
        {"capital Beta is no suffix", app("com.acme.app.Beta", genre({6015})), GroupID::money, Reason{Reason::Genre{"Finance"}},
         "App Store genre: Finance"},
        {"test build installed", app("com.acme.ledger", genre({6015})), GroupID::dev,
         Reason{Reason::TestVariantOf{"com.acme.ledger.beta"}}, "Test build installed (com.acme.ledger.beta)"},
        {"Apple app", app("com.apple.Preferences"), GroupID::archive, Reason{Reason::AppleSystem{}}, "Built-in Apple app"},
        {"primary genre", app("com.game", genre({6014, 6015})), GroupID::media, Reason{Reason::Genre{"Games"}},
         "App Store genre: Games"},
        {"secondary genre", app("com.tool", genre({9999, 6026})), GroupID::dev,
         Reason{Reason::SecondaryGenre{"Developer Tools"}}, "App Store secondary genre: Developer Tools"},
        {"first genre found stops the walk, even off offer", app("com.biz", genre({6000, 6015})), std::nullopt,
         unclassified({UnclassifiedCause::GroupRemoved{GroupID("nowhere")}}), "Group deleted (nowhere)"},
        {"table group off offer", app("com.gone.app"), std::nullopt,
         unclassified({UnclassifiedCause::GroupRemoved{GroupID("games")}}), "Group deleted (games)"},
        {"no genre in the table", app("com.odd", genre({1, 2}, "Stickers")), std::nullopt,
         unclassified({UnclassifiedCause::UnmappedGenre{"Stickers"}}), "No group for genre Stickers"},
        {"empty genre list", app("com.odd2", genre({}, "Weather")), std::nullopt,
         unclassified({UnclassifiedCause::UnmappedGenre{"Weather"}}), "No group for genre Weather"},
        {"not on the App Store", app("com.private"), std::nullopt, unclassified({UnclassifiedCause::NoGenre{}}),
         "Not found on the App Store"},
        {"empty bundle id", app(""), std::nullopt, unclassified({UnclassifiedCause::NoGenre{}}), "Not found on the App Store"},
    };
    std::vector<AppInfo> apps;
    for (const Case& c : cases) apps.push_back(c.app);
    apps.push_back(app("com.acme.ledger.beta"));  // installed, so the release build above goes to dev

    // All apps go in together: com.acme.ledger has the Finance genre and would land in money if
    // its beta were not in the same list.
    const Classification result = RuleClassifier(tables()).classify(apps, GroupDefinition::defaults());
    // The batch holds one app more than there are cases, so the size is compared with apps while
    // the loop stops at cases.
    ASSERT_EQ(result.assignments.size(), apps.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Adds the name of the case to any failure below, since the line number alone is the same
        // for all of them.
        SCOPED_TRACE(cases[i].name);
        const Assignment& a = result.assignments[i];
        EXPECT_EQ(a.bundleId, cases[i].app.bundleId);
        EXPECT_EQ(a.group, cases[i].group);
        EXPECT_EQ(a.reason, cases[i].reason);
        EXPECT_EQ(a.reason.description(), cases[i].text);
    }
}

// The apps list test, dev and alpha in this order, yet com.x is explained by com.x.alpha. The
// winner follows the classifier's own order of suffixes and not the order of the installed apps.
TEST(RuleClassifier, TestSuffixesAreTriedInTheirOrder) {
    const auto result = RuleClassifier(tables()).classify(
        {app("com.x"), app("com.x.test"), app("com.x.dev"), app("com.x.alpha")}, GroupDefinition::defaults());
    EXPECT_EQ(result.assignments[0].reason, (Reason{Reason::TestVariantOf{"com.x.alpha"}}));
}

// A rule that matches is final even if its group is not on offer: the Apple app stays without a
// group and the reason names the archive.
TEST(RuleClassifier, AppleAppsWithoutTheArchiveOnOffer) {
    std::vector<GroupDefinition> groups = GroupDefinition::defaults();
    // Relies on the archive being the last of the default groups. If another group were added
    // after it, this would remove the wrong one.
    groups.pop_back();  // no archive
    const auto result = RuleClassifier(tables()).classify({app("com.apple.camera")}, groups);
    EXPECT_EQ(result.assignments[0].group, std::nullopt);
    EXPECT_EQ(result.assignments[0].reason.description(), "Group deleted (archive)");
}

// The result has one assignment for each entry passed in, not for each distinct id, so a repeated
// app appears twice with equal content.
TEST(RuleClassifier, RepeatedAndMissingApps) {
    const RuleClassifier classifier(tables());
    const auto twice = classifier.classify({app("com.game", genre({6014})), app("com.game", genre({6014}))}, GroupDefinition::defaults());
    EXPECT_EQ(twice.assignments[0], twice.assignments[1]);
    const auto none = classifier.classify({}, GroupDefinition::defaults());
    EXPECT_TRUE(none.assignments.empty());
    // With no assignments the ratio is defined as 0, where a plain division would be 0 by 0.
    EXPECT_EQ(none.classifiedRatio(), 0.0);
}

// The list has "a" twice with different groups and "b" without one, so that each query has to show
// how it treats a repeated id and a missing group.
TEST(Classification, Queries) {
    const Classification c{{
        {"a", GroupID::work, Reason{Reason::Table{}}},
        {"b", std::nullopt, unclassified({UnclassifiedCause::NoGenre{}})},
        {"c", GroupID::work, Reason{Reason::Table{}}},
        {"a", GroupID::media, Reason{Reason::Table{}}},
    }};
    EXPECT_EQ(c.group("a"), GroupID::work);  // the first assignment counts
    EXPECT_EQ(c.group("b"), std::nullopt);
    EXPECT_EQ(c.group("zz"), std::nullopt);
    // Ids come back in the order of the assignments. "a" is listed through its first entry; the
    // second one belongs to media.
    EXPECT_EQ(c.bundleIds(GroupID::work), (std::vector<std::string>{"a", "c"}));
    ASSERT_EQ(c.unclassified().size(), 1u);
    EXPECT_EQ(c.unclassified()[0].bundleId, "b");
    // Three of the four assignments have a group, and both entries for "a" count: 3 / 4 = 0.75.
    EXPECT_DOUBLE_EQ(c.classifiedRatio(), 0.75);
    // "a" as work matches. "b" has no group, "c" is work where life is wanted, and the second "a"
    // is media, so one of four agrees.
    const auto agreement = c.agreement({{"a", GroupID::work}, {"b", GroupID::life}, {"c", GroupID::life}, {"x", GroupID::work}});
    EXPECT_EQ(agreement, (Classification::Agreement{1, 4}));  // each assignment counts: "a" agrees as work, not as media
}
