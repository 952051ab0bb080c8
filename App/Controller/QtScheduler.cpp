#include "Controller/QtScheduler.hpp"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <chrono>

namespace arranzo {

QtScheduler::QtScheduler(QThreadPool* pool) : context_(new QObject), pool_(pool ? pool : QThreadPool::globalInstance()) {}

QtScheduler::~QtScheduler() { delete context_; }

void QtScheduler::post(std::function<void()> task) {
    // Through the application object, which outlives every scheduler, so that a worker may post
    // while the scheduler is being destroyed; the task runs only while the scheduler exists
    // (checked on the UI thread, where it is destroyed).
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [task = std::move(task), alive = std::weak_ptr<void>(alive_)] {
            if (alive.lock()) task();
        },
        Qt::QueuedConnection);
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
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [deliver = std::move(deliver), alive] {
                if (alive.lock()) deliver();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace arranzo
