// Plans within the phone's limits: the folders plan, the gathering of loose apps into folders
// when the pages run short, and every organise of the demo phone and of a heavy user's phone.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <unordered_set>

#include "AppCatalog/ITunesLookup.hpp"
#include "Classifier/RuleClassifier.hpp"
#include "Files/Files.hpp"
#include "LayoutModel/HomeScreenGrid.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "LayoutModel/Walk.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "Planner/AlphabeticalPlan.hpp"
#include "Planner/ColorPlan.hpp"
#include "Planner/PageBudget.hpp"
#include "Planner/PurposePlan.hpp"
#include "support/LayoutBuilders.hpp"

using namespace gridmoor;
using namespace gridmoor::test;
using Strings = std::vector<std::string>;
using Reason = ClassificationReason;

namespace {

// The tests below share this composer. "Archive" is also the folder name that the last test looks
// for.
const Composer composer{HomeScreenGeometry::iPhone, "Archive"};

Strings ids(const std::string& prefix, int count) {
    Strings out;
    for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// The plan's units as text: "apps(n)", "Name(n)" for a folder, "|" for a page break.
Strings shape(const std::vector<LayoutUnit>& units) {
    Strings out;
    for (const LayoutUnit& unit : units) {
        if (const auto* run = std::get_if<LayoutUnit::Apps>(&unit.unit)) {
            out.push_back("apps(" + std::to_string(run->bundleIds.size()) + ")");
        } else if (const auto* folder = std::get_if<LayoutUnit::Folder>(&unit.unit)) {
            out.push_back(folder->name + "(" + std::to_string(folder->apps.size()) + ")");
        } else {
            // Whatever is neither a run of apps nor a folder is shown as a page break.
            out.push_back("|");
        }
    }
    return out;
}

// Everything a target of an organise must be: written without a refusal, every page standing
// within its rows as the phone arranges it, no folder past the phone's folder pages.
void expectHeld(const IconState& layout, const IconState& target, const std::string& what) {
    // Each violation is reported with its own message, so one failing plan lists everything the
    // check objects to and not just the first thing.
    for (const PreflightViolation& v : WritePreflight::check(layout, target, HomeScreenGeometry::iPhone)) ADD_FAILURE() << what << ": " << v.message();
    EXPECT_LE(target.pages().size(), static_cast<std::size_t>(HomeScreenGeometry::iPhone.maxPages)) << what;
    // Starts at 1 to leave out the Dock, which is list 0 and is not laid out in the rows of a
    // page.
    for (std::size_t list = 1; list < target.lists.size(); ++list) {
        // Counting items would not be enough, because a widget covers several cells. The items are
        // arranged on the grid first, and the lowest row they reach is compared.
        EXPECT_LE(HomeScreenGrid::rowsReached(HomeScreenGrid::arrange(target.lists[list], HomeScreenGeometry::iPhone)), HomeScreenGeometry::iPhone.rows) << what << ", page " << list;
    }
    for (const FolderEntry& folder : target.folders()) EXPECT_LE(folder.pages.size(), 15u) << what << ": " << folder.name;
}

}  // namespace

TEST(FoldersPlan, EachGroupInAFolderThenOtherThenDevelopmentAndArchive) {
    const Reason table{Reason::Table{}};
    const Reason none{Reason::Unclassified{{UnclassifiedCause::NoGenre{}}}};
    std::vector<Assignment> assignments = {{"d1", GroupID::dev, table}, {"w1", GroupID::work, table}, {"u1", std::nullopt, none},
                                           {"a1", GroupID::archive, table}, {"w2", GroupID::work, table}};
    // 140 apps are five more than a folder takes, so the group is cut into 135 and 5, and the
    // second folder gets the number 2 after its name.
    for (const std::string& id : ids("m", 140)) assignments.push_back({id, GroupID::media, table});
    const std::vector<LayoutUnit> units = folderUnits(Classification{assignments}, GroupDefinition::defaults(), "Other", HomeScreenGeometry::iPhone);
    // The order comes from the groups, not from the assignments: d1 is first in the input, yet its
    // folder stands behind "Other", which holds the unclassified u1. w1 and w2 meet in one folder
    // although other apps stand between them.
    EXPECT_EQ(shape(units), (Strings{"Work(2)", "Media & Social(135)", "Media & Social 2(5)", "Other(1)", "Dev & Testing(1)", "Archive(1)"}));
}

TEST(PageBudget, GathersWhatDoesNotFitIntoFoldersAfterTheLooseApps) {
    // The label is the first letter in upper case, so an id must not be empty. With false, each
    // label gets a folder of its own.
    const auto byPrefix = Gathering{[](const std::string& id) { return std::string(1, static_cast<char>(std::toupper(id[0]))); }, false};
    // The same labels, but with true neighbouring labels may share one folder, named from its
    // first to its last label.
    const auto byRange = Gathering{byPrefix.label, true};
    Strings letters;
    for (const char* prefix : {"a", "b", "c", "d"}) {
        for (const std::string& id : ids(prefix, 5)) letters.push_back(id);
    }
    struct Case {
        const char* what;
        std::vector<LayoutUnit> units;
        // The spots a run may take, its loose apps and the folders made from it counted together.
        // A folder the plan brought itself is not counted.
        std::size_t keep;
        const Gathering& gathering;
        Strings expected;
    };
    // Each gathered folder costs a spot. Ten apps in 4 spots leave 3 loose and put 7 in a folder.
    // Twenty letters in 8 spots leave the five a's loose beside three folders; by ranges one
    // folder is enough, so 7 stay loose and 13 go into B–D. For 300 apps the limit of 135 forces
    // three folders even though only 2 spots are given. In the last row the plan already has a
    // folder "M", so the gathered one becomes "M 2".
    const Case cases[] = {
        {"a run that fits stays", {LayoutUnit::apps(ids("m", 4))}, 4, byPrefix, {"apps(4)"}},
        {"one label: loose, then its folder", {LayoutUnit::apps(ids("m", 10))}, 4, byPrefix, {"apps(3)", "M(7)"}},
        {"nothing loose", {LayoutUnit::apps(ids("m", 10))}, 0, byPrefix, {"M(10)"}},
        {"a folder per label", {LayoutUnit::apps(letters)}, 8, byPrefix, {"apps(5)", "B(5)", "C(5)", "D(5)"}},
        {"ranges of labels", {LayoutUnit::apps(letters)}, 8, byRange, {"apps(7)", "B–D(13)"}},
        {"a folder holds 135 at most", {LayoutUnit::apps(ids("m", 300))}, 2, byPrefix, {"M(135)", "M 2(135)", "M 3(30)"}},
        {"breaks, plan folders and names stay apart",
         {LayoutUnit::newPage(), LayoutUnit::apps(ids("m", 6)), LayoutUnit::folder("M", {"x"}), LayoutUnit::newPage(), LayoutUnit::apps(ids("m", 2))},
         3, byPrefix, {"|", "apps(2)", "M 2(4)", "M(1)", "|", "apps(2)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(shape(gathered(c.units, c.keep, c.gathering, HomeScreenGeometry::iPhone)), c.expected) << c.what;
}

TEST(PageBudget, TheDemoPhoneByPurposeAndIntoFolders) {
    const IconState layout = decodeLayout(readFile(std::string(ARRANZO_SOURCE_DIR) + "/fixtures/current_raw.json"));
    const Bytes lookup = readFile(std::string(ARRANZO_SOURCE_DIR) + "/fixtures/itunes-lookup.json");
    const auto& groups = GroupDefinition::defaults();
    const Classification classification =
        RuleClassifier(RuleTables::bundled()).classify(withGenres(movableApps(layout), parseLookupResponse(lookup)), groups);
    const Gathering gathering = purposeGathering(classification, groups, "Other");
    const auto movable = Composer::movableBundleIds(layout);

    // By purpose: fewer pages than the 12 it took while page 1 kept its widgets alone, and the
    // first page holds the first group's apps beside its widget.
    std::size_t gatheredApps = 1;
    // gatheredApps starts at 1 so that the 0 expected below can only come from the call having
    // written it.
    const IconState byPurpose = composeWithinPages(composer, layoutUnits(classification, groups), layout, gathering, &gatheredApps);
    expectHeld(layout, byPurpose, "by purpose");
    EXPECT_EQ(byPurpose.pages().size(), 11u);
    EXPECT_EQ(gatheredApps, 0u);  // it fits loose
    const auto firstPage = byPurpose.lists[1];
    EXPECT_GE(std::count_if(firstPage.begin(), firstPage.end(), [](const IconItem& item) { return item.app() != nullptr; }), 12);
    EXPECT_EQ(classification.group(*firstPage[1].bundleId()), GroupID::work);

    // Into folders: every movable app in a folder named after its group, the folders side by
    // side on page 1; the pages after it keep only the widgets and the apps that stay put.
    const IconState intoFolders = composeWithinPages(composer, folderUnits(classification, groups, "Other", HomeScreenGeometry::iPhone), layout, gathering);
    expectHeld(layout, intoFolders, "into folders");
    EXPECT_EQ(intoFolders.pages().size(), 7u);  // page 1, and the six other pages that hold widgets
    std::map<std::string, std::size_t> sizes;
    Strings inFolders;
    Strings onPageOne;
    for (const IconItem& item : intoFolders.lists[1]) {
        // Widgets and loose apps on page 1 are passed over, so only the folders and their order
        // are compared.
        if (const auto* folder = item.folder()) onPageOne.push_back(folder->name);
    }
    for (const FolderEntry& folder : intoFolders.folders()) {
        // The comma runs both steps for each id: it is collected, and the folder's count goes up.
        // Counts are kept by name, so two folders with the same name would be added together.
        for (const IconList& page : folder.pages) forEachBundleId(page, [&](const std::string& id) { inFolders.push_back(id), ++sizes[std::string(folder.name)]; });
    }
    EXPECT_EQ(onPageOne, (Strings{"Work", "Life & Family", "Money", "Media & Social", "Dev & Testing", "Archive"}));
    EXPECT_EQ(sizes, (std::map<std::string, std::size_t>{{"Work", 28}, {"Life & Family", 31}, {"Money", 13},
                                                         {"Media & Social", 50}, {"Dev & Testing", 11}, {"Archive", 1}}));
    std::sort(inFolders.begin(), inFolders.end());
    Strings expected = movable;
    std::sort(expected.begin(), expected.end());
    // Both lists are sorted because the plan changes the order. Being lists and not sets, they
    // differ as soon as an app is lost, placed twice, or put in a folder without being movable.
    EXPECT_EQ(inFolders, expected);
}

namespace {

// A heavy user's phone: 15 full pages, a widget on every third, 30 folders, about 600 apps,
// with names, genres and icon colours of every kind.
struct HeavyPhone {
    IconState layout;
    // Genres and palettes are kept by bundle id and have gaps, so the plans also meet apps without
    // a genre or without colours.
    GenreMap genres;
    std::unordered_map<std::string, IconPalette> palettes;
};

HeavyPhone heavyPhone() {
    // The fixed seed gives the same phone on each run. The draws are reduced with % because the
    // standard fixes the numbers of mt19937 but not those of the library's distributions. Adding
    // or reordering a draw changes all that follows.
    std::mt19937 random(574);
    HeavyPhone phone;
    int next = 0;
    static const std::int64_t genreIds[] = {6000, 6002, 6003, 6005, 6007, 6008, 6011, 6012, 6013, 6014, 6015, 6016, 6017, 6024, 6026};
    const auto newApp = [&] {
        const std::string id = "com.vendor" + std::to_string(next % 41) + ".app" + std::to_string(next);
        static const char* const starts[] = {"Alpha", "bravo", "Écho", "Delta", "42 Things", "카카오", "Zulu", "Mike", "Sierra", "Tango"};
        // next goes up only here, after the id was built from it, so the id and the name of an app
        // carry the same number and no two apps share an id.
        const std::string name = std::string(starts[random() % 10]) + " " + std::to_string(next++);
        // Nine apps in ten get a genre; when the draw is a multiple of ten the app has none.
        if (random() % 10) phone.genres[id] = AppGenre{"", {genreIds[random() % 15]}};
        // In the same way, nineteen in twenty get a palette.
        if (random() % 20) {
            IconPalette palette;
            palette.background = RGB{(random() % 100) / 100.0, (random() % 100) / 100.0, (random() % 100) / 100.0};
            palette.accent = RGB{(random() % 100) / 100.0, 0.2, 0.3};
            phone.palettes[id] = palette;
        }
        return plist::Value(plist::Dictionary{{"bundleIdentifier", id}, {"displayName", name}});
    };
    // List 0 is the Dock with four apps, which no plan may move.
    std::vector<plist::Array> lists{{newApp(), newApp(), newApp(), newApp()}};
    for (int p = 0; p < 15; ++p) {
        plist::Array page;
        int free = 24;
        // Pages 0, 3, 6, 9 and 12 of the loop get a widget. The odd ones among them, 3 and 9, get
        // a medium one covering 8 slots, the others a small one covering 4.
        if (p % 3 == 0) {
            page.push_back(sizedWidget(p % 2 ? "medium" : "small"));
            free -= p % 2 ? 8 : 4;
        }
        // Each folder takes one slot, counted down in the loop header. On page 0 that leaves 24 -
        // 4 - 2 = 18 slots, which the loop below fills with loose apps, so each page ends up full.
        for (int f = 0; f < 2; ++f, --free) {
            plist::Array inner;
            // n is drawn once, before the loop runs, and lies between 6 and 15.
            for (int i = 0, n = 6 + static_cast<int>(random() % 10); i < n; ++i) inner.push_back(newApp());
            page.push_back(folder("Folder " + std::to_string(p) + "." + std::to_string(f), {inner}));
        }
        while (free-- > 0) page.push_back(newApp());
        lists.push_back(page);
    }
    phone.layout = state(lists);
    return phone;
}

}  // namespace

TEST(PageBudget, EveryOrganiseOfAHeavyUsersPhoneFitsItsPages) {
    const HeavyPhone phone = heavyPhone();
    const IconState& layout = phone.layout;
    // These two are ASSERTs because a lighter phone would pass the rest without putting the page
    // limit to the test.
    ASSERT_EQ(layout.pages().size(), 15u);
    ASSERT_GE(Composer::movableBundleIds(layout).size(), 550u);
    const auto& groups = GroupDefinition::defaults();

    const Classification classification =
        RuleClassifier(RuleTables::bundled()).classify(withGenres(movableApps(layout), phone.genres), groups);
    const Gathering byGroup = purposeGathering(classification, groups, "Other");
    // Loose, the purpose plan would need more pages than the phone has.
    ASSERT_GT(composer.compose(layoutUnits(classification, groups), layout).pages().size(), 15u);
    std::size_t gatheredApps = 0;
    const IconState byPurpose = composeWithinPages(composer, layoutUnits(classification, groups), layout, byGroup, &gatheredApps);
    expectHeld(layout, byPurpose, "by purpose");
    std::size_t inGatheredFolders = 0;
    for (const FolderEntry& folder : byPurpose.folders()) {
        // Counts the apps in all folders of the result. The old folders of the phone are not among
        // them, as the plan takes their apps out.
        for (const IconList& page : folder.pages) inGatheredFolders += page.size();
    }
    EXPECT_EQ(gatheredApps, inGatheredFolders);  // the plan has no folders of its own, nor an archive here
    EXPECT_GT(gatheredApps, 0u);
    Strings folderNames;
    for (const FolderEntry& folder : byPurpose.folders()) folderNames.emplace_back(folder.name);
    // The gathered folders carry the names of groups, and with this seed "Media & Social" is one
    // of them.
    EXPECT_NE(std::find(folderNames.begin(), folderNames.end(), "Media & Social"), folderNames.end());

    expectHeld(layout, composeWithinPages(composer, folderUnits(classification, groups, "Other", HomeScreenGeometry::iPhone), layout, byGroup), "into folders");

    // The apps of the development group are kept apart from those to be sorted and go into one
    // folder, which takes the group's name on the next line. The plans by name and by colour share
    // both.
    SortableApps sortable = SortableApps::of(layout, groups);
    const DevFolder dev{GroupDefinition{GroupID::dev}.name(), sortable.dev};
    const Gathering byInitial = alphabeticalGathering(sortable.apps);
    const IconState alphabetical = composeWithinPages(composer, alphabeticalUnits(sortable.apps, dev, foldedNameOrder), layout, byInitial);
    expectHeld(layout, alphabetical, "from A to Z");
    bool ranged = false;
    // The phone's own folders are named like "Folder 3.1", with no en dash, so a dash can only
    // come from a folder gathered over a range of initials such as B–D.
    for (const FolderEntry& folder : alphabetical.folders()) ranged = ranged || folder.name.find("–") != std::string::npos;
    EXPECT_TRUE(ranged) << "folders by ranges of initials";

    Strings order;
    // The sorter gets the ids as a list of their own beside the palettes, so an app without a
    // palette is still known to it.
    for (const AppInfo& app : sortable.apps) order.push_back(app.bundleId);
    const ColorSortResult colors = ColorSorter::sort(phone.palettes, order);
    expectHeld(layout, composeWithinPages(composer, layoutUnits(colors, dev), layout, colorGathering(colors)), "by colour");
}

TEST(PageBudget, WidgetsOnEveryPageLeaveNoPageForTheArchiveAlone) {
    // Fifteen pages, each a large widget and eight apps; two of them archived by the list.
    std::vector<plist::Array> lists{{}};
    int next = 0;
    for (int p = 0; p < 15; ++p) {
        // The large widget covers 16 of the 24 slots and the eight apps take the rest, so each
        // page is exactly full.
        plist::Array page{sizedWidget("large")};
        // Only the first two apps of the last page are the ones to be archived: com.apple.measure
        // at i = 0 and com.apple.tips at i = 1. The other 118 get running numbers.
        for (int i = 0; i < 8; ++i) page.push_back(app(p == 14 && i < 2 ? (i ? "com.apple.tips" : "com.apple.measure") : "com.example.app" + std::to_string(next++)));
        lists.push_back(page);
    }
    const IconState layout = state(lists);
    const auto& groups = GroupDefinition::defaults();
    // No genres are joined in here, so the classifier has only the bundle ids and names to go by.
    const Classification classification = RuleClassifier(RuleTables::bundled()).classify(movableApps(layout), groups);
    // As planned, the archive would take a sixteenth page.
    ASSERT_EQ(composer.compose(layoutUnits(classification, groups), layout).pages().size(), 16u);
    const IconState target = composeWithinPages(composer, layoutUnits(classification, groups), layout,
                                                purposeGathering(classification, groups, "Other"));
    expectHeld(layout, target, "widgets on every page");
    Strings archived;
    for (const FolderEntry& folder : target.folders()) {
        // The folder is looked up by name, wherever it ended up. If it were missing, the list
        // would stay empty and the comparison below would fail.
        if (folder.name == "Archive") {
            for (const IconList& page : folder.pages) forEachBundleId(page, [&](const std::string& id) { archived.push_back(id); });
        }
    }
    // The two keep the order they had on the last page.
    EXPECT_EQ(archived, (Strings{"com.apple.measure", "com.apple.tips"}));
}
