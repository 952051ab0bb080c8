/*
 * Runs the layout applier against a phone kept in memory, a backup store in a scratch folder and a
 * clock that moves only when the applier pauses, so delays and lost connections play out without
 * real waiting. A test sets up what the phone will do, applies or restores a layout, then compares
 * the report with the phone's counters and with the stored backups. The path under test runs from
 * a first read through the optional backup and the check of the target to the write and the reads
 * that verify it. Hooks on the phone have to be set before the applier runs, since they take
 * effect during its reads and writes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Files/Files.hpp"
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

// A clock that only moves when the applier pauses.
struct PretendClock {
    // Starts at the clock's epoch, so the time since the epoch is the sum of the pauses taken.
    std::chrono::steady_clock::time_point now{};
    // Both functions keep a pointer to this clock, so it must stay in place for as long as an
    // applier uses the pacing.
    ReadBackPacing pacing() {
        ReadBackPacing p;
        p.now = [this] { return now; };
        p.sleep = [this](std::chrono::milliseconds d) { now += d; };
        return p;
    }
};

// A phone in memory: it keeps what is written, then lets the test change it as a phone would.
// With a clock, a write shows only `showAfter` after it arrived (never, with `dropsWrites`),
// and each of `later` changes it at its time after that.
class PhoneInMemory final : public DeviceSession {
public:
    // The layout is held as bytes, so what the applier reads has gone through serialize and parse
    // as it would with a real device.
    explicit PhoneInMemory(IconState layout) : bytes_(layout.serialize()) {}
    std::string name() const override { return "memory"; }
    std::string productVersion() const override { return "17.0"; }
    // Brings the phone up to the present moment before answering: first a pending write lands if
    // its delay has passed, then the later changes that are due. The order matters, because those
    // changes are made to the written layout and not to the one before it.
    Bytes readIconState(const std::optional<std::string>& version) override {
        EXPECT_EQ(version, std::optional<std::string>("2"));
        ++reads;
        // A lost read still counts in `reads`, and it leaves pending changes for the next read
        // that succeeds.
        if (lostReads > 0) {
            --lostReads;
            throw lost(4);
        }
        // Without a clock both this and writtenAt are the epoch, so a write with no delay shows at
        // the next read.
        const auto now = clock ? clock->now : std::chrono::steady_clock::time_point{};
        if (incoming && now >= writtenAt + showAfter) {
            bytes_ = incoming->serialize();
            incoming.reset();
        }
        for (auto& [after, change] : later) {
            // Before any write writtenAt is the epoch, where the clock starts too, so a change
            // needs a delay above zero to stay out of the read that precedes the write.
            if (change && !incoming && now >= writtenAt + showAfter + after) {
                IconState shown = IconState::parse(bytes_);
                change(shown);
                bytes_ = shown.serialize();
                // Emptied so that the change happens once, however many reads follow.
                change = nullptr;
            }
        }
        return bytes_;
    }
    // Decides the fate of one write in a fixed order: it is counted, the hook runs, the phone's
    // own change is worked in, and only then may the connection fail or the write vanish. A write
    // that is cut or dropped therefore still counts in `writes`.
    void writeIconState(const Bytes& layout, const std::optional<std::string>& version) override {
        EXPECT_EQ(version, std::optional<std::string>("2"));
        ++writes;
        if (onWrite) onWrite();
        IconState written = IconState::parse(layout);
        if (afterWrite) afterWrite(written);
        // Takes the next outcome off the front; once the list is used up, writes go through uncut.
        const Cut cut = cuts.empty() ? Cut::none : cuts.front();
        if (!cuts.empty()) cuts.erase(cuts.begin());
        // Thrown before `incoming` is set, so the phone keeps its old layout. The cut further down
        // comes after it, so the caller sees the same error although the layout will show.
        if (cut == Cut::beforeTaken) throw lost(1);
        // Returns as if all went well: the applier can learn of the loss only by reading back.
        if (dropsWrites) return;
        incoming = written;
        writtenAt = clock ? clock->now : std::chrono::steady_clock::time_point{};
        if (cut == Cut::afterTaken) throw lost(1);
    }
    // A connection cut under a request, as the device library reports it after its tries.
    static DeviceError lost(int attempts) {
        // The raw "Io(" text is there so that a test can check it does not reach the words shown
        // to the user.
        return DeviceError(DeviceError::Kind::idevice, "Io(the device closed the connection): the connection to the device failed", attempts);
    }
    enum class Cut { none, beforeTaken, afterTaken };
    std::vector<Cut> cuts;  // what becomes of each write, in turn
    int lostReads = 0;      // the next reads that fail so
    std::function<void()> onWrite;
    Bytes iconPNG(const std::string&) override { return {}; }
    // The apps on its pages and those of `library`.
    std::vector<gridmoor::InstalledApp> installedApps() override {
        // Counted so that tests can tell whether the applier asked for the list of apps at all.
        ++browses;
        std::vector<gridmoor::InstalledApp> apps;
        // Works from the bytes shown now, so apps in a write still pending are not listed yet.
        for (const std::string& id : IconState::parse(bytes_).allBundleIds()) apps.push_back({id, id, "", false});
        for (const std::string& id : library) apps.push_back({id, id, "", false});
        return apps;
    }

    int writes = 0, reads = 0, browses = 0;
    std::vector<std::string> library;  // installed, on no page
    // Alters a layout as it arrives, before it can be read; `later` is for changes that come some
    // time after it shows.
    std::function<void(IconState&)> afterWrite;
    const PretendClock* clock = nullptr;
    std::chrono::milliseconds showAfter{0};
    bool dropsWrites = false;
    // Delays count from the moment the write shows, not from its arrival: with showAfter at 800
    // ms, a delay of 150 ms means 950 ms after the write.
    std::vector<std::pair<std::chrono::milliseconds, std::function<void(IconState&)>>> later;

private:
    Bytes bytes_;
    // The write taken but not yet shown; a newer write replaces it.
    std::optional<IconState> incoming;
    std::chrono::steady_clock::time_point writtenAt;
};

// Members are built in the order declared, whatever the initializer list says, so `scratch` must
// stay ahead of `store`, which needs its path. The phone and the pacing point at `clock`, so a Rig
// must not be copied or moved while they are in use.
struct Rig {
    explicit Rig(IconState onPhone) : phone(std::make_shared<PhoneInMemory>(std::move(onPhone))), store(scratch.path()) {
        phone->clock = &clock;
    }
    // Reads `phone` at the time of the call, so a test may put another phone in the rig first.
    LayoutApplier applier() { return LayoutApplier(phone, store, "Archive", HomeScreenGeometry::iPhone, clock.pacing()); }
    test::ScratchDir scratch{"applier"};
    PretendClock clock;
    std::shared_ptr<PhoneInMemory> phone;
    FileBackupStore store;
};

// Two pages, the first ending with a widget.
const IconState home = [] {
    // List 0 is the dock and pages start at list 1: a0 to a4 and a widget on page 1, b0 to b2 on
    // page 2.
    plist::Array first = apps("a", 5);
    first.push_back(widget());
    return state({{app("dock1"), app("dock2")}, first, apps("b", 3)});
}();

// Works on its own copy and trades the first two apps of page 1. Nothing is added or lost, so the
// result differs from its source in order alone, and swapping twice gives the source back.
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
            // The backup holds the layout from before the write, not the one just written.
            EXPECT_EQ(IconState::parse(rig.store.load(*report.backup)), home);
        }
    }
}

TEST(LayoutApplier, ARefusedTargetIsNeverWrittenButTheBackupStays) {
    Rig rig(home);
    IconState crowded = home;
    // Three apps are moved, not copied, from page 1 to a dock of two. With no item lost or
    // doubled, the dock of five is the one thing wrong, hence exactly one violation.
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
    // The backup was asked for and is taken before the target is checked, so it exists even though
    // nothing was written.
    ASSERT_EQ(rig.store.list().size(), 1u);
    EXPECT_EQ(IconState::parse(rig.store.load(rig.store.list()[0])), home);
}

// An app brought in from the App Library is written when the phone has it installed, asked
// only then; one it lacks is refused before anything is written. An app the phone put on a page
// itself between the read and the write is not gathered a second time.
TEST(LayoutApplier, WritesAnInstalledAppFromTheAppLibraryAndRefusesAStranger) {
    Rig rig(home);
    rig.phone->library = {"lib.app"};
    rig.applier().apply(swapped(home), false);
    EXPECT_EQ(rig.phone->browses, 0);  // nothing new: the phone is not asked

    IconState added = swapped(home);
    added.lists[2].push_back(IconItem::fromPlistObject(app("lib.app")));
    // The third argument is the layout the target was planned from. It lets the applier tell apps
    // the plan brings in from changes the phone has made since.
    const ApplyReport report = rig.applier().apply(added, false, home);
    EXPECT_EQ(rig.phone->browses, 1);
    EXPECT_TRUE(report.isVerified());
    EXPECT_TRUE(report.diff.isEmpty());
    EXPECT_EQ(report.actual.allBundleIds().back(), "lib.app");

    Rig strange(home);
    IconState unknown = home;
    unknown.lists[2].push_back(IconItem::fromPlistObject(app("no.such.app")));
    try {
        strange.applier().apply(unknown, true);
        ADD_FAILURE() << "an app the phone lacks was written";
    } catch (const ApplyError& e) {
        ASSERT_EQ(e.violations().size(), 1u);
        EXPECT_EQ(e.violations()[0], PreflightViolation(PreflightViolation::NotInstalled{{"no.such.app"}}));
    }
    EXPECT_EQ(strange.phone->writes, 0);

    // Planned from `home`, the phone has since put the library app on page 2 itself.
    IconState placedMeanwhile = home;
    placedMeanwhile.lists[2].push_back(IconItem::fromPlistObject(app("lib.app")));
    Rig meanwhile(placedMeanwhile);
    IconState planned = home;
    planned.lists[1].insert(planned.lists[1].begin(), IconItem::fromPlistObject(app("lib.app")));
    const ApplyReport kept = meanwhile.applier().apply(planned, false, home);
    // lib.app is new on the phone compared with `home`, but the target already places it, so it
    // does not count as installed since and no archive folder is made.
    EXPECT_TRUE(kept.installedSince.empty());
    EXPECT_EQ(kept.expected, planned);
    EXPECT_TRUE(kept.isVerified());
}

TEST(LayoutApplier, TellsAppsAddedByIOSFromRealDifferences) {
    // An app that turns up after the write leaves the report verified and is named in it, while a
    // changed order or a lost widget makes it fail.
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
        // The target equals what the phone holds, yet it has to be written: the phone's change
        // comes in with the write. Whatever differs afterwards is thus the phone's doing.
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
    // gained1 goes on page 2 and gained2 on page 1, so the order in which they were added here is
    // the reverse of the order expected in the archive.
    later.lists[2].push_back(IconItem::fromPlistObject(app("gained1")));
    later.lists[1].push_back(IconItem::fromPlistObject(app("gained2")));
    rig.phone = std::make_shared<PhoneInMemory>(later);
    // The rig gave its clock only to the phone it was built with, so a replacement needs it again.
    rig.phone->clock = &rig.clock;

    const ApplyReport report = rig.applier().restore(backup, true);
    // One list more than the backup has: the page made for the archive folder.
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
    // Nothing was gained since this backup, so no archive page is added and the target equals the
    // backup.
    const Backup copy = same.store.save(home.serialize(), std::chrono::system_clock::now());
    const ApplyReport unchanged = same.applier().restore(copy, false);
    EXPECT_EQ(unchanged.expected, home);
    EXPECT_TRUE(unchanged.diff.isEmpty());
}

namespace {

// Per page, its items as ids, "W:<size>" for a widget and "Name[ids]" for a folder.
std::vector<std::vector<std::string>> picture(const IconState& state) {
    std::vector<std::vector<std::string>> out;
    for (const IconList& list : state.lists) {
        std::vector<std::string> items;
        for (const IconItem& item : list) {
            if (const auto* a = item.app()) {
                items.push_back(a->bundleId);
            } else if (const auto* f = item.folder()) {
                std::string text = f->name + "[";
                // The ids of a folder run together across its pages. A space goes before each but
                // the first, which is known by the bracket just written: "Archive[n1 n2]".
                for (const std::string& id : item.allBundleIds()) text += (text.back() == '[' ? "" : " ") + id;
                items.push_back(text + "]");
            } else {
                // Dereferenced unchecked: an item that is neither app nor folder must be a
                // dictionary with a gridSize string here.
                items.push_back("W:" + *item.other()->raw.asDictionary()->find("gridSize")->asString());
            }
        }
        out.push_back(items);
    }
    return out;
}

// The identifier lets a case put the same widget in both layouts, like K, or in the current one
// alone, like N1.
plist::Value addedWidget(const std::string& id, const std::string& size) {
    plist::Value w = test::sizedWidget(size);
    w.asDictionary()->set("uniqueIdentifier", id);
    return w;
}

}  // namespace

// Calls restoreTarget directly, with no phone or store, to see how a backup is reshaped: what the
// phone has lost is left out and what it has gained goes on pages at the end.
TEST(LayoutApplier, ARestoreTargetFollowsWhatThePhoneHoldsNow) {
    using Pages = std::vector<std::vector<std::string>>;
    // The empty first list is the dock. Fourteen pages and a last one make 15, with 24 apps on
    // each but page 13, which holds p12-0 alone and is the only one with room.
    std::vector<plist::Array> fifteen = {{}};
    for (int p = 0; p < 14; ++p) fifteen.push_back(apps("p" + std::to_string(p) + "-", p == 12 ? 1 : 24));
    fifteen.push_back(apps("last", 24));
    std::vector<plist::Array> fifteenLessOne = fifteen;
    // The phone now has "new" where p0-23 was, so one app of the backup has to go and one has to
    // be archived.
    fifteenLessOne[1].pop_back();
    fifteenLessOne[1].push_back(app("new"));

    struct Case {
        const char* name;
        IconState backup, current;
        Pages expected;
        // Ids of backup apps that the phone no longer has, in the order of the backup.
        std::vector<std::string> removed;
    };
    // In the case with a shared page, the folder takes 1 place and the large widget 16. The medium
    // one needs 8 more, and 25 would exceed the 24 of a page, so it starts the next.
    const std::vector<Case> cases = {
        {"an app deleted since is left out", state({{}, {app("a"), app("b"), app("c")}}), state({{}, {app("a"), app("c")}}),
         {{}, {"a", "c"}}, {"b"}},
        {"a folder and a page emptied by deletions go",
         state({{app("d")}, {app("a"), test::folder("F", {{app("x")}, {app("y")}})}, {app("z")}}),
         state({{app("d")}, {app("a")}}), {{"d"}, {"a"}}, {"x", "y", "z"}},
        {"a widget added since goes on the archive page", state({{}, {app("a")}}),
         state({{}, {app("a")}, {addedWidget("N1", "medium")}}), {{}, {"a"}, {"W:medium"}}, {}},
        {"a widget the backup has is not added twice", state({{}, {addedWidget("K", "small"), app("a")}}),
         state({{}, {app("a")}, {addedWidget("K", "small")}}), {{}, {"W:small", "a"}}, {}},
        {"new apps and new widgets share the archive page", state({{}, {app("a")}}),
         state({{}, {app("n1"), app("a")}, {addedWidget("N1", "large"), addedWidget("N2", "medium")}, {app("n2")}}),
         {{}, {"a"}, {"Archive[n1 n2]", "W:large"}, {"W:medium"}}, {}},
        {"an app twice on the phone now is gathered once, its second icon beside the folder", state({{}, {app("a")}}),
         state({{}, {app("a"), app("n")}, {app("n")}}), {{}, {"a"}, {"Archive[n]", "n"}}, {}},
        {"an app the backup has twice and the phone once keeps its first icon",
         state({{}, {app("a"), app("x")}, {app("x"), app("b")}}), state({{}, {app("a"), app("x"), app("b")}}),
         {{}, {"a", "x"}, {"b"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> removed;
        const IconState target = LayoutApplier::restoreTarget(c.backup, c.current, "Archive", HomeScreenGeometry::iPhone, &removed);
        EXPECT_EQ(picture(target), c.expected);
        EXPECT_EQ(removed, c.removed);
        // A target must also pass the check made before a write, or the restore could not go
        // ahead.
        EXPECT_EQ(WritePreflight::check(c.current, target, HomeScreenGeometry::iPhone), std::vector<PreflightViolation>{});
    }

    // A backup of 15 pages: the archive folder goes on the last page with room, not a 16th.
    const IconState full = state(fifteen);
    const IconState target = LayoutApplier::restoreTarget(full, state(fifteenLessOne), "Archive", HomeScreenGeometry::iPhone);
    ASSERT_EQ(target.pages().size(), 15u);
    // List 13 is page 13, since the dock is list 0. The folder joins the one app there.
    EXPECT_EQ(picture(target)[13], (std::vector<std::string>{"p12-0", "Archive[new]"}));
    EXPECT_EQ(WritePreflight::check(state(fifteenLessOne), target, HomeScreenGeometry::iPhone), std::vector<PreflightViolation>{});
}

// A reading equal to the target ends the wait at once. Any other that differs from the earlier
// layout has to come twice in a row, and a phone still showing the earlier layout is read again
// until 5 s have passed.
TEST(LayoutApplier, ReadsBackUntilThePhoneHasSettled) {
    using namespace std::chrono_literals;
    const auto addApp = [](const std::string& id) {
        // The id is captured by value because the returned function outlives this call.
        return [id](IconState& s) { s.lists.back().push_back(IconItem::fromPlistObject(app(id))); };
    };
    struct Case {
        const char* name;
        std::function<void(PhoneInMemory&)> phone;
        bool verified;
        std::vector<std::string> added;
        int reads;
        std::chrono::milliseconds took;  // from the write to the last read
    };
    // Reads fall at 0, 250, 750 and 1750 ms. A write that shows after 800 ms is therefore first
    // seen at 1750, on the fourth. With two passes, the read at 0 has one app, the one at 250 has
    // both, and the one at 750 confirms it.
    const Case cases[] = {
        {"shows the write at once", [](PhoneInMemory&) {}, true, {}, 1, 0ms},
        {"shows it 0.8 s late", [](PhoneInMemory& p) { p.showAfter = 800ms; }, true, {}, 4, 1750ms},
        {"brings apps back in two passes",
         [&](PhoneInMemory& p) {
             p.afterWrite = addApp("back.one");
             p.later = {{150ms, addApp("back.two")}};
         },
         true, {"back.one", "back.two"}, 3, 750ms},
        {"settles on its own order",
         [](PhoneInMemory& p) { p.afterWrite = [](IconState& s) { std::swap(s.lists[2][0], s.lists[2][1]); }; }, false, {}, 2, 250ms},
        {"never takes the write", [](PhoneInMemory& p) { p.dropsWrites = true; }, false, {}, 6, 5000ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(home);
        c.phone(*rig.phone);
        const ApplyReport report = rig.applier().apply(swapped(home), false);
        EXPECT_EQ(report.isVerified(), c.verified);
        EXPECT_EQ(report.addedByiOS(), c.added);
        EXPECT_EQ(rig.phone->reads - 1, c.reads);  // the read before the write aside
        // Only pauses move the clock, so this is the exact time spent waiting between reads.
        EXPECT_EQ(rig.clock.now - std::chrono::steady_clock::time_point{}, c.took);
    }
}

TEST(LayoutApplier, BringsTheTargetUpToDateWithAppsInstalledOrDeletedSinceTheRead) {
    // Planned from `home`; since then the user installed "fresh" and deleted "a1".
    IconState phoneNow = home;
    phoneNow.lists[2].push_back(IconItem::fromPlistObject(app("fresh")));
    std::erase_if(phoneNow.lists[1], [](const IconItem& i) { return i.app() && i.app()->bundleId == "a1"; });
    Rig rig(phoneNow);
    // Passing `home` lets the applier put down "fresh" and "a1" to the phone and mend the target
    // instead of refusing it.
    const ApplyReport report = rig.applier().apply(swapped(home), true, home);
    EXPECT_TRUE(report.isVerified());
    EXPECT_EQ(report.installedSince, std::vector<std::string>{"fresh"});
    EXPECT_EQ(report.deletedSince, std::vector<std::string>{"a1"});
    EXPECT_EQ(phoneChangedSummary(report, "Archive"), "1 app installed since was put in Archive · 1 deleted app left out");
    const IconItem& archive = report.expected.lists.back().at(0);
    ASSERT_NE(archive.folder(), nullptr);
    EXPECT_EQ(archive.allBundleIds(), std::vector<std::string>{"fresh"});
    // The backup is of the phone as found at the time of the write, with "fresh" and without "a1".
    EXPECT_EQ(IconState::parse(rig.store.load(*report.backup)), phoneNow);

    // Without what the target was planned from, the phone's change is the check's to refuse.
    Rig strict(phoneNow);
    EXPECT_THROW(strict.applier().apply(swapped(home), false), ApplyError);
    EXPECT_EQ(strict.phone->writes, 0);

    // An app the target lost by itself is no change of the phone's: still refused, not archived.
    Rig lost(phoneNow);
    IconState lacking = swapped(home);
    // b0 is in `home` and still on the phone, so its absence from the target is the plan's own
    // fault and not a deletion made on the phone.
    std::erase_if(lacking.lists[2], [](const IconItem& i) { return i.app() && i.app()->bundleId == "b0"; });
    try {
        lost.applier().apply(lacking, false, home);
        ADD_FAILURE() << "a target without b0 was written";
    } catch (const ApplyError& e) {
        ASSERT_EQ(e.violations().size(), 1u);
        EXPECT_EQ(e.violations()[0].caseName(), "missingItems");
    }
    EXPECT_EQ(lost.phone->writes, 0);

    // Several of each read in the plural.
    ApplyReport many;
    many.installedSince = {"x", "y"};
    many.deletedSince = {"z", "w", "v"};
    EXPECT_EQ(phoneChangedSummary(many, "Archive"), "2 apps installed since were put in Archive · 3 deleted apps left out");
}

// A cable that cuts a write: the phone is read on a new connection and the write is judged by
// what it shows; a connection lost for good says where the phone stands.
TEST(LayoutApplier, ACutWriteIsJudgedByWhatThePhoneShowsThen) {
    using Cut = PhoneInMemory::Cut;
    using Phone = ApplyInterrupted::Phone;
    struct Case {
        const char* name;
        std::vector<Cut> cuts;
        int lostReadsAfterFirstWrite;
        std::optional<Phone> interrupted;  // none: verified
        int writes;
    };
    // After a cut the applier reads the phone: the earlier layout there means one more write, the
    // new one means none. A second cut is not followed by a third write. If the reading fails too,
    // the phone's state is unknown after a cut, but known to be the target when the write itself
    // had returned normally.
    const Case cases[] = {
        {"cut before the phone took it: written once more", {Cut::beforeTaken}, 0, std::nullopt, 2},
        {"cut after the phone took it: not written again", {Cut::afterTaken}, 0, std::nullopt, 1},
        {"cut twice before it was taken: the phone keeps its layout", {Cut::beforeTaken, Cut::beforeTaken}, 0, Phone::original, 2},
        {"cut, and the phone cannot be read", {Cut::afterTaken}, 1, Phone::unknown, 1},
        {"taken, but it cannot be read back", {}, 1, Phone::target, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(home);
        rig.phone->cuts = c.cuts;
        std::vector<bool> recorded;  // whether the store held a record at each write
        rig.phone->onWrite = [&] {
            recorded.push_back(rig.store.interruptedWrite("00008110-00AB").has_value());
            // Set during the write so that the read before it succeeds and the one after it fails.
            rig.phone->lostReads = c.lostReadsAfterFirstWrite;
            // Must stay the last statement, because it replaces the very function that is running,
            // captures included. Later writes then only note the record and lose no more reads.
            rig.phone->onWrite = [&] { recorded.push_back(rig.store.interruptedWrite("00008110-00AB").has_value()); };
        };
        LayoutApplier applier = rig.applier();
        // The udid is what the record of an unfinished write is filed under, so it has to be given
        // before apply.
        applier.recordPhone(BackupPhone{"00008110-00AB", "Ana’s iPhone"});
        try {
            const ApplyReport report = applier.apply(swapped(home), true);
            EXPECT_FALSE(c.interrupted.has_value());
            EXPECT_TRUE(report.isVerified());
            EXPECT_EQ(report.writes, c.writes);
        } catch (const ApplyInterrupted& e) {
            ASSERT_TRUE(c.interrupted.has_value()) << e.what();
            EXPECT_EQ(e.phone(), *c.interrupted);
            ASSERT_TRUE(e.backup().has_value());  // the restore point taken first
            const std::string words = e.message(DeviceClass::iPhone);
            EXPECT_EQ(words.find("Io("), std::string::npos) << words;
            EXPECT_NE(words.find("The connection to your iPhone was lost (check the cable)."), std::string::npos) << words;
            EXPECT_NE(words.find(e.phone() == Phone::original ? "still has its earlier layout"
                                 : e.phone() == Phone::target ? "has the new layout, but Arranzo could not check it"
                                                              : "could not tell which layout"),
                      std::string::npos)
                << words;
        }
        EXPECT_EQ(rig.phone->writes, c.writes);
        EXPECT_EQ(rig.store.list().size(), 1u);  // a write repeated takes no second backup
        // One entry for each write, all true: the record was already stored when the phone
        // received the layout, so a crash during the write would leave it behind.
        EXPECT_EQ(recorded, std::vector<bool>(static_cast<std::size_t>(c.writes), true));
        EXPECT_FALSE(rig.store.interruptedWrite("00008110-00AB").has_value());  // reported: forgotten
    }

    // Lost before anything was written: the phone keeps its layout, and no backup was taken.
    Rig rig(home);
    // Set before apply, so it is the very first read that fails. The 4 tries in the message come
    // from the error that read throws.
    rig.phone->lostReads = 1;
    try {
        rig.applier().apply(swapped(home), true);
        ADD_FAILURE() << "a lost read went unnoticed";
    } catch (const ApplyInterrupted& e) {
        EXPECT_EQ(e.phone(), Phone::original);
        EXPECT_EQ(e.attempts(), 4);
        EXPECT_NE(e.message(DeviceClass::iPad).find("Arranzo tried 4 times. Your iPad still has its earlier layout."), std::string::npos)
            << e.message(DeviceClass::iPad);
    }
    EXPECT_EQ(rig.phone->writes, 0);
    EXPECT_TRUE(rig.store.list().empty());
}

// What a write left behind tells which layout the phone holds, however the phone wrote its
// entries; a record that is damaged, or names a backup outside the folder, says nothing false.
TEST(LayoutApplier, AnInterruptedWritesRecordTellsWhichLayoutThePhoneHolds) {
    test::ScratchDir scratch("write-record");
    FileBackupStore store(scratch.path());
    const Backup backup = store.save(home.serialize(), std::chrono::system_clock::now(), BackupPhone{"00008110-00AB", "Ana"});
    const IconState target = swapped(home);
    // Keeps digests of the new and the earlier layout, in that order; a layout read later is
    // compared with both.
    store.beginWrite(WriteRecord{BackupPhone{"00008110-00AB", "Ana"}, backup.url, layoutDigest(target), layoutDigest(home),
                                 std::chrono::system_clock::now()});
    const auto record = store.interruptedWrite("00008110-00AB");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->backup, std::optional(backup.url));
    EXPECT_FALSE(store.interruptedWrite("00008110-00CD").has_value());

    IconState renamed = target;  // the same places, entries the phone wrote with other keys
    // Changes a key in the raw entry but no app's place, so the digest must come out the same as
    // the target's.
    renamed.lists[1][1].app()->raw.set("displayIdentifier", std::string("x"));
    IconState neither = target;
    // Swaps two apps on page 2, which neither the target nor `home` has in that order, so both
    // digests differ.
    std::swap(neither.lists[2][0], neither.lists[2][1]);
    const std::pair<IconState, std::string> shown[] = {
        {target, "It now has the new layout."},
        {renamed, "It now has the new layout."},
        {home, "It now has its earlier layout."},
        {neither, "It now has neither the new layout nor its earlier one."},
    };
    for (const auto& [layout, words] : shown) {
        EXPECT_EQ(record->message(layout, DeviceClass::iPhone), "The last write to this iPhone was interrupted. " + words);
    }
    store.endWrite("00008110-00AB");
    EXPECT_FALSE(store.interruptedWrite("00008110-00AB").has_value());

    // The third text is filed under this phone's udid but names another one inside, and so must
    // not be reported for this phone.
    const std::pair<const char*, std::string> damaged[] = {
        {"not JSON", "{"},
        {"no digests", R"({"udid": "00008110-00AB", "name": "Ana", "backup": null, "started": 0})"},
        {"another phone's", R"({"udid": "00008110-00CD", "name": "", "backup": null, "target": "", "original": "", "started": 0})"},
    };
    for (const auto& [why, text] : damaged) {
        gridmoor::writeFileAtomically((scratch.path() / "00008110-00AB.write.json").string(), Bytes(text.begin(), text.end()));
        EXPECT_FALSE(store.interruptedWrite("00008110-00AB").has_value()) << why;
    }
    const std::string outside =
        R"({"udid": "00008110-00AB", "name": "", "backup": "../elsewhere.plist", "target": "t", "original": "o", "started": 0})";
    gridmoor::writeFileAtomically((scratch.path() / "00008110-00AB.write.json").string(), Bytes(outside.begin(), outside.end()));
    ASSERT_TRUE(store.interruptedWrite("00008110-00AB").has_value());
    // The record itself still counts, since its digests can tell the layouts apart; only the path
    // that leads out of the folder is dropped.
    EXPECT_FALSE(store.interruptedWrite("00008110-00AB")->backup.has_value());
    // A udid that is no plain udid never becomes part of a file name.
    store.beginWrite(WriteRecord{BackupPhone{"../x", ""}, std::nullopt, "t", "o", std::chrono::system_clock::now()});
    // Joined to the scratch folder, "../x" would have put the file in its parent, so that is where
    // to look.
    EXPECT_FALSE(std::filesystem::exists(scratch.path().parent_path() / "x.write.json"));
}
