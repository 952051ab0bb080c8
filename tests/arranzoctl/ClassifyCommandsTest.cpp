// arranzoctl classify and genres, on the demo phone and against a lookup server on this machine.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "AppCatalog/LocalHttpServer.hpp"
#include "RunArranzoctl.hpp"
#include "support/ScratchDir.hpp"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using arranzoctl::test::run;
using gridmoor::test::ScratchDir;

namespace {

// Runs arranzoctl's classify and genres commands and judges them by exit status, printed JSON or
// text, and the files they leave. The classify tests start from the demo layout and add side files
// for genres, manual groups or earlier choices, some of them malformed on purpose. The genres
// tests steer the lookup through ARRANZO_LOOKUP_URL, which has to be set before run and unset
// after it, because the environment belongs to the whole test process and a later test would
// inherit it.
const fs::path demo = fs::path(ARRANZO_SOURCE_DIR) / "fixtures";

}  // namespace

TEST(Classify, SortsTheDemoPhoneWellEnough) {
    const auto r = run({"classify", (demo / "current_raw.json").string(), "--genres", (demo / "itunes-lookup.json").string(),
                        "--manual", (demo / "manual-groups.json").string(), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json json = Json::parse(r.out);
    std::vector<std::string> groupIds;
    std::set<std::string> seen;
    // Counts every app in the answer, unclassified ones first and then each group's, to give the
    // agreement check below its base.
    std::size_t total = json["unclassified"].size();
    for (const auto& group : json["groups"]) {
        groupIds.push_back(group["id"]);
        for (const auto& app : group["apps"]) {
            // insert gives false for an id already seen, so an app placed in two groups, or twice
            // in one, fails here.
            EXPECT_TRUE(seen.insert(app["bundleId"].get<std::string>()).second) << app["bundleId"];
            EXPECT_FALSE(app["reason"].get<std::string>().empty());
        }
        total += group["apps"].size();
    }
    // Comparing whole vectors fixes the order as well as the ids; the checks that read groups[0]
    // as the work group depend on it.
    EXPECT_EQ(groupIds, (std::vector<std::string>{"work", "life", "money", "media", "dev", "archive"}));
    EXPECT_EQ(json["groups"][0]["name"], "Work");
    EXPECT_GE(json["classifiedRatio"].get<double>(), 0.85);
    const double agreed = json["agreement"]["agreed"].get<double>(), compared = json["agreement"]["compared"].get<double>();
    // Agreement counts only if enough apps were compared: of 100 apps at least 80 must be, and of
    // those 80 at least 64 must agree.
    EXPECT_GE(compared, total * 0.8);
    EXPECT_GE(agreed / compared, 0.8);

    const auto text = run({"classify", (demo / "current_raw.json").string()});  // no genres at all
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Not found on the App Store"), std::string::npos);
    EXPECT_NE(text.out.find("Classified "), std::string::npos);
}

TEST(Classify, BadSideFilesAreOneLineErrors) {
    ScratchDir scratch("classify");
    const std::string layout = (demo / "current_raw.json").string();
    // Both side files are valid JSON of the wrong shape, so it is the check of their structure
    // that has to refuse them, not the parser.
    const std::string badLookup = scratch.file("lookup.json", R"({"results": "none"})");
    const std::string badManual = scratch.file("manual.json", R"({"work": [1]})");
    // Each row pairs the arguments with a piece of the message expected. The last row also passes
    // the bad lookup file, yet expects the complaint about the two options excluding each other.
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"classify", layout, "--genres", badLookup}, "lookup.json: the App Store lookup answer has no \"results\" array"},
             {{"classify", layout, "--manual", badManual}, "manual.json: not an object of group ids"},
             {{"classify", layout, "--genres", badLookup, "--lookup"}, "excludes"},
         }) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        // Exactly one newline means that no usage text or second message follows the error.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(Classify, WithoutItsRuleTablesTheProgramStopsAndSaysWhy) {
    ScratchDir scratch("no-bundle");
    // The program is copied alone into an empty directory, so nothing it expects to find beside
    // itself is there.
    const fs::path lonely = scratch.path() / "bin" / "arranzoctl";
    fs::create_directories(lonely.parent_path());
    fs::copy_file(ARRANZOCTL_PATH, lonely);
    // popen reads standard output only, so 2>&1 brings the error text into the same pipe. The
    // quotes keep a path with spaces in one piece.
    const std::string command = "'" + lonely.string() + "' classify '" + (demo / "current_raw.json").string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // pclose returns a wait status, not the plain exit code, so the test asks only that it is not
    // zero.
    const int status = ::pclose(pipe);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("unable to find bundle named GridmoorKit_Classifier"), std::string::npos) << output;
}

TEST(Genres, LooksUpOnceThenReadsTheCache) {
    // The answer knows com.a but not com.b, and one of its genre ids is not a number.
    gridmoor::test::LocalHttpServer server(
        200, R"({"resultCount": 1, "results": [{"bundleId": "com.a", "primaryGenreName": "Finance", "genreIds": ["6015", "x"]}]})");
    ScratchDir cache("genres");
    ::setenv("ARRANZO_LOOKUP_URL", server.url("/lookup").c_str(), 1);
    const auto first = run({"genres", "com.a", "com.b", "--cache", cache.path().string(), "--country", "us", "--json"});
    const auto second = run({"genres", "com.a", "--cache", cache.path().string(), "--country", "us", "--json"});
    ::unsetenv("ARRANZO_LOOKUP_URL");

    ASSERT_EQ(first.status, 0) << first.err;
    // The text "6015" becomes the number 6015, "x" is dropped, and com.b, absent from the answer,
    // is listed as missing.
    EXPECT_EQ(Json::parse(first.out),
              Json::parse(R"({"genres": {"com.a": {"primaryName": "Finance", "genreIds": [6015]}}, "missing": ["com.b"]})"));
    EXPECT_TRUE(fs::exists(cache.path() / "com.a.json"));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(Json::parse(second.out)["genres"]["com.a"]["genreIds"], Json::parse("[6015]"));
    // A single request line shows that both ids travelled together and that the second run never
    // asked the server.
    EXPECT_EQ(server.requestLines(), (std::vector<std::string>{"GET /lookup?bundleId=com.a,com.b&country=us HTTP/1.1"}));
}

TEST(Genres, AnUnreachableServiceIsAnError) {
    ScratchDir cache("genres-down");
    ::setenv("ARRANZO_LOOKUP_URL", "http://example.com/lookup", 1);
    const auto r = run({"genres", "com.a", "--cache", cache.path().string()});
    ::unsetenv("ARRANZO_LOOKUP_URL");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("only https addresses are allowed"), std::string::npos) << r.err;
    // A failed lookup must leave no file behind, since a later run could take it for an answer.
    EXPECT_TRUE(fs::is_empty(cache.path()));
}

// A remembered choice comes first, with its own reason; a damaged file is set aside and said.
TEST(Classify, ShowsTheUsersEarlierChoicesAndSetsADamagedFileAside) {
    ScratchDir scratch("classify-choices");
    const std::string choices = scratch.file("choices.json", R"({"format": "arranzo-choices", "version": 1,
        "choices": {"com.spotify.client": {"group": "work"}}})");
    const auto r = run({"classify", (demo / "current_raw.json").string(), "--genres", (demo / "itunes-lookup.json").string(),
                        "--choices", choices, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json json = Json::parse(r.out);
    // Stays null if the app is not in the first group; reading "reason" from it then gives null,
    // so the check fails with the group printed instead of throwing.
    Json spotify;
    for (const auto& app : json["groups"][0]["apps"]) {
        if (app["bundleId"] == "com.spotify.client") spotify = app;
    }
    EXPECT_EQ(spotify["reason"], "Your earlier choice") << json["groups"][0].dump();

    // The text ends before the value, so it cannot be parsed as JSON.
    const std::string damaged = scratch.file("damaged.json", "{\"choices\": ");
    const auto set = run({"classify", (demo / "current_raw.json").string(), "--choices", damaged});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.err.find("set aside"), std::string::npos) << set.err;
    // The damaged file is kept under a longer name, damaged.json.damaged, and the run still
    // succeeds.
    EXPECT_TRUE(fs::exists(damaged + ".damaged"));
    EXPECT_EQ(set.out.find("Your earlier choice"), std::string::npos);
}
