// arranzoctl plan and edit, on real files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "LayoutModel/LayoutFile.hpp"
#include "RunArranzoctl.hpp"
#include "support/LayoutBuilders.hpp"
#include "support/ScratchDir.hpp"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using arranzoctl::test::run;
using arranzoctl::test::slurp;
using namespace gridmoor;
using namespace gridmoor::test;

namespace {

// Drives the planning and editing commands, which read a layout file and write a new one to --out
// without touching the input. Tests build a small layout in memory or take the demo phone's, run a
// command, then decode the output and look at its lists: list 0 is the Dock and list n is page n.
// Status 2 is a well-formed request that the layout's rules refuse, 1 a request or file that makes
// no sense. On either no output may appear, so failing runs write to a name that is then checked
// to be absent.
const fs::path demo = fs::path(ARRANZO_SOURCE_DIR) / "fixtures";

// The helpers turn layouts into files and back, so that a test can speak of IconState on both
// sides of a run.
class PlanCommandsTest : public ::testing::Test {
protected:
    // Gives the name a place in the scratch folder and creates nothing, so it serves both for
    // --out and for checking that no file was written.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const std::string& text) const { return scratch_.file(name, text); }
    // Passes a string on to the overload above, so it does not call itself.
    std::string write(const std::string& name, const IconState& state) const {
        const Bytes bytes = encodeLayout(state, LayoutFormat::json);
        return write(name, std::string(bytes.begin(), bytes.end()));
    }
    // Decodes by content, so the same helper reads the demo's JSON and the binary targets.
    static IconState read(const std::string& file) {
        const std::string text = slurp(file);
        return decodeLayout(Bytes(text.begin(), text.end()));
    }
    // For comparing which apps two layouts hold, wherever they sit. Duplicates stay in, so an app
    // placed twice shows as well as one lost. The sort works on a copy and leaves the layout
    // alone.
    static std::vector<std::string> sortedIds(const IconState& state) {
        auto ids = state.allBundleIds();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    ScratchDir scratch_{"plan"};
    // Must follow scratch_, which has to exist before its path is asked for.
    const fs::path& dir_ = scratch_.path();
};

}  // namespace

TEST_F(PlanCommandsTest, PurposeOnTheDemoPhoneGivesAWritableTarget) {
    // Loose by group on pages of their own, or each group in one folder on the first page.
    const std::pair<std::vector<std::string>, std::size_t> cases[] = {{{}, 11}, {{"--folders"}, 7}};
    for (const auto& [extra, pages] : cases) {
        const std::string out = path("target.plist");
        std::vector<std::string> arguments = {"plan", "purpose", (demo / "current_raw.json").string(), "--genres",
                                              (demo / "itunes-lookup.json").string(), "--out", out, "--json"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const auto r = run(arguments);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const Json json = Json::parse(r.out);
        EXPECT_EQ(json["violations"], Json::array());
        EXPECT_EQ(json["pages"].size(), pages) << r.out;
        // The .plist extension asks for the binary form; --json concerns the printed report and
        // not the file.
        EXPECT_EQ(slurp(out).substr(0, 8), "bplist00");
        // The plan may move apps but not lose, add or double one.
        EXPECT_EQ(sortedIds(read(out)), sortedIds(read((demo / "current_raw.json").string())));
        if (!extra.empty()) {
            const IconState target = read(out);
            std::vector<std::string> onPageOne;
            for (const auto& item : target.lists[1]) {
                // folder() is null for anything but a folder, so loose apps and widgets on the
                // page are passed over.
                if (item.folder()) onPageOne.push_back(item.folder()->name);
            }
            // Compared as a list, so the order of the folders on the page counts, and so does a
            // folder too many.
            EXPECT_EQ(onPageOne, (std::vector<std::string>{"Work", "Life & Family", "Money", "Media & Social", "Dev & Testing", "Archive"}));
        }
    }
}

TEST_F(PlanCommandsTest, ComposeFollowsThePlanOrSaysWhichAppItCannotPlace) {
    const std::string layout = write("layout.json", state({{app("d")}, {app("a"), app("b"), app("c")}}));
    // A unit is an object with apps, loose or in a named folder, or the string "newPage". Here c
    // goes on page 1, the break opens page 2, and a and b go there as Pair.
    const std::string units = write("units.json", R"([{"apps": ["c"]}, "newPage", {"folder": "Pair", "apps": ["a", "b"]}])");
    const auto ok = run({"plan", "compose", layout, units, "--out", path("out.json"), "--archive-name", "Old"});
    ASSERT_EQ(ok.status, 0) << ok.err;
    const IconState target = read(path("out.json"));
    // The Dock and two pages. The plan places a, b and c, so nothing is left for an archive and
    // none is added, although a name for it was given.
    ASSERT_EQ(target.lists.size(), 3u);
    EXPECT_EQ(target.lists[1][0].bundleId(), "c");
    EXPECT_EQ(target.lists[2][0].folder()->name, "Pair");

    // Valid JSON of the right shape, but it asks for a twice: the plan can't be followed, which is
    // status 2.
    const auto twice = run({"plan", "compose", layout, write("twice.json", R"([{"apps": ["a", "a"]}])"), "--out", path("x.json")});
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.err, "arranzoctl: duplicateInUnits(bundleId: \"a\")\n");
    EXPECT_FALSE(fs::exists(path("x.json")));

    // An object that is no known unit makes the file itself unusable, which is status 1. The
    // message gives the file and the unit, counted from 0.
    const auto bad = run({"plan", "compose", layout, write("bad.json", R"([{"pages": 3}])"), "--out", path("y.json")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad.json: unit 0 is none of"), std::string::npos) << bad.err;
}

TEST_F(PlanCommandsTest, EditMovesAndRenamesOrRefuses) {
    const std::string layout = write("layout.json", state({{app("d")}, {app("a"), folder("F", {{app("b")}})}, {app("c")}}));
    // "1:1" is page 1, position 1, with positions counted from 0: the folder F after a. Index 0
    // puts c ahead of b inside it.
    ASSERT_EQ(run({"edit", "move", layout, "c", "--folder", "1:1", "--index", "0", "--out", path("moved.json")}).status, 0);
    const IconState moved = read(path("moved.json"));
    EXPECT_EQ(moved.lists.size(), 2u);  // page 2 emptied and gone
    EXPECT_EQ(moved.lists[1][1].allBundleIds(), (std::vector<std::string>{"c", "b"}));

    // Works on the first layout again, not on the moved one, so page and position still mean the
    // folder F.
    ASSERT_EQ(run({"edit", "rename", layout, "1:1", "Renamed", "--out", path("renamed.json")}).status, 0);
    EXPECT_EQ(read(path("renamed.json")).lists[1][1].folder()->name, "Renamed");

    const auto refused = run({"edit", "move", layout, "d", "--page", "1", "--out", path("no.json")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "arranzoctl: Apps in the Dock can’t be moved.\n");
    // Requests that are wrong whatever the layout holds: no destination, two destinations, a
    // position that is no number pair, and a folder made of a single app.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"edit", "move", layout, "a", "--out", path("no.json")},
             {"edit", "move", layout, "a", "--page", "1", "--folder", "1:1", "--out", path("no.json")},
             {"edit", "rename", layout, "one", "X", "--out", path("no.json")},
             {"edit", "make-folder", layout, "a", "--out", path("no.json")}}) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // The refused move and the four bad requests all name this file, so one look covers the five.
    EXPECT_FALSE(fs::exists(path("no.json")));
}

TEST_F(PlanCommandsTest, EditMakesPagesAndFoldersByHandOrRefuses) {
    const std::string layout = write("layout.json", state({{app("d")}, {app("a"), app("b")}, {app("c")}}));
    ASSERT_EQ(run({"edit", "new-page", layout, "--out", path("paged.json")}).status, 0);
    const IconState paged = read(path("paged.json"));
    // The layout has three lists, the Dock and two pages; the new page is the fourth, at the end
    // and empty.
    ASSERT_EQ(paged.lists.size(), 4u);
    EXPECT_TRUE(paged.lists[3].empty());

    // Apps of no shared purpose group make a "Folder"; a name given is taken.
    ASSERT_EQ(run({"edit", "make-folder", layout, "c", "a", "--out", path("folded.json")}).status, 0);
    const IconState folded = read(path("folded.json"));
    // c was alone on page 2, so taking it into the folder empties that page and it goes, leaving
    // the Dock and page 1.
    ASSERT_EQ(folded.lists.size(), 2u);
    ASSERT_NE(folded.lists[1][0].folder(), nullptr);
    EXPECT_EQ(folded.lists[1][0].folder()->name, "Folder");
    // The command names c before a, but the folder holds a first, as the layout does.
    EXPECT_EQ(folded.lists[1][0].allBundleIds(), (std::vector<std::string>{"a", "c"}));
    ASSERT_EQ(run({"edit", "make-folder", layout, "b", "a", "--name", "Pair", "--out", path("named.json")}).status, 0);
    EXPECT_EQ(read(path("named.json")).lists[1][0].folder()->name, "Pair");

    const auto inDock = run({"edit", "make-folder", layout, "a", "d", "--out", path("no.json")});
    EXPECT_EQ(inDock.status, 2);
    EXPECT_EQ(inDock.err, "arranzoctl: Folders can’t be made in the Dock.\n");
    std::string full = layout;
    // The layout has 2 pages and 13 more make 15, the most allowed. The first round reads
    // layout.json; later ones read and overwrite full.json, so each must succeed before the next.
    for (int i = 0; i < 13; ++i) {
        ASSERT_EQ(run({"edit", "new-page", full, "--out", path("full.json")}).status, 0);
        full = path("full.json");
    }
    const auto sixteenth = run({"edit", "new-page", full, "--out", path("no.json")});
    EXPECT_EQ(sixteenth.status, 2);
    EXPECT_EQ(sixteenth.err, "arranzoctl: An iPhone can’t have more than 15 pages.\n");
    EXPECT_FALSE(fs::exists(path("no.json")));
}

TEST_F(PlanCommandsTest, PlansFromAToZ) {
    // Sets a display name apart from the identifier, so that sorting by one can be told from
    // sorting by the other.
    const auto named = [](const std::string& id, const std::string& name) {
        return plist::Value(plist::Dictionary{{"bundleIdentifier", id}, {"displayName", name}});
    };
    // By identifier the order would be a, b, c. By name it is apple, banana, Éclair, which is c,
    // b, a. The Dock app stays out of the sort, so two lists are expected.
    const std::string layout = write("layout.json", state({{app("dock")}, {named("b", "banana"), named("a", "Éclair"), named("c", "apple")}}));
    const auto r = run({"plan", "alphabetical", layout, "--out", path("az.json"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const IconState sorted = read(path("az.json"));
    ASSERT_EQ(sorted.lists.size(), 2u);
    std::vector<std::string> order;
    // An item without an identifier becomes "?", so it shows as a mismatch in the comparison
    // instead of being skipped.
    for (const IconItem& item : sorted.lists[1]) order.push_back(item.bundleId().value_or("?"));
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a"}));
}

// Each organise with the user's folders kept: "Utilities" (two pages of Apple apps of several
// groups) and "Photo" (Media apps) come out whole; without the flag they are gone.
TEST_F(PlanCommandsTest, EveryOrganiseKeepsTheUsersFoldersWhenAsked) {
    const std::string layout = (demo / "current_raw.json").string();
    // Gives the number of items on each page of the folders with this name: pages of 9 and 3 items
    // would give {9, 3}. No such folder gives an empty list. Two layouts can be compared by it
    // wherever the folder has ended up.
    const auto folder = [](const IconState& state, const std::string& name) {
        std::vector<std::size_t> pages;
        for (const FolderEntry& f : state.folders()) {
            if (f.name != name) continue;
            for (const IconList& page : f.pages) pages.push_back(page.size());
        }
        return pages;
    };
    const IconState phone = read(layout);
    const std::vector<std::vector<std::string>> modes = {
        {"purpose", layout, "--genres", (demo / "itunes-lookup.json").string()},
        {"purpose", layout, "--genres", (demo / "itunes-lookup.json").string(), "--folders"},
        {"color", layout, "--icons", (demo / "icons").string()},
        {"alphabetical", layout},
    };
    for (const auto& mode : modes) {
        // Each of the four modes runs with and without the flag, so a folder that survives can be
        // put down to the flag and not to the mode.
        for (const bool keep : {true, false}) {
            std::vector<std::string> arguments = {"plan"};
            arguments.insert(arguments.end(), mode.begin(), mode.end());
            arguments.insert(arguments.end(), {"--out", path("kept.json"), "--json"});
            if (keep) arguments.push_back("--keep-folders");
            const auto r = run(arguments);
            // The eight runs share one output file. Stopping on a failure keeps the next lines
            // from reading what an earlier run left there.
            ASSERT_EQ(r.status, 0) << mode[0] << r.out << r.err;
            EXPECT_EQ(Json::parse(r.out)["violations"], Json::array()) << mode[0];
            const IconState target = read(path("kept.json"));
            // Holds with the flag and without it: breaking up a folder must not cost an app.
            EXPECT_EQ(sortedIds(target), sortedIds(phone));
            if (keep) {
                EXPECT_EQ(folder(target, "Photo"), folder(phone, "Photo")) << mode[0];
                // Just the number of its pages is compared for this folder, where Photo must match
                // in the size of each page.
                EXPECT_EQ(folder(target, "Utilities").size(), 2u) << mode[0];
            } else {
                EXPECT_TRUE(folder(target, "Photo").empty()) << mode[0];
            }
        }
    }
}

TEST_F(PlanCommandsTest, EditMovesSeveralAppsAndPagesOrRefuses) {
    // Page 2 is empty on purpose: it is the one page here that can be deleted.
    const std::string layout = write("layout.json", state({{app("d")}, {app("a"), app("b")}, {}, {app("c"), app("e")}}));
    // Index 1 on page 1 lies between a and b. Taking a out leaves b alone and moves that place to
    // index 0, so e and a go in there in the order they were named: e, a, b.
    ASSERT_EQ(run({"edit", "move", layout, "e", "a", "--page", "1", "--index", "1", "--out", path("several.json")}).status, 0);
    const IconState several = read(path("several.json"));
    EXPECT_EQ(several.lists[1].size(), 3u);
    EXPECT_EQ(*several.lists[1][0].bundleId(), "e");  // a left its place before the index, and e came first
    EXPECT_EQ(*several.lists[1][1].bundleId(), "a");

    // Page 3, with c and e, becomes page 1 and pushes the others back, so c is now the first item
    // there.
    ASSERT_EQ(run({"edit", "move-page", layout, "3", "1", "--out", path("paged.json")}).status, 0);
    EXPECT_EQ(read(path("paged.json")).lists[1][0].allBundleIds(), std::vector<std::string>{"c"});
    // Four lists become three. It starts from the original layout, where page 2 is still the empty
    // one.
    ASSERT_EQ(run({"edit", "delete-page", layout, "2", "--out", path("deleted.json")}).status, 0);
    EXPECT_EQ(read(path("deleted.json")).lists.size(), 3u);

    // Both requests are well formed but don't fit this layout, a page with apps on it and a page
    // that isn't there, so both end in status 2 with nothing written.
    const auto notEmpty = run({"edit", "delete-page", layout, "1", "--out", path("no.json")});
    EXPECT_EQ(notEmpty.status, 2);
    EXPECT_EQ(notEmpty.err, "arranzoctl: Page 1 isn’t empty: only an empty page can be deleted.\n");
    const auto gone = run({"edit", "move-page", layout, "9", "1", "--out", path("no.json")});
    EXPECT_EQ(gone.status, 2);
    EXPECT_EQ(gone.err, "arranzoctl: Page 9 doesn’t exist.\n");
    EXPECT_FALSE(fs::exists(path("no.json")));
}
