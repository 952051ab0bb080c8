// arranzoctl fixture check, run on real directories.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include <nlohmann/json.hpp>

#include "RunArranzoctl.hpp"
#include "support/ScratchDir.hpp"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using arranzoctl::test::run;

namespace {

// Runs the binary on fixture folders and reads its verdict from exit status, JSON report and text.
// The complete fixtures are checked in place; for the faults, FixtureCopy clones the small one
// into a scratch folder, a case damages the clone, and the report must blame that one entry and
// call the others ok. The shared fixture is never written to, so cases can't affect one another.
// Status 0 means a usable fixture, 1 a faulty or absent one.
const fs::path mini = fs::path(ARRANZO_TEST_DATA) / "fixture-mini";

// A copy of the small fixture, changed by one edit per case.
class FixtureCopy {
public:
    // The recursive option brings the icons folder along; without it the copy would lack the icons
    // before any case had touched it. The name goes into the scratch folder's name, so a case can
    // be told by its folder.
    explicit FixtureCopy(const std::string& name) : scratch_("fixture-" + name) {
        fs::copy(mini, scratch_.path(), fs::copy_options::recursive);
    }
    std::string path() const { return scratch_.path().string(); }
    // Const because the edit lands on disk and not in the object, which lets the cases take the
    // copy by const reference.
    void write(const std::string& file, const std::string& text) const { scratch_.file(file, text); }
    // remove_all takes a single file and the whole icons folder alike. It does not complain about
    // a name that isn't there, so a misspelt name shows up later, as a report without the expected
    // fault.
    void remove(const std::string& file) const { fs::remove_all(scratch_ / file); }

private:
    gridmoor::test::ScratchDir scratch_;
};

}  // namespace

TEST(FixtureCheck, ACompleteFixturePassesWithNotes) {
    const auto r = run({"fixture", "check", "--json", mini.string()});
    // Stops here on failure, since the parse below would throw on output that is no JSON and hide
    // the printed reason.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Json json = Json::parse(r.out);
    EXPECT_EQ(json["ok"], true);
    EXPECT_EQ(json["files"].size(), 6u);  // installed-apps.json absent is no fault: the layout's apps are installed
    // Searches the notes as dumped text, so the check doesn't depend on how many notes there are
    // or in what order.
    EXPECT_NE(json["notes"].dump().find("com.example.noicon"), std::string::npos);   // no icon: a note
    EXPECT_NE(json["notes"].dump().find("more than one group"), std::string::npos);  // mail listed twice

    // The demo fixture goes through the plain text form, so both ways of printing the report are
    // covered.
    const auto demo = run({"fixture", "check", (fs::path(ARRANZO_SOURCE_DIR) / "fixtures").string()});
    EXPECT_EQ(demo.status, 0) << demo.out;
    EXPECT_NE(demo.out.find("installed-apps.json: 147 apps, 6 of them on no page"), std::string::npos) << demo.out;
    EXPECT_EQ(demo.out.find("not in the layout"), std::string::npos) << demo.out;  // the App Library apps are the phone's
}

TEST(FixtureCheck, ReportsWhatIsMissingOrMalformed) {
    // One fault and the entry it must show up under. The file is the name as the report prints it,
    // so the folder is "icons/" with its slash.
    struct Case {
        const char* name;
        std::function<void(const FixtureCopy&)> damage;
        const char* file;
        const char* status;
        // Looked for as a part of the reported detail. An empty string is found in any text, so
        // such a case checks the status alone.
        const char* detail;
    };
    const std::vector<Case> cases = {
        {"no layout", [](const FixtureCopy& f) { f.remove("current_raw.json"); }, "current_raw.json", "missing", "No such file"},
        {"layout not JSON", [](const FixtureCopy& f) { f.write("current_raw.json", "[[{"); }, "current_raw.json", "malformed", "syntax error"},
        {"layout of the wrong shape", [](const FixtureCopy& f) { f.write("current_raw.json", R"([[], "page"])"); },
         "current_raw.json", "malformed", "listNotArray(index: 1)"},
        {"layout over the limits",
         [](const FixtureCopy& f) {
             // Builds a Dock one over the limit: i = 0 adds no comma, and the loop yields a0 to
             // a4, five items against a maximum of 4. The last "]]" closes the Dock and the layout
             // around it, so the JSON is well formed and the limit is the fault.
             std::string dock = "[";
             for (int i = 0; i < 5; ++i) dock += std::string(i ? "," : "") + R"({"bundleIdentifier": "a)" + std::to_string(i) + "\"}";
             f.write("current_raw.json", "[" + dock + "]]");
         },
         "current_raw.json", "malformed", "The Dock has 5 items (max 4)"},
        {"no icons folder", [](const FixtureCopy& f) { f.remove("icons"); }, "icons/", "missing", "no icons folder"},
        {"an icon that is no PNG", [](const FixtureCopy& f) { f.write("icons/com.example.game.png", "GIF89a"); }, "icons/",
         "malformed", "com.example.game.png (not a PNG image)"},
        {"lookup without results", [](const FixtureCopy& f) { f.write("itunes-lookup.json", R"({"resultCount": 0})"); },
         "itunes-lookup.json", "malformed", "no \"results\" array"},
        {"lookup result without genres",
         [](const FixtureCopy& f) { f.write("itunes-lookup.json", R"({"results": [{"bundleId": "a", "primaryGenreName": "Games"}]})"); },
         "itunes-lookup.json", "malformed", "results[0]"},
        {"groups of numbers", [](const FixtureCopy& f) { f.write("manual-groups.json", R"({"work": [1]})"); },
         "manual-groups.json", "malformed", "\"work\""},
        {"prototype without white", [](const FixtureCopy& f) { f.write("color-prototype.json", R"({"background": []})"); },
         "color-prototype.json", "malformed", "no \"white\" array"},
        {"no prototype", [](const FixtureCopy& f) { f.remove("color-prototype.json"); }, "color-prototype.json", "missing", ""},
        {"installed apps not JSON", [](const FixtureCopy& f) { f.write("installed-apps.json", "{"); }, "installed-apps.json", "malformed", ""},
        {"installed apps without ids", [](const FixtureCopy& f) { f.write("installed-apps.json", R"({"apps": [{"name": "x"}]})"); },
         "installed-apps.json", "malformed", "apps[0] has no bundleId"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index of the case, from its address in the vector, names the folder; the fourth case
        // gets "3". This needs c to be a reference into the vector, as a copied element would have
        // an unrelated address.
        const FixtureCopy copy(std::to_string(&c - cases.data()));
        c.damage(copy);
        const auto r = run({"fixture", "check", "--json", copy.path()});
        EXPECT_EQ(r.status, 1);
        // A faulty fixture still gets its full report on standard output, although the status is
        // 1.
        const Json json = Json::parse(r.out);
        EXPECT_EQ(json["ok"], false);
        // Without this flag a report that leaves the damaged file out would pass, because the loop
        // would then meet nothing but ok entries.
        bool found = false;
        for (const auto& f : json["files"]) {
            if (f["file"] == c.file) {
                found = true;
                EXPECT_EQ(f["status"], c.status);
                // Taken out as a string first: find on the Json value itself looks up a key, not a
                // piece of text.
                EXPECT_NE(f["detail"].get<std::string>().find(c.detail), std::string::npos) << f["detail"];
            } else {
                EXPECT_EQ(f["status"], "ok") << f["file"];  // one fault does not hide or spill into the others
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST(FixtureCheck, ADirectoryThatIsNotThereIsAnError) {
    // A path that is no directory ends in one line on standard error, compared whole, where a
    // damaged fixture gets a report.
    const auto r = run({"fixture", "check", "/nonexistent/fixture"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "arranzoctl: /nonexistent/fixture: not a directory\n");
}
