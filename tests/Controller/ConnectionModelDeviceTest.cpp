// The controller as the application runs it: on the library-backed transport, the Qt scheduler
// and the simulated phone over the real protocol, driven by the simulator's commands.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include "Controller/ConnectionModel.hpp"
#include "Controller/QtScheduler.hpp"
#include "DeviceKit/IdeviceTransport.hpp"
#include "support/SimulatedPhone.hpp"

using namespace std::chrono_literals;
using arranzo::ConnectionModel;
using arranzo::Phase;

namespace {

// One window's controller with what the application gives it, polling every 200 ms.
struct Window {
    int argc = 1;
    char name[16] = "ControllerTest";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    gridmoor::test::ScratchDir scratch{"controller-device"};
    arranzo::QtScheduler scheduler;
    std::unique_ptr<arranzo::IconLibrary> icons =
        std::make_unique<arranzo::IconLibrary>(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
    std::unique_ptr<ConnectionModel> model = std::make_unique<ConnectionModel>(
        ConnectionModel::Collaborators{std::make_shared<gridmoor::IdeviceTransport>(),
                                       std::make_shared<gridmoor::FileBackupStore>(scratch / "backups"), icons.get(), {}, {}},
        scheduler, 200ms);

    ~Window() {
        model.reset();
        icons.reset();  // its load stops before the next icon
        QThreadPool::globalInstance()->waitForDone();
    }

    // Runs the event loop until the phase is `kind` (and not busy), for at most `limit`.
    bool waitFor(Phase::Case kind, std::chrono::milliseconds limit = 20s) {
        QElapsedTimer clock;
        clock.start();
        while (!(model->phase().kind == kind && !model->busy()) && clock.elapsed() < limit.count()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return model->phase().kind == kind;
    }
};

}  // namespace

TEST(ConnectionModelOnTheSimulatedPhone, ConnectsReadsAndFollowsThePhone) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    Window window;
    window.model->start();
    ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->phase().message;
    EXPECT_EQ(window.model->phase().snapshot->deviceName, "Arranzo Demo iPhone");
    EXPECT_GT(window.model->phase().snapshot->layout.allBundleIds().size(), 100u);

    ASSERT_EQ(phone.command("unplug"), "ok unplug");
    ASSERT_TRUE(window.waitFor(Phase::Case::searching));
    EXPECT_TRUE(window.model->lostConnection());
    ASSERT_EQ(phone.command("plug"), "ok plug");
    ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->phase().message;
    EXPECT_FALSE(window.model->lostConnection());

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
        window.model->retry();
        ASSERT_TRUE(window.waitFor(Phase::Case::failed));
#ifndef __APPLE__
        EXPECT_EQ(window.model->phase().message, f.message);
#endif
        EXPECT_TRUE(window.model->phase().hint.has_value());
        ASSERT_EQ(phone.command(f.heal).rfind("ok", 0), 0u);
        window.model->retry();
        ASSERT_TRUE(window.waitFor(Phase::Case::ready)) << window.model->phase().message;
    }

    // A phone that stops answering: the read ends at the library's 30-second limit. (First the
    // icons finish loading: each icon asked of a stalled phone would wait its own 30 seconds.)
    QElapsedTimer clock;
    clock.start();
    while (window.icons->size() < 135 && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(window.icons->size(), 135u);  // the demo phone has no icon for four apps
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_EQ(phone.command("stall"), "ok stall");
    window.model->read();
    ASSERT_TRUE(window.waitFor(Phase::Case::failed, 45s));
    EXPECT_EQ(window.model->phase().message, "Your iPhone isn’t responding.");
    EXPECT_EQ(window.model->phase().hint, "Reconnect the cable, unlock your iPhone, and try again.");
}

TEST(ConnectionModelOnTheSimulatedPhone, OffersAChoiceOfTwoPhones) {
    gridmoor::test::SimulatedPhone phone({"--phone", std::string(ARRANZO_SOURCE_DIR) + "/fixtures", "--phone",
                                          std::string(ARRANZO_TEST_DATA) + "/fixture-mini"});
    ASSERT_TRUE(phone.ready());
    Window window;
    window.model->start();
    ASSERT_TRUE(window.waitFor(Phase::Case::choosing));
    EXPECT_EQ(window.model->phase().devices.size(), 2u);
}
