// The user's own folders through every organise, and what a hand move teaches.

#include <gtest/gtest.h>

#include <set>

#include "AppCatalog/ITunesLookup.hpp"
#include "Classifier/RuleClassifier.hpp"
#include "Files/Files.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "Localization/Text.hpp"
#include "Planner/AlphabeticalPlan.hpp"
#include "Planner/ColorOrganization.hpp"
#include "Planner/PageBudget.hpp"
#include "Planner/PurposeOrganization.hpp"
#include "Planner/PurposePlan.hpp"
#include "Planner/UserFolders.hpp"
#include "support/LayoutBuilders.hpp"

using namespace gridmoor;
using namespace gridmoor::test;
using Strings = std::vector<std::string>;
using Reason = ClassificationReason;

namespace {

const Reason table{Reason::Table{}};
const Reason none{Reason::Unclassified{{UnclassifiedCause::NoGenre{}}}};

// A folder's apps page by page, as the layout holds them.
std::vector<Strings> folderPages(const IconState& state, const std::string& name, std::size_t nth = 0) {
    for (const FolderEntry& folder : state.folders()) {
        if (folder.name != name || nth-- > 0) continue;
        std::vector<Strings> pages;
        for (const IconList& page : folder.pages) {
            Strings ids;
            for (const IconItem& item : page) ids.push_back(item.app() ? item.app()->bundleId : "(other)");
            pages.push_back(ids);
        }
        return pages;
    }
    return {};
}

// The page (list number) and slot of the item named `name`: a folder's name or an app's id.
std::pair<std::size_t, std::size_t> placeOf(const IconState& state, const std::string& name) {
    for (std::size_t list = 1; list < state.lists.size(); ++list) {
        for (std::size_t slot = 0; slot < state.lists[list].size(); ++slot) {
            const IconItem& item = state.lists[list][slot];
            if ((item.folder() && item.folder()->name == name) || (item.app() && item.app()->bundleId == name)) return {list, slot};
        }
    }
    return {0, 0};
}

}  // namespace

TEST(UserFolders, TheNamesArranzoGivesAndTheUsersOwn) {
    const auto& groups = GroupDefinition::defaults();
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Work", true},   {"Media & Social 2", true}, {"Archive", true}, {"Dev & Testing", true}, {"Other", true},
        {"Blue", true},   {"Black & Grey 3", true},   {"White", true},   {"A–C", true},           {"#", true},
        {"M", true},      {"É–Ö", true},              {"Kids", false},   {"Games", false},        {"Work stuff", false},
        {"Work 2b", false}, {"A-C", false},           {"🎮", false},     {"Folder", false},       {"2", false},
        {"", false},
    };
    for (const auto& [name, arranzos] : cases) EXPECT_EQ(isArranzoFolderName(name, groups), arranzos) << name;
}

TEST(UserFolders, ArranzosNamesInEveryLanguageItSpeaksStayArranzos) {
    // The test catalogues: German names "Media & Social" and "Other", Arabic "Work" and "Blue".
    knowLanguagesIn(std::filesystem::path(ARRANZO_BINARY_DIR) / "test-locale");
    const auto& groups = GroupDefinition::defaults();
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Medien & Soziales", true}, {"Medien & Soziales 2", true}, {"Sonstiges", true}, {"العمل", true},
        {"أزرق 3", true},            {"Media & Social", true},      {"Spiele", false},   {"Medien", false},
    };
    for (const char* language : {"", "de"}) {  // written yesterday in German, read today in English, and back
        SCOPED_TRACE(language);
        useLanguages({language}, std::filesystem::path(ARRANZO_BINARY_DIR) / "test-locale");
        for (const auto& [name, arranzos] : cases) EXPECT_EQ(isArranzoFolderName(name, groups), arranzos) << name;
    }
    // Keep My Folders keeps only the user's.
    const IconState layout = state({{}, {folder("Medien & Soziales 2", {{app("a"), app("b")}}), folder("Spiele", {{app("c"), app("d")}})}});
    const std::vector<LayoutUnit::Folder> kept = userFolders(layout, groups);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().name, "Spiele");
    useLanguages({}, {});
    knowLanguagesIn({});
}

TEST(UserFolders, KeptWholeWithEverythingInThem) {
    // "Kids" has a sparse second page, a web clip and an app that also stands in the dock; "Work"
    // is a folder Arranzo made, rebuilt as before; an empty folder of the user's is no unit.
    const plist::Value clip = plist::Dictionary{{"iconType", "custom"}, {"webClipIdentifier", "clip"}};
    const IconState layout = state({
        {app("dockApp")},
        {folder("Kids", {{app("k1"), clip, app("k2")}, {app("k3"), app("dockApp")}}), folder("Work", {{app("w1")}}), app("loose")},
        {folder("Empty", {{}}), folder("Trip", {{app("t1")}})},
    });
    const auto folders = userFolders(layout, GroupDefinition::defaults());
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], (LayoutUnit::Folder{"Kids", {"k1", "k2", "k3"}, LayoutUnit::Place{1, 0}}));
    EXPECT_EQ(folders[1], (LayoutUnit::Folder{"Trip", {"t1"}, LayoutUnit::Place{2, 1}}));
    EXPECT_EQ(appsIn(folders), (std::set<std::string>{"k1", "k2", "k3", "t1"}));

    // Composed elsewhere in a plan, Kids keeps its pages, its web clip and the app it shares with
    // the dock, and nothing of it stays behind on its old page; an app the plan took out of it
    // goes where the plan put it, and one it gained follows on its last page.
    LayoutUnit::Folder kids = folders[0];
    std::erase(kids.apps, "k2");
    kids.apps.push_back("loose");
    const IconState target = Composer{HomeScreenGeometry::iPhone, "Archive"}.compose(
        {LayoutUnit::apps({"w1", "k2"}), LayoutUnit::newPage(), LayoutUnit{kids}, LayoutUnit{folders[1]}}, layout);
    EXPECT_EQ(folderPages(target, "Kids"), (std::vector<Strings>{{"k1", "(other)"}, {"k3", "dockApp", "loose"}}));
    EXPECT_EQ(target.lists[1].size(), 2u);  // w1 and k2
    EXPECT_TRUE(WritePreflight::check(layout, target, HomeScreenGeometry::iPhone).empty());
    // Named twice, a folder's contents come once.
    const IconState twice = Composer{HomeScreenGeometry::iPhone, "Archive"}.compose({LayoutUnit{folders[1]}, LayoutUnit{LayoutUnit::Folder{"Trip", {}, folders[1].source}}}, layout);
    EXPECT_EQ(twice.allBundleIds().size(), layout.allBundleIds().size());
}

TEST(UserFolders, TheMajorityGroupTiesToTheFirstApp) {
    const Classification c{{{"w1", GroupID::work, table}, {"w2", GroupID::work, table}, {"m1", GroupID::media, table},
                            {"m2", GroupID::media, table}, {"u1", std::nullopt, none}, {"u2", std::nullopt, none}}};
    const struct {
        Strings apps;
        std::optional<GroupID> expected;
    } cases[] = {
        {{"m1", "w1", "w2"}, GroupID::work},
        {{"m1", "w1"}, GroupID::media},
        {{"w1", "m1", "m2", "w2"}, GroupID::work},
        {{"u1", "u2", "w1"}, std::nullopt},
    };
    for (const auto& [apps, expected] : cases) {
        EXPECT_EQ(majorityGroup(LayoutUnit::Folder{"F", apps, {}}, c), expected) << ::testing::PrintToString(apps);
    }
}

TEST(UserFolders, KeptFoldersStandWithTheirGroupInThePurposePlans) {
    const Classification c{{{"w1", GroupID::work, table}, {"k1", GroupID::media, table}, {"k2", GroupID::work, table},
                            {"m1", GroupID::media, table}, {"a1", GroupID::archive, table}, {"x1", GroupID::archive, table},
                            {"u1", std::nullopt, none}}};
    const LayoutUnit::Folder kids{"Kids", {"k1", "k2"}, {}};  // a tie: the first app's group
    const LayoutUnit::Folder old{"Old", {"x1"}, {}};           // the archive's: after the unclassified
    const auto& groups = GroupDefinition::defaults();
    EXPECT_EQ(layoutUnits(c, groups, {kids, old}),
              (std::vector<LayoutUnit>{LayoutUnit::newPage(), LayoutUnit::apps({"w1"}), LayoutUnit::newPage(), LayoutUnit{kids},
                                       LayoutUnit::apps({"m1"}), LayoutUnit::newPage(), LayoutUnit::apps({"u1"}), LayoutUnit{old}}));
    EXPECT_EQ(folderUnits(c, groups, "Other", HomeScreenGeometry::iPhone, {kids, old}),
              (std::vector<LayoutUnit>{LayoutUnit::folder("Work", {"w1"}), LayoutUnit::folder("Media & Social", {"m1"}), LayoutUnit{kids},
                                       LayoutUnit::folder("Other", {"u1"}), LayoutUnit{old}, LayoutUnit::folder("Archive", {"a1"})}));
}

TEST(UserFolders, AFolderStandsWhereItsFirstAppSorts) {
    const LayoutUnit::Folder kids{"Kids", {"b", "z"}, {}};
    EXPECT_EQ(withFoldersAtTheirFirstApps({LayoutUnit::apps({"a", "b", "c"}), LayoutUnit::newPage(), LayoutUnit::apps({"d"})}, {kids}),
              (std::vector<LayoutUnit>{LayoutUnit::apps({"a"}), LayoutUnit{kids}, LayoutUnit::apps({"c"}), LayoutUnit::newPage(),
                                       LayoutUnit::apps({"d"})}));

    // From A to Z a folder sorts by its own name, not its first app's.
    const std::vector<AppInfo> apps = {{"zebra", "Zebra", std::nullopt}, {"apple", "Apple", std::nullopt}};
    const LayoutUnit::Folder named{"Kids", {"zzz"}, {}};
    EXPECT_EQ(alphabeticalUnits(apps, {named}, DevFolder{"Dev & Testing", {}}, foldedNameOrder),
              (std::vector<LayoutUnit>{LayoutUnit::apps({"apple"}), LayoutUnit{named}, LayoutUnit::apps({"zebra"})}));
}

TEST(UserFolders, RememberedAppsJoinTheirFolderAtItsEnd) {
    Strings nine;
    for (int i = 0; i < 9; ++i) nine.push_back("k" + std::to_string(i));
    const std::vector<LayoutUnit::Folder> folders = {{"Kids", nine, {}}, {"Trip", {"t1"}, {}}};
    const RememberedChoices remembered = {
        {"game", {std::nullopt, "Kids"}},   // joins Kids at its end
        {"t1", {std::nullopt, "Kids"}},     // stays in Trip, a kept folder it stands in
        {"bank", {std::nullopt, "Gone"}},   // no such folder: its group takes it
        {"map", {GroupID::life, ""}},       // a group choice is the classifier's
        {"absent", {std::nullopt, "Trip"}}, // not among the movable apps
    };
    std::set<std::string> added;
    const auto result = withRememberedApps(folders, remembered, {"bank", "game", "map", "t1"}, HomeScreenGeometry::iPhone, &added);
    EXPECT_EQ(result[0].apps.back(), "game");
    EXPECT_EQ(result[1].apps, Strings{"t1"});
    EXPECT_EQ(added, std::set<std::string>{"game"});
}

TEST(UserFolders, EveryOrganiseOfTheDemoPhoneKeepsTheUsersFoldersWhole) {
    const IconState layout = decodeLayout(readFile(std::string(ARRANZO_SOURCE_DIR) + "/fixtures/current_raw.json"));
    const GenreMap genres = parseLookupResponse(readFile(std::string(ARRANZO_SOURCE_DIR) + "/fixtures/itunes-lookup.json"));
    const auto& groups = GroupDefinition::defaults();
    const Composer composer{HomeScreenGeometry::iPhone, archiveName(groups)};
    // "Utilities" mixes Apple apps of several groups on two pages, "Photo" holds Media apps
    // alone; "Work" and "Money" are names Arranzo gives, and are rebuilt.
    const std::vector<LayoutUnit::Folder> kept = userFolders(layout, groups);
    Strings names;
    for (const auto& folder : kept) names.push_back(folder.name);
    ASSERT_EQ(names, (Strings{"Utilities", "Photo", "Travel", "Games", "Games"}));
    ASSERT_EQ(folderPages(layout, "Utilities").size(), 2u);

    const Classification classification = RuleClassifier(RuleTables::bundled()).classify(withGenres(movableApps(layout), genres), groups);
    const Gathering gathering = purposeGathering(classification, groups, otherFolderName());
    const auto png = [](const std::string& id) -> std::optional<Bytes> {
        try {
            return readFile(std::string(ARRANZO_SOURCE_DIR) + "/fixtures/icons/" + id + ".png");
        } catch (const FileError&) {
            return std::nullopt;
        }
    };
    const ColorOrganization byColor = ColorOrganization::make(layout, groups, png, nullptr, kept);
    SortableApps sortable = SortableApps::of(layout, groups, appsIn(kept));
    const Gathering initials = alphabeticalGathering(sortable.apps);
    const std::vector<std::pair<std::string, IconState>> targets = {
        {"by purpose", composeWithinPages(composer, layoutUnits(classification, groups, kept), layout, gathering)},
        {"into folders", composeWithinPages(composer, folderUnits(classification, groups, otherFolderName(), HomeScreenGeometry::iPhone, kept), layout, gathering)},
        {"by colour", composeWithinPages(composer, byColor.layoutUnits(), layout, colorGathering(byColor.result))},
        {"from A to Z", composeWithinPages(composer,
                                           alphabeticalUnits(sortable.apps, kept, DevFolder{"Dev & Testing", sortable.dev}, foldedNameOrder),
                                           layout, initials)},
    };
    for (const auto& [mode, target] : targets) {
        for (const PreflightViolation& v : WritePreflight::check(layout, target, HomeScreenGeometry::iPhone)) ADD_FAILURE() << mode << ": " << v.message();
        // Whole: Utilities with the web clip on its second page.
        for (const char* name : {"Utilities", "Photo", "Travel"}) EXPECT_EQ(folderPages(target, name), folderPages(layout, name)) << mode;
        // Two folders of one name: by name, their order is their first apps'.
        std::set<std::vector<Strings>> games = {folderPages(target, "Games", 0), folderPages(target, "Games", 1)};
        EXPECT_EQ(games, (std::set<std::vector<Strings>>{folderPages(layout, "Games", 0), folderPages(layout, "Games", 1)})) << mode;
        EXPECT_EQ(target.otherItemCount(), layout.otherItemCount()) << mode;
        EXPECT_TRUE(folderPages(target, "Money").empty() || folderPages(target, "Money") != folderPages(layout, "Money")) << mode;
    }

    // By purpose, each folder opens the pages of the group most of its apps are in: the first
    // app after it is of that group.
    const IconState& byPurpose = targets[0].second;
    for (const LayoutUnit::Folder& folder : {kept[0], kept[1]}) {
        const auto [page, slot] = placeOf(byPurpose, folder.name);
        const IconItem::App* next = nullptr;
        for (std::size_t at = slot + 1; !next && at < byPurpose.lists[page].size(); ++at) next = byPurpose.lists[page][at].app();
        ASSERT_NE(next, nullptr) << folder.name;
        EXPECT_EQ(classification.group(next->bundleId), majorityGroup(folder, classification)) << folder.name;
    }
    EXPECT_EQ(majorityGroup(kept[1], classification), GroupID::media);

    // From A to Z the folders stand among the apps by their names: "Photo" after the last app
    // before P.
    const IconState& byName = targets[3].second;
    const auto [namePage, nameSlot] = placeOf(byName, "Photo");
    ASSERT_GT(nameSlot, 0u);
    const IconItem& before = byName.lists[namePage][nameSlot - 1];
    ASSERT_TRUE(before.displayName());
    EXPECT_LT(foldedNameOrder(*before.displayName(), "Photo"), 0);
}

TEST(UserFolders, AHandMoveTeachesTheGroupThatHoldsTheMajorityWhereItLands) {
    const Classification c{{{"w1", GroupID::work, table}, {"w2", GroupID::work, table}, {"w3", GroupID::work, table},
                            {"m1", GroupID::media, table}, {"m2", GroupID::media, table}, {"moved", GroupID::media, table},
                            {"also", GroupID::money, table}, {"u1", std::nullopt, none}, {"u2", std::nullopt, none}}};
    const struct {
        const char* what;
        IconState written;
        std::optional<RememberedChoice> expected;
    } cases[] = {
        {"a page of work apps", state({{}, {app("w1"), app("moved"), app("w2"), app("m1")}}), RememberedChoice{GroupID::work, ""}},
        {"the other moved apps not counted", state({{}, {app("w1"), app("moved"), app("also")}}), RememberedChoice{GroupID::work, ""}},
        {"no group holds more than half", state({{}, {app("w1"), app("moved"), app("m1")}}), std::nullopt},
        {"most are unclassified", state({{}, {app("w1"), app("moved"), app("u1"), app("u2")}}), std::nullopt},
        {"a folder Arranzo made", state({{}, {folder("Work", {{app("w1"), app("w2")}, {app("moved")}}), app("m1"), app("m2")}}),
         RememberedChoice{GroupID::work, ""}},
        {"the user's own folder", state({{}, {folder("Kids", {{app("m1"), app("moved")}}), app("w1")}}),
         RememberedChoice{std::nullopt, "Kids"}},
        {"alone on a page", state({{}, {app("w1")}, {app("moved")}}), std::nullopt},
    };
    for (const auto& [what, written, expected] : cases) {
        const RememberedChoices learned = learnedChoices(written, {"moved", "also"}, c, GroupDefinition::defaults());
        const auto found = learned.find("moved");
        EXPECT_EQ(found == learned.end() ? std::nullopt : std::optional(found->second), expected) << what;
    }

    // Put back where the rules put it, an app's earlier choice is forgotten.
    RememberedChoices stored = {{"moved", {GroupID::work, ""}}, {"other", {GroupID::life, ""}}};
    remember(stored, {{"moved", {GroupID::media, ""}}, {"new", {std::nullopt, "Kids"}}}, c);
    EXPECT_EQ(stored, (RememberedChoices{{"other", {GroupID::life, ""}}, {"new", {std::nullopt, "Kids"}}}));
}

// What a purpose organise tells of the user's earlier choices: each app placed by one counts
// once, whether a choice sorted it into a group or into a kept folder by name; with the user's
// folders not kept, an app remembered into a folder counts only if the choice also sorted it.
TEST(UserFolders, APurposeOrganiseCountsEachRememberedAppOnce) {
    const IconState layout = state({{}, {app("bank"), app("game"), folder("Trip", {{app("t1")}})}});
    const std::vector<AppInfo> apps = {{"bank", "Bank", std::nullopt}, {"game", "Game", std::nullopt}, {"t1", "T1", std::nullopt}};
    const auto& groups = GroupDefinition::defaults();
    struct Case {
        const char* what;
        RememberedChoices choices;
        bool keepFolders;
        std::size_t remembered;
    };
    const std::vector<Case> cases = {
        {"no choices", {}, true, 0},
        {"a group chosen", {{"bank", {GroupID::work, ""}}}, true, 1},
        {"a kept folder chosen", {{"game", {std::nullopt, "Trip"}}}, true, 1},
        {"a folder chosen, folders not kept", {{"game", {std::nullopt, "Trip"}}}, false, 0},
        {"both kinds", {{"bank", {GroupID::work, ""}}, {"game", {std::nullopt, "Trip"}}}, true, 2},
        {"an app already in the kept folder sorted by a choice", {{"t1", {GroupID::work, ""}}}, true, 0},
    };
    for (const Case& c : cases) {
        const PurposeOrganization sorted = PurposeOrganization::make(layout, apps, groups, c.choices, c.keepFolders, HomeScreenGeometry::iPhone);
        EXPECT_EQ(sorted.remembered, c.remembered) << c.what;
        EXPECT_EQ(sorted.kept.empty(), !c.keepFolders) << c.what;
        // The plan holds every app once, in pages or folders alike.
        for (const bool intoFolders : {false, true}) {
            std::multiset<std::string> planned;
            for (const LayoutUnit& unit : sorted.units(groups, intoFolders, HomeScreenGeometry::iPhone)) {
                if (const auto* loose = std::get_if<LayoutUnit::Apps>(&unit.unit)) planned.insert(loose->bundleIds.begin(), loose->bundleIds.end());
                if (const auto* folder = std::get_if<LayoutUnit::Folder>(&unit.unit)) planned.insert(folder->apps.begin(), folder->apps.end());
            }
            EXPECT_EQ(planned, (std::multiset<std::string>{"bank", "game", "t1"})) << c.what << (intoFolders ? " in folders" : "");
        }
    }
}
