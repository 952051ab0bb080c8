#include <gtest/gtest.h>

#include <functional>

#include "LayoutModel/IconState.hpp"
#include "Safety/LayoutApplier.hpp"
#include "support/LayoutBuilders.hpp"
#include "support/ScratchDir.hpp"

using namespace gridmoor;
using gridmoor::test::app;
using gridmoor::test::apps;
using gridmoor::test::state;
using gridmoor::test::widget;

namespace {

// A phone in memory: it keeps what is written, then lets the test change it as a phone would.
class PhoneInMemory final : public DeviceSession {
public:
    explicit PhoneInMemory(IconState layout) : bytes_(layout.serialize()) {}
    std::string name() const override { return "memory"; }
    std::string productVersion() const override { return "17.0"; }
    Bytes readIconState(const std::optional<std::string>& version) override {
        EXPECT_EQ(version, std::optional<std::string>("2"));
        return bytes_;
    }
    void writeIconState(const Bytes& layout, const std::optional<std::string>& version) override {
        EXPECT_EQ(version, std::optional<std::string>("2"));
        ++writes;
        IconState written = IconState::parse(layout);
        if (afterWrite) afterWrite(written);
        bytes_ = written.serialize();
    }
    Bytes iconPNG(const std::string&) override { return {}; }

    int writes = 0;
    std::function<void(IconState&)> afterWrite;

private:
    Bytes bytes_;
};

struct Rig {
    explicit Rig(IconState onPhone) : phone(std::make_shared<PhoneInMemory>(std::move(onPhone))), store(scratch.path()) {}
    LayoutApplier applier() { return LayoutApplier(phone, store, "Archive"); }
    test::ScratchDir scratch{"applier"};
    std::shared_ptr<PhoneInMemory> phone;
    FileBackupStore store;
};

// Two pages, the first ending with a widget.
const IconState home = [] {
    plist::Array first = apps("a", 5);
    first.push_back(widget());
    return state({{app("dock1"), app("dock2")}, first, apps("b", 3)});
}();

IconState swapped(IconState s) {
    std::swap(s.lists[1][0], s.lists[1][1]);
    return s;
}

}  // namespace

TEST(LayoutApplier, WritesVerifiesAndBacksUpOnlyWhenAsked) {
    for (const bool backingUp : {false, true}) {
        Rig rig(home);
        const ApplyReport report = rig.applier().apply(swapped(home), backingUp);
        EXPECT_EQ(rig.phone->writes, 1);
        EXPECT_TRUE(report.isVerified());
        EXPECT_TRUE(report.diff.isEmpty());
        EXPECT_EQ(report.actual, swapped(home));
        EXPECT_EQ(report.backup.has_value(), backingUp);
        EXPECT_EQ(rig.store.list().size(), backingUp ? 1u : 0u);
        if (backingUp) {
            EXPECT_EQ(IconState::parse(rig.store.load(*report.backup)), home);
        }
    }
}

TEST(LayoutApplier, ARefusedTargetIsNeverWrittenButTheBackupStays) {
    Rig rig(home);
    IconState crowded = home;
    crowded.lists[0].push_back(crowded.lists[1][0]);
    crowded.lists[0].push_back(crowded.lists[1][1]);
    crowded.lists[0].push_back(crowded.lists[1][2]);
    crowded.lists[1].erase(crowded.lists[1].begin(), crowded.lists[1].begin() + 3);
    try {
        rig.applier().apply(crowded, true);
        ADD_FAILURE() << "a dock of five was written";
    } catch (const ApplyError& e) {
        ASSERT_EQ(e.violations().size(), 1u);
        EXPECT_EQ(e.violations()[0].caseName(), "dockOverflow");
    }
    EXPECT_EQ(rig.phone->writes, 0);
    ASSERT_EQ(rig.store.list().size(), 1u);
    EXPECT_EQ(IconState::parse(rig.store.load(rig.store.list()[0])), home);
}

TEST(LayoutApplier, TellsAppsAddedByIOSFromRealDifferences) {
    struct Case {
        const char* name;
        std::function<void(IconState&)> phoneDoes;
        bool verified;
        std::vector<std::string> added, reordered;
    };
    const Case cases[] = {
        {"adds an app", [](IconState& s) { s.lists.back().push_back(IconItem::fromPlistObject(app("new.app"))); }, true, {"new.app"}, {}},
        {"reorders a page", [](IconState& s) { s = swapped(s); }, false, {}, {"page 1"}},
        {"loses a widget", [](IconState& s) { std::erase_if(s.lists[1], [](const IconItem& i) { return i.other() != nullptr; }); }, false, {}, {}},
    };
    for (const Case& c : cases) {
        Rig rig(home);
        rig.phone->afterWrite = c.phoneDoes;
        const ApplyReport report = rig.applier().apply(home, false);
        EXPECT_EQ(report.isVerified(), c.verified) << c.name;
        EXPECT_EQ(report.addedByiOS(), c.added) << c.name;
        EXPECT_EQ(report.diff.reordered.size(), c.reordered.size()) << c.name;
        EXPECT_EQ(report.lostOtherItems(), std::string(c.name) == "loses a widget" ? 1 : 0) << c.name;
    }
}

TEST(LayoutApplier, RestoresABackupWithTheAppsGainedSinceInAnArchiveFolder) {
    Rig rig(home);
    const Backup backup = rig.store.save(home.serialize(), std::chrono::system_clock::now());
    IconState later = home;
    later.lists[2].push_back(IconItem::fromPlistObject(app("gained1")));
    later.lists[1].push_back(IconItem::fromPlistObject(app("gained2")));
    rig.phone = std::make_shared<PhoneInMemory>(later);

    const ApplyReport report = rig.applier().restore(backup, true);
    ASSERT_EQ(report.expected.lists.size(), home.lists.size() + 1);
    const IconItem& archive = report.expected.lists.back().at(0);
    ASSERT_EQ(report.expected.lists.back().size(), 1u);
    ASSERT_NE(archive.folder(), nullptr);
    EXPECT_EQ(archive.folder()->name, "Archive");
    EXPECT_EQ(report.expected.allBundleIds().back(), "gained1");  // in the order the phone had them: page 1 first
    EXPECT_TRUE(report.isVerified());
    EXPECT_EQ(rig.store.list().size(), 2u);  // the restore backed up the current layout too

    // A backup identical to the phone's layout goes back unchanged.
    Rig same(home);
    const Backup copy = same.store.save(home.serialize(), std::chrono::system_clock::now());
    const ApplyReport unchanged = same.applier().restore(copy, false);
    EXPECT_EQ(unchanged.expected, home);
    EXPECT_TRUE(unchanged.diff.isEmpty());
}
