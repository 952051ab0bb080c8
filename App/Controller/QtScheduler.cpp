#include "Controller/QtScheduler.hpp"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <memory>

namespace arranzo {

QtScheduler::QtScheduler(QThreadPool* pool) : context_(new QObject), pool_(pool ? pool : QThreadPool::globalInstance()) {}

QtScheduler::~QtScheduler() { delete context_; }

namespace {

// Through the application object, which outlives every scheduler, so that a worker may post
// while the scheduler is being destroyed or after; the task runs only while the scheduler
// exists (checked on the UI thread, where it is destroyed).
void postWhileAlive(const std::weak_ptr<void>& alive, std::function<void()> task) {
    QCoreApplication* const application = QCoreApplication::instance();
    if (!application) return;  // the application has ended: nothing would run it
    QMetaObject::invokeMethod(
        application,
        [task = std::move(task), alive] {
            if (alive.lock()) task();
        },
        Qt::QueuedConnection);
}

}  // namespace

void QtScheduler::post(std::function<void()> task) { postWhileAlive(alive_, std::move(task)); }

Scheduler::Poster QtScheduler::poster() {
    return [alive = std::weak_ptr<void>(alive_)](std::function<void()> task) { postWhileAlive(alive, std::move(task)); };
}

Scheduler::Timer QtScheduler::after(Duration delay, std::function<void()> task) {
    auto cancelled = std::make_shared<bool>(false);
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay);
    QTimer::singleShot(ms, Qt::PreciseTimer, context_, [cancelled, task = std::move(task)] {
        if (!*cancelled) task();
    });
    return Timer(cancelled);
}

void QtScheduler::runInBackground(std::function<void()> work, std::function<void()> deliver) {
    pool_->start([work = std::move(work), deliver = std::move(deliver), alive = std::weak_ptr<void>(alive_)]() mutable {
        work();
        // The scheduler may be gone by now: delivered as post delivers, checked on the UI thread.
        postWhileAlive(alive, std::move(deliver));
    });
}

}  // namespace arranzo
