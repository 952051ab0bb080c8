#include <gtest/gtest.h>

#include "Planner/Find.hpp"
#include "support/LayoutBuilders.hpp"

using namespace gridmoor;
using namespace gridmoor::test;

namespace {

plist::Value named(const std::string& id, const std::string& name) {
    return plist::Dictionary{{"bundleIdentifier", id}, {"displayName", name}};
}

}  // namespace

TEST(Find, MatchesNamesAndBundleIdsInLayoutOrder) {
    plist::Array nine = apps("filler", 9);
    const IconState layout = state({{named("com.apple.mobilesafari", "Safari")},
                                    {named("com.spotify.client", "Spotify"), sizedWidget("small")},
                                    {folder("Fun", {nine, {named("com.example.cafe", "Café Finder")}}), named("org.sun", "Sunny")}});
    struct Case {
        const char* query;
        std::vector<FindMatch> expected;
    };
    const FindMatch safari{"com.apple.mobilesafari", std::nullopt, std::nullopt, 0};
    const FindMatch spotify{"com.spotify.client", 0, std::nullopt, 0};
    const FindMatch cafe{"com.example.cafe", 1, FolderPath{2, 0}, 1};  // on the folder's second page
    const FindMatch sunny{"org.sun", 1, std::nullopt, 0};
    const std::vector<Case> cases = {
        {"safari", {safari}},             // the Dock counts, case folded
        {"CAFE", {cafe}},                 // accents folded
        {"  café ", {cafe}},              // spaces at the ends ignored
        {"com.spotify", {spotify}},       // by bundle id
        {"c", {safari, spotify, cafe}},   // in the order of the layout, into the folder where it stands
        {"sun", {sunny}},
        {"widget", {}},                   // widgets are no apps
        {"", {}},
        {"nothing like it", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(findApps(layout, c.query), c.expected) << c.query;
}
