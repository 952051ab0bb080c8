// Sorting from A to Z: the built-in name order, and the plan of the demo phone with its
// development and archive folders.

#include <gtest/gtest.h>

#include <algorithm>

#include "Files/Files.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "LayoutModel/Walk.hpp"
#include "Planner/AlphabeticalPlan.hpp"
#include "Planner/Composer.hpp"
#include "Planner/PurposePlan.hpp"

using namespace gridmoor;

TEST(AlphabeticalPlan, TheBuiltInOrderFoldsCaseAndAccentsAndCountsNumbers) {
    struct Case {
        const char* first;
        const char* second;
        int sign;  // of foldedNameOrder(first, second)
    };
    const Case cases[] = {
        {"apple", "Banana", -1},          // case folded
        {"Éclair", "Ecole", -1},          // the accent does not put it after every E
        {"eclair", "Éclair", -1},         // then as written
        {"Ærø", "Aerz", -1},              // æ as two letters
        {"Straße", "Strasse", 1},         // ß as ss, then as written
        {"Łódź", "Lodz", 1},
        {"App 2", "App 10", -1},          // numbers by value
        {"App 007", "App 7", -1},         // equal values: as written
        {"Zoë", "zoe", -1},
        {"카카오톡", "Zoom", 1},          // other scripts after Latin, in code point order
        {"Same", "Same", 0},
        {"\xFF\xFE broken", "a", 1},      // bytes that are no UTF-8 still order
    };
    for (const Case& c : cases) {
        const int order = foldedNameOrder(c.first, c.second);
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.first << " / " << c.second;
        EXPECT_EQ((foldedNameOrder(c.second, c.first) > 0) - (foldedNameOrder(c.second, c.first) < 0), -c.sign) << c.first;
    }
}

TEST(AlphabeticalPlan, SortsTheDemoPhoneWithItsDevAndArchiveFolders) {
    const IconState layout = decodeLayout(readFile(std::string(ARRANZO_SOURCE_DIR) + "/fixtures/current_raw.json"));
    const auto& groups = GroupDefinition::defaults();
    const SortableApps sortable = SortableApps::of(layout, groups);
    ASSERT_FALSE(sortable.dev.empty());
    ASSERT_FALSE(sortable.archive.empty());
    const DevFolder dev{GroupDefinition{GroupID::dev}.name(), sortable.dev};
    const auto units = alphabeticalUnits(sortable.apps, dev, foldedNameOrder);
    ASSERT_EQ(units.size(), 2u);

    const IconState target = Composer{HomeScreenGeometry::iPhone, archiveName(groups)}.compose(units, layout);
    std::unordered_map<std::string, std::string> names;
    for (const AppInfo& app : movableApps(layout)) names.emplace(app.bundleId, app.displayName);
    // The loose apps on the pages, in page order, are the sortable ones by name.
    std::vector<std::string> loose;
    for (const IconList& page : target.pages()) {
        for (const IconItem& item : page) {
            if (const auto id = item.bundleId(); id && names.contains(*id)) loose.push_back(*id);
        }
    }
    ASSERT_EQ(loose.size(), sortable.apps.size());
    EXPECT_TRUE(std::is_sorted(loose.begin(), loose.end(), [&](const std::string& a, const std::string& b) {
        return foldedNameOrder(names[a], names[b]) < 0;
    }));
    EXPECT_EQ(names[loose.front()], "1Password");
    // The development apps in their folder, the archive apps in the archive folder.
    std::unordered_map<std::string, std::vector<std::string>> folders;
    for (const FolderEntry& f : target.folders()) {
        for (const IconList& page : f.pages) forEachBundleId(page, [&](const std::string& id) { folders[std::string(f.name)].push_back(id); });
    }
    EXPECT_EQ(folders["Dev & Testing"], sortable.dev);
    for (const std::string& id : sortable.archive) {
        const auto& archived = folders["Archive"];
        EXPECT_NE(std::find(archived.begin(), archived.end(), id), archived.end()) << id;
    }
}
