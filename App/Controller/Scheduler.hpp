#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace arranzo {

/// Where the controller's work runs: on the UI thread now or after a while, or on a worker
/// with the outcome delivered back on the UI thread. The Qt scheduler uses the event loop and
/// a thread pool; tests use `ManualScheduler`, whose clock and queues they advance.
class Scheduler {
public:
    using Duration = std::chrono::steady_clock::duration;

    /// A pending `after`; cancelling it (or dropping every copy) keeps it from running.
    class Timer {
    public:
        Timer() = default;
        explicit Timer(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
        void cancel() {
            if (cancelled_) *cancelled_ = true;
        }
        bool active() const { return cancelled_ && !*cancelled_; }

    private:
        std::shared_ptr<bool> cancelled_;
    };

    /// The outcome of background work: its value, or the exception it raised.
    template <typename T>
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
        /// The value, or the work's exception raised again.
        T get() && {
            if (error) std::rethrow_exception(error);
            return std::move(*value);
        }
    };

    virtual ~Scheduler() = default;

    /// Runs `task` on the UI thread, after what is already queued. Callable from any thread.
    virtual void post(std::function<void()> task) = 0;
    /// Posts as `post` does, for background work to keep: it may be called after this scheduler
    /// is gone (what it posts then never runs), which a reference to the scheduler may not.
    using Poster = std::function<void(std::function<void()>)>;
    virtual Poster poster() = 0;
    /// Runs `task` on the UI thread once `delay` has passed on a monotonic clock, unless the
    /// returned timer is cancelled first.
    virtual Timer after(Duration delay, std::function<void()> task) = 0;

    /// Runs `work` on a worker, then `done` with its outcome on the UI thread.
    template <typename T>
    void background(std::function<T()> work, std::function<void(Outcome<T>)> done) {
        auto outcome = std::make_shared<Outcome<T>>();
        runInBackground(
            [work = std::move(work), outcome] {
                try {
                    outcome->value.emplace(work());
                } catch (...) {
                    outcome->error = std::current_exception();
                }
            },
            [done = std::move(done), outcome] { done(std::move(*outcome)); });
    }

protected:
    /// Runs `work` on a worker thread, then `deliver` on the UI thread. `work` never raises.
    virtual void runInBackground(std::function<void()> work, std::function<void()> deliver) = 0;
};

}  // namespace arranzo
