// The icon library: icons decoded in the background from the cache, each id once and the
// missing ones in batches, a new load cancelling the last before its next batch, failures
// leaving no image, images only growing.

#include <gtest/gtest.h>

#include <QBuffer>

#include <functional>
#include <map>
#include <stdexcept>

#include "Controller/IconLibrary.hpp"
#include "Controller/OutsideImage.hpp"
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

namespace {

Bytes encoded(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.begin(), bytes.end());
}

Bytes plainPNG(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return encoded(image);
}

// A PNG that is only a header claiming `width` × `height`: a few bytes that would take gigabytes.
Bytes claimingPNG(std::uint32_t width, std::uint32_t height) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto be32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    const auto chunk = [&](const char* type, const Bytes& data) {
        be32(static_cast<std::uint32_t>(data.size()));
        Bytes typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        std::uint32_t crc = 0xffffffffu;
        for (std::uint8_t byte : typed) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        be32(~crc);
    };
    Bytes header;
    for (std::uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IEND", {});
    return out;
}

}  // namespace

// Images from outside are refused before they are decoded when they are not PNGs, are larger
// than their kind could be, or claim more pixels than they should; a damaged one decodes to none.
TEST(OutsideImage, RefusesWhatIsNoImageOrTooLargeBeforeDecoding) {
    using arranzo::OutsideImage::decodePNG;
    const Bytes wallpaper = plainPNG(1179, 2556, Qt::darkCyan);
    struct Case {
        const char* name;
        Bytes bytes;
        const arranzo::OutsideImage::Limits& limits;
        bool decodes;
    };
    const Case cases[] = {
        {"a wallpaper", wallpaper, arranzo::OutsideImage::wallpaper, true},
        {"an icon", png, arranzo::OutsideImage::icon, true},
        {"nothing", {}, arranzo::OutsideImage::wallpaper, false},
        {"no PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, arranzo::OutsideImage::wallpaper, false},
        {"cut short", Bytes(wallpaper.begin(), wallpaper.begin() + static_cast<std::ptrdiff_t>(wallpaper.size() / 2)),
         arranzo::OutsideImage::wallpaper, false},
        {"a header claiming 100000 × 100000", claimingPNG(100000, 100000), arranzo::OutsideImage::wallpaper, false},
        {"a header claiming 4000 × 4500", claimingPNG(4000, 4500), arranzo::OutsideImage::wallpaper, false},
        {"a wallpaper for an icon", wallpaper, arranzo::OutsideImage::icon, false},
    };
    for (const Case& c : cases) {
        const auto image = decodePNG(c.bytes, c.limits);
        EXPECT_EQ(image.has_value(), c.decodes) << c.name;
    }
    // Bytes beyond the kind's size are refused unread.
    Bytes padded = png;
    padded.resize(arranzo::OutsideImage::icon.bytes + 1);
    EXPECT_FALSE(decodePNG(padded, arranzo::OutsideImage::icon));
}

// The wallpaper: the one kept from the last run shows first, the phone's own replaces it and is
// kept; what fails its checks is neither shown nor kept; another phone's goes at once; View →
// Show Wallpaper hides it without losing it.
TEST(IconLibrary, ShowsTheKeptWallpaperThenThePhonesAndKeepsOnlyWhatPassesItsChecks) {
    Library l;
    int changes = 0;
    QObject::connect(l.library.get(), &IconLibrary::wallpaperChanged, [&] { ++changes; });
    const Bytes teal = plainPNG(1000, 2400, QColor(0, 128, 128));
    l.library->loadWallpaper("phone-1", [&] {
        EXPECT_TRUE(ManualScheduler::inBackground());
        return teal;
    });
    EXPECT_EQ(l.library->wallpaper(), nullptr);
    l.scheduler.settle();
    ASSERT_NE(l.library->wallpaper(), nullptr);
    EXPECT_EQ(l.library->wallpaper()->height(), IconLibrary::wallpaperHeight);  // made no larger than drawn
    EXPECT_EQ(l.library->wallpaper()->pixelColor(10, 10), QColor(0, 128, 128));
    EXPECT_EQ(changes, 1);

    // A later run: the kept one shows while the phone does not answer, and a hostile answer is
    // neither shown nor kept.
    for (const Bytes& answer : {Bytes{}, claimingPNG(100000, 100000), Bytes{'j', 'u', 'n', 'k'}}) {
        Library next;
        next.library->useCache(std::make_shared<gridmoor::IconCache>(l.scratch / "icons"));
        next.library->loadWallpaper("phone-1", [&] { return answer; });
        next.scheduler.settle();
        ASSERT_NE(next.library->wallpaper(), nullptr);
        EXPECT_EQ(next.library->wallpaper()->pixelColor(10, 10), QColor(0, 128, 128));
    }
    Library failing;
    failing.library->useCache(std::make_shared<gridmoor::IconCache>(l.scratch / "icons"));
    failing.library->loadWallpaper("phone-1", []() -> Bytes { throw std::runtime_error("the cable gave out"); });
    failing.scheduler.settle();
    EXPECT_NE(failing.library->wallpaper(), nullptr);

    // The phone's new wallpaper replaces the kept one, also when the kept one lands after it.
    l.library->loadWallpaper("phone-1", [] { return plainPNG(300, 600, Qt::white); });
    l.scheduler.runBackgroundAt(1);  // the phone's answer first, then the kept one
    l.scheduler.runPosted();
    l.scheduler.settle();
    ASSERT_NE(l.library->wallpaper(), nullptr);
    EXPECT_EQ(l.library->wallpaper()->pixelColor(10, 10), QColor(Qt::white));
    EXPECT_EQ(gridmoor::IconCache(l.scratch / "icons").wallpaper("phone-1"), plainPNG(300, 600, Qt::white));

    // Hidden and shown again.
    const std::uint64_t version = l.library->wallpaperVersion();
    l.library->setWallpaperShown(false);
    EXPECT_EQ(l.library->wallpaper(), nullptr);
    EXPECT_NE(l.library->wallpaperVersion(), version);
    l.library->setWallpaperShown(true);
    EXPECT_NE(l.library->wallpaper(), nullptr);

    // Another phone: the first one's wallpaper never stands in for its own.
    l.library->loadWallpaper("phone-2", [] { return Bytes{}; });
    EXPECT_EQ(l.library->wallpaper(), nullptr);
    l.scheduler.settle();
    EXPECT_EQ(l.library->wallpaper(), nullptr);
    // A key that could name a file elsewhere is never written.
    l.library->loadWallpaper("../x", [&] { return teal; });
    l.scheduler.settle();
    EXPECT_NE(l.library->wallpaper(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(l.scratch / "x.png"));
    EXPECT_FALSE(gridmoor::IconCache(l.scratch / "icons").wallpaper("../x"));
}
