/*
 * Checks the default groups and the rule tables that the classifier reads. Small JSON texts show
 * what RuleTables::parse accepts and which message it gives when it refuses. The tables delivered
 * with the program are then located and checked for completeness, so an edit to those data files
 * can fail here without any change in code. Loading from a folder that lacks the files must throw
 * and not yield empty tables.
 */
#include <gtest/gtest.h>

#include "Classifier/GroupDefinition.hpp"
#include "Classifier/RuleTables.hpp"

using namespace gridmoor;

// An id without a default name shows its own text, so games is called "games", while defaultName
// returns nothing for it and lets a caller tell the two apart.
TEST(GroupDefinition, NamesAndTheArchiveFolder) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"work", "Work"},   {"life", "Life & Family"}, {"money", "Money"},
        {"media", "Media & Social"}, {"dev", "Dev & Testing"}, {"archive", "Archive"}, {"games", "games"},
    };
    for (const auto& [id, name] : names) EXPECT_EQ(GroupDefinition{GroupID(id)}.name(), name) << id;
    EXPECT_EQ(GroupDefinition::defaultName(GroupID("games")), std::nullopt);

    // The order is part of the contract: the classifier test that removes the archive takes off
    // the last element.
    std::vector<std::string> order;
    for (const auto& g : GroupDefinition::defaults()) order.push_back(g.id.rawValue());
    EXPECT_EQ(order, (std::vector<std::string>{"work", "life", "money", "media", "dev", "archive"}));
    // With no groups at all the archive folder still gets its default name, so a caller need not
    // check for an empty list.
    EXPECT_EQ(archiveName({}), "Archive");
    EXPECT_EQ(archiveName(GroupDefinition::defaults()), "Archive");
}

// Unknown keys in a genre row, here "extra", are ignored, and a negative genre number is a valid
// key. Group texts are not checked against the groups on offer at this stage.
TEST(RuleTables, ParsesBothFiles) {
    const RuleTables tables = RuleTables::parse(R"({"com.a": "work", "com.b": "games"})",
                                                R"({"6015": {"name": "Finance", "group": "money", "extra": 1}, "-3": {"name": "x", "group": "y"}})");
    EXPECT_EQ(tables.bundleGroups.at("com.a"), GroupID::work);
    EXPECT_EQ(tables.bundleGroups.at("com.b"), GroupID("games"));  // any group text is kept
    EXPECT_EQ(tables.genreGroups.at(6015), (RuleTables::Genre{"Finance", GroupID::money}));
    EXPECT_EQ(tables.genreGroups.at(-3).name, "x");

    // Empty objects are valid tables. Only a wrong shape is an error.
    const RuleTables empty = RuleTables::parse("{}", "{}");
    EXPECT_TRUE(empty.bundleGroups.empty());
    EXPECT_TRUE(empty.genreGroups.empty());
}

// Each row spoils one of the two texts and leaves the other as a valid empty object, so the error
// can come from one place only. Keys are compared as numbers, so "7" and "+7" collide. The key
// with twenty nines does not fit into 64 bits and is refused like a key that is no number.
TEST(RuleTables, RefusesTablesOfTheWrongShape) {
    struct Case {
        const char* bundles;
        const char* genres;
        // Only a part of the message has to match. For the cut-off "{" this is just the file name,
        // as the rest comes from the JSON parser.
        const char* message;
    } cases[] = {
        {R"({"com.a": 3})", "{}", "the group of \"com.a\" is not a string"},
        {"[]", "{}", "bundle-groups.json: not an object"},
        {"{", "{}", "bundle-groups.json: "},
        {"{}", R"({"7": {"name": "a", "group": "b"}, "+7": {"name": "c", "group": "d"}})", "two keys denote the genre 7"},
        {"{}", R"({"x7": {"name": "a", "group": "b"}})", "\"x7\" is not a decimal integer"},
        {"{}", R"({"7x": {"name": "a", "group": "b"}})", "\"7x\" is not a decimal integer"},
        {"{}", R"({"": {"name": "a", "group": "b"}})", "\"\" is not a decimal integer"},
        {"{}", R"({"99999999999999999999": {"name": "a", "group": "b"}})", "is not a decimal integer"},
        {"{}", R"({"7": {"name": "a"}})", "needs a string \"name\" and a string \"group\""},
        {"{}", R"({"7": {"name": 1, "group": "b"}})", "needs a string"},
        {"{}", R"({"7": "media"})", "needs a string"},
    };
    for (const Case& c : cases) {
        try {
            RuleTables::parse(c.bundles, c.genres);
            // Reached only if parse did not throw. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "parsed " << c.genres;
        } catch (const RuleTablesError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Looks at the real data files, so it depends on the bundle lying where findBundle searches when
// the test program runs.
TEST(RuleTables, TheBundledTablesAreFoundBesideTheProgramAndComplete) {
    const auto bundle = RuleTables::findBundle();
    // Has to stop the test, since the next line dereferences the result.
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(bundle->filename(), "GridmoorKit_Classifier.bundle");

    const RuleTables& tables = RuleTables::bundled();
    for (std::int64_t genre = 6000; genre <= 6027; ++genre) {
        if (genre == 6019) continue;  // the App Store has no genre 6019
        EXPECT_TRUE(tables.genreGroups.contains(genre)) << genre;
    }
    // This whole range has to be mapped to media. The assertion comes first because at() would
    // throw on a missing genre and hide which number it was.
    for (std::int64_t genre = 7001; genre <= 7019; ++genre) {
        ASSERT_TRUE(tables.genreGroups.contains(genre)) << genre;
        EXPECT_EQ(tables.genreGroups.at(genre).group, GroupID::media) << genre;
    }
    EXPECT_EQ(tables.genreGroups.at(6026).group, GroupID::dev);
    // A lower bound and not an exact size, so that apps can be added to the list without touching
    // this test.
    EXPECT_GE(tables.bundleGroups.size(), 200u);
    // These are the six default groups. A row that points anywhere else would parse, but its apps
    // would come out as "Group deleted" for a user with the default groups.
    const std::set<GroupID> offered = {GroupID::work, GroupID::life, GroupID::money, GroupID::media, GroupID::dev, GroupID::archive};
    for (const auto& [id, group] : tables.bundleGroups) EXPECT_TRUE(offered.contains(group)) << id;
    for (const auto& [genre, row] : tables.genreGroups) EXPECT_TRUE(offered.contains(row.group)) << genre;
}

TEST(RuleTables, LoadingFromAFolderWithoutTheFilesFails) {
    EXPECT_THROW(RuleTables::load(std::filesystem::temp_directory_path() / "no-such-bundle"), RuleTablesError);
}
