// The user's own way on the demo phone: the folders they made kept through every organise, an
// app moved by hand and applied remembered for the next organise, forgetting, and a damaged
// file of choices set aside.

#include "AppCatalog/ITunesLookup.hpp"
#include "Classifier/RuleClassifier.hpp"
#include "Controller/ControllerFixture.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "Planner/PurposePlan.hpp"
#include "Planner/UserFolders.hpp"

using arranzo::ApplyOutcome;
using arranzo::Modal;
using gridmoor::DropTarget;
using gridmoor::GroupID;
using gridmoor::IconState;
using arranzo::test::folderApps;
using arranzo::test::Phone;

namespace {

// Runs the organise flows on a phone built from fixture files and judges each proposed target by
// its folders and by the group that prevails on an app's page. Demo builds the phone, takes an
// organise to its end and holds the target against WritePreflight; pageOf then tells where an app
// stands loose. The choices file in the phone's scratch directory links the steps: applying a hand
// move fills it, the next organise follows it, forgetting empties it. Expected groups are computed
// from the same lookup answer the phone is given, not written out as app ids.
std::string demoFile(const char* name) {
    const gridmoor::Bytes bytes = gridmoor::readFile(std::string(ARRANZO_SOURCE_DIR) + "/fixtures/" + name);
    return std::string(bytes.begin(), bytes.end());
}

// The demo phone with Keep My Folders on. Its own folders: "Utilities" mixes Apple apps of
// several groups on two pages, "Photo" holds Media apps alone.
struct Demo : Phone {
    // The lookup answer handed to the phone is the file classification() parses, so both sides
    // work from the same genres.
    Demo() : Phone(demoFile("current_raw.json"), {}, true, demoFile("itunes-lookup.json")) {}

    // Adds the genres of the lookup answer to the movable apps and runs the bundled rules over the
    // default groups. Remembered choices take no part, so an app moved by hand still counts under
    // the group its rules give. That lets a test tell where an app was put from where it would
    // have been sorted.
    gridmoor::Classification classification() const {
        const std::string answer = demoFile("itunes-lookup.json");
        return gridmoor::RuleClassifier(gridmoor::RuleTables::bundled())
            .classify(gridmoor::withGenres(gridmoor::movableApps(shown()), gridmoor::parseLookupResponse(gridmoor::Bytes(answer.begin(), answer.end()))),
                      gridmoor::GroupDefinition::defaults());
    }
    // Opens the same path that the damaged-file test writes by hand; the two have to stay in step.
    gridmoor::ChoicesFile choices() const { return gridmoor::ChoicesFile(scratch / "choices.json"); }

    // Takes the organise as a member pointer, so one helper serves all four flows. ASSERT_TRUE
    // needs a void function and returns from this one alone, but it keeps the check below from
    // dereferencing an absent target.
    void organize(void (arranzo::OrganizeController::*how)()) {
        (model->organizer().*how)();
        scheduler.settle();
        ASSERT_TRUE(model->editor().pendingTarget().has_value()) << failedText();
        // ADD_FAILURE does not end the loop, so one run reports every violation the check returns.
        for (const auto& v : gridmoor::WritePreflight::check(shown(), *model->editor().pendingTarget(), gridmoor::HomeScreenGeometry::iPhone)) ADD_FAILURE() << v.message();
    }
    // An absent summary reads as an empty string, so callers can search the text without a guard
    // of their own.
    std::string detail() const { return model->editor().pendingSummary() ? model->editor().pendingSummary()->detail : std::string(); }
};

// The page an app stands on loose, and the group most of the other loose apps there are in.
std::pair<std::int64_t, std::optional<GroupID>> pageOf(const IconState& state, const std::string& id, const gridmoor::Classification& c) {
    // List 0 is the dock. Starting at 1 leaves 0 free to mean that the app stands loose on no
    // page.
    for (std::size_t list = 1; list < state.lists.size(); ++list) {
        std::map<std::string, int> counts;
        // The whole page is counted before this is looked at, because apps after the sought one
        // count as well as those before it.
        bool here = false;
        for (const gridmoor::IconItem& item : state.lists[list]) {
            const auto* app = item.app();
            if (!app) continue;
            if (app->bundleId == id) {
                // The sought app is left out of the count, so it cannot vote for its own group.
                // Alone on a page it gives that page and no group.
                here = true;
            } else if (const auto group = c.group(app->bundleId)) {
                // Apps without a group are not counted, and folders and widgets were passed over
                // above.
                ++counts[group->rawValue()];
            }
        }
        if (!here) continue;
        std::optional<GroupID> most;
        int best = 0;
        for (const auto& [group, count] : counts) {
            // Only a strictly higher count replaces the best, so a tie goes to the group whose raw
            // value sorts first: with a at 2 and b at 2, a stays. The comma keeps both assignments
            // under the one condition.
            if (count > best) most = GroupID(group), best = count;
        }
        return {static_cast<std::int64_t>(list), most};
    }
    // An app in the dock or inside a folder ends here too, since only loose apps on pages match.
    return {0, std::nullopt};
}

}  // namespace

// Runs four organises in a row on one phone without clearing between them, so that each adds a
// step to the history the undo loop walks back.
TEST(OrganizeControllerChoices, TheUsersFoldersSurviveEveryOrganiseWholeAndUndoHolds) {
    Demo demo;
    const IconState phoneLayout = demo.shown();
    const auto kept = gridmoor::userFolders(phoneLayout, gridmoor::GroupDefinition::defaults());
    // Lists a folder's ids page by page, so a moved page break or a changed order fails as a lost
    // app does. An item without a bundle id becomes "(other)" and still holds its place. The first
    // folder of the name is used, and a missing one gives an empty list.
    const auto pages = [](const IconState& state, const std::string& name) {
        for (const auto& folder : state.folders()) {
            if (folder.name != name) continue;
            std::vector<std::vector<std::string>> out;
            for (const auto& page : folder.pages) {
                std::vector<std::string> ids;
                for (const auto& item : page) ids.push_back(item.bundleId().value_or("(other)"));
                out.push_back(ids);
            }
            return out;
        }
        return std::vector<std::vector<std::string>>{};
    };
    const auto utilities = pages(phoneLayout, "Utilities"), photo = pages(phoneLayout, "Photo");
    // Without a Utilities folder on the phone, the comparisons below could match one empty list
    // with another.
    ASSERT_EQ(utilities.size(), 2u);

    using Organize = void (arranzo::OrganizeController::*)();
    const Organize organises[] = {&arranzo::OrganizeController::organize, &arranzo::OrganizeController::organizeIntoFolders,
                                  &arranzo::OrganizeController::organizeByColor, &arranzo::OrganizeController::organizeAlphabetically};
    std::vector<IconState> targets;
    for (Organize how : organises) {
        demo.organize(how);
        const IconState& target = *demo.model->editor().pendingTarget();
        // The folders' apps, pages and order, the web clip in Utilities with them.
        EXPECT_EQ(pages(target, "Utilities"), utilities);
        EXPECT_EQ(pages(target, "Photo"), photo);
        targets.push_back(target);
    }
    // Undo takes each organise back whole, down to the phone's layout.
    for (std::size_t k = targets.size(); k-- > 1;) {
        // With four targets k runs 3, 2, 1, so three undos are compared with targets 2, 1 and 0.
        // The fourth undo, after the loop, goes back past the first organise to no target at all.
        demo.model->editor().undo();
        EXPECT_EQ(demo.model->editor().pendingTarget()->plistObject(), targets[k - 1].plistObject());
    }
    demo.model->editor().undo();
    EXPECT_FALSE(demo.model->editor().pendingTarget().has_value());

    // Turned off, the user's folders dissolve into the groups.
    demo.model->organizer().setKeepFolders(false);
    demo.organize(&arranzo::OrganizeController::organize);
    EXPECT_TRUE(folderApps(*demo.model->editor().pendingTarget(), "Photo").empty());
    EXPECT_TRUE(folderApps(*demo.model->editor().pendingTarget(), "Utilities").empty());
}

// Follows one app through a full round: sorted by the rules, moved by hand, applied, remembered,
// sorted again and forgotten. Each step builds on the one before, so their order cannot change.
TEST(OrganizeControllerChoices, AnAppMovedToAnotherGroupAndAppliedStaysThereUntilForgotten) {
    Demo demo;
    const gridmoor::Classification classification = demo.classification();
    const std::set<std::string> keptApps = gridmoor::appsIn(gridmoor::userFolders(demo.shown(), gridmoor::GroupDefinition::defaults()));
    const std::vector<std::string> media = classification.bundleIds(GroupID::media);
    // An app in a kept folder stays there through an organise, and pageOf would not find it loose.
    // The app to move has to come from outside those folders.
    const auto loose = std::find_if(media.begin(), media.end(), [&](const std::string& id) { return !keptApps.contains(id); });
    ASSERT_NE(loose, media.end());
    const std::string moved = *loose;

    demo.organize(&arranzo::OrganizeController::organize);
    // Fixes the starting point. Without it, finding the app among Work apps later would not prove
    // that the move put it there.
    EXPECT_EQ(pageOf(*demo.model->editor().pendingTarget(), moved, classification).second, GroupID::media);
    // Onto the first page of Work apps with room for one more.
    std::int64_t workPage = 0;
    // A copy from before the move, so the search reads the pages as the organise left them.
    const IconState organized = *demo.model->editor().pendingTarget();
    for (std::size_t list = 1; list < organized.lists.size() && workPage == 0; ++list) {
        // pageOf looks a page up by a loose app, so the first one on the page serves as the probe.
        // A page of folders or widgets alone has none and is skipped.
        const auto first = std::find_if(organized.lists[list].begin(), organized.lists[list].end(),
                                        [](const gridmoor::IconItem& item) { return item.app() != nullptr; });
        if (first == organized.lists[list].end()) continue;
        // The probe is not counted itself, so a page is taken only if Work leads among the other
        // loose apps on it.
        if (pageOf(organized, first->app()->bundleId, classification).second != GroupID::work) continue;
        // A refused move leaves workPage at 0 and the search goes on to the next page; the first
        // accepted move ends the loop.
        if (demo.model->editor().moveApp(moved, DropTarget{DropTarget::Page{static_cast<std::int64_t>(list), 0}})) workPage = static_cast<std::int64_t>(list);
    }
    ASSERT_GT(workPage, 0);
    EXPECT_EQ(demo.model->editor().pending().movedByHand(), std::set<std::string>{moved});
    demo.model->editor().undo();  // the move taken back is no lesson
    EXPECT_TRUE(demo.model->editor().pending().movedByHand().empty());
    demo.model->editor().redo();
    EXPECT_EQ(pageOf(*demo.model->editor().pendingTarget(), moved, classification), (std::pair<std::int64_t, std::optional<GroupID>>{workPage, GroupID::work}));

    // The write needs the request, then the confirmation, then a run of the scheduler before there
    // is an outcome to read.
    demo.model->writer().requestApply();
    demo.model->writer().confirmApply(false);
    demo.scheduler.settle();
    ASSERT_TRUE(demo.model->writer().outcome().has_value());
    ASSERT_NE(std::get_if<ApplyOutcome::Applied>(&demo.model->writer().outcome()->value), nullptr) << demo.failedText();
    // The outcome card has to be closed before the next organise, which would not start while it
    // is up.
    demo.model->writer().closeOutcome();
    // Compares all the remembered choices at once, so an entry for an app that was not moved would
    // fail here too.
    EXPECT_EQ(demo.choices().load().choices, (gridmoor::RememberedChoices{{moved, {GroupID::work, ""}}}));

    // The next organise puts it with the Work apps, and says one app went where it was put.
    demo.organize(&arranzo::OrganizeController::organize);
    EXPECT_EQ(pageOf(*demo.model->editor().pendingTarget(), moved, classification).second, GroupID::work);
    EXPECT_NE(demo.detail().find("1 app where you put it before"), std::string::npos) << demo.detail();
    demo.model->editor().revert();

    // Forgetting asks first, with the count; Cancel keeps them.
    demo.model->organizer().requestForgetChoices();
    ASSERT_TRUE(demo.model->modal().has_value());
    EXPECT_EQ(demo.model->modal()->kind, Modal::Case::forgetChoices);
    EXPECT_EQ(demo.model->modal()->count, 1u);
    EXPECT_FALSE(demo.model->canAct());
    demo.model->organizer().dismissForgetChoices();
    EXPECT_EQ(demo.choices().load().choices.size(), 1u);
    demo.model->organizer().requestForgetChoices();
    demo.model->organizer().confirmForgetChoices();
    EXPECT_FALSE(demo.model->modal().has_value());
    EXPECT_TRUE(demo.choices().load().choices.empty());
    demo.organize(&arranzo::OrganizeController::organize);
    // The classification dates from before the move and knows only the rules, so it names the
    // group the app must return to once its choice is gone.
    EXPECT_EQ(pageOf(*demo.model->editor().pendingTarget(), moved, classification).second, GroupID::media);
    EXPECT_EQ(demo.detail().find("where you put"), std::string::npos) << demo.detail();
}

TEST(OrganizeControllerChoices, AFolderChoiceJoinsTheFolderOrFallsBackAndADamagedFileIsSetAsideOnce) {
    Demo demo;
    const gridmoor::Classification classification = demo.classification();
    const std::set<std::string> keptApps = gridmoor::appsIn(gridmoor::userFolders(demo.shown(), gridmoor::GroupDefinition::defaults()));
    std::vector<std::string> work;
    for (const std::string& id : classification.bundleIds(GroupID::work)) {
        // Apps in kept folders already have their place, so only the others can show where a
        // remembered folder sends an app.
        if (!keptApps.contains(id)) work.push_back(id);
    }
    ASSERT_GE(work.size(), 2u);

    // Damaged: set aside, the rules sort, and the summary says so once.
    std::filesystem::create_directories(demo.scratch.path());
    // The bytes read {no, which opens an object and breaks off, so they cannot parse as JSON.
    gridmoor::writeFileAtomically((demo.scratch / "choices.json").string(), gridmoor::Bytes{'{', 'n', 'o'});
    demo.organize(&arranzo::OrganizeController::organize);
    EXPECT_NE(demo.detail().find("Your remembered choices were damaged and set aside"), std::string::npos) << demo.detail();
    EXPECT_TRUE(std::filesystem::exists(demo.scratch / "choices.json.damaged"));
    demo.organize(&arranzo::OrganizeController::organize);
    EXPECT_EQ(demo.detail().find("set aside"), std::string::npos) << demo.detail();

    // A Work app remembered into "Photo" joins it at its end; one remembered into a folder that
    // is gone stays with its group.
    demo.choices().save({{work[0], {std::nullopt, "Photo"}}, {work[1], {std::nullopt, "Gone"}}});
    // Read from the phone's own layout, so the expected list is the folder's present order with
    // work[0] added at the end.
    const std::vector<std::string> photo = folderApps(demo.shown(), "Photo");
    demo.organize(&arranzo::OrganizeController::organize);
    std::vector<std::string> joined = photo;
    joined.push_back(work[0]);
    EXPECT_EQ(folderApps(*demo.model->editor().pendingTarget(), "Photo"), joined);
    EXPECT_EQ(pageOf(*demo.model->editor().pendingTarget(), work[1], classification).second, GroupID::work);
    // The count is 1 and not 2: work[1] stands with its group because the rules put it there, so
    // its choice is not counted as followed.
    EXPECT_NE(demo.detail().find("1 app where you put it before"), std::string::npos) << demo.detail();
}
