// The two schedulers: the manual one the controller's tests drive, and the Qt one the
// application runs on (UI thread for tasks and outcomes, a worker for background work).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Controller/QtScheduler.hpp"
#include "support/ManualScheduler.hpp"

using namespace std::chrono_literals;
using arranzo::Scheduler;
using arranzo::test::ManualScheduler;

// Pins down what callers can rely on from both schedulers: cancelled timers do not fire, and
// background work hands its value or its exception to a callback on the UI thread. The manual
// scheduler runs nothing until advance(), runBackground() or runPosted() is called, so its tests
// can look at the state between steps. The Qt one needs a QCoreApplication and a turning event
// loop, which spinUntil supplies up to a time limit. With either, a poster may outlive its
// scheduler, and what is posted through it then is dropped.
TEST(ManualScheduler, RunsTimersInDueOrderOnlyAsTheClockMovesAndNeverCancelledOnes) {
    ManualScheduler scheduler;
    std::vector<std::string> ran;
    scheduler.after(3s, [&] { ran.push_back("3 s"); });
    auto cancelled = scheduler.after(1s, [&] { ran.push_back("cancelled"); });
    scheduler.after(2s, [&] {
        ran.push_back("2 s");
        scheduler.after(2s, [&] { ran.push_back("4 s, set at 2 s"); });
    });
    // Due at the same moment as the timer before it; equal times run in the order they were set.
    scheduler.after(2s, [&] { ran.push_back("2 s, second"); });
    cancelled.cancel();
    EXPECT_FALSE(cancelled.active());
    // One millisecond short of the first live timer but past the cancelled one's 1 s, so an empty
    // list also shows that the cancellation held.
    scheduler.advance(1999ms);
    EXPECT_TRUE(ran.empty());
    scheduler.advance(1ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"2 s", "2 s, second"}));
    // Moves the clock from 2 s to 4 s. The nested timer counts from the moment its callback ran, 2
    // s + 2 s, so it falls just inside this step and after the 3 s timer.
    scheduler.advance(2s);
    EXPECT_EQ(ran, (std::vector<std::string>{"2 s", "2 s, second", "3 s", "4 s, set at 2 s"}));
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST(ManualScheduler, DeliversTheValueOrTheExceptionOfBackgroundWorkOnlyWhenTold) {
    ManualScheduler scheduler;
    std::vector<std::string> delivered;
    bool workSawBackground = false;
    scheduler.background<int>(
        [&] {
            workSawBackground = ManualScheduler::inBackground();
            return 42;
        },
        [&](Scheduler::Outcome<int> outcome) { delivered.push_back(std::to_string(std::move(outcome).get())); });
    // The exception is kept in the outcome and thrown again by get(), so a failure of the work
    // surfaces in the callback and not in runBackground().
    scheduler.background<int>([]() -> int { throw std::runtime_error("phone gone"); },
                              [&](Scheduler::Outcome<int> outcome) {
                                  try {
                                      std::move(outcome).get();
                                  } catch (const std::runtime_error& e) {
                                      delivered.push_back(e.what());
                                  }
                              });
    // Nothing is queued for delivery until the work itself has run.
    EXPECT_EQ(scheduler.runPosted(), 0);
    EXPECT_EQ(scheduler.pendingBackground(), 2u);
    EXPECT_EQ(scheduler.runBackground(), 2);
    EXPECT_TRUE(workSawBackground);
    EXPECT_FALSE(ManualScheduler::inBackground());
    EXPECT_TRUE(delivered.empty());  // outcomes arrive on the UI thread, with the posted tasks
    scheduler.runPosted();
    EXPECT_EQ(delivered, (std::vector<std::string>{"42", "phone gone"}));
}

TEST(ManualScheduler, PostsThroughAPosterOnlyWhileItLives) {
    auto scheduler = std::make_unique<ManualScheduler>();
    // The poster outlives the scheduler below, so it has to find out for itself whether there is
    // still a queue to post to.
    const Scheduler::Poster post = scheduler->poster();
    int ran = 0;
    post([&] { ++ran; });
    EXPECT_EQ(scheduler->runPosted(), 1);
    scheduler.reset();
    post([&] { ++ran; });  // nothing to run it any more, and nothing to touch
    EXPECT_EQ(ran, 1);
}

namespace {

// Spins the event loop until `done` or a generous limit; whether `done` came true.
template <typename Done>
bool spinUntil(Done done) {
    // Events are handled in passes of up to 20 ms, with `done` asked between them. The 10000 ms
    // limit only ends a wait that would otherwise hang.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace

TEST(QtScheduler, RunsTasksOnTheUiThreadAndWorkOnAWorker) {
    // QCoreApplication refers to argc and argv for as long as it lives, so they are declared
    // before it and destroyed after it.
    int argc = 1;
    char name[] = "SchedulerTest";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QThread* ui = QThread::currentThread();

    arranzo::QtScheduler scheduler;
    std::vector<int> order;
    scheduler.post([&] { order.push_back(1); });
    scheduler.post([&] { order.push_back(2); });
    auto cancelled = scheduler.after(10ms, [&] { order.push_back(-1); });
    cancelled.cancel();
    QElapsedTimer waited;
    waited.start();
    // Stays -1 until the timer fires, since an elapsed time cannot be negative.
    qint64 firedAfter = -1;
    scheduler.after(50ms, [&] { firedAfter = waited.elapsed(); });

    const QThread* worker = nullptr;
    const QThread* deliveredOn = nullptr;
    std::string failure;
    scheduler.background<int>(
        [&] {
            worker = QThread::currentThread();
            return 7;
        },
        [&](Scheduler::Outcome<int> outcome) {
            deliveredOn = QThread::currentThread();
            EXPECT_EQ(std::move(outcome).get(), 7);
        });
    scheduler.background<int>([]() -> int { throw std::runtime_error("stalled"); },
                              [&](Scheduler::Outcome<int> outcome) {
                                  try {
                                      std::move(outcome).get();
                                  } catch (const std::runtime_error& e) {
                                      failure = e.what();
                                  }
                              });
    // Waits for the timer, the value and the exception. By the time the 50 ms timer has fired the
    // cancelled 10 ms one would have been due, so the order check below covers it too.
    ASSERT_TRUE(spinUntil([&] { return firedAfter >= 0 && deliveredOn && !failure.empty(); }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_GE(firedAfter, 50);
    EXPECT_NE(worker, ui);
    EXPECT_EQ(deliveredOn, ui);
    EXPECT_EQ(failure, "stalled");
}

TEST(QtScheduler, AGoneSchedulerIsNeverCalledBack) {
    int argc = 1;
    char name[] = "SchedulerTest";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    bool called = false;
    // Written on the worker and read on the test's thread, hence atomic. `called` is set only by
    // tasks meant for the test's own thread.
    std::atomic<bool> workDone = false;
    {
        // Destroyed at the end of the block before the event loop has turned, so the timer and the
        // posted task are still waiting at that point.
        arranzo::QtScheduler scheduler;
        scheduler.after(1ms, [&] { called = true; });
        scheduler.post([&] { called = true; });
        // Work that reports as it goes, still running when the scheduler is destroyed.
        scheduler.background<int>(
            [&, post = scheduler.poster()] {
                QThread::msleep(50);
                post([&] { called = true; });
                workDone = true;
                return 1;
            },
            [&](Scheduler::Outcome<int>) { called = true; });
    }
    ASSERT_TRUE(spinUntil([&] { return workDone.load(); }));
    QElapsedTimer grace;  // let anything still queued arrive, if it would
    grace.start();
    spinUntil([&] { return grace.elapsed() > 200; });
    EXPECT_FALSE(called);
}
