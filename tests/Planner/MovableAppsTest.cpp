/*
 * Checks which apps an organise may move, and the AppInfo records and genres built from them. Apps
 * in the Dock or shown more than once stay fixed; the others are listed in reading order, through
 * folders within folders.
 */
#include <gtest/gtest.h>

#include "Planner/Composer.hpp"
#include "Planner/PurposePlan.hpp"
#include "support/LayoutBuilders.hpp"

using namespace gridmoor;
using namespace gridmoor::test;

TEST(MovableApps, EveryPageAppButTheDockAndTheTwiceShown) {
    plist::Value unnamed = plist::Dictionary{{"bundleIdentifier", "com.unnamed"}};
    const IconState layout = state({
        {app("com.dock"), folder("Dock folder", {{app("com.in.dock.folder")}})},
        {widget(), app("com.a"), folder("F", {{app("com.b"), folder("Inner", {{app("com.c")}})}, {app("com.twice")}}), unnamed},
        {app("com.twice"), app("com.dock"), app("com.in.dock.folder"), app("com.d")},
    });
    EXPECT_EQ(Composer::fixedBundleIds(layout),
              (std::unordered_set<std::string>{"com.dock", "com.in.dock.folder", "com.twice"}));
    // Order counts here: com.c, from the folder inside F, comes before com.unnamed, which stands
    // after F on the page.
    EXPECT_EQ(Composer::movableBundleIds(layout),
              (std::vector<std::string>{"com.a", "com.b", "com.c", "com.unnamed", "com.d"}));

    const std::vector<AppInfo> apps = movableApps(layout);
    ASSERT_EQ(apps.size(), 5u);
    EXPECT_EQ(apps[0], (AppInfo{"com.a", "com.a app", std::nullopt}));
    EXPECT_EQ(apps[3], (AppInfo{"com.unnamed", "com.unnamed", std::nullopt}));  // no name: its bundle id

    const std::unordered_map<std::string, AppGenre> genres = {{"com.d", AppGenre{"Games", {6014}}}};
    EXPECT_EQ(withGenres(apps, genres)[4].genre, (AppGenre{"Games", {6014}}));
    // Genres are matched by bundle id, so an app the map lacks keeps none.
    EXPECT_EQ(withGenres(apps, genres)[0].genre, std::nullopt);
}

TEST(MovableApps, OnlyWidgetsMeansNoApps) {
    EXPECT_TRUE(movableApps(state({{}, {widget(), widget()}})).empty());
}
