#include "Controller/QtScheduler.hpp"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <chrono>

namespace arranzo {

QtScheduler::QtScheduler(QThreadPool* pool) : context_(new QObject), pool_(pool ? pool : QThreadPool::globalInstance()) {}

QtScheduler::~QtScheduler() { delete context_; }

void QtScheduler::post(std::function<void()> task) {
    QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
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
    // The outcome travels to the application object, which outlives every scheduler, and is
    // delivered there only while this scheduler still exists (checked on the UI thread, where
    // it is destroyed).
    std::weak_ptr<void> alive = alive_;
    pool_->start([work = std::move(work), deliver = std::move(deliver), alive]() mutable {
        work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [deliver = std::move(deliver), alive] {
                if (alive.lock()) deliver();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace arranzo
