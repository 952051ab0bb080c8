// The icon library: icons decoded in the background from the cache, each id once, a new load
// cancelling the last before its next icon, failures leaving no image, images only growing.

#include <gtest/gtest.h>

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

// A phone's icons: the mail icon for every id but "broken" (raises), "blank" (no bytes) and
// "junk" (bytes that are no image). Counts its calls, and fails the test when called on the UI
// thread by a background load.
struct Phone {
    std::map<std::string, int> asked;
    bool mustBeInBackground = true;
    gridmoor::IconCache::Fetch fetch() {
        return [this](const std::string& id) -> Bytes {
            EXPECT_EQ(ManualScheduler::inBackground(), mustBeInBackground) << id;
            ++asked[id];
            if (id == "broken") throw std::runtime_error("the phone stalled");
            if (id == "blank") return {};
            if (id == "junk") return {'n', 'o', 't'};
            return png;
        };
    }
};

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

TEST(IconLibrary, ANewLoadCancelsTheLastBeforeItsNextIcon) {
    Library l;
    Phone phone;
    bool replaced = false;
    const auto first = [&](const std::string& id) -> Bytes {
        if (!replaced) {  // while the first icon is being fetched, the user opens another layout
            replaced = true;
            l.library->load({"x"}, phone.fetch());
        }
        return phone.fetch()(id);
    };
    l.library->load({"a", "b", "c"}, first);
    l.scheduler.settle();
    EXPECT_EQ(phone.asked, (std::map<std::string, int>{{"a", 1}, {"x", 1}}));  // the fetch in progress finishes
    EXPECT_TRUE(l.library->image("a").has_value());
    EXPECT_TRUE(l.library->image("x").has_value());
    EXPECT_FALSE(l.library->image("b").has_value());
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
