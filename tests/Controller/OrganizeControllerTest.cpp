// The controller's organise flows on a connected phone: by purpose (with genres, offline, on
// edge layouts), by colour (with progress) and from A to Z, and what a failure leaves.

#include "Controller/ControllerFixture.hpp"
#include "Planner/PageBudget.hpp"

using arranzo::Activity;
using arranzo::WindowController;
using arranzo::Modal;
using gridmoor::DropTarget;
using gridmoor::IconState;

using arranzo::test::Phone;
using arranzo::test::typical;
using arranzo::test::folderApps;
using arranzo::test::icon;

// Takes organise calls through the Phone fixture and reads the results from the editor: the
// pending target, its origin line and the edit count. An organise marks the model busy and queues
// its work, so the scheduler has to run before a target or a failure can be read. Success replaces
// the pending target and starts the edit count again at 0. Failure leaves the former target alone
// and raises an outcome card, which blocks further organises until it is closed. The colour tests
// step the scheduler by hand to see the activity between start and end.
TEST(OrganizeController, GathersTheMovableAppsIntoPurposeGroups) {
    Phone phone;
    phone.model->organizer().organize();
    EXPECT_TRUE(phone.model->busy());
    EXPECT_EQ(phone.model->activity(), Activity{Activity::Case::lookingUp});
    EXPECT_FALSE(phone.model->canAct());
    phone.scheduler.settle();
    EXPECT_FALSE(phone.model->busy());
    EXPECT_FALSE(phone.model->activity().has_value());
    ASSERT_TRUE(phone.model->editor().pendingTarget().has_value());
    // The genre source hears the movable apps in order; the dock's phone app is not one.
    ASSERT_EQ(phone.genreCalls.size(), 1u);
    EXPECT_EQ(phone.genreCalls[0], (std::vector<std::string>{"com.example.bank", "com.example.tool.beta", "com.example.notes",
                                                             "com.apple.tips", "com.example.game", "com.example.red", "com.example.blue"}));
    // money (bank), dev (tool.beta), work (notes), media (game); Maps goes to the archive.
    EXPECT_EQ(phone.model->editor().pendingOrigin(), "Organized your apps into 5 groups by purpose.");
    EXPECT_EQ(folderApps(*phone.model->editor().pendingTarget(), "Archive"), std::vector<std::string>{"com.apple.tips"});
    // The dock is compared whole, so a change in its apps or in their order would fail.
    EXPECT_EQ(phone.model->editor().pendingTarget()->dock(), phone.shown().dock());
    // The phone's layout is still what the preview falls back to.
    EXPECT_EQ(phone.model->connection().phase().snapshot->layout.pages().size(), 2u);
}

// Covers the two thin ends of the input: an app without a display name, and a phone with no
// movable app at all.
TEST(OrganizeController, NamesAppsAndCountsGroupsOnEdgeLayouts) {
    // The first array is the dock, empty here; the second is the only page.
    const auto apps = arranzo::OrganizeController::movableApps(IconState::fromPlistObject(gridmoor::plist::Array{
        gridmoor::plist::Array{},
        gridmoor::plist::Array{gridmoor::plist::Dictionary{{"bundleIdentifier", "com.example.nameless"}},
                               gridmoor::plist::Dictionary{{"bundleIdentifier", "com.example.named"}, {"displayName", "Named"}}}}));
    ASSERT_EQ(apps.size(), 2u);
    // A missing display name falls back to the bundle id, so such an app still has something to be
    // sorted and shown by.
    EXPECT_EQ(apps[0].displayName, "com.example.nameless");
    EXPECT_EQ(apps[1].displayName, "Named");
    // The layout carries no genres; they are added to these apps from a lookup afterwards.
    EXPECT_FALSE(apps[0].genre.has_value());

    // Pages of widgets only: nothing to move, the source asked about nothing, zero groups.
    Phone widgets(R"([[], [{"iconType": "custom", "elementType": "widget", "gridSize": "small",
                           "containerBundleIdentifier": "com.example.weather"}]])");
    widgets.model->organizer().organize();
    widgets.scheduler.settle();
    // The source is still called once, with an empty list. Returning early when there is nothing
    // to ask would fail here.
    ASSERT_EQ(widgets.genreCalls.size(), 1u);
    EXPECT_TRUE(widgets.genreCalls[0].empty());
    EXPECT_EQ(widgets.model->editor().pendingOrigin(), "Organized your apps into 0 groups by purpose.");
}

TEST(OrganizeController, ANewOrganizeReplacesAnEditedTarget) {
    Phone phone;
    phone.model->organizer().organizeByColor();
    phone.scheduler.settle();
    // The drop is the same each time and still counts each time: the edit count follows accepted
    // moves, not apps that changed place, so it reaches 3.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(phone.model->editor().moveApp("com.example.red", DropTarget{DropTarget::Page{1, 0}}));
    ASSERT_EQ(phone.model->editor().editCount(), 3);
    EXPECT_EQ(phone.model->editor().pendingSummary()->detail, "3 manual edits · Not applied to your iPhone yet.");

    phone.model->organizer().organize();
    phone.scheduler.settle();
    EXPECT_EQ(phone.model->editor().editCount(), 0);
    // The summary is compared whole, so a leftover "3 manual edits" in the detail line would show.
    EXPECT_EQ(phone.model->editor().pendingSummary(),
              (arranzo::PendingSummary{"Organized your apps into 5 groups by purpose.", "Not applied to your iPhone yet."}));
}

TEST(OrganizeController, AFailingGenreSourceLeavesTheTargetAndSaysWhy) {
    Phone phone;
    // Gives the failure a target it could damage. With none pending, the comparison below would
    // only hold one empty value against another.
    phone.model->organizer().organizeByColor();
    phone.scheduler.settle();
    const auto before = phone.model->editor().pendingTarget();
    ASSERT_TRUE(before.has_value());

    // Switched on after the first organise has settled, so only the second one meets the failure.
    phone.genresFail = true;
    phone.model->organizer().organize();
    phone.scheduler.settle();
    EXPECT_EQ(phone.failedText(), "Couldn’t sort your apps: The Internet connection appears to be offline.");
    // The target and its origin line must both survive, or the preview would show one layout under
    // the description of another.
    EXPECT_EQ(phone.model->editor().pendingTarget(), before);
    EXPECT_EQ(phone.model->editor().pendingOrigin(), "Organized your apps by color.");
    EXPECT_FALSE(phone.model->busy());
    EXPECT_FALSE(phone.model->activity().has_value());
    ASSERT_TRUE(phone.model->modal().has_value());
    EXPECT_EQ(phone.model->modal()->kind, Modal::Case::outcome);
    // The id joins the kind of outcome and its message, so failures with different messages have
    // different ids.
    EXPECT_EQ(phone.model->writer().outcome()->id(), "failed Couldn’t sort your apps: The Internet connection appears to be offline.");

    // Nothing starts while a card is up.
    phone.model->organizer().organize();
    // An accepted organise makes the model busy within the call, as the first test shows, so the
    // refusal can be seen without running the scheduler.
    EXPECT_FALSE(phone.model->busy());
    phone.model->writer().closeOutcome();
    EXPECT_TRUE(phone.model->canAct());
}

TEST(OrganizeController, ComposerFailuresAreShownAsSuch) {
    Phone phone;
    // The organises leave the dock's app out of what they move, so compose is called directly with
    // it to reach the composer's refusal.
    phone.model->organizer().compose({gridmoor::LayoutUnit::apps({"com.example.phone"})}, phone.shown(), "never", {});
    EXPECT_EQ(phone.failedText(), "Couldn’t build the layout: fixedItem(bundleId: \"com.example.phone\")");
    EXPECT_FALSE(phone.model->editor().pendingTarget().has_value());
}

TEST(OrganizeController, SortsFromAToZKeepingTheDevelopmentAndArchiveApart) {
    Phone phone;
    phone.model->organizer().organizeAlphabetically();
    phone.scheduler.settle();
    ASSERT_TRUE(phone.model->editor().pendingTarget().has_value());
    EXPECT_EQ(phone.model->editor().pendingOrigin(), "Sorted your apps from A to Z.");
    // Bank, Blue, com.example.notes (no name: by its id), Game, Red; "Tool β" in the development
    // folder and Tips in the archive folder, as colour sorting sets them apart.
    std::vector<std::string> loose;
    std::map<std::string, std::vector<std::string>> folders;
    // Loose apps are gathered in one list across the pages, which keeps their order. Folders are
    // keyed by name, so their contents are checked but not where they stand.
    for (const auto& page : phone.model->editor().pendingTarget()->pages()) {
        for (const auto& item : page) {
            if (item.app()) loose.push_back(item.app()->bundleId);
            if (item.folder()) folders[item.folder()->name] = item.allBundleIds();
        }
    }
    EXPECT_EQ(loose, (std::vector<std::string>{"com.example.bank", "com.example.blue", "com.example.notes", "com.example.game",
                                               "com.example.red"}));
    EXPECT_EQ(folders, (std::map<std::string, std::vector<std::string>>{{"Dev & Testing", {"com.example.tool.beta"}},
                                                                         {"Archive", {"com.apple.tips"}}}));
}

// Steps through a colour organise with icons for three of the apps, then checks the order, the two
// folders and the icon cache.
TEST(OrganizeControllerColor, OrdersByColourAndSetsTheDevelopmentAndArchiveAppsApart) {
    // By hue red lies at 0 degrees, green at about 131 and blue at about 231. That is the order
    // expected on the page, whatever order the icons are handed over in.
    const auto red = icon({230, 30, 30, 255}), blue = icon({30, 60, 230, 255}), green = icon({30, 200, 60, 255});
    Phone phone(typical, {{"com.example.blue", blue}, {"com.example.red", red}, {"com.example.bank", green}});
    phone.model->organizer().organizeByColor();
    // Before the background work has run the count stands at 0 of 0; the total arrives with the
    // progress reports.
    EXPECT_EQ(phone.model->activity(), (Activity{Activity::Case::analyzingColors, 0, 0}));
    // This does the work and queues its reports and outcome, and runPosted() then delivers them. A
    // failure at either step can be told apart, which a single settle() would hide.
    phone.scheduler.runBackground();
    phone.scheduler.runPosted();
    EXPECT_FALSE(phone.model->activity().has_value());  // progress after the end changes nothing
    phone.scheduler.settle();
    EXPECT_EQ(phone.model->editor().pendingOrigin(), "Organized your apps by color.");
    const IconState& target = *phone.model->editor().pendingTarget();
    // Red, green, blue round the circle; then, on a page of their own, the icon-less apps.
    ASSERT_GE(target.pages().size(), 2u);
    std::vector<std::string> first;
    for (const auto& item : target.pages()[1]) first.push_back(item.bundleId().value_or("(folder)"));
    EXPECT_EQ(first, (std::vector<std::string>{"com.example.red", "com.example.bank", "com.example.blue"}));
    // Neither this app nor Tips was given an icon, yet both go to their folders and not among the
    // icon-less apps: the folders are decided before colour counts.
    EXPECT_EQ(folderApps(target, "Dev & Testing"), std::vector<std::string>{"com.example.tool.beta"});
    EXPECT_EQ(folderApps(target, "Archive"), std::vector<std::string>{"com.apple.tips"});
    // The icons came through the cache.
    EXPECT_TRUE(std::filesystem::exists(phone.scratch / "icons" / "com.example.red.png"));
}

TEST(OrganizeControllerColor, ReportsProgressWhileItWorks) {
    Phone phone(typical, {{"com.example.red", icon({230, 30, 30, 255})}});
    phone.model->organizer().organizeByColor();
    ASSERT_EQ(phone.scheduler.runBackground(), 1);
    // The progress reports are queued before the outcome; run them one at a time.
    std::vector<Activity> seen;
    // Connected only after the background work has run, so what is recorded comes from delivering
    // the queued reports and not from the start of the organise.
    QObject::connect(phone.model.get(), &WindowController::changed, [&] {
        // The outcome clears the activity, so the last change has none to record and the list ends
        // with the final report.
        if (phone.model->activity()) seen.push_back(*phone.model->activity());
    });
    phone.scheduler.runPosted();
    ASSERT_FALSE(seen.empty());
    // The total is 5 because the phone has seven movable apps and tool.beta and Tips are set
    // apart. Only one app has an icon here, so apps without one are counted as well.
    EXPECT_EQ(seen.front(), (Activity{Activity::Case::analyzingColors, 1, 5}));
    EXPECT_EQ(seen.back(), (Activity{Activity::Case::analyzingColors, 5, 5}));
}

// In each layout one side of the colour plan is empty: no app left to sort by colour, or no app
// that has one. The empty side must not leave a page of its own.
TEST(OrganizeControllerColor, PlansTheEdgeCasesOfColourSorting) {
    struct Case {
        const char* name;
        const char* layout;
        // Ids in page order, with "(folder)" for an item that has no bundle id.
        std::vector<std::string> firstPage;
        std::vector<std::string> devFolder;
    };
    const Case cases[] = {
        {"every app a development build", R"([[], [{"bundleIdentifier": "com.example.a.beta"}, {"bundleIdentifier": "com.example.b.dev"}]])",
         {"(folder)"}, {"com.example.a.beta", "com.example.b.dev"}},
        {"no icons at all", R"([[], [{"bundleIdentifier": "com.example.a"}, {"bundleIdentifier": "com.example.b"}]])",
         {"com.example.a", "com.example.b"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new phone for each case, so no target, history or cached icon carries over.
        Phone phone(c.layout);
        phone.model->organizer().organizeByColor();
        phone.scheduler.settle();
        ASSERT_TRUE(phone.model->editor().pendingTarget().has_value()) << phone.failedText();
        const IconState& target = *phone.model->editor().pendingTarget();
        ASSERT_EQ(target.pages().size(), 1u);  // no page break before the icon-less apps
        std::vector<std::string> first;
        for (const auto& item : target.pages()[1]) first.push_back(item.bundleId().value_or("(folder)"));
        EXPECT_EQ(first, c.firstPage);
        EXPECT_EQ(folderApps(target, "Dev & Testing"), c.devFolder);
    }
}
