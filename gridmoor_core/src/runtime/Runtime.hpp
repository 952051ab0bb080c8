#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include <asio.hpp>

#include "error/CoreError.hpp"

namespace gridmoor::core {

/// The limit of every exported operation.
inline constexpr std::chrono::milliseconds operationLimit{std::chrono::seconds(30)};

/// The process-wide I/O runtime: one io_context run by 2 worker threads, made on first use
/// and kept until the process ends.
asio::io_context& runtime();

/// Something an operation opened and its time limit must be able to close.
class Closable {
public:
    virtual ~Closable() = default;
    virtual void close() = 0;
};

/// The connections of one operation in flight. Used only on the operation's strand. Once its
/// time limit has passed, the scope stays expired: whatever is tracked after that is closed
/// at once, so no step of the operation can open something that outlives the limit.
class OperationScope {
public:
    explicit OperationScope(asio::strand<asio::io_context::executor_type> strand,
                            std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max())
        : strand_(strand), deadline_(deadline) {}
    asio::strand<asio::io_context::executor_type> strand() const { return strand_; }
    /// When the operation's time limit passes.
    std::chrono::steady_clock::time_point deadline() const { return deadline_; }
    /// How many times the step that failed last was tried; 1 unless a repeated step failed.
    int attempts() const { return attempts_; }
    void setAttempts(int attempts) { attempts_ = attempts; }
    /// A repeated step inside the one running gave up after its tries: the outer step is not
    /// tried again for it, so that tries do not multiply.
    bool gaveUp() const { return gaveUp_; }
    void setGaveUp(bool gaveUp) { gaveUp_ = gaveUp; }
    void track(const std::shared_ptr<Closable>& item) {
        if (expired_) {
            item->close();
            return;
        }
        items_.push_back(item);
    }
    void expire() {
        expired_ = true;
        for (auto& item : items_) {
            if (auto alive = item.lock()) alive->close();
        }
        items_.clear();
    }
    bool expired() const { return expired_; }

private:
    asio::strand<asio::io_context::executor_type> strand_;
    std::chrono::steady_clock::time_point deadline_;
    std::vector<std::weak_ptr<Closable>> items_;
    bool expired_ = false;
    int attempts_ = 1;
    bool gaveUp_ = false;
};

/// Runs `work` (a coroutine made from the scope) on the runtime and blocks the calling
/// thread until it ends. When `limit` elapses first, every connection the work tracked is
/// closed, which ends the work, and the result is a timeout.
template <typename T>
T blockOn(std::chrono::milliseconds limit, std::function<asio::awaitable<T>(OperationScope&)> work) {
    struct State {
        State(asio::io_context& io, std::chrono::steady_clock::time_point deadline)
            : strand(asio::make_strand(io)), timer(strand), scope(strand, deadline) {}
        asio::strand<asio::io_context::executor_type> strand;
        asio::steady_timer timer;
        OperationScope scope;
        bool timedOut = false;
        bool finished = false;  // an expiry queued just before the end must not close the result
        std::promise<T> result;
        std::promise<void> timerDone;
        // Kept here until the end: a coroutine lambda's captures live in the lambda object.
        std::function<asio::awaitable<T>(OperationScope&)> work;
    };
    auto state = std::make_shared<State>(runtime(), std::chrono::steady_clock::now() + limit);
    state->work = std::move(work);
    auto result = state->result.get_future();
    auto timerDone = state->timerDone.get_future();
    asio::post(state->strand, [state] {
        state->timer.expires_at(state->scope.deadline());
        state->timer.async_wait([state](const asio::error_code& error) {
            if (!error && !state->finished) {
                state->timedOut = true;
                state->scope.expire();
            }
            state->timerDone.set_value();
        });
        asio::co_spawn(state->strand, state->work(state->scope), [state](std::exception_ptr error, T value) {
            state->finished = true;
            state->timer.cancel();
            if (error) {
                state->result.set_exception(error);
            } else {
                state->result.set_value(std::move(value));
            }
        });
    });
    result.wait();
    timerDone.wait();  // after this, nothing of the operation runs any more
    try {
        return result.get();
    } catch (...) {
        CoreError error = classify(std::current_exception(), state->timedOut);
        error.setAttempts(state->scope.attempts());
        throw error;
    }
}

}  // namespace gridmoor::core
