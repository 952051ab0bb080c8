#pragma once

#include <QObject>
#include <memory>

#include "Controller/Scheduler.hpp"

class QThreadPool;

namespace arranzo {

/// The scheduler of the application: the UI thread's event loop for `post` and `after` (a
/// precise timer, on the monotonic clock Qt timers use), and a thread pool for background
/// work, whose outcome comes back as an event on the UI thread. Create it on the UI thread.
class QtScheduler final : public Scheduler {
public:
    /// Background work runs in `pool` (the global pool when none is given).
    explicit QtScheduler(QThreadPool* pool = nullptr);
    ~QtScheduler() override;

    void post(std::function<void()> task) override;
    Poster poster() override;
    Timer after(Duration delay, std::function<void()> task) override;

protected:
    void runInBackground(std::function<void()> work, std::function<void()> deliver) override;

private:
    QObject* context_;  // on the UI thread: what is posted and timed runs in its name, and dies with it
    QThreadPool* pool_;
    std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

}  // namespace arranzo
