// The controller's flows on a connected phone: organising by purpose and by colour, the
// pending target and its summary, edits from the preview, writing, restoring, the backup list
// and the Trash. Each phone is a fixture directory written by the test; the manual scheduler
// runs the workers and the clock.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ColorSort/PngWriter.hpp"
#include "Controller/ConnectionModel.hpp"
#include "Controller/FixtureTransport.hpp"
#include "Controller/ManualEdits.hpp"
#include "Files/Files.hpp"
#include "Planner/Composer.hpp"
#include "support/ManualScheduler.hpp"
#include "support/ScopedEnv.hpp"
#include "support/ScratchDir.hpp"

using namespace std::chrono_literals;
using arranzo::Activity;
using arranzo::ApplyOutcome;
using arranzo::ConnectionModel;
using arranzo::Modal;
using arranzo::Phase;
using arranzo::test::ManualScheduler;
using gridmoor::DropTarget;
using gridmoor::IconState;

namespace {

// A layout in the phone's JSON: the dock, then the pages.
const char* const typical = R"([
  [{"bundleIdentifier": "com.example.phone", "displayName": "Phone"}],
  [{"bundleIdentifier": "com.example.bank", "displayName": "Bank"},
   {"bundleIdentifier": "com.example.tool.beta", "displayName": "Tool β"},
   {"bundleIdentifier": "com.example.notes"},
   {"listType": "folder", "displayName": "Tools", "iconLists": [[
     {"bundleIdentifier": "com.apple.tips", "displayName": "Tips"},
     {"bundleIdentifier": "com.example.game", "displayName": "Game"}]]}],
  [{"bundleIdentifier": "com.example.red", "displayName": "Red"},
   {"bundleIdentifier": "com.example.blue", "displayName": "Blue"}]
])";

// Answers for three of the typical phone's apps. Tool β, Tips, Red and Blue have no entry, so
// whatever group they land in has to come from something other than a genre in this answer.
const char* const lookup = R"({"resultCount": 3, "results": [
  {"bundleId": "com.example.bank", "primaryGenreName": "Finance", "genreIds": ["6015"]},
  {"bundleId": "com.example.notes", "primaryGenreName": "Productivity", "genreIds": ["6007"]},
  {"bundleId": "com.example.game", "primaryGenreName": "Games", "genreIds": ["6014"]}]})";

// Both colour arguments get the same value, so the picture has one colour and the place expected
// of it in a colour sort is not in doubt. The callers below pass 255 as the fourth byte, which
// makes the icon opaque.
gridmoor::Bytes icon(std::array<std::uint8_t, 4> colour) {
    return gridmoor::test::encodePng(32, 32, gridmoor::test::iconPixels(32, colour, colour, 0));
}

// A phone made of a fixture directory, already read and shown, with a genre source that
// records what it was asked and can be made to fail.
struct Phone {
    // The order of the members matters, because they are destroyed from the last to the first: the
    // model goes before the store, the icon library and the scheduler it was given, and the
    // directory they all work in goes last.
    gridmoor::test::ScratchDir scratch{"controller-flows"};
    ManualScheduler scheduler;
    // One entry per call of the genre source, made before the source may throw, so a failed call
    // is counted too. A call with no apps adds an empty list, which is different from no call at
    // all.
    std::vector<std::vector<std::string>> genreCalls;
    // Read anew on each call, so a test can let one organise succeed and turn this on before the
    // next.
    bool genresFail = false;
    std::unique_ptr<arranzo::IconLibrary> icons;
    std::shared_ptr<gridmoor::FileBackupStore> store;
    std::unique_ptr<ConnectionModel> model;

    // Builds the phone in the order its parts need: first the files on disk, then the library,
    // store and genre source, then the model that uses them, and last the read that brings the
    // layout in. When it returns, the test can act on the model at once.
    explicit Phone(const std::string& layout = typical, std::map<std::string, gridmoor::Bytes> pngs = {}) {
        const auto phone = scratch / "phone";
        std::filesystem::create_directories(phone / "icons");
        gridmoor::writeFileAtomically((phone / "current_raw.json").string(), gridmoor::Bytes(layout.begin(), layout.end()));
        // An icon is found by its file name, the bundle identifier plus ".png". An app left out of
        // `pngs` has no icon file, which is how the colour tests get their icon-less apps.
        for (const auto& [id, png] : pngs) gridmoor::writeFileAtomically((phone / "icons" / (id + ".png")).string(), png);
        // The cache has a directory of its own, apart from the phone's "phone/icons", so a file
        // that turns up here shows that the icon was fetched from the phone and passed through the
        // cache.
        icons = std::make_unique<arranzo::IconLibrary>(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
        store = std::make_shared<gridmoor::FileBackupStore>(scratch / "backups");
        // The lambda keeps `this`, so the Phone must stay where it was built for as long as the
        // model may call the source. It is meant for the workers, and a call from the UI thread
        // fails the test at this check.
        auto genres = [this](const std::vector<std::string>& ids) {
            EXPECT_TRUE(ManualScheduler::inBackground()) << "the genre source ran on the UI thread";
            genreCalls.push_back(ids);
            if (genresFail) throw std::runtime_error("The Internet connection appears to be offline.");
            const std::string body = lookup;
            return gridmoor::parseLookupResponse(gridmoor::Bytes(body.begin(), body.end()));
        };
        // The model gets the icon library as a plain pointer and shares the store, so `icons` has
        // to stay alive as long as the model does, while the tests can look into `store` to see
        // what the model saved.
        model = std::make_unique<ConnectionModel>(
            ConnectionModel::Collaborators{std::make_shared<arranzo::FixtureTransport>(phone, arranzo::FixtureTransport::Device::connected),
                                           store, icons.get(), genres, {}},
            scheduler);
        // Starting leaves the reading to the scheduler, so the phase is checked after settling,
        // when the queued work has run.
        model->start();
        scheduler.settle();
        // A fatal ASSERT cannot be used in a constructor, so this check records the failure and
        // lets the test go on. The message of the phase is printed with it, to tell why the read
        // did not finish.
        EXPECT_EQ(model->phase().kind, Phase::Case::ready) << model->phase().message;
    }

    // Needs a phase that has a snapshot, as it has once the constructor is done. A write replaces
    // the layout with the one read back, so a test that compares before and after copies this
    // first, as the restore test does with `original`.
    const IconState& shown() const { return model->phase().snapshot->layout; }
    // Tells three situations apart in one string: no outcome yet, an outcome of another kind, and
    // a failure with its text. That makes it fit both for comparing and for the message of another
    // check.
    std::string failedText() const {
        if (!model->outcome()) return "(no outcome)";
        const auto* failed = std::get_if<ApplyOutcome::Failed>(&model->outcome()->value);
        return failed ? failed->text : "(not failed)";
    }
    // Every app of the pending target, folders included, page by page.
    std::vector<std::string> pendingIds() const { return model->pendingTarget()->allBundleIds(); }
};

// Takes the first folder of that name and joins its pages into one list, leaving out items without
// a bundle identifier. A folder that is missing gives an empty list, just as an empty folder
// would, so comparing with an empty list does not prove that the folder exists.
std::vector<std::string> folderApps(const IconState& state, const std::string& name) {
    for (const auto& entry : state.folders()) {
        if (entry.name != name) continue;
        std::vector<std::string> ids;
        for (const auto& page : entry.pages) {
            for (const auto& item : page) {
                if (const auto id = item.bundleId()) ids.push_back(*id);
            }
        }
        return ids;
    }
    return {};
}

}  // namespace

// Organising has two halves. The call itself only marks the model as busy sorting, which blocks
// other actions; the question to the genre source and the new target come when the scheduler
// settles. The checks before and after settling pin down both halves.
TEST(ControllerOrganize, GathersTheMovableAppsIntoPurposeGroups) {
    Phone phone;
    phone.model->organize();
    EXPECT_TRUE(phone.model->busy());
    EXPECT_EQ(phone.model->activity(), Activity{Activity::Case::sorting});
    EXPECT_FALSE(phone.model->canAct());
    phone.scheduler.settle();
    EXPECT_FALSE(phone.model->busy());
    EXPECT_FALSE(phone.model->activity().has_value());
    ASSERT_TRUE(phone.model->pendingTarget().has_value());
    // The genre source hears the movable apps in order; the dock's phone app is not one.
    ASSERT_EQ(phone.genreCalls.size(), 1u);
    // A folder is opened where it stands: Tools is the last item of the first page, so Tips and
    // Game come after notes and before Red, which starts the next page.
    EXPECT_EQ(phone.genreCalls[0], (std::vector<std::string>{"com.example.bank", "com.example.tool.beta", "com.example.notes",
                                                             "com.apple.tips", "com.example.game", "com.example.red", "com.example.blue"}));
    // money (bank), dev (tool.beta), work (notes), media (game); Maps goes to the archive.
    EXPECT_EQ(phone.model->pendingOrigin(), "Organized your apps into 5 groups by purpose.");
    // Tips was in the phone's Tools folder beside Game. It is now alone in Archive, so the old
    // folder was taken apart rather than moved as a whole.
    EXPECT_EQ(folderApps(*phone.model->pendingTarget(), "Archive"), std::vector<std::string>{"com.apple.tips"});
    EXPECT_EQ(phone.model->pendingTarget()->dock(), phone.shown().dock());
    // The phone's layout is still what the preview falls back to.
    EXPECT_EQ(phone.model->phase().snapshot->layout.pages().size(), 2u);
}

// An app without a display name goes by its bundle identifier, so later steps have a name to sort
// and show. The genre is still unset here, since `movableApps` looks at the layout alone and asks
// no source.
TEST(ControllerOrganize, NamesAppsAndCountsGroupsOnEdgeLayouts) {
    const auto apps = ConnectionModel::movableApps(IconState::fromPlistObject(gridmoor::plist::Array{
        gridmoor::plist::Array{},
        gridmoor::plist::Array{gridmoor::plist::Dictionary{{"bundleIdentifier", "com.example.nameless"}},
                               gridmoor::plist::Dictionary{{"bundleIdentifier", "com.example.named"}, {"displayName", "Named"}}}}));
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].displayName, "com.example.nameless");
    EXPECT_EQ(apps[1].displayName, "Named");
    EXPECT_FALSE(apps[0].genre.has_value());

    // Pages of widgets only: nothing to move, the source asked about nothing, zero groups.
    Phone widgets(R"([[], [{"iconType": "custom", "elementType": "widget", "gridSize": "small",
                           "containerBundleIdentifier": "com.example.weather"}]])");
    widgets.model->organize();
    widgets.scheduler.settle();
    // The source is called even when there is nothing to ask about, and it gets an empty list. The
    // organise still ends with a pending target's origin text, not with a failure.
    ASSERT_EQ(widgets.genreCalls.size(), 1u);
    EXPECT_TRUE(widgets.genreCalls[0].empty());
    EXPECT_EQ(widgets.model->pendingOrigin(), "Organized your apps into 0 groups by purpose.");
}

TEST(ControllerOrganize, ANewOrganizeReplacesAnEditedTarget) {
    Phone phone;
    phone.model->organizeByColor();
    phone.scheduler.settle();
    // The first move puts Red at the front of page 1, and the second and third aim at the place it
    // already has. They are accepted and counted all the same, so three calls give a count of 3.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(phone.model->moveApp("com.example.red", DropTarget{DropTarget::Page{1, 0}}));
    ASSERT_EQ(phone.model->editCount(), 3);
    EXPECT_EQ(phone.model->pendingSummary()->detail, "3 manual edits · Not applied to your iPhone yet.");

    phone.model->organize();
    phone.scheduler.settle();
    // The count belongs to the target, not to the session: a new organise starts it at 0, and the
    // summary loses its part about manual edits.
    EXPECT_EQ(phone.model->editCount(), 0);
    EXPECT_EQ(phone.model->pendingSummary(),
              (arranzo::PendingSummary{"Organized your apps into 5 groups by purpose.", "Not applied to your iPhone yet."}));
}

TEST(ControllerOrganize, AFailingGenreSourceLeavesTheTargetAndSaysWhy) {
    Phone phone;
    phone.model->organizeByColor();
    phone.scheduler.settle();
    // A copy, so that the comparison after the failure is with the target as it was and not with
    // whatever the model holds by then.
    const auto before = phone.model->pendingTarget();
    ASSERT_TRUE(before.has_value());

    phone.genresFail = true;
    phone.model->organize();
    phone.scheduler.settle();
    // The text of the exception is put behind the model's own introduction, so the words thrown by
    // the genre source reach the user unchanged.
    EXPECT_EQ(phone.failedText(), "Couldn’t sort your apps: The Internet connection appears to be offline.");
    EXPECT_EQ(phone.model->pendingTarget(), before);
    EXPECT_EQ(phone.model->pendingOrigin(), "Organized your apps by color.");
    EXPECT_FALSE(phone.model->busy());
    EXPECT_FALSE(phone.model->activity().has_value());
    ASSERT_TRUE(phone.model->modal().has_value());
    EXPECT_EQ(phone.model->modal()->kind, Modal::Case::outcome);
    EXPECT_EQ(phone.model->outcome()->id(), "failed Couldn’t sort your apps: The Internet connection appears to be offline.");

    // Nothing starts while a card is up.
    phone.model->organize();
    // The model is not busy, yet the call started nothing: an open outcome card blocks actions by
    // itself. Closing the card is what makes `canAct` true again.
    EXPECT_FALSE(phone.model->busy());
    phone.model->closeOutcome();
    EXPECT_TRUE(phone.model->canAct());
}

TEST(ControllerOrganize, ComposerFailuresAreShownAsSuch) {
    Phone phone;
    // The one unit names the app in the dock, which is fixed and may not be placed by the
    // composer. No settling is needed before the check, because composing runs within the call and
    // its failure is shown at once.
    phone.model->compose({gridmoor::LayoutUnit::apps({"com.example.phone"})}, phone.shown(), "never");
    EXPECT_EQ(phone.failedText(), "Couldn’t build the layout: fixedItem(bundleId: \"com.example.phone\")");
    EXPECT_FALSE(phone.model->pendingTarget().has_value());
}

// The summary has two forms. With an origin, the origin is the title and the edits go into the
// detail; without one, the edits themselves become the title. Each case gets a fresh phone, so
// neither target nor count carries over.
TEST(ControllerSummary, ReadsAsTheOriginAndTheEditsSay) {
    struct Case {
        std::optional<std::string> origin;
        int edits;
        std::optional<arranzo::PendingSummary> expected;
    };
    const std::string notApplied = "Not applied to your iPhone yet.";
    const Case cases[] = {
        {"Organized your apps by color.", 0, arranzo::PendingSummary{"Organized your apps by color.", notApplied}},
        {"Organized your apps by color.", 1, arranzo::PendingSummary{"Organized your apps by color.", "1 manual edits · " + notApplied}},
        {std::nullopt, 2, arranzo::PendingSummary{"You edited the preview 2 times.", notApplied}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edits);
        Phone phone;
        EXPECT_FALSE(phone.model->pendingSummary().has_value());
        // Sets the phone's own layout as the target, which gives an origin without running a sort.
        // Without an origin this is skipped, and the first move below creates the target.
        if (c.origin) phone.model->setPending(phone.shown(), *c.origin);
        for (int i = 0; i < c.edits; ++i) ASSERT_TRUE(phone.model->moveApp("com.example.blue", DropTarget{DropTarget::Page{2, 0}}));
        EXPECT_EQ(phone.model->pendingSummary(), c.expected);
    }
    EXPECT_EQ(arranzo::PendingLayout::editsDescription(1), "1 manual edits");
}

// An edit with nothing pending works on a copy of the phone's layout, and that copy becomes the
// target. It has no origin, since no sort made it, and the layout that was read stays as it is.
TEST(ControllerEdits, TheFirstEditStartsATargetWithoutOrigin) {
    Phone phone;
    ASSERT_TRUE(phone.model->moveApp("com.example.blue", DropTarget{DropTarget::Page{1, 0}}));
    ASSERT_TRUE(phone.model->pendingTarget().has_value());
    EXPECT_FALSE(phone.model->pendingOrigin().has_value());
    EXPECT_EQ(phone.model->editCount(), 1);
    // `pages()` leaves the dock out of its size but keeps the numbering of the lists, where the
    // dock is 0. A phone with two pages thus has size 2 and the indexes 1 and 2, and index 1 is
    // the first page.
    EXPECT_EQ(phone.model->pendingTarget()->pages()[1].front().bundleId(), "com.example.blue");
    EXPECT_EQ(phone.shown().pages()[1].front().bundleId(), "com.example.bank");  // the phone's layout is untouched

    // Renames: the same name with a space is no edit; a new one is; outside the layout nothing.
    const gridmoor::FolderPath tools{1, 4};
    // Tools was at position 3 of the first page, and Blue, inserted at position 0, pushed it to 4.
    // Names are trimmed before they are compared, so "Tools " equals the present name.
    phone.model->renameFolder(tools, "Tools ");
    // Trims to nothing, and an empty name is ignored instead of clearing the folder's name. The
    // next three calls point past the end of the page, past the last page and at an app; the count
    // of 1 afterwards shows that none of the five did anything.
    phone.model->renameFolder(tools, " \n ");
    phone.model->renameFolder({1, 9}, "Elsewhere");
    phone.model->renameFolder({7, 0}, "Elsewhere");
    phone.model->renameFolder({1, 0}, "Not a folder");
    EXPECT_EQ(phone.model->editCount(), 1);
    phone.model->renameFolder(tools, "  Utilities\n");
    EXPECT_EQ(phone.model->editCount(), 2);
    EXPECT_EQ(phone.model->pendingTarget()->pages()[1][4].displayName(), "Utilities");
}

// Five changes are made: a move, a rename, an organise, another move and a revert. The state
// before them and after each one is kept in `seen`, giving six states, and undo and redo must pass
// through them exactly.
TEST(ControllerEdits, UndoAndRedoWalkBackThroughEveryChangeUntilARead) {
    Phone phone;
    using State = std::tuple<std::optional<IconState>, std::optional<std::string>, std::int64_t, std::optional<arranzo::PendingSummary>>;
    // Takes copies of all that a change can alter in what the user sees: target, origin, count and
    // summary. An undo that brought back the layout but not its origin or count would fail the
    // comparison.
    const auto state = [&] {
        return State{phone.model->pendingTarget(), phone.model->pendingOrigin(), phone.model->editCount(), phone.model->pendingSummary()};
    };
    std::vector<State> seen{state()};
    ASSERT_TRUE(phone.model->moveApp("com.example.blue", DropTarget{DropTarget::Page{1, 0}}));
    seen.push_back(state());
    phone.model->renameFolder({1, 4}, "Utilities");
    seen.push_back(state());
    phone.model->organize();
    phone.scheduler.settle();
    ASSERT_TRUE(phone.model->pendingOrigin().has_value());
    seen.push_back(state());
    ASSERT_TRUE(phone.model->moveApp("com.example.red", DropTarget{DropTarget::Page{1, 0}}));
    seen.push_back(state());
    // Reverting counts as a change like the others and can be undone: the first undo below has to
    // bring back the target with the moved Red, the state in `seen[4]`.
    phone.model->revert();
    seen.push_back(state());
    EXPECT_FALSE(phone.model->canRedo());

    // Back to the start, each earlier target exactly, then forward again to the end.
    for (std::size_t i = seen.size() - 1; i-- > 0;) {
        // The loop tests the index before lowering it, so with six states `i` runs 4, 3, 2, 1, 0:
        // five undos for five changes, ending at the state without a target.
        ASSERT_TRUE(phone.model->canUndo()) << i;
        phone.model->undo();
        EXPECT_TRUE(state() == seen[i]) << "after undoing back to step " << i;
    }
    EXPECT_FALSE(phone.model->canUndo());
    for (std::size_t i = 1; i < seen.size(); ++i) {
        phone.model->redo();
        EXPECT_TRUE(state() == seen[i]) << "after redoing step " << i;
    }

    // A new change drops what could be redone; a read drops the whole history.
    phone.model->undo();
    // The second undo leads from the reverted state `seen[5]` past `seen[4]` to the organised
    // target in `seen[3]`, with two steps left to redo. The move that follows starts from there
    // and discards both.
    phone.model->undo();
    ASSERT_TRUE(phone.model->moveApp("com.example.red", DropTarget{DropTarget::Page{1, 1}}));
    EXPECT_FALSE(phone.model->canRedo());
    // Reading drops the pending target along with both directions of the history, so a target made
    // before the read cannot come back through undo or redo.
    phone.model->read();
    phone.scheduler.settle();
    EXPECT_FALSE(phone.model->pendingTarget().has_value());
    EXPECT_FALSE(phone.model->canUndo());
    EXPECT_FALSE(phone.model->canRedo());
}

TEST(ControllerEdits, FoldersAndPagesByHandAreCountedUndoneAndRefusedWithTheirTexts) {
    // Calendar and Mail are both work apps by the built-in tables; Camera is not.
    Phone phone(R"([[{"bundleIdentifier": "com.example.phone"}],
                    [{"bundleIdentifier": "com.apple.mobilecal", "displayName": "Calendar"},
                     {"bundleIdentifier": "com.apple.camera", "displayName": "Camera"},
                     {"bundleIdentifier": "com.apple.mobilemail", "displayName": "Mail"}]])");
    // The first app is dropped on the second. The folder takes the place of the app that was
    // dropped on and lists it first, so Calendar comes before Mail, and the page of three items
    // shrinks to the folder and Camera.
    ASSERT_TRUE(phone.model->makeFolder("com.apple.mobilemail", "com.apple.mobilecal"));
    // A reference into the pending target, so it is read before the next edit, which may replace
    // what it refers to.
    const auto& page = phone.model->pendingTarget()->lists[1];
    ASSERT_EQ(page.size(), 2u);
    ASSERT_NE(page[0].folder(), nullptr);
    // The two apps share a purpose, so the folder is named after it. Camera and Mail, further
    // down, do not, and their folder gets the plain name instead.
    EXPECT_EQ(page[0].folder()->name, "Work");
    EXPECT_EQ(page[0].allBundleIds(), (std::vector<std::string>{"com.apple.mobilecal", "com.apple.mobilemail"}));
    ASSERT_TRUE(phone.model->addPage());
    EXPECT_EQ(phone.model->pendingTarget()->lists.size(), 3u);
    EXPECT_EQ(phone.model->editCount(), 2);
    // One undo for the added page and one for the folder. Mail is loose again at the end of the
    // page, which the next call needs to put Camera on it.
    phone.model->undo();
    phone.model->undo();
    ASSERT_TRUE(phone.model->makeFolder("com.apple.camera", "com.apple.mobilemail"));
    // Mail was the last item, and the folder stands in its place, so it is found at the back of
    // the page.
    EXPECT_EQ(phone.model->pendingTarget()->lists[1].back().folder()->name, "Folder");

    EXPECT_FALSE(phone.model->makeFolder("com.apple.camera", "com.example.phone"));
    EXPECT_EQ(phone.model->editMessage(), "Folders can’t be made in the Dock.");
    while (phone.model->pendingTarget()->lists.size() < 16) ASSERT_TRUE(phone.model->addPage());
    // The limit is on pages, while `lists` counts the dock too: 16 lists are the dock and 15
    // pages, and one page more is refused with a message.
    EXPECT_FALSE(phone.model->addPage());
    EXPECT_EQ(phone.model->editMessage(), "An iPhone can’t have more than 15 pages.");
}

TEST(ControllerOrganize, SortsFromAToZKeepingTheDevelopmentAndArchiveApart) {
    Phone phone;
    phone.model->organizeAlphabetically();
    phone.scheduler.settle();
    ASSERT_TRUE(phone.model->pendingTarget().has_value());
    EXPECT_EQ(phone.model->pendingOrigin(), "Sorted your apps from A to Z.");
    // Bank, Blue, com.example.notes (no name: by its id), Game, Red; "Tool β" in the development
    // folder and Tips in the archive folder, as colour sorting sets them apart.
    std::vector<std::string> loose;
    // Keyed by name, so the check below does not depend on where the folders stand. An item that
    // is neither an app nor a folder would go into neither collection.
    std::map<std::string, std::vector<std::string>> folders;
    for (const auto& page : phone.model->pendingTarget()->pages()) {
        for (const auto& item : page) {
            if (item.app()) loose.push_back(item.app()->bundleId);
            if (item.folder()) folders[item.folder()->name] = item.allBundleIds();
        }
    }
    // The order ignores case: "com.example.notes" stands between Blue and Game, whereas by plain
    // character codes its small letter would put it after Red. Game is loose here because the
    // phone's Tools folder was dissolved.
    EXPECT_EQ(loose, (std::vector<std::string>{"com.example.bank", "com.example.blue", "com.example.notes", "com.example.game",
                                               "com.example.red"}));
    EXPECT_EQ(folders, (std::map<std::string, std::vector<std::string>>{{"Dev & Testing", {"com.example.tool.beta"}},
                                                                         {"Archive", {"com.apple.tips"}}}));
}

// Each refusal sets a text, raises the token by one and starts its own three seconds. The token
// lets a new message be told from an old one, and a refused move creates neither a target nor an
// edit.
TEST(ControllerEdits, ARefusedMoveShowsItsMessageForThreeSeconds) {
    Phone phone;
    const int before = phone.model->editMessageToken();
    EXPECT_FALSE(phone.model->moveApp("com.example.phone", DropTarget{DropTarget::Page{1, 0}}));
    EXPECT_EQ(phone.model->editMessage(), "Apps in the Dock can’t be moved.");
    EXPECT_FALSE(phone.model->pendingTarget().has_value());
    EXPECT_EQ(phone.model->editCount(), 0);

    phone.scheduler.advance(1s);
    EXPECT_FALSE(phone.model->moveApp("com.example.nowhere", DropTarget{DropTarget::Page{1, 0}}));
    const std::optional<std::string> second = phone.model->editMessage();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second, "Apps in the Dock can’t be moved.");
    EXPECT_EQ(phone.model->editMessageToken(), before + 2);

    // The first refusal came at 0 s and would end at 3 s, the second at 1 s and ends at 4 s. This
    // step leads to 3.5 s, where the first one's timer must not have cleared the second text; the
    // next one leads to 4 s, where it goes.
    phone.scheduler.advance(2500ms);  // the first message's time is up, but not the second's
    EXPECT_EQ(phone.model->editMessage(), second);
    phone.scheduler.advance(500ms);
    EXPECT_FALSE(phone.model->editMessage().has_value());
}

// Writing takes two calls: `requestApply` opens the question, if there is a target, and
// `confirmApply` starts the work. Both rounds use the same phone, so the second one sorts and
// writes the layout that the first one left.
TEST(ControllerApply, AsksFirstThenWritesReadsBackAndShowsTheOutcome) {
    Phone phone;
    phone.model->requestApply();  // nothing to write yet
    EXPECT_FALSE(phone.model->confirmingApply());
    EXPECT_FALSE(phone.model->modal().has_value());

    struct Case {
        const char* name;
        bool backingUp;
    };
    for (const Case c : {Case{"with a backup", true}, Case{"without a backup", false}}) {
        SCOPED_TRACE(c.name);
        phone.model->organizeByColor();
        phone.scheduler.settle();
        // A copy, because a successful write clears the pending target, and the layout read back
        // still has to be compared with it.
        const IconState target = *phone.model->pendingTarget();
        phone.model->requestApply();
        ASSERT_EQ(phone.model->modal()->kind, Modal::Case::confirmApply);
        phone.model->setConfirmingApply(false);  // Cancel
        EXPECT_FALSE(phone.model->modal().has_value());
        phone.model->requestApply();
        // Counted in each round, since the backup of the first round is still in the store during
        // the second.
        const auto backupsBefore = phone.store->list().size();

        phone.model->confirmApply(c.backingUp);
        EXPECT_FALSE(phone.model->confirmingApply());
        EXPECT_EQ(phone.model->activity(), Activity{Activity::Case::applying});
        EXPECT_TRUE(phone.model->busy());
        phone.scheduler.settle();

        EXPECT_FALSE(phone.model->busy());
        EXPECT_FALSE(phone.model->activity().has_value());
        EXPECT_FALSE(phone.model->pendingTarget().has_value());
        EXPECT_EQ(phone.model->editCount(), 0);
        EXPECT_EQ(phone.shown().plistObject(), target.plistObject());  // the layout read back
        ASSERT_TRUE(phone.model->outcome().has_value());
        const auto* applied = std::get_if<ApplyOutcome::Applied>(&phone.model->outcome()->value);
        ASSERT_NE(applied, nullptr);
        EXPECT_TRUE(applied->report.isVerified());
        EXPECT_EQ(phone.store->list().size(), backupsBefore + (c.backingUp ? 1 : 0));
        if (c.backingUp) {
            ASSERT_TRUE(applied->report.backup.has_value());
            // The identity of the outcome follows from what was saved: the backup's file if there
            // is one, otherwise the number of apps in the written layout.
            EXPECT_EQ(phone.model->outcome()->id(), "file://" + applied->report.backup->url.string());
        } else {
            EXPECT_FALSE(applied->report.backup.has_value());
            EXPECT_EQ(phone.model->outcome()->id(), "written " + std::to_string(target.allBundleIds().size()));
        }
        // The card must be closed before the next round, because an organise is ignored while it
        // is up.
        phone.model->closeOutcome();
    }
}

// A target that breaks a rule is refused with a list of violations, which is another kind of
// outcome than a failure. Unlike after a successful write, target and origin remain, so the work
// in the preview is not lost.
TEST(ControllerApply, ARefusedTargetStaysInThePreview) {
    Phone phone;
    IconState lost = phone.shown();
    lost.lists[2].pop_back();  // Blue would be lost
    phone.model->setPending(lost, "by hand");
    phone.model->requestApply();
    phone.model->confirmApply(true);
    phone.scheduler.settle();
    ASSERT_TRUE(phone.model->outcome().has_value());
    const auto* refused = std::get_if<ApplyOutcome::Refused>(&phone.model->outcome()->value);
    ASSERT_NE(refused, nullptr);
    ASSERT_FALSE(refused->violations.empty());
    // Searching backwards from position 0 can match at the very start alone, so this checks the
    // prefix without fixing the rest of the text.
    EXPECT_EQ(phone.model->outcome()->id().rfind("refused ", 0), 0u);
    EXPECT_EQ(phone.model->pendingTarget(), lost);
    EXPECT_EQ(phone.model->pendingOrigin(), "by hand");
}

TEST(ControllerRestore, WritesTheBackupBackAndDropsThePendingTarget) {
    Phone phone;
    const IconState original = phone.shown();
    phone.model->organizeByColor();
    phone.scheduler.settle();
    phone.model->requestApply();
    phone.model->confirmApply(true);
    phone.scheduler.settle();
    phone.model->closeOutcome();
    // Makes sure that the write changed the phone; otherwise the comparison at the end would hold
    // even if the restore did nothing.
    ASSERT_NE(phone.shown(), original);

    ASSERT_TRUE(phone.model->moveApp("com.example.red", DropTarget{DropTarget::Page{1, 0}}));  // a pending edit
    phone.model->showBackups();
    ASSERT_EQ(phone.model->modal()->kind, Modal::Case::backups);
    ASSERT_EQ(phone.model->backups().size(), 1u);
    const gridmoor::Backup backup = phone.model->backups()[0];
    // Picking a backup closes the list and asks for confirmation. The question carries the backup
    // itself, so the restore does not depend on the list any more.
    phone.model->pickBackup(backup);
    EXPECT_FALSE(phone.model->showingBackups());
    ASSERT_EQ(phone.model->modal()->kind, Modal::Case::confirmRestore);
    EXPECT_EQ(phone.model->modal()->backup, backup);

    phone.model->confirmRestore(false);
    EXPECT_EQ(phone.model->activity(), Activity{Activity::Case::restoring});
    phone.scheduler.settle();
    const auto* restored = std::get_if<ApplyOutcome::Restored>(&phone.model->outcome()->value);
    ASSERT_NE(restored, nullptr) << phone.failedText();
    EXPECT_EQ(restored->from, backup);
    EXPECT_FALSE(phone.model->pendingTarget().has_value());
    EXPECT_EQ(phone.model->editCount(), 0);
    // Compares the apps and their order as one flat list; page breaks and folder names are not
    // part of it.
    EXPECT_EQ(phone.shown().allBundleIds(), original.allBundleIds());
}

// The backup that is trashed is the selected one, and the selection has to point into the shorter
// list afterwards. With three backups and index 2 trashed, two remain and the selection falls to
// 1; with index 0 trashed it stays, now on the backup that moved up. An emptied list leaves it at
// 0.
TEST(ControllerBackups, MovesBackupsToTheTrashAndKeepsTheSelectionInTheList) {
    struct Case {
        const char* name;
        int backups;
        int selected;  // and trashed
        int selectionAfter;
    };
    const Case cases[] = {
        {"the only backup", 1, 0, 0},
        {"the last of three, selected", 3, 2, 1},
        {"the first of three", 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Phone phone;
        // Points the user's data directory into the scratch directory, so the test fills a Trash
        // of its own and not that of whoever runs it. Declared after the phone, it puts the
        // environment back before the scratch directory goes.
        const gridmoor::test::ScopedEnv env({{"HOME", phone.scratch.path().string()}, {"XDG_DATA_HOME", (phone.scratch / "data").string()}});
        // Dates one day apart, from day 1000 after the epoch, keep the backups distinct and their
        // order independent of how fast the loop runs.
        for (int i = 0; i < c.backups; ++i) {
            phone.store->save(gridmoor::Bytes{'x'}, gridmoor::BackupDate(std::chrono::hours(24 * (1000 + i))));
        }
        phone.model->showBackups();
        ASSERT_EQ(static_cast<int>(phone.model->backups().size()), c.backups);
        phone.model->setBackupSelection(c.selected);
        // A copy, since the list is loaded anew after the move and this entry is then gone from
        // it.
        const gridmoor::Backup gone = phone.model->backups()[static_cast<std::size_t>(c.selected)];
        phone.model->setTrashCandidate(gone);
        ASSERT_EQ(phone.model->modal()->kind, Modal::Case::confirmTrash);
        phone.model->confirmTrash();
        EXPECT_FALSE(phone.model->outcome().has_value()) << phone.failedText();
        EXPECT_EQ(static_cast<int>(phone.model->backups().size()), c.backups - 1);
        EXPECT_EQ(phone.model->backupSelection(), c.selectionAfter);
        EXPECT_TRUE(std::filesystem::exists(phone.scratch / "data" / "Trash" / "files" / gone.url.filename()));
        EXPECT_EQ(phone.model->modal()->kind, Modal::Case::backups);  // back to the list
    }
}

TEST(ControllerBackups, ATrashThatFailsIsSaidSoAndTheListIsReloaded) {
    Phone phone;
    // A home that cannot hold a Trash: the store refuses rather than move the file elsewhere.
    phone.scratch.file("home-file", "not a folder");
    // Without XDG_DATA_HOME the data directory is looked for below HOME, and HOME is a regular
    // file here, so no directory can be made in it and the move has to fail.
    const gridmoor::test::ScopedEnv env({{"HOME", (phone.scratch / "home-file").string()}, {"XDG_DATA_HOME", std::nullopt}});
    const gridmoor::Backup kept = phone.store->save(gridmoor::Bytes{'x'}, gridmoor::BackupDate(std::chrono::hours(24 * 1000)));
    phone.model->showBackups();
    phone.model->setTrashCandidate(kept);
    phone.model->confirmTrash();
    EXPECT_EQ(phone.failedText().rfind("Couldn’t move the backup to the Trash: ", 0), 0u) << phone.failedText();
    EXPECT_EQ(phone.model->modal()->kind, Modal::Case::outcome);
    EXPECT_EQ(phone.model->backups(), std::vector<gridmoor::Backup>{kept});
    EXPECT_TRUE(std::filesystem::exists(kept.url));
    phone.model->closeOutcome();
    // The outcome card lay over the list without closing it, so closing the card uncovers the
    // list, which then needs a call of its own to go away.
    EXPECT_EQ(phone.model->modal()->kind, Modal::Case::backups);  // the list was underneath
    phone.model->setShowingBackups(false);
    EXPECT_FALSE(phone.model->modal().has_value());
}

TEST(ControllerColor, OrdersByColourAndSetsTheDevelopmentAndArchiveAppsApart) {
    const auto red = icon({230, 30, 30, 255}), blue = icon({30, 60, 230, 255}), green = icon({30, 200, 60, 255});
    Phone phone(typical, {{"com.example.blue", blue}, {"com.example.red", red}, {"com.example.bank", green}});
    phone.model->organizeByColor();
    // The total is still 0 because the worker, which does the counting, has not run yet.
    EXPECT_EQ(phone.model->activity(), (Activity{Activity::Case::analyzingColors, 0, 0}));
    phone.scheduler.runBackground();
    phone.scheduler.runPosted();
    EXPECT_FALSE(phone.model->activity().has_value());  // progress after the end changes nothing
    phone.scheduler.settle();
    EXPECT_EQ(phone.model->pendingOrigin(), "Organized your apps by color.");
    const IconState& target = *phone.model->pendingTarget();
    // Red, green, blue round the circle; then, on a page of their own, the icon-less apps.
    ASSERT_GE(target.pages().size(), 2u);
    std::vector<std::string> first;
    for (const auto& item : target.pages()[1]) first.push_back(item.bundleId().value_or("(folder)"));
    // The hues are about 0 degrees for Red, 131 for Bank's green and 231 for Blue. On the phone
    // Bank comes first, so this order cannot be left over from the old layout.
    EXPECT_EQ(first, (std::vector<std::string>{"com.example.red", "com.example.bank", "com.example.blue"}));
    EXPECT_EQ(folderApps(target, "Dev & Testing"), std::vector<std::string>{"com.example.tool.beta"});
    EXPECT_EQ(folderApps(target, "Archive"), std::vector<std::string>{"com.apple.tips"});
    // The icons came through the cache.
    EXPECT_TRUE(std::filesystem::exists(phone.scratch / "icons" / "com.example.red.png"));
}

// Of the seven movable apps, Tool β and Tips are set apart, which leaves a total of 5. Red alone
// has an icon, so apps without one count as progress too.
TEST(ControllerColor, ReportsProgressWhileItWorks) {
    Phone phone(typical, {{"com.example.red", icon({230, 30, 30, 255})}});
    phone.model->organizeByColor();
    ASSERT_EQ(phone.scheduler.runBackground(), 1);
    // The progress reports are queued before the outcome; run them one at a time.
    std::vector<Activity> seen;
    // Connected after the worker has run but before its posted reports are delivered, so no report
    // is missed. The last change clears the activity, and the check inside keeps that one out of
    // `seen`.
    QObject::connect(phone.model.get(), &ConnectionModel::changed, [&] {
        if (phone.model->activity()) seen.push_back(*phone.model->activity());
    });
    phone.scheduler.runPosted();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (Activity{Activity::Case::analyzingColors, 1, 5}));
    EXPECT_EQ(seen.back(), (Activity{Activity::Case::analyzingColors, 5, 5}));
}

// The icon-less apps start a new page if coloured apps come before them. In both cases here there
// are none, so a break would leave an empty page or a needless one.
TEST(ControllerColor, PlansTheEdgeCasesOfColourSorting) {
    struct Case {
        const char* name;
        const char* layout;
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
        Phone phone(c.layout);
        phone.model->organizeByColor();
        phone.scheduler.settle();
        ASSERT_TRUE(phone.model->pendingTarget().has_value()) << phone.failedText();
        const IconState& target = *phone.model->pendingTarget();
        // The size leaves out the dock, and the single page still has index 1.
        ASSERT_EQ(target.pages().size(), 1u);  // no page break before the icon-less apps
        std::vector<std::string> first;
        for (const auto& item : target.pages()[1]) first.push_back(item.bundleId().value_or("(folder)"));
        EXPECT_EQ(first, c.firstPage);
        // For the case without development builds the expected list is empty, which the helper
        // also gives for a folder that does not exist.
        EXPECT_EQ(folderApps(target, "Dev & Testing"), c.devFolder);
    }
}

// Works on layouts directly, without the model: the organised target goes in and a changed copy
// comes out. Game has to leave its purpose group as it enters Archive.
TEST(ManualEdits, ArchivingAnAppRebuildsTheArchiveFolderFromThePhonesLayout) {
    Phone phone;
    const IconState current = phone.shown();
    phone.model->organize();
    phone.scheduler.settle();
    const IconState target = *phone.model->pendingTarget();
    const IconState archived = arranzo::ManualEdits::archiving("com.example.game", target, current, "Archive");
    EXPECT_EQ(folderApps(archived, "Archive"), (std::vector<std::string>{"com.apple.tips", "com.example.game"}));
    const auto beforeIds = target.allBundleIds(), afterIds = archived.allBundleIds();
    // Compares how often each app occurs and ignores the order, which archiving is free to change.
    // An app left in its old group as well as in Archive would show up twice.
    EXPECT_EQ(std::multiset<std::string>(afterIds.begin(), afterIds.end()), std::multiset<std::string>(beforeIds.begin(), beforeIds.end()));  // nothing lost, nothing doubled
    // Called directly, the edit reports an app it cannot place by throwing, whereas a refused move
    // through the model returns false and sets a message.
    EXPECT_THROW(arranzo::ManualEdits::archiving("com.example.phone", IconState(current), IconState(), "Archive"),
                 gridmoor::ComposerError);
}
