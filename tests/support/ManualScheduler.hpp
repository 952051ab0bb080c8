#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Controller/Scheduler.hpp"

namespace arranzo::test {

/// A scheduler for tests: nothing runs until the test says so. Posted tasks and background
/// outcomes wait in one queue for `runPosted`; background work waits for `runBackground`;
/// timers wait for `advance` to move the clock past them. While background work runs,
/// `inBackground()` is true, so a fake transport can fail loudly when it is called on the
/// UI thread instead.
class ManualScheduler final : public Scheduler {
public:
    void post(std::function<void()> task) override { posted_->push_back(std::move(task)); }
    Poster poster() override {
        return [queue = std::weak_ptr(posted_)](std::function<void()> task) {
            if (const auto alive = queue.lock()) alive->push_back(std::move(task));
        };
    }

    Timer after(Duration delay, std::function<void()> task) override {
        auto cancelled = std::make_shared<bool>(false);
        timers_.emplace(std::pair{now_ + delay, sequence_++}, Pending{std::move(task), cancelled});
        return Timer(cancelled);
    }

    /// Runs every posted task and delivered outcome, including those they post; how many ran.
    int runPosted() {
        int ran = 0;
        while (!posted_->empty()) {
            auto task = std::move(posted_->front());
            posted_->pop_front();
            task();
            ++ran;
        }
        return ran;
    }

    /// Runs the waiting background work, in order, each outcome queued for `runPosted`.
    int runBackground() {
        int ran = 0;
        while (!work_.empty()) {
            auto [work, deliver] = std::move(work_.front());
            work_.pop_front();
            inBackground_ = true;
            work();
            inBackground_ = false;
            posted_->push_back(std::move(deliver));
            ++ran;
        }
        return ran;
    }

    /// Runs only the waiting background work at `index` (0 the oldest), its outcome queued for
    /// `runPosted`: for a test where later work finishes before earlier work.
    void runBackgroundAt(std::size_t index) {
        if (index >= work_.size()) throw std::out_of_range("no such background work");
        auto [work, deliver] = std::move(work_[index]);
        work_.erase(work_.begin() + static_cast<std::ptrdiff_t>(index));
        inBackground_ = true;
        work();
        inBackground_ = false;
        posted_->push_back(std::move(deliver));
    }

    /// Moves the clock by `by` and runs the timers that come due, but nothing they start.
    void advanceTimersOnly(Duration by) {
        const auto until = now_ + by;
        while (!timers_.empty() && timers_.begin()->first.first <= until) {
            auto node = timers_.extract(timers_.begin());
            now_ = node.key().first;
            if (!*node.mapped().cancelled) node.mapped().task();
        }
        now_ = until;
    }

    /// Background work and posted tasks, again and again, until neither has anything left.
    void settle() {
        while (runBackground() + runPosted() > 0) {
        }
    }

    /// Moves the clock by `by`, running each timer that comes due (in due order) and settling
    /// what it starts.
    void advance(Duration by) {
        const auto until = now_ + by;
        settle();
        while (!timers_.empty() && timers_.begin()->first.first <= until) {
            auto node = timers_.extract(timers_.begin());
            now_ = node.key().first;
            if (!*node.mapped().cancelled) node.mapped().task();
            settle();
        }
        now_ = until;
    }

    Duration now() const { return now_; }
    std::size_t pendingTimers() const {
        std::size_t live = 0;
        for (const auto& [due, pending] : timers_) live += *pending.cancelled ? 0 : 1;
        return live;
    }
    std::size_t pendingBackground() const { return work_.size(); }
    static bool inBackground() { return inBackground_; }

protected:
    void runInBackground(std::function<void()> work, std::function<void()> deliver) override {
        work_.emplace_back(std::move(work), std::move(deliver));
    }

private:
    struct Pending {
        std::function<void()> task;
        std::shared_ptr<bool> cancelled;
    };
    Duration now_{};
    std::uint64_t sequence_ = 0;  // timers due at the same instant run in the order they were set
    // Shared with the posters handed out, which may outlive the scheduler.
    std::shared_ptr<std::deque<std::function<void()>>> posted_ = std::make_shared<std::deque<std::function<void()>>>();
    std::deque<std::pair<std::function<void()>, std::function<void()>>> work_;
    std::map<std::pair<Duration, std::uint64_t>, Pending> timers_;
    static inline thread_local bool inBackground_ = false;
};

}  // namespace arranzo::test
