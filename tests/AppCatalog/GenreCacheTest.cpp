/*
 * Exercises the genre cache against real files: answers are kept as one JSON file per bundle id,
 * disk is read before the lookup is consulted, and a lookup that throws leaves nothing behind.
 * Each test hands genres() a lookup function; the fixture's own one logs the ids it receives, so
 * the length of that log tells a hit from a miss. The stored files are then listed straight from a
 * scratch folder. The final test needs no fixture and derives the default folder from environment
 * variables.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppCatalog/GenreCache.hpp"
#include "Files/Files.hpp"
#include "support/ScratchDir.hpp"

namespace fs = std::filesystem;
using namespace gridmoor;

namespace {

class GenreCacheTest : public ::testing::Test {
protected:

    // A lookup that knows every id it is asked for (and one more), and counts its calls.
    GenreCache::Lookup lookup() {
        // Captures the fixture, so the functions from several lookup() calls in one test append to
        // the same log.
        return [this](const std::vector<std::string>& ids) {
            asked.push_back(ids);
            GenreMap answer;
            for (const auto& id : ids) answer[id] = AppGenre{"Games", {6014}};
            answer["com.unasked"] = AppGenre{"Finance", {6015}};
            return answer;
        };
    }

    // The folder must exist, because the iterator throws on a missing one. Paths come back
    // relative to it.
    std::vector<fs::path> filesUnder(const fs::path& dir) const {
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir));
        }
        // Directory iteration has no fixed order, so the list is sorted before tests compare it.
        std::sort(files.begin(), files.end());
        return files;
    }

    test::ScratchDir scratch_{"genres"};
    // Must stay declared after scratch_: members are initialised in declaration order, and this
    // one refers into it.
    const fs::path& root_ = scratch_.path();
    std::vector<std::vector<std::string>> asked;
};

}  // namespace

TEST_F(GenreCacheTest, LooksUpOnlyWhatIsNotCachedAndKeepsEveryAnswer) {
    const GenreCache cache(root_ / "genres");  // created on first store
    GenreMap first = cache.genres({"com.a", "com.b"}, lookup());
    EXPECT_EQ(first.size(), 3u);  // the unasked answer is returned too
    EXPECT_EQ(filesUnder(root_ / "genres"), (std::vector<fs::path>{"com.a.json", "com.b.json", "com.unasked.json"}));

    // Two of the three ids are on disk by now, so the second lookup may receive com.c alone.
    GenreMap second = cache.genres({"com.a", "com.b", "com.c"}, lookup());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], (std::vector<std::string>{"com.c"}));
    EXPECT_EQ(second.at("com.a"), (AppGenre{"Games", {6014}}));

    cache.genres({"com.a", "com.unasked"}, lookup());
    EXPECT_EQ(asked.size(), 2u);  // all cached: no lookup at all
    EXPECT_EQ(cache.cached("com.unasked"), (AppGenre{"Finance", {6015}}));
}

TEST_F(GenreCacheTest, CorruptFilesAreMissesAndGetReplaced) {
    const GenreCache cache(root_);
    // Broken JSON, a missing field, a genre id of the wrong type and an empty file. Each temporary
    // stream truncates the file and closes it before cached() reads.
    for (const char* text : {"{not json", R"({"primaryName": "x"})", R"({"primaryName": "x", "genreIds": ["6014"]})", ""}) {
        std::ofstream(root_ / "com.a.json") << text;
        EXPECT_EQ(cache.cached("com.a"), std::nullopt) << text;
    }
    cache.genres({"com.a"}, lookup());
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(cache.cached("com.a"), (AppGenre{"Games", {6014}}));
}

TEST_F(GenreCacheTest, NoBundleIdReachesOutsideTheFolder) {
    const GenreCache cache(root_ / "genres");
    fs::create_directories(root_ / "genres");
    // A well-formed entry one level above the cache: if "../outside" were joined to the folder,
    // cached() would return this instead of a miss.
    std::ofstream(root_ / "outside.json") << R"({"primaryName": "Planted", "genreIds": [1]})";
    // The explicit length of 8 keeps the null byte inside the id; without it the string would end
    // at "nul".
    const std::vector<std::string> hostile = {"../outside", "", ".", "..", "a/b", std::string("nul\0byte", 8)};
    for (const auto& id : hostile) EXPECT_EQ(cache.cached(id), std::nullopt);

    const GenreMap found = cache.genres(hostile, [&](const std::vector<std::string>& ids) {
        GenreMap answer;
        for (const auto& id : ids) answer[id] = AppGenre{"Games", {6014}};
        answer["../../escaped"] = AppGenre{"Games", {6014}};
        return answer;
    });
    EXPECT_EQ(found.size(), hostile.size() + 1);  // returned to the caller, never stored
    EXPECT_TRUE(filesUnder(root_ / "genres").empty());
    EXPECT_EQ(filesUnder(root_), (std::vector<fs::path>{"outside.json"}));
}

TEST_F(GenreCacheTest, AFailedLookupStoresNothing) {
    const GenreCache cache(root_ / "genres");
    // The return type is spelled out because a body that only throws would be deduced as void.
    EXPECT_THROW(cache.genres({"com.a"}, [](const std::vector<std::string>&) -> GenreMap { throw std::runtime_error("offline"); }),
                 std::runtime_error);
    EXPECT_FALSE(fs::exists(root_ / "genres"));
}

TEST_F(GenreCacheTest, AnUnwritableFolderFailsTheLookup) {
    std::ofstream(root_ / "file") << "x";
    const GenreCache cache(root_ / "file" / "genres");  // its parent is a file
    EXPECT_THROW(cache.genres({"com.a"}, lookup()), FileError);
}

TEST(GenreCacheFolder, FollowsTheUserCacheFolder) {
    ::setenv("XDG_CACHE_HOME", "/tmp/xdg-cache", 1);
    EXPECT_EQ(GenreCache::defaultDirectory(), fs::path("/tmp/xdg-cache/Arranzo/genres"));
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(GenreCache::defaultDirectory(), fs::path("/home/someone/.cache/Arranzo/genres"));
}
