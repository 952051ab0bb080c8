// The controller as the application runs it: on the library-backed transport, the Qt scheduler
// and the simulated phone over the real protocol, driven by the simulator's commands.

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <QThreadPool>

#include "AppCatalog/GenreCache.hpp"
#include "Controller/Assembly.hpp"
#include "Controller/WindowController.hpp"
#include "Controller/DemoPhone.hpp"
#include "Controller/QtScheduler.hpp"
#include "DeviceKit/IdeviceTransport.hpp"
#include "Files/Files.hpp"
#include "support/ScopedEnv.hpp"
#include "support/ScratchDir.hpp"
#include "support/CutConnection.hpp"
#include "support/SimulatedPhone.hpp"
#include "Safety/Backup.hpp"
#include "Safety/DeviceWriteLock.hpp"

using namespace std::chrono_literals;
using arranzo::WindowController;
using arranzo::Phase;

namespace {

// One window's controller with what the application gives it, polling every 200 ms.
struct Window {
    Window() { model->organizer().setStoreLookup(true); }
    // With another genre source than the demo phone's saved App Store answer.
    explicit Window(std::function<arranzo::GenreSource(const std::filesystem::path& scratch)> genres)
        : genreSource(genres(scratch.path())) {
        model->organizer().setStoreLookup(true);
    }

    int argc = 1;
    char name[16] = "ControllerTest";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    gridmoor::test::ScratchDir scratch{"controller-device"};
    arranzo::QtScheduler scheduler;
    arranzo::GenreSource genreSource = arranzo::fixtureGenreSource(std::string(ARRANZO_SOURCE_DIR) + "/fixtures");
    std::unique_ptr<arranzo::IconLibrary> icons =
        std::make_unique<arranzo::IconLibrary>(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
    std::unique_ptr<WindowController> model = std::make_unique<WindowController>(
        WindowController::Collaborators{std::make_shared<gridmoor::IdeviceTransport>(),
                                       std::make_shared<gridmoor::FileBackupStore>(scratch / "backups"), icons.get(),
                                       genreSource, {}, {}},
        scheduler, 200ms);

    ~Window() {
        model.reset();
        icons.reset();  // its load stops before the next icon
        QThreadPool::globalInstance()->waitForDone();
    }

    // Runs the event loop until the phase is `kind` (and not busy), for at most `limit`.
    bool waitFor(Phase::Case kind, std::chrono::milliseconds limit = 20s) {
        return waitUntil([&] { return model->connection().phase().kind == kind && !model->busy(); }, limit);
    }

    // Runs the event loop until `done` holds, for at most `limit`.
    template <typename Predicate>
    bool waitUntil(Predicate done, std::chrono::milliseconds limit = 20s) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < limit.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // Starts a write of the pending target, or a restore, and waits for its result card.
    const arranzo::ApplyOutcome& write(const std::function<void()>& confirm) {
        if (model->writer().outcome()) model->writer().closeOutcome();
        confirm();
        EXPECT_TRUE(model->busy());
        EXPECT_TRUE(waitUntil([&] { return !model->busy() && model->writer().outcome().has_value(); }));
        return *model->writer().outcome();
    }

    // Organises by purpose (or colour) and waits for the pending target.
    void organize(bool byColor = false) {
        if (model->writer().outcome()) model->writer().closeOutcome();  // nothing starts under a card
        byColor ? model->organizer().organizeByColor() : model->organizer().organize();
        EXPECT_TRUE(waitUntil([&] { return !model->busy(); }));
        EXPECT_TRUE(model->editor().pendingTarget().has_value());
    }
};

// The phone's layout as another program would read it, on a session of its own.
gridmoor::IconState readFromOutside() {
    gridmoor::IdeviceTransport transport;
    const auto devices = transport.listDevices();
    if (devices.empty()) throw std::runtime_error("no phone listed");
    return gridmoor::IconState::parse(transport.open(devices.front().udid)->readIconState("2"));
}

}  // namespace

TEST(WindowControllerOnTheSimulatedPhone, ConnectsReadsAndFollowsThePhone) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    Window window;
    window.model->connection().start();
    ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->connection().phase().message;
    EXPECT_EQ(window.model->connection().phase().snapshot->deviceName, "Arranzo Demo iPhone");
    EXPECT_GT(window.model->connection().phase().snapshot->layout.allBundleIds().size(), 100u);

    ASSERT_EQ(phone.command("unplug"), "ok unplug");
    ASSERT_TRUE(window.waitFor(Phase::Case::searching));
    EXPECT_TRUE(window.model->connection().lostConnection());
    ASSERT_EQ(phone.command("plug"), "ok plug");
    ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->connection().phase().message;
    EXPECT_FALSE(window.model->connection().lostConnection());

    struct Fault {
        const char* command;
        const char* heal;
        const char* message;
    };
    const Fault faults[] = {
        {"lock", "unlock", "Your iPhone is locked."},
        {"untrust", "trust", "Your iPhone doesn’t trust this computer yet."},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.command);
        ASSERT_EQ(phone.command(f.command).rfind("ok", 0), 0u);
        window.model->connection().retry();
        ASSERT_TRUE(window.waitFor(Phase::Case::failed));
#ifndef __APPLE__
        EXPECT_EQ(window.model->connection().phase().message, f.message);
#endif
        EXPECT_TRUE(window.model->connection().phase().hint.has_value());
        ASSERT_EQ(phone.command(f.heal).rfind("ok", 0), 0u);
        window.model->connection().retry();
        ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->connection().phase().message;

        // Trust tapped or the phone unlocked, and nobody presses Try Again: it goes on by itself.
        ASSERT_EQ(phone.command(f.command).rfind("ok", 0), 0u);
        window.model->connection().retry();
        ASSERT_TRUE(window.waitFor(Phase::Case::failed));
        window.waitUntil([] { return false; }, 700ms);  // a few quiet tries that still fail
        EXPECT_EQ(window.model->connection().phase().kind, Phase::Case::failed);
        ASSERT_EQ(phone.command(f.heal).rfind("ok", 0), 0u);
        ASSERT_TRUE(window.waitFor(Phase::Case::ready, 5s)) << window.model->connection().phase().message;
    }

    // A phone that stops answering: the read ends at the library's 30-second limit. (First the
    // icons finish loading: each icon asked of a stalled phone would wait its own 30 seconds.)
    QElapsedTimer clock;
    clock.start();
    while (window.icons->size() < 141 && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(window.icons->size(), 141u);  // the demo phone has no icon for four apps; the App Library's six come too
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_EQ(phone.command("stall"), "ok stall");
    window.model->connection().read();
    ASSERT_TRUE(window.waitFor(Phase::Case::failed, 45s));
    EXPECT_EQ(window.model->connection().phase().message, "Your iPhone isn’t responding.");
    EXPECT_EQ(window.model->connection().phase().hint, "Reconnect the cable, unlock your iPhone, and try again.");
}

TEST(WindowControllerOnTheSimulatedPhone, OffersAChoiceOfTwoPhones) {
    gridmoor::test::SimulatedPhone phone({"--phone", std::string(ARRANZO_SOURCE_DIR) + "/fixtures", "--phone",
                                          std::string(ARRANZO_TEST_DATA) + "/fixture-mini"});
    ASSERT_TRUE(phone.ready());
    Window window;
    window.model->connection().start();
    ASSERT_TRUE(window.waitFor(Phase::Case::choosing));
    EXPECT_EQ(window.model->connection().phase().devices.size(), 2u);
}

// The whole job on the phone: organise, write with a backup, the phone's answers after a
// write (apps it adds itself, apps it moves, a lock), and the first backup written back.
TEST(WindowControllerOnTheSimulatedPhone, OrganizesWritesVerifiesAndRestores) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    Window window;
    window.model->connection().start();
    ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->connection().phase().message;
    const gridmoor::IconState before = readFromOutside();

    window.organize();
    const gridmoor::IconState target = *window.model->editor().pendingTarget();
    window.model->writer().requestApply();
    ASSERT_TRUE(window.model->writer().confirmingApply());
    const auto* applied = std::get_if<arranzo::ApplyOutcome::Applied>(&window.write([&] { window.model->writer().confirmApply(true); }).value);
    ASSERT_NE(applied, nullptr) << window.model->writer().outcome()->id();
    EXPECT_TRUE(applied->report.isVerified());
    ASSERT_TRUE(applied->report.backup.has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(applied->report.backup->url));
    // The backup's URL: its name, which names the phone, encoded as a URL's path is.
    EXPECT_EQ(window.model->writer().outcome()->id(),
              QUrl::fromLocalFile(QString::fromStdString(applied->report.backup->url.string())).toString(QUrl::FullyEncoded).toStdString());
    const gridmoor::Backup first = *applied->report.backup;
    EXPECT_EQ(readFromOutside().allBundleIds(), target.allBundleIds());
    EXPECT_FALSE(window.model->editor().pendingTarget().has_value());
    EXPECT_EQ(window.model->connection().phase().snapshot->layout.allBundleIds(), target.allBundleIds());

    // The phone brings back two apps of its own after the write: still verified, both reported.
    ASSERT_EQ(phone.command("add-after-write 2"), "ok add-after-write 2");
    window.organize(true);
    window.model->writer().requestApply();
    applied = std::get_if<arranzo::ApplyOutcome::Applied>(&window.write([&] { window.model->writer().confirmApply(false); }).value);
    ASSERT_NE(applied, nullptr) << window.model->writer().outcome()->id();
    EXPECT_TRUE(applied->report.isVerified());
    const std::vector<std::string> added = applied->report.addedByiOS();
    EXPECT_EQ(added.size(), 2u);

    // The phone swaps two apps: written, but not verified, and the difference is there to show.
    ASSERT_EQ(phone.command("plain-write"), "ok plain-write");
    ASSERT_EQ(phone.command("swap-after-write"), "ok swap-after-write");
    window.organize();
    window.model->writer().requestApply();
    applied = std::get_if<arranzo::ApplyOutcome::Applied>(&window.write([&] { window.model->writer().confirmApply(false); }).value);
    ASSERT_NE(applied, nullptr) << window.model->writer().outcome()->id();
    EXPECT_FALSE(applied->report.isVerified());
    EXPECT_FALSE(applied->report.diff.moved.empty() && applied->report.diff.reordered.empty());
    ASSERT_EQ(phone.command("plain-write"), "ok plain-write");

    // Locked: the write fails with the lock's words and the target waits for another try.
    window.organize(true);
    const gridmoor::IconState waiting = *window.model->editor().pendingTarget();
    ASSERT_EQ(phone.command("lock"), "ok lock");
    window.model->writer().requestApply();
    const auto* failed = std::get_if<arranzo::ApplyOutcome::Failed>(&window.write([&] { window.model->writer().confirmApply(true); }).value);
    ASSERT_NE(failed, nullptr) << window.model->writer().outcome()->id();
    EXPECT_EQ(failed->text, "Your iPhone is locked. Unlock it and try again.");
    EXPECT_EQ(window.model->editor().pendingTarget(), waiting);
    ASSERT_EQ(phone.command("unlock"), "ok unlock");

    // Since then the user deleted an app and added a large widget on the phone.
    ASSERT_EQ(phone.command("delete-app com.apple.tips"), "ok delete-app com.apple.tips");
    ASSERT_EQ(phone.command("add-widget large"), "ok add-widget large");

    // The first backup written back: the phone holds its first layout again, less the deleted
    // app, with the new widget kept.
    window.model->writer().closeOutcome();
    window.model->writer().showBackups();
    ASSERT_FALSE(window.model->writer().backups().empty());
    EXPECT_EQ(window.model->writer().backups().back().url, first.url);  // newest first
    window.model->writer().pickBackup(window.model->writer().backups().back());
    const auto* restored = std::get_if<arranzo::ApplyOutcome::Restored>(&window.write([&] { window.model->writer().confirmRestore(false); }).value);
    ASSERT_NE(restored, nullptr) << window.model->writer().outcome()->id();
    EXPECT_EQ(restored->from.url, first.url);
    EXPECT_TRUE(restored->report.isVerified());
    EXPECT_EQ(restored->report.removedSinceBackup, std::vector<std::string>{"com.apple.tips"});
    EXPECT_FALSE(window.model->editor().pendingTarget().has_value());
    // The first layout again, and the two apps the phone gained since in a last folder.
    std::vector<std::string> expected = before.allBundleIds();
    std::erase(expected, "com.apple.tips");
    expected.insert(expected.end(), added.begin(), added.end());
    const gridmoor::IconState after = readFromOutside();
    EXPECT_EQ(after.allBundleIds(), expected);
    EXPECT_EQ(after.otherItemCount(), before.otherItemCount() + 1);
}

// Unplugged while colours are analysed: the run ends with what it could fetch, and only then
// does the watch loop notice, dropping the new target.
TEST(WindowControllerOnTheSimulatedPhone, AColourRunOutlastsAnUnplugThenItsTargetIsDropped) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    ASSERT_EQ(phone.command("slow 40"), "ok slow 40");  // every answer late, so icons are still coming
    Window window;
    window.model->connection().start();
    ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->connection().phase().message;
    bool composed = false;
    QObject::connect(window.model.get(), &WindowController::changed, [&] {
        composed = composed || window.model->editor().pendingOrigin() == "Organized your apps by color.";
    });
    window.model->organizer().organizeByColor();
    ASSERT_TRUE(window.waitUntil([&] {
        const auto& a = window.model->activity();
        return composed || (a && a->kind == arranzo::Activity::Case::analyzingColors && a->done > 3);
    }));
    ASSERT_EQ(phone.command("unplug"), "ok unplug");
    ASSERT_TRUE(window.waitFor(Phase::Case::searching, 45s));
    EXPECT_TRUE(composed);
    EXPECT_TRUE(window.model->connection().lostConnection());
    EXPECT_TRUE(window.model->connection().discardedOnDisconnect());
    EXPECT_FALSE(window.model->editor().pendingTarget().has_value());
    EXPECT_FALSE(window.model->writer().outcome().has_value());
}

// No App Store to ask (the lookup address is a closed port): organising by purpose still works,
// from the genres cached earlier and the built-in tables, and says how many apps went without.
TEST(WindowControllerOnTheSimulatedPhone, OrganizesByPurposeOfflineFromTheCache) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    const gridmoor::test::ScopedEnv closed({{std::string("ARRANZO_LOOKUP_URL"), std::string("http://127.0.0.1:1/lookup")}});
    Window window([](const std::filesystem::path& scratch) {
        // One app's genres are in the cache from an earlier run.
        const gridmoor::GenreCache cache(scratch / "genres");
        const std::string spotify = gridmoor::encodeAppGenre(gridmoor::AppGenre{"Music", {6011}});
        std::filesystem::create_directories(cache.directory());
        gridmoor::writeFileAtomically(cache.fileFor("com.spotify.client")->string(), gridmoor::Bytes(spotify.begin(), spotify.end()));
        return arranzo::cachedGenreSource(scratch / "genres", "us");
    });
    window.model->connection().start();
    ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->connection().phase().message;
    const std::size_t movable = arranzo::OrganizeController::movableApps(window.model->connection().phase().snapshot->layout).size();

    window.organize();
    ASSERT_FALSE(window.model->writer().outcome().has_value()) << window.model->writer().outcome()->id();
    const auto summary = window.model->editor().pendingSummary();
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->title, "Organized your apps into 6 groups by purpose.");
    EXPECT_EQ(summary->detail, std::to_string(movable - 1) + " apps sorted without their App Store genre · Not applied to your iPhone yet.");
}

// A phone as it really behaves: it shows a write 0.8 s after it arrives, closes a service
// connection left idle for 2 s, and has apps installed and deleted between the read and the write.
TEST(WindowControllerOnTheSimulatedPhone, TrustsWhatASlowChangingPhoneSays) {
    gridmoor::test::SimulatedPhone phone({"--apply-delay", "800", "--idle-close", "2"});
    ASSERT_TRUE(phone.ready());
    Window window;
    window.model->connection().start();
    ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->connection().phase().message;
    const gridmoor::IconState before = readFromOutside();
    const auto idle = [&] { window.waitUntil([] { return false; }, 2500ms); };

    // Left idle, then read again and organised: the closed connection is opened again.
    idle();
    window.model->connection().read();
    ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->connection().phase().message;
    idle();
    window.model->organizer().organizeAlphabetically();
    ASSERT_TRUE(window.waitUntil([&] { return !window.model->busy(); }));
    ASSERT_TRUE(window.model->editor().pendingTarget().has_value());
    idle();
    window.model->writer().requestApply();
    const auto* applied = std::get_if<arranzo::ApplyOutcome::Applied>(&window.write([&] { window.model->writer().confirmApply(true); }).value);
    ASSERT_NE(applied, nullptr) << window.model->writer().outcome()->id();
    EXPECT_TRUE(applied->report.isVerified());
    EXPECT_TRUE(applied->report.diff.isEmpty());
    const gridmoor::Backup backup = *applied->report.backup;

    // One app installed and one deleted on the phone after the read: written all the same.
    window.model->writer().closeOutcome();
    window.organize();
    ASSERT_EQ(phone.command("install-app com.example.fresh"), "ok install-app com.example.fresh");
    ASSERT_EQ(phone.command("delete-app com.apple.tips"), "ok delete-app com.apple.tips");
    window.model->writer().requestApply();
    applied = std::get_if<arranzo::ApplyOutcome::Applied>(&window.write([&] { window.model->writer().confirmApply(false); }).value);
    ASSERT_NE(applied, nullptr) << window.model->writer().outcome()->id();
    EXPECT_TRUE(applied->report.isVerified());
    EXPECT_EQ(applied->report.installedSince, std::vector<std::string>{"com.example.fresh"});
    EXPECT_EQ(applied->report.deletedSince, std::vector<std::string>{"com.apple.tips"});
    const auto ids = readFromOutside().allBundleIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "com.example.fresh"), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "com.apple.tips"), 0);

    // The first backup back, shown late too: verified.
    window.model->writer().closeOutcome();
    window.model->writer().pickBackup(backup);
    const auto* restored = std::get_if<arranzo::ApplyOutcome::Restored>(&window.write([&] { window.model->writer().confirmRestore(false); }).value);
    ASSERT_NE(restored, nullptr) << window.model->writer().outcome()->id();
    EXPECT_TRUE(restored->report.isVerified());
    std::vector<std::string> expected = before.allBundleIds();
    std::erase(expected, "com.apple.tips");
    expected.push_back("com.example.fresh");
    EXPECT_EQ(readFromOutside().allBundleIds(), expected);
}

namespace {

// Whether a process with that id is still there.
bool running(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

}  // namespace

// Try the Demo iPhone with no phone daemon: the simulated phone starts as this process's child,
// is worked on as a phone, ends with Leave Demo and with the controller, leaving no process,
// and keeps what was written to it for the next time.
TEST(WindowControllerOnTheSimulatedPhone, TheDemoIPhoneIsAChildThatEndsWithItAndKeepsItsWrites) {
    gridmoor::test::ScratchDir scratch("demo-phone");
    const gridmoor::test::ScopedEnv noDaemon({{"USBMUXD_SOCKET_ADDRESS", "UNIX:" + (scratch / "no-daemon.sock").string()}});
    const arranzo::SimulatedDemoPhone::Places places{PHONE_SIM_PATH, std::string(ARRANZO_SOURCE_DIR) + "/fixtures", scratch / "state"};

    std::vector<std::string> written;
    {
        Window window;
        auto demo = std::make_shared<arranzo::SimulatedDemoPhone>(places);
        window.model->demoPhone().setDemoLauncher(demo);
        window.model->connection().start();
        ASSERT_TRUE(window.waitUntil([&] { return window.model->connection().daemonUnreachable(); }));
        window.model->demoPhone().tryDemo();
        ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->connection().phase().message << " " << window.model->connection().phase().hint.value_or("");
        EXPECT_EQ(window.model->demoPhone().demo(), WindowController::Demo::on);
        EXPECT_EQ(window.model->connection().phase().snapshot->deviceName, "Arranzo Demo iPhone");
        const qint64 pid = demo->processId();
        ASSERT_TRUE(running(pid));

        window.organize(true);
        const auto* applied = std::get_if<arranzo::ApplyOutcome::Applied>(&window.write([&] { window.model->writer().confirmApply(true); }).value);
        ASSERT_NE(applied, nullptr) << window.model->writer().outcome()->id();
        EXPECT_TRUE(applied->report.isVerified());
        ASSERT_TRUE(applied->report.backup.has_value());
        // The demo's backups are its own, named by its udid, beside its state.
        EXPECT_EQ(applied->report.backup->url.parent_path(), places.state / "Backups");
        EXPECT_NE(applied->report.backup->url.filename().string().find(window.model->connection().connectedUdid()), std::string::npos);
        window.model->writer().closeOutcome();
        // Its backup restores as any phone's does, and the organised layout is written again.
        window.model->writer().showBackups();
        ASSERT_EQ(window.model->writer().backups().size(), 1u);
        window.model->writer().pickBackup(window.model->writer().backups().front());
        const auto* restored = std::get_if<arranzo::ApplyOutcome::Restored>(&window.write([&] { window.model->writer().confirmRestore(false); }).value);
        ASSERT_NE(restored, nullptr) << window.model->writer().outcome()->id();
        EXPECT_TRUE(restored->report.isVerified());
        window.model->writer().closeOutcome();
        window.organize(true);
        window.write([&] { window.model->writer().confirmApply(false); });
        window.model->writer().closeOutcome();
        written = window.model->connection().phase().snapshot->layout.allBundleIds();

        window.model->demoPhone().leaveDemo();
        EXPECT_EQ(demo->processId(), 0);
        EXPECT_FALSE(running(pid));
        ASSERT_TRUE(window.waitFor(Phase::Case::searching));
        EXPECT_EQ(window.model->demoPhone().demo(), WindowController::Demo::off);

        // Again, and the controller goes away with the demo running: so does the simulator.
        window.model->demoPhone().tryDemo();
        ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->connection().phase().message;
        EXPECT_EQ(window.model->connection().phase().snapshot->layout.allBundleIds(), written);
        const qint64 second = demo->processId();
        ASSERT_TRUE(running(second));
        demo.reset();
        window.model.reset();
        EXPECT_FALSE(running(second));
    }

    // Another run of the application: the demo iPhone comes back as it was left.
    Window window;
    window.model->demoPhone().setDemoLauncher(std::make_shared<arranzo::SimulatedDemoPhone>(places));
    window.model->demoPhone().tryDemo();
    ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->connection().phase().message;
    EXPECT_EQ(window.model->connection().phase().snapshot->layout.allBundleIds(), written);
    window.model->writer().showBackups();
    EXPECT_EQ(window.model->writer().backups().size(), 1u);
}

// A simulator that is missing, or that cannot start, says so instead of hanging.
TEST(WindowControllerOnTheSimulatedPhone, ADemoIPhoneThatCannotStartSaysWhy) {
    gridmoor::test::ScratchDir scratch("demo-phone");
    const gridmoor::test::ScopedEnv noDaemon({{"USBMUXD_SOCKET_ADDRESS", "UNIX:" + (scratch / "no-daemon.sock").string()}});
    std::filesystem::create_directories(scratch / "not-a-folder-parent");
    gridmoor::writeFileAtomically((scratch / "state-file").string(), gridmoor::Bytes{'x'});
    struct Case {
        const char* name;
        arranzo::SimulatedDemoPhone::Places places;
        const char* hint;
    };
    const Case cases[] = {
        {"no simulator", {scratch / "missing-sim", std::string(ARRANZO_SOURCE_DIR) + "/fixtures", scratch / "state"}, "isn’t installed"},
        {"no demo phone", {PHONE_SIM_PATH, scratch / "missing-phone", scratch / "state"}, "isn’t installed"},
        {"state is a file", {PHONE_SIM_PATH, std::string(ARRANZO_SOURCE_DIR) + "/fixtures", scratch / "state-file"}, "arranzo-phone-sim:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        window.model->demoPhone().setDemoLauncher(std::make_shared<arranzo::SimulatedDemoPhone>(c.places));
        window.model->demoPhone().tryDemo();
        ASSERT_TRUE(window.waitFor(Phase::Case::failed));
        EXPECT_EQ(window.model->connection().phase().message, "The Demo iPhone couldn’t start.");
        EXPECT_NE(window.model->connection().phase().hint.value_or("").find(c.hint), std::string::npos) << window.model->connection().phase().hint.value_or("");
        EXPECT_EQ(window.model->demoPhone().demo(), WindowController::Demo::off);
    }
}

// A cable that cuts one request in twenty: the window reads, organises, applies and restores
// as on a good one, never falls back to looking for the phone, and never shows the library's words.
TEST(WindowControllerOnTheSimulatedPhone, RidesOutACableThatCutsRequests) {
    gridmoor::test::SimulatedPhone phone({"--drop-rate", "0.05", "--seed", "9"});
    ASSERT_TRUE(phone.ready());
    Window window;
    bool shown = false;
    int searchedSince = 0;
    std::vector<std::string> texts;
    QObject::connect(&window.model->connection(), &arranzo::ConnectionController::changed, [&] {
        const Phase& phase = window.model->connection().phase();
        if (phase.kind == Phase::Case::ready) shown = true;
        if (shown && phase.kind == Phase::Case::searching) ++searchedSince;
        texts.push_back(phase.message + (phase.hint ? " " + *phase.hint : std::string()));
    });
    window.model->connection().start();
    ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->connection().phase().message;

    window.organize();
    window.model->writer().requestApply();
    const auto& applied = window.write([&] { window.model->writer().confirmApply(true); });
    texts.push_back(applied.id());
    ASSERT_TRUE(std::holds_alternative<arranzo::ApplyOutcome::Applied>(applied.value)) << applied.id();
    EXPECT_TRUE(std::get<arranzo::ApplyOutcome::Applied>(applied.value).report.isVerified());

    window.model->writer().closeOutcome();
    window.model->writer().showBackups();
    ASSERT_FALSE(window.model->writer().backups().empty());
    window.model->writer().pickBackup(window.model->writer().backups().front());
    const auto& restored = window.write([&] { window.model->writer().confirmRestore(false); });
    texts.push_back(restored.id());
    ASSERT_TRUE(std::holds_alternative<arranzo::ApplyOutcome::Restored>(restored.value)) << restored.id();
    EXPECT_TRUE(std::get<arranzo::ApplyOutcome::Restored>(restored.value).report.isVerified());

    window.waitUntil([] { return false; }, 3s);  // the phone watched for a while, through cuts
    EXPECT_EQ(window.model->connection().phase().kind, Phase::Case::ready);
    EXPECT_EQ(searchedSince, 0);
    EXPECT_FALSE(window.model->connection().lostConnection());
    for (const std::string& text : texts) EXPECT_FALSE(gridmoor::test::hasLibraryText(text)) << text;
    EXPECT_GT(gridmoor::test::cutsIn(phone.command("stats")), 0) << phone.command("stats");
}

// A write that an earlier run left unfinished is told at the phone's first read, with the
// backup from before it offered, and then forgotten.
TEST(WindowControllerOnTheSimulatedPhone, TellsOfAnInterruptedWriteAtTheFirstRead) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    const gridmoor::IconState now = readFromOutside();
    gridmoor::IconState earlier = now;
    std::swap(earlier.lists.at(1).at(0), earlier.lists.at(1).at(1));
    Window window;
    gridmoor::FileBackupStore store(window.scratch / "backups");
    gridmoor::IdeviceTransport transport;
    const std::string udid = transport.listDevices().at(0).udid;
    const gridmoor::Backup backup = store.save(earlier.serialize(), std::chrono::system_clock::now(), gridmoor::BackupPhone{udid, "Ana"});
    store.beginWrite(gridmoor::WriteRecord{gridmoor::BackupPhone{udid, "Ana"}, backup.url, gridmoor::layoutDigest(now),
                                           gridmoor::layoutDigest(earlier), std::chrono::system_clock::now()});

    window.model->connection().start();
    ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->connection().phase().message;
    ASSERT_TRUE(window.model->writer().outcome().has_value());
    const auto* told = std::get_if<arranzo::ApplyOutcome::Interrupted>(&window.model->writer().outcome()->value);
    ASSERT_NE(told, nullptr) << window.model->writer().outcome()->id();
    EXPECT_EQ(told->text, "The last write to this iPhone was interrupted. It now has the new layout.");
    EXPECT_TRUE(told->earlierRun);
    ASSERT_TRUE(told->backup.has_value());
    EXPECT_EQ(told->backup->url, backup.url);
    EXPECT_FALSE(store.interruptedWrite(udid).has_value());

    // Read again: nothing more to tell.
    window.model->writer().closeOutcome();
    window.model->connection().read();
    ASSERT_TRUE(window.waitFor(Phase::Case::ready));
    EXPECT_FALSE(window.model->writer().outcome().has_value());
}

// While another program writes to the phone, the window's write waits, says so, and goes on
// by itself once the phone is free.
TEST(WindowControllerOnTheSimulatedPhone, WaitsWhileAnotherProgramWritesToThePhone) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    Window window;
    const gridmoor::test::ScopedEnv env({{"XDG_RUNTIME_DIR", (window.scratch / "runtime").string()}});
    window.model->connection().start();
    ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->connection().phase().message;
    window.organize();
    auto held = gridmoor::DeviceWriteLock::tryTake(window.model->connection().connectedUdid());
    ASSERT_TRUE(held.has_value());

    window.model->writer().requestApply();
    window.model->writer().confirmApply(true);
    window.waitUntil([] { return false; }, 1200ms);
    ASSERT_TRUE(window.model->busy());
    ASSERT_TRUE(window.model->activity().has_value());
    EXPECT_EQ(window.model->activity()->kind, arranzo::Activity::Case::waitingForWriter);
    EXPECT_NE(phone.command("stats").find("writes=0"), std::string::npos);

    held.reset();
    ASSERT_TRUE(window.waitUntil([&] { return !window.model->busy() && window.model->writer().outcome().has_value(); }));
    const auto* applied = std::get_if<arranzo::ApplyOutcome::Applied>(&window.model->writer().outcome()->value);
    ASSERT_NE(applied, nullptr) << window.model->writer().outcome()->id();
    EXPECT_TRUE(applied->report.isVerified());
}
