// The icon library: icons decoded in the background from the cache, each id once and the
// missing ones in batches, a new load cancelling the last before its next batch, failures
// leaving no image, images only growing.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "Controller/IconLibrary.hpp"
#include "Files/Files.hpp"
#include "support/ManualScheduler.hpp"
#include "support/ScratchDir.hpp"

using arranzo::IconLibrary;
using arranzo::test::ManualScheduler;
using gridmoor::Bytes;

namespace {

const Bytes png = gridmoor::readFile(std::string(ARRANZO_TEST_DATA) + "/fixture-mini/icons/com.example.mail.png");

// A phone's icons: the mail icon for every id but "broken" (fails), "blank" (no bytes) and
// "junk" (bytes that are no image). Counts each id asked and the size of each batch, and fails
// the test when called on the UI thread by a background load.
struct Phone {
    std::map<std::string, int> asked;
    std::vector<std::size_t> batches;
    bool mustBeInBackground = true;
    std::function<void()> duringBatch;  // runs once, while the first batch is being fetched
    gridmoor::IconCache::FetchMany fetch() {
        return [this](const std::vector<std::string>& ids) {
            EXPECT_EQ(ManualScheduler::inBackground(), mustBeInBackground);
            batches.push_back(ids.size());
            if (duringBatch) std::exchange(duringBatch, nullptr)();
            std::vector<gridmoor::IconCache::Fetched> out;
            for (const std::string& id : ids) {
                ++asked[id];
                if (id == "broken") {
                    out.push_back({{}, "the phone stalled"});
                } else {
                    out.push_back({id == "blank" ? Bytes{} : id == "junk" ? Bytes{'n', 'o', 't'} : png, std::nullopt});
                }
            }
            return out;
        };
    }
};

std::vector<std::string> manyIds(const std::string& prefix, std::size_t count) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < count; ++i) ids.push_back(prefix + std::to_string(i));
    return ids;
}

struct Library {
    gridmoor::test::ScratchDir scratch{"icon-library"};
    ManualScheduler scheduler;
    std::unique_ptr<IconLibrary> library =
        std::make_unique<IconLibrary>(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
    std::vector<std::string> arrived;
    Library() {
        QObject::connect(library.get(), &IconLibrary::imageArrived, [this](const QString& id) { arrived.push_back(id.toStdString()); });
    }
};

}  // namespace

TEST(IconLibrary, LoadsEachIconOnceInTheBackgroundAndSkipsWhatFails) {
    Library l;
    Phone phone;
    l.library->load({"a", "broken", "a", "blank", "junk", "b"}, phone.fetch());
    EXPECT_EQ(l.library->size(), 0u);  // nothing before the worker ran and the UI thread took it
    l.scheduler.settle();
    EXPECT_EQ(phone.asked, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"blank", 1}, {"broken", 1}, {"junk", 1}}));
    EXPECT_EQ(phone.batches, (std::vector<std::size_t>{5}));  // every missing icon in one request
    EXPECT_EQ(l.arrived, (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(l.library->image("a").has_value());
    EXPECT_EQ(l.library->image("a")->width(), QImage::fromData(png.data(), static_cast<int>(png.size())).width());
    for (const char* none : {"broken", "blank", "junk", "never asked"}) EXPECT_FALSE(l.library->image(none)) << none;

    // Images only grow: a new layout reuses what is here, and only what failed is asked again.
    l.library->load({"b", "a", "broken", "c"}, phone.fetch());
    l.scheduler.settle();
    EXPECT_EQ(phone.asked["a"], 1);
    EXPECT_EQ(phone.asked["b"], 1);
    EXPECT_EQ(phone.asked["broken"], 2);
    EXPECT_EQ(l.library->size(), 3u);

    phone.mustBeInBackground = false;
    l.library->loadSynchronously({"d", "d", "a"}, phone.fetch());
    EXPECT_TRUE(l.library->image("d").has_value());
    EXPECT_EQ(phone.asked["d"], 1);
}

TEST(IconLibrary, AsksInBatchesAndANewLoadCancelsTheLastBeforeItsNextBatch) {
    Library l;
    Phone phone;
    // While the first batch is being fetched, the user opens another layout.
    phone.duringBatch = [&] { l.library->load({"x"}, phone.fetch()); };
    const std::vector<std::string> ids = manyIds("app", IconLibrary::batchSize + 8);
    l.library->load(ids, phone.fetch());
    l.scheduler.settle();
    EXPECT_EQ(phone.batches, (std::vector<std::size_t>{IconLibrary::batchSize, 1}));  // the batch in progress finishes
    EXPECT_TRUE(l.library->image("app0").has_value());
    EXPECT_TRUE(l.library->image("x").has_value());
    EXPECT_FALSE(l.library->image(ids.back()).has_value());

    // Uncancelled, every icon arrives, the missing ones in full batches.
    Library all;
    Phone fresh;
    all.library->load(ids, fresh.fetch());
    all.scheduler.settle();
    EXPECT_EQ(fresh.batches, (std::vector<std::size_t>{IconLibrary::batchSize, 8}));
    EXPECT_EQ(all.library->size(), ids.size());
}

TEST(IconLibrary, ADiscardedLibraryIsNeverWritten) {
    Library l;
    Phone phone;
    l.library->load({"a", "b"}, phone.fetch());
    l.scheduler.runBackground();  // the worker has fetched both; their images wait for the UI thread
    l.library.reset();
    l.scheduler.settle();
    EXPECT_TRUE(l.arrived.empty());
}

// The demo phone's icons never stand in for the user's phone's, nor the other way round: a new
// cache starts empty, and a batch of the old one that lands late is dropped.
TEST(IconLibrary, ANewCacheStartsEmptyAndALateBatchOfTheOldOneIsDropped) {
    Library l;
    Phone phone;
    l.library->load({"a"}, phone.fetch());
    l.scheduler.settle();
    ASSERT_TRUE(l.library->image("a").has_value());

    l.library->load({"b", "c"}, phone.fetch());
    l.scheduler.runBackground();  // fetched from the old phone, not stored yet
    l.library->useCache(std::make_shared<gridmoor::IconCache>(l.scratch / "demo-icons"));
    l.scheduler.settle();
    EXPECT_EQ(l.library->size(), 0u);
    EXPECT_FALSE(l.library->image("b").has_value());

    Phone demo;
    l.library->load({"a"}, demo.fetch());
    l.scheduler.settle();
    EXPECT_EQ(demo.asked["a"], 1);  // the new cache had never seen it
    EXPECT_TRUE(l.library->image("a").has_value());
}
