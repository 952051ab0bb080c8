#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "Files/Files.hpp"
#include "IconCache/IconCache.hpp"
#include "support/ScratchDir.hpp"

namespace fs = std::filesystem;
using gridmoor::Bytes;
using gridmoor::IconCache;

namespace {

// A fetcher that counts what it was asked.
struct Phone {
    // A multiset keeps repeats, so `count(id)` is the number of requests for that id.
    std::multiset<std::string> asked;
    Bytes operator()(const std::string& id) {
        // Recorded before anything can throw, so failed requests count too.
        asked.insert(id);
        if (id == "broken") throw std::runtime_error("the phone went away");
        if (id == "blank") return {};
        // The last byte is the id's length, so ids of equal length, such as com.a and com.b, get
        // equal images.
        return Bytes{0x89, 'P', 'N', 'G', static_cast<std::uint8_t>(id.size())};
    }
};

// Counts at every depth, folders left out; it throws if `folder` itself does not exist.
std::size_t filesUnder(const fs::path& folder) {
    std::size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) n += entry.is_regular_file();
    return n;
}

}  // namespace

TEST(IconCache, AsksThePhoneOncePerIconAcrossRuns) {
    gridmoor::test::ScratchDir scratch("icons");
    Phone phone;
    // The lambda refers to `phone`; a fetcher handed over as a copy would count in that copy and
    // leave this one at zero.
    const auto fetch = [&](const std::string& id) { return phone(id); };
    {
        // The scope ends this cache and its memory, so the next one can find the icon only on
        // disk.
        IconCache cache(scratch / "icons");
        EXPECT_EQ(cache.cached("com.a"), std::nullopt);
        const Bytes first = cache.png("com.a", fetch);
        EXPECT_EQ(cache.png("com.a", fetch), first);
        EXPECT_TRUE(fs::exists(scratch / "icons" / "com.a.png"));
    }
    IconCache nextRun(scratch / "icons");
    EXPECT_TRUE(nextRun.png("com.a", fetch).size() > 0);
    EXPECT_EQ(phone.asked.count("com.a"), 1u);
}

TEST(IconCache, StoresNothingEmptyAndRetriesEmptyFiles) {
    gridmoor::test::ScratchDir scratch("icons-empty");
    Phone phone;
    const auto fetch = [&](const std::string& id) { return phone(id); };
    IconCache cache(scratch.path());
    EXPECT_TRUE(cache.png("blank", fetch).empty());
    EXPECT_FALSE(fs::exists(scratch / "blank.png"));
    EXPECT_EQ(cache.cached("blank"), std::nullopt);

    gridmoor::writeFileAtomically((scratch / "zero.png").string(), {});  // a cache file of zero bytes
    // An empty file counts as no icon at all, so the request below goes to the phone instead of
    // returning nothing for good.
    EXPECT_EQ(cache.cached("zero"), std::nullopt);
    EXPECT_FALSE(cache.png("zero", fetch).empty());
    EXPECT_EQ(phone.asked.count("zero"), 1u);

    EXPECT_THROW(cache.png("broken", fetch), std::runtime_error);  // the fetcher's error, unchanged
}

TEST(IconCache, KeepsBundleIdsThatAreNoFileNamesInMemoryOnly) {
    gridmoor::test::ScratchDir scratch("icons-names");
    // Two levels deep, so that a file written for "../escape" would land in `cache`, still inside
    // the scratch folder, where the count below would find it.
    const fs::path folder = scratch / "cache" / "icons";
    Phone phone;
    const auto fetch = [&](const std::string& id) { return phone(id); };
    IconCache cache(folder);
    for (const std::string id : {"../escape", "a/b", ".hidden", "..", "/etc/passwd"}) {
        EXPECT_FALSE(cache.png(id, fetch).empty()) << id;
        EXPECT_FALSE(cache.png(id, fetch).empty()) << id;  // served from memory the second time
        EXPECT_EQ(phone.asked.count(id), 1u) << id;
    }
    EXPECT_EQ(filesUnder(scratch.path()), 0u);  // nothing written, inside the folder or beside it
    // A new cache on the same folder starts with empty memory, so the icon is unknown again.
    EXPECT_EQ(IconCache(folder).cached("../escape"), std::nullopt);
}

TEST(IconCache, RaisesWhenTheIconCannotBeStored) {
    gridmoor::test::ScratchDir scratch("icons-blocked");
    gridmoor::writeFileAtomically((scratch / "file").string(), {'x'});
    Phone phone;
    // A regular file stands where a parent folder is needed, so making the folder fails whatever
    // the user's permissions.
    IconCache cache(scratch / "file" / "icons");
    EXPECT_THROW(cache.png("com.a", [&](const std::string& id) { return phone(id); }), gridmoor::FileError);
}

TEST(IconCache, ABatchAsksOnlyForWhatIsMissingEachOnceAndKeepsWhatItCannotStore) {
    gridmoor::test::ScratchDir scratch("icon-batches");
    Phone phone;
    std::vector<std::vector<std::string>> batches;
    // Notes each batch as it was asked, then answers through `oneByOne`, which turns the exception
    // for "broken" into that icon's failure text so the others still arrive.
    const IconCache::FetchMany fetchMany = [&](const std::vector<std::string>& ids) {
        batches.push_back(ids);
        return IconCache::oneByOne([&](const std::string& id) { return phone(id); })(ids);
    };
    IconCache cache(scratch / "icons");
    cache.png("com.a", [&](const std::string& id) { return phone(id); });
    const auto results = cache.pngs({"com.a", "com.b", "broken", "com.b", "blank"}, fetchMany);
    // One batch for five requests: com.a is already stored, and com.b appears once, at its first
    // place.
    EXPECT_EQ(batches, (std::vector<std::vector<std::string>>{{"com.b", "broken", "blank"}}));
    // One result for each requested place, in the order asked, repeats included.
    ASSERT_EQ(results.size(), 5u);
    EXPECT_TRUE(results[0].fromCache);
    EXPECT_EQ(results[1].png, results[3].png);  // one answer for both places
    EXPECT_FALSE(results[1].fromCache);
    EXPECT_EQ(results[2].failure, "the phone went away");
    EXPECT_TRUE(results[4].png.empty());
    EXPECT_EQ(filesUnder(scratch / "icons"), 2u);  // com.a and com.b; no failure, nothing empty

    // A folder that cannot be made: every icon still arrives and stays for this run; then it raises.
    gridmoor::writeFileAtomically((scratch / "file").string(), {'x'});
    IconCache blocked(scratch / "file" / "icons");
    EXPECT_THROW(blocked.pngs({"com.c", "com.d"}, fetchMany), gridmoor::FileError);
    // No file could be written, so this answer can only come from memory, filled before the error
    // was raised.
    EXPECT_TRUE(blocked.cached("com.c").has_value());
    EXPECT_TRUE(blocked.cached("com.d").has_value());
}
