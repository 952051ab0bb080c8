// The connection state machine on a scripted transport and the manual scheduler: searching,
// choosing, connecting, reading, watching, the phone going away, and the texts of failures.

#include <gtest/gtest.h>

#include <cstring>

#include "Controller/ScriptedPhone.hpp"
#include "Safety/Backup.hpp"
#include "Safety/LayoutApplier.hpp"


TEST(ConnectionController, ConnectsAndReadsTheOnePhoneWithoutTheUser) {
    Controller c({phoneA});
    c.model->connection().start();
    EXPECT_EQ(c.phase(), Phase::Case::searching);
    EXPECT_TRUE(c.model->connection().isPolling());
    EXPECT_EQ(c.scheduler.runBackground(), 1);  // the first poll
    c.scheduler.runPosted();
    EXPECT_EQ(c.phase(), Phase::Case::connecting);
    EXPECT_TRUE(c.model->busy());
    EXPECT_FALSE(c.model->connection().isPolling());
    c.scheduler.runBackground();  // open
    c.scheduler.runPosted();
    EXPECT_EQ(c.phase(), Phase::Case::reading);
    ASSERT_TRUE(c.model->activity().has_value());
    EXPECT_EQ(c.model->activity()->kind, arranzo::Activity::Case::reading);
    c.scheduler.settle();  // read, then the icons
    ASSERT_EQ(c.phase(), Phase::Case::ready);
    EXPECT_EQ(c.model->connection().phase().snapshot->deviceName, "Fixture");
    EXPECT_GT(c.icons.size(), 0u);
    EXPECT_FALSE(c.model->busy());
    EXPECT_FALSE(c.model->activity().has_value());
    EXPECT_TRUE(c.model->connection().isWatching());
    EXPECT_FALSE(c.model->connection().isPolling());
    EXPECT_TRUE(c.model->canAct());
    EXPECT_GT(c.changes, 0);

    // Still there at every watch: nothing changes, the watch goes on.
    c.scheduler.advance(2s);
    c.scheduler.advance(2s);
    EXPECT_EQ(c.phase(), Phase::Case::ready);
    EXPECT_TRUE(c.model->connection().isWatching());
}

TEST(ConnectionController, OffersAChoiceOfPhonesAndTakesTheOneLeft) {
    Controller c({phoneA, phoneB});
    c.model->connection().start();
    c.scheduler.settle();
    ASSERT_EQ(c.phase(), Phase::Case::choosing);
    EXPECT_EQ(c.model->connection().phase().devices, (std::vector<DeviceInfo>{phoneA, phoneB}));
    c.scheduler.advance(2s);  // the list refreshes while the choice is up
    EXPECT_EQ(c.phase(), Phase::Case::choosing);
    c.transport->plugged = {phoneB};
    c.scheduler.advance(1999ms);
    EXPECT_EQ(c.phase(), Phase::Case::choosing);
    c.scheduler.advance(1ms);
    EXPECT_EQ(c.phase(), Phase::Case::ready);  // connected on its own
    EXPECT_FALSE(c.model->connection().isPolling());

    // None at all: back to searching.
    Controller none;
    none.model->connection().start();
    none.scheduler.settle();
    EXPECT_EQ(none.phase(), Phase::Case::searching);
    none.transport->listFails = true;  // a failing list is no phone
    none.scheduler.advance(2s);
    EXPECT_EQ(none.phase(), Phase::Case::searching);
    none.transport->listFails = false;
    none.transport->plugged = {phoneA, phoneB};
    none.scheduler.advance(2s);
    EXPECT_EQ(none.phase(), Phase::Case::choosing);
    none.model->connection().connect(phoneB);  // the user picks one
    EXPECT_FALSE(none.model->connection().isPolling());
    none.scheduler.settle();
    EXPECT_EQ(none.phase(), Phase::Case::ready);
}

TEST(ConnectionController, NoticesThePhoneGoingAwayButNotWhileBusy) {
    Controller c({phoneA});
    c.model->connection().start();
    c.scheduler.settle();
    ASSERT_EQ(c.phase(), Phase::Case::ready);

    // Gone from the list while a read runs: not a disconnect.
    c.model->connection().read();
    EXPECT_TRUE(c.model->busy());
    c.transport->plugged = {};
    c.scheduler.advanceTimersOnly(2s);
    ASSERT_EQ(c.scheduler.pendingBackground(), 2u);  // the read, then the watch's list
    c.scheduler.runBackgroundAt(1);
    c.scheduler.runPosted();
    EXPECT_EQ(c.phase(), Phase::Case::ready);
    EXPECT_TRUE(c.model->connection().isWatching());
    c.scheduler.settle();  // the read ends
    c.transport->plugged = {phoneA};
    c.scheduler.advance(2s);
    EXPECT_EQ(c.phase(), Phase::Case::ready);

    // A failing list is no disconnect either.
    c.transport->listFails = true;
    c.scheduler.advance(2s);
    EXPECT_EQ(c.phase(), Phase::Case::ready);
    c.transport->listFails = false;

    // Unplugged: searching again, with the pending target discarded and said so.
    c.model->editor().setPending(c.model->connection().phase().snapshot->layout, "Sorted by hand.");
    c.transport->plugged = {};
    c.scheduler.advance(2s);
    EXPECT_EQ(c.phase(), Phase::Case::searching);
    EXPECT_TRUE(c.model->connection().lostConnection());
    EXPECT_TRUE(c.model->connection().discardedOnDisconnect());
    EXPECT_FALSE(c.model->editor().pendingTarget().has_value());
    EXPECT_FALSE(c.model->editor().pendingOrigin().has_value());
    EXPECT_FALSE(c.model->connection().hasSession());
    EXPECT_FALSE(c.model->connection().isWatching());
    EXPECT_TRUE(c.model->connection().isPolling());

    // Plugged back in: connects and reads again, and the flags are cleared.
    c.transport->plugged = {phoneA};
    c.scheduler.advance(2s);
    EXPECT_EQ(c.phase(), Phase::Case::ready);
    EXPECT_FALSE(c.model->connection().lostConnection());
    EXPECT_FALSE(c.model->connection().discardedOnDisconnect());
}

TEST(ConnectionController, TurnsFailuresIntoTextsAndRetries) {
    Controller c({phoneA});
    c.transport->openError = DeviceError(DeviceError::Kind::notPaired, "fixture");
    c.model->connection().start();
    c.scheduler.settle();
    ASSERT_EQ(c.phase(), Phase::Case::failed);
#ifdef __APPLE__
    EXPECT_EQ(c.model->connection().phase().message, "Your iPhone doesn’t trust this Mac yet.");
#else
    EXPECT_EQ(c.model->connection().phase().message, "Your iPhone doesn’t trust this computer yet.");
#endif
    EXPECT_EQ(c.model->connection().phase().hint.value_or("").rfind("Unlock your iPhone. When “Trust This Computer?” appears", 0), 0u);
    EXPECT_FALSE(c.model->busy());
    EXPECT_FALSE(c.model->connection().isPolling());  // no search: only this phone is tried again, quietly
    c.scheduler.advance(10s);
    EXPECT_EQ(c.phase(), Phase::Case::failed);

    c.transport->openError.reset();
    c.model->connection().retry();
    EXPECT_EQ(c.phase(), Phase::Case::searching);
    c.scheduler.settle();
    EXPECT_EQ(c.phase(), Phase::Case::ready);

    // Bytes that are no layout: failed with the parse error's own text, the session kept.
    c.transport->nextJunk = gridmoor::Bytes{'n', 'o', 'p', 'e'};
    c.model->connection().retry();
    c.scheduler.settle();
    ASSERT_EQ(c.phase(), Phase::Case::failed);
    EXPECT_FALSE(c.model->connection().phase().hint.has_value());
    try {
        gridmoor::IconState::parse(gridmoor::Bytes{'n', 'o', 'p', 'e'});
    } catch (const std::exception& e) {
        EXPECT_EQ(c.model->connection().phase().message, e.what());  // the reader's own text
    }
    EXPECT_TRUE(c.model->connection().hasSession());
    EXPECT_TRUE(c.model->connection().isWatching());
    EXPECT_FALSE(c.model->activity().has_value());
    c.transport->plugged = {};
    c.scheduler.advance(2s);
    EXPECT_EQ(c.phase(), Phase::Case::searching);  // unplugging still leads back to searching
}

TEST(ConnectionController, GivesEachDeviceErrorItsTexts) {
    struct Case {
        DeviceError::Kind kind;
        const char* message;
        const char* hint;  // none when null
    };
    const Case cases[] = {
        {DeviceError::Kind::deviceNotFound, "Your iPhone was disconnected.", "Plug the USB cable back in."},
        {DeviceError::Kind::deviceLocked, "Your iPhone is locked.", "Unlock it and try again."},
        {DeviceError::Kind::timeout, "Your iPhone isn’t responding.", "Reconnect the cable, unlock your iPhone, and try again."},
        {DeviceError::Kind::plist, "plist(\"bad\")", nullptr},
        {DeviceError::Kind::idevice, "idevice(\"bad\")", nullptr},
    };
    for (const Case& c : cases) {
        const auto [message, hint] = arranzo::ConnectionController::failure(std::make_exception_ptr(DeviceError(c.kind, "bad")));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(hint, c.hint ? std::optional<std::string>(c.hint) : std::nullopt) << c.message;
    }
}

TEST(ConnectionController, SpeaksOfALostConnectionInTheUsersWords) {
    const auto lost = std::make_exception_ptr(DeviceError(DeviceError::Kind::idevice, "Io(Broken pipe): the connection to the device failed", 4));
    const auto [message, hint] = arranzo::ConnectionController::failure(lost);
    EXPECT_EQ(message, "The connection to your iPhone was lost (check the cable). Arranzo tried 4 times.");
    EXPECT_EQ(hint, "Try again.");
    EXPECT_EQ(arranzo::describe(lost), "The connection to your iPhone was lost (check the cable). Arranzo tried 4 times.");
    const auto once = std::make_exception_ptr(DeviceError(DeviceError::Kind::idevice, "Io(Broken pipe): the connection to the device failed"));
    EXPECT_EQ(arranzo::ConnectionController::failure(once).first, "The connection to your iPhone was lost (check the cable).");
    // A write interrupted so (a copy to another phone says it in its row) says where the phone stands.
    const auto interrupted = std::make_exception_ptr(gridmoor::ApplyInterrupted(
        gridmoor::ApplyInterrupted::Phone::original, DeviceError(DeviceError::Kind::idevice, "Io(eof): the connection to the device failed", 3),
        std::nullopt));
    EXPECT_EQ(arranzo::describe(interrupted),
              "The connection to your iPhone was lost (check the cable). Arranzo tried 3 times. Your iPhone still has its earlier layout.");
    // A daemon that cannot be reached at all is another matter, with its own advice.
    const DeviceError daemon(DeviceError::Kind::idevice,
                             "Io(cannot reach the USB multiplexing daemon at UNIX:/x: refused): the connection to the device failed");
    EXPECT_FALSE(daemon.isConnectionLost());
}

TEST(ConnectionController, TriesAnUntrustedOrLockedPhoneAgainByItself) {
    struct Case {
        DeviceError::Kind kind;
        bool retries;
    };
    for (const Case& k : {Case{DeviceError::Kind::notPaired, true}, Case{DeviceError::Kind::deviceLocked, true},
                          Case{DeviceError::Kind::timeout, false}, Case{DeviceError::Kind::idevice, false}}) {
        SCOPED_TRACE(std::string(gridmoor::kindName(k.kind)));
        Controller c({phoneA});
        c.transport->openError = DeviceError(k.kind, "fixture");
        c.model->connection().start();
        c.scheduler.settle();
        ASSERT_EQ(c.phase(), Phase::Case::failed);
        const std::string message = c.model->connection().phase().message;
        const int opens = c.transport->opens;
        c.scheduler.advance(2s);
        c.scheduler.advance(2s);
        EXPECT_EQ(c.transport->opens, opens + (k.retries ? 2 : 0));
        EXPECT_EQ(c.phase(), Phase::Case::failed);
        EXPECT_EQ(c.model->connection().phase().message, message);  // the screen keeps saying what to do
        EXPECT_FALSE(c.model->busy());

        // The user taps Trust or unlocks: the next quiet try reads the phone.
        c.transport->openError.reset();
        c.scheduler.advance(2s);
        c.scheduler.settle();
        EXPECT_EQ(c.phase(), k.retries ? Phase::Case::ready : Phase::Case::failed);
    }

    // Locked while a session is open: the layout is read again, quietly, until it answers.
    Controller c({phoneA});
    c.transport->nextReadError = DeviceError(DeviceError::Kind::deviceLocked, "fixture");
    c.model->connection().start();
    c.scheduler.settle();
    ASSERT_EQ(c.phase(), Phase::Case::failed);
    c.scheduler.advance(2s);
    EXPECT_EQ(c.phase(), Phase::Case::failed);
    c.transport->last->readError.reset();
    c.scheduler.advance(2s);
    c.scheduler.settle();
    EXPECT_EQ(c.phase(), Phase::Case::ready);
    EXPECT_EQ(c.transport->opens, 1);

    // Another failure on a quiet try (the phone unplugged) is shown and ends the tries; so does
    // the user's own Try Again, which starts over.
    Controller d({phoneA});
    d.transport->openError = DeviceError(DeviceError::Kind::notPaired, "fixture");
    d.model->connection().start();
    d.scheduler.settle();
    d.transport->openError = DeviceError(DeviceError::Kind::deviceNotFound, "fixture");
    d.scheduler.advance(2s);
    EXPECT_EQ(d.model->connection().phase().message, "Your iPhone was disconnected.");
    const int opens = d.transport->opens;
    d.scheduler.advance(2s);
    d.scheduler.advance(2s);
    EXPECT_EQ(d.transport->opens, opens);
}

TEST(ConnectionController, ReadsOnlyWithASessionAndNotWhileBusy) {
    Controller c({phoneA});
    c.model->connection().read();  // no session
    EXPECT_EQ(c.scheduler.pendingBackground(), 0u);
    c.model->connection().start();
    c.scheduler.settle();
    c.model->connection().read();
    c.model->connection().read();  // busy: nothing more
    EXPECT_EQ(c.scheduler.pendingBackground(), 1u);
    c.scheduler.settle();
    EXPECT_EQ(c.phase(), Phase::Case::ready);
}

TEST(ConnectionController, TakesTheMigrationNoticeOnceAndShowsItFirst) {
    arranzo::MigrationNotice::setFailure("Permission denied");
    Controller first;
    Controller second;
    first.model->connection().start();
    second.model->connection().start();
    EXPECT_EQ(first.model->connection().migrationFailure(), "Permission denied");
    EXPECT_EQ(second.model->connection().migrationFailure(), std::nullopt);
    ASSERT_TRUE(first.model->modal().has_value());
    EXPECT_EQ(first.model->modal()->kind, arranzo::Modal::Case::migrationFailure);
    EXPECT_FALSE(second.model->modal().has_value());
}

TEST(ConnectionController, ADiscardedControllerIsNeverCalledBack) {
    Controller c({phoneA});
    c.model->connection().start();
    c.scheduler.runBackground();
    c.model.reset();
    c.scheduler.settle();
    c.scheduler.advance(10s);
    SUCCEED();  // under the sanitizers, a write to the gone controller fails here
}

// With a snapshot folder given at launch, the first read writes the snapshots and asks the
// application to quit; a writer that fails fails the read instead.
TEST(ConnectionController, WritesSnapshotsAfterTheFirstReadThenQuits) {
    for (const bool writerFails : {false, true}) {
        SCOPED_TRACE(writerFails ? "failing writer" : "recording writer");
        gridmoor::test::ScratchDir scratch{"controller-snapshot"};
        ManualScheduler scheduler;
        auto transport = std::make_shared<Transport>();
        transport->plugged = {phoneA};
        arranzo::IconLibrary icons{std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler};
        std::vector<std::string> written;
        int quits = 0;
        arranzo::SnapshotHook hook{scratch / "snapshots",
                                   [&](const std::filesystem::path& directory, const arranzo::LayoutSnapshot& snapshot,
                                       gridmoor::DeviceSession& session) {
                                       if (writerFails) throw std::runtime_error("disk full");
                                       const bool same = &session == transport->last.get();
                                       written.push_back(directory.filename().string() + " " + snapshot.deviceName +
                                                         (same ? " with the open session" : " with another session"));
                                   },
                                   [&] { ++quits; }};
        WindowController model({transport, std::make_shared<gridmoor::FileBackupStore>(scratch / "backups"), &icons, {}, hook, {}}, scheduler);
        model.connection().start();
        scheduler.settle();
        if (writerFails) {
            EXPECT_EQ(model.connection().phase().kind, Phase::Case::failed);
            EXPECT_EQ(model.connection().phase().message, "disk full");
            EXPECT_EQ(quits, 0);
        } else {
            EXPECT_EQ(written, (std::vector<std::string>{"snapshots Fixture with the open session"}));
            EXPECT_EQ(quits, 1);
        }
    }
}

TEST(ConnectionController, AsksAPhoneThatWentAwayForNoMoreIcons) {
    Controller c({phoneA});
    c.model->connection().start();
    while (c.phase() != Phase::Case::ready) {
        c.scheduler.runBackground();
        c.scheduler.runPosted();
    }
    // The icons of the layout shown, the installed apps, and the wallpaper: the one kept, then the phone's.
    ASSERT_EQ(c.scheduler.pendingBackground(), 4u);
    c.transport->plugged = {};
    c.model->connection().retry();
    c.scheduler.settle();
    EXPECT_EQ(c.icons.size(), 0u);
    EXPECT_EQ(c.phase(), Phase::Case::searching);
    EXPECT_FALSE(c.model->connection().installedApps().has_value());  // the list of a phone that went away is not taken
}

TEST(ConnectionController, SaysWhenThePhoneDaemonCannotBeReachedUntilItAnswers) {
    Controller c;
    c.transport->listError = DeviceError(DeviceError::Kind::idevice,
                                         "Io(cannot reach the USB multiplexing daemon at UNIX:/var/run/usbmuxd: No such file or "
                                         "directory): the connection to the device failed");
    c.model->connection().start();
    c.scheduler.settle();
    EXPECT_TRUE(c.model->connection().daemonUnreachable());
    EXPECT_EQ(c.phase(), Phase::Case::searching);
    c.transport->listError = DeviceError(DeviceError::Kind::idevice, "unexpectedResponse(a short answer)");
    c.scheduler.advance(2s);
    EXPECT_FALSE(c.model->connection().daemonUnreachable());  // reached, if not understood
    c.transport->listError = DeviceError(DeviceError::Kind::idevice, "cannot reach the USB multiplexing daemon at 127.0.0.1:27015");
    c.scheduler.advance(2s);
    EXPECT_TRUE(c.model->connection().daemonUnreachable());
    c.transport->listError.reset();
    c.scheduler.advance(2s);
    EXPECT_FALSE(c.model->connection().daemonUnreachable());
}
