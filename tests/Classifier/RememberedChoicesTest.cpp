// The user's earlier choices: first among the rules, and kept in a file that a damage never
// lets block organising.

#include <gtest/gtest.h>

#include <fstream>

#include "Classifier/RememberedChoices.hpp"
#include "Classifier/RuleClassifier.hpp"
#include "support/ScratchDir.hpp"

using namespace gridmoor;
using Reason = ClassificationReason;

// Classifies five apps in one call, each with a different kind of earlier choice, and compares
// group and reason text by position. The expected list therefore follows the order of the apps,
// not that of the remembered entries.
TEST(RememberedChoices, AnEarlierChoiceOfAGroupComesBeforeEveryRule) {
    // The tables would send com.known.app to money and both apps with genre 6014 to media, so the
    // remembered group of the first two has a rule to win against, while com.kept shows what the
    // genre alone gives.
    const RuleTables tables = RuleTables::parse(R"({"com.known.app": "money"})", R"({"6014": {"name": "Games", "group": "media"}})");
    const RememberedChoices remembered = {
        {"com.known.app", {GroupID::work, ""}},          // beats the known-app list
        {"com.game", {GroupID::life, ""}},               // beats the genre
        {"com.apple.tips", {GroupID::life, ""}},         // beats the archive of Apple apps
        {"com.kept", {std::nullopt, "Kids"}},            // a folder: the rules still place it
        {"com.gone", {GroupID("games"), ""}},            // a group no longer on offer
    };
    const std::vector<AppInfo> apps = {
        {"com.known.app", "Known", std::nullopt}, {"com.game", "Game", AppGenre{"Games", {6014}}},
        {"com.apple.tips", "Tips", std::nullopt}, {"com.kept", "Kept", AppGenre{"Games", {6014}}},
        {"com.gone", "Gone", std::nullopt},
    };
    // The default groups contain no games, so the last app ends without a group. Its reason still
    // names the remembered id, and no later rule is tried for it.
    const Classification result = RuleClassifier(tables, remembered).classify(apps, GroupDefinition::defaults());
    const std::vector<std::pair<std::optional<GroupID>, std::string>> expected = {
        {GroupID::work, "Your earlier choice"}, {GroupID::life, "Your earlier choice"}, {GroupID::life, "Your earlier choice"},
        {GroupID::media, "App Store genre: Games"}, {std::nullopt, "Group deleted (games)"},
    };
    // Stops here on a size mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(result.assignments.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.assignments[i].group, expected[i].first) << apps[i].bundleId;
        EXPECT_EQ(result.assignments[i].reason.description(), expected[i].second) << apps[i].bundleId;
    }
}

// Walks one file through its whole life in order: absent, saved, damaged in several ways, replaced
// by a folder, and saved again. Each stage starts from what the previous one left on disk.
TEST(RememberedChoices, TheFileKeepsThemAndADamagedOneIsSetAside) {
    gridmoor::test::ScratchDir scratch("choices");
    const ChoicesFile file(scratch.path() / "Arranzo" / "choices.json");
    EXPECT_EQ(file.load().choices, RememberedChoices{});  // none yet
    EXPECT_FALSE(file.load().setAside);

    // One entry has only a group and the other only a folder name, so the round trip covers both
    // forms of a choice.
    const RememberedChoices choices = {{"com.example.bank", {GroupID::money, ""}}, {"com.example.game", {std::nullopt, "Kids"}}};
    file.save(choices);
    EXPECT_EQ(file.load().choices, choices);

    // Overwrites the file and removes the .damaged copy of the round before, so that finding one
    // later proves that this load made it. The temporary stream closes at the end of its
    // statement, so the text is on disk before the load.
    const auto damage = [&](const std::string& text) {
        std::ofstream(file.path(), std::ios::trunc) << text;
        std::filesystem::remove(file.path().string() + ".damaged");
    };
    // In turn: JSON cut off in the middle, a list instead of an object, a foreign format name, a
    // group that is a number, and an entry with neither group nor folder.
    for (const char* text : {"{\"format\": \"arranzo-choices\", \"choices\": {\"com.a\": {\"grou", "[1, 2]",
                             R"({"format": "other", "choices": {}})", R"({"format": "arranzo-choices", "choices": {"com.a": {"group": 3}}})",
                             R"({"format": "arranzo-choices", "choices": {"com.a": {}}})"}) {
        damage(text);
        const ChoicesFile::Loaded loaded = file.load();
        EXPECT_TRUE(loaded.setAside) << text;
        EXPECT_TRUE(loaded.choices.empty()) << text;
        EXPECT_FALSE(std::filesystem::exists(file.path())) << text;
        EXPECT_TRUE(std::filesystem::exists(file.path().string() + ".damaged")) << text;
        // The first load moved the file away, so a second one finds nothing and reports the same
        // as a fresh start.
        EXPECT_FALSE(file.load().setAside) << "set aside once: " << text;
    }
    // Unreadable (a folder where the file should be): set aside too.
    std::filesystem::create_directories(file.path());
    // The last round of the loop left a .damaged file, which is cleared before the folder is set
    // aside under that name.
    std::filesystem::remove_all(file.path().string() + ".damaged");
    EXPECT_TRUE(file.load().setAside);
    file.save(choices);  // and the next choices are kept again
    EXPECT_EQ(file.load().choices, choices);
}
