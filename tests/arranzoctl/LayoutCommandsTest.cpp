// Runs the real arranzoctl binary on real files, as a user would.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "LayoutModel/LayoutFile.hpp"
#include "RunArranzoctl.hpp"
#include "support/LayoutBuilders.hpp"
#include "support/ScratchDir.hpp"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace gridmoor;
using namespace gridmoor::test;
using arranzoctl::test::Outcome;
using arranzoctl::test::run;
using arranzoctl::test::slurp;

namespace {

// Checks the layout subcommands, and the refusal of old JSON by the writing ones, from outside the
// process. A test writes its input into a scratch folder, either an IconState encoded in a chosen
// form or raw text, then runs the binary and compares status, output and written files. The
// statuses are a contract: 0 for success, 2 when a diff or check finds something, 1 for input or
// arguments that can't be used. In an IconState list 0 is the Dock, so list n is page n.
const std::string smallLayout = std::string(ARRANZO_TEST_DATA) + "/small-layout.json";

// googletest builds a new object for each test, so each starts with its own scratch folder and
// file names can be reused between tests.
class ArranzoctlTest : public ::testing::Test {
protected:
    // Encodes with the library's own encoder and returns the path to pass as an argument.
    std::string file(const std::string& name, const IconState& state, LayoutFormat format) const {
        const std::string path = (dir_ / name).string();
        const Bytes bytes = encodeLayout(state, format);
        // The stream is a temporary, closed and flushed at the end of this statement, so the file
        // is complete before the binary opens it. Binary mode keeps the bytes as encoded.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }

    // Writes the text as it is, which is how the malformed inputs are made; the encoder above
    // can't produce them.
    std::string file(const std::string& name, const std::string& text) const { return scratch_.file(name, text); }

    ScratchDir scratch_{"arranzoctl"};
    // Must stay below scratch_: members are initialised in the order they are declared, and this
    // one asks scratch_ for its path.
    const fs::path& dir_ = scratch_.path();
};

}  // namespace

TEST_F(ArranzoctlTest, ShowCountsTheLayoutInEveryForm) {
    // The lambda keeps the text in one variable because both iterators must come from the same
    // string; two calls of slurp would give iterators into two different ones.
    const IconState layout = decodeLayout([] {
        const std::string text = slurp(smallLayout);
        return Bytes(text.begin(), text.end());
    }());
    for (LayoutFormat format : {LayoutFormat::json, LayoutFormat::xml, LayoutFormat::binary}) {
        SCOPED_TRACE(std::string(formatName(format)));
        // The file is called "layout" in each round, with no extension, so show has to tell the
        // form from the contents.
        const Outcome r = run({"layout", "show", "--json", file("layout", layout, format)});
        ASSERT_EQ(r.status, 0) << r.err;
        const Json json = Json::parse(r.out);
        EXPECT_EQ(json["dock"], 4);
        // The Dock is counted apart and is not in this list: two pages, of 6 and 2 items.
        EXPECT_EQ(json["pages"], Json::parse("[6, 2]"));
        EXPECT_EQ(json["apps"], 13);
        EXPECT_EQ(json["folders"], 1);
        EXPECT_EQ(json["others"], 1);
        EXPECT_EQ(json["bundleIds"].size(), 13u);
        EXPECT_EQ(json["bundleIds"][6], "com.tinyspeck.chatlyio");  // folder contents in document order
    }
    const Outcome text = run({"layout", "show", smallLayout});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("Pages: 2 (6, 2 items)"), std::string::npos) << text.out;
}

TEST_F(ArranzoctlTest, DiffReportsAndExitsTwoOnADifference) {
    // The two files differ in form as well as in content, binary against XML, and only the content
    // may show in the result.
    const std::string expected = file("expected.plist", state({{app("a")}, {app("b"), app("c")}}), LayoutFormat::binary);
    const std::string actual = file("actual.xml", state({{app("a")}, {app("c"), app("b"), app("new")}}), LayoutFormat::xml);

    Outcome r = run({"layout", "diff", "--json", expected, actual});
    EXPECT_EQ(r.status, 2) << r.err;
    // The app "new" is in the second file alone, so it is added; b and c changed places but stayed
    // on page 1, so the page is reordered and nothing has moved. Json keeps keys in order and
    // compares them in order, so the order of the four keys is checked too.
    EXPECT_EQ(Json::parse(r.out),
              Json::parse(R"({"added": ["new"], "missing": [], "moved": [], "reordered": ["page 1"]})"));

    r = run({"layout", "diff", expected, expected});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "No difference.\n");
}

TEST_F(ArranzoctlTest, CheckListsViolationsWithTheirPayloads) {
    // The original has its widget on page 1 and 25 apps on page 2. The target loses the widget,
    // giving 1 → 0, and keeps the crowded page, one over the maximum of 24, so two violations of
    // different kinds are reported in one run.
    const std::string original = file("original.plist", state({apps("d", 4), {widget()}, apps("a", 25)}), LayoutFormat::binary);
    const std::string target = file("target.plist", state({apps("d", 4), {}, apps("a", 25)}), LayoutFormat::binary);

    Outcome r = run({"layout", "check", "--json", original, target});
    EXPECT_EQ(r.status, 2) << r.err;
    // The raw string needs its own delimiter: the messages contain a closing bracket followed by a
    // quote, which would end a plain R"( literal early.
    EXPECT_EQ(Json::parse(r.out), Json::parse(R"json({"violations": [
        {"case": "missingOtherItems", "expected": 1, "actual": 0, "message": "Widgets or other items went missing (1 → 0)"},
        {"case": "pageOverflow", "page": 2, "count": 25, "message": "Page 2 has 25 items (max 24)"}]})json"));

    // Compared with itself nothing is missing, yet the status stays 2: a limit holds for the
    // target even where the original already broke it.
    r = run({"layout", "check", "--json", original, original});
    EXPECT_EQ(r.status, 2);  // the original itself overflows page 2
    r = run({"layout", "check", "--json", smallLayout, smallLayout});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Json::parse(r.out), Json::parse(R"({"violations": []})"));
}

TEST_F(ArranzoctlTest, ConvertKeepsTheLayoutAcrossForms) {
    const std::string binary = (dir_ / "layout.plist").string();
    const std::string xml = (dir_ / "layout.xml").string();
    const std::string json = (dir_ / "back.json").string();
    const std::string forced = (dir_ / "forced.json").string();
    // With no --format the extension of the output picks the form. Each step reads what the one
    // before wrote, so a failure stops the test at the step that caused it.
    ASSERT_EQ(run({"layout", "convert", smallLayout, binary}).status, 0);
    ASSERT_EQ(run({"layout", "convert", binary, xml}).status, 0);
    ASSERT_EQ(run({"layout", "convert", xml, json}).status, 0);
    // The option wins over the extension: this file is named .json and must come out binary.
    ASSERT_EQ(run({"layout", "convert", "--format", "binary", json, forced}).status, 0);

    EXPECT_EQ(slurp(binary).substr(0, 8), "bplist00");
    EXPECT_EQ(slurp(xml).substr(0, 5), "<?xml");
    EXPECT_EQ(slurp(forced).substr(0, 8), "bplist00");
    // The JSON written is the lossless form: the same lists, in a wrapper that says so.
    const Json written = Json::parse(slurp(json));
    EXPECT_EQ(written["format"], "arranzo-layout");
    // Compared after three conversions, through binary and XML and back, so a value lost or
    // changed in any of them shows here.
    EXPECT_EQ(written["lists"], Json::parse(slurp(smallLayout)));
}

TEST_F(ArranzoctlTest, WritesToAPhoneRefuseTheOldLossyJson) {
    // The fixture form, dates as strings, as older versions wrote every JSON layout.
    const std::string lossy = file("old.json", R"([[], [{"bundleIdentifier": "a", "iconModDate": "2025-01-01T00:00:00Z"}]])");
    // The first vector is spelled out because the loop takes its element type from it; a bare
    // braced list gives the compiler nothing to deduce. The test starts no phone and the error
    // must still be about the file, and --force does not lift the refusal.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"apply", lossy}, {"device", "write", "--force", lossy}}) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 1) << args.front();
        EXPECT_NE(r.err.find("old.json: is JSON in the old form"), std::string::npos) << r.err;
    }
}

TEST_F(ArranzoctlTest, BadInputIsOneLineNamingTheFileAndExitsOne) {
    const std::string notes = file("notes.txt", "shopping list\n");
    const std::string nullEntry = file("null.json", R"([[{"bundleIdentifier": null}]])");
    const std::string wrongShape = file("shape.json", R"({"dock": []})");
    // The right first eight bytes and then two more, so the file is taken for a binary property
    // list and fails inside that decoder. The literal has no zero byte, which would have cut the
    // string short.
    const std::string truncated = file("cut.plist", "bplist00\x01\x02");
    struct Case {
        std::vector<std::string> args;
        std::string error;  // a part of the one line on standard error
    };
    // Covers paths that can't be read or written, contents that can't be decoded, and arguments
    // that can't be parsed. In the diff case the first file is good, so the error has to name the
    // second. The path in the null case counts from 0: list 0, item 0.
    const std::vector<Case> cases = {
        {{"layout", "show", (dir_ / "absent.plist").string()}, "absent.plist: cannot open: No such file or directory"},
        {{"layout", "show", dir_.string()}, "is a directory"},
        {{"layout", "show", notes}, "notes.txt: not a property list"},
        {{"layout", "show", nullEntry}, "null.json: JSON null at /0/0/bundleIdentifier"},
        {{"layout", "show", wrongShape}, "shape.json: not a Home Screen layout: topLevelNotArray"},
        {{"layout", "diff", smallLayout, truncated}, "cut.plist: binary property list"},
        {{"layout", "convert", smallLayout, (dir_ / "no/such/dir/out.plist").string()}, "out.plist: cannot write"},
        {{"layout", "convert", "--format", "yaml", smallLayout, "x"}, "yaml"},
        {{"layout", "frobnicate"}, "frobnicate"},
        {{"layout"}, "subcommand is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        // Nothing may reach standard output on an error, so a script reading it never takes a
        // message for a result.
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        // Exactly one newline, so an error with a second line, such as a usage text, would fail.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST_F(ArranzoctlTest, HelpAtEveryLevel) {
    // Asked for, the usage goes to standard output with status 0, whereas "layout" with no
    // subcommand is an error with status 1.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"layout", "--help"}, {"layout", "show", "--help"}, {"layout", "check", "--help"}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << r.out;
    }
}
