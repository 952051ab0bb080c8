#pragma once

#include <array>
#include <chrono>
#include <exception>
#include <functional>

#include "runtime/Runtime.hpp"

namespace gridmoor::core {

/// The pauses before each new try of a step that was cut: a cable that failed once mostly works
/// a moment later, and one that keeps failing is told within a few seconds. A step of three or
/// four requests (a session, then a service) on a cable that cuts one request in ten fails a try
/// in four: five tries make it fail once in a thousand.
inline constexpr std::array<std::chrono::milliseconds, 4> repeatPauses{std::chrono::milliseconds(100), std::chrono::milliseconds(300),
                                                                       std::chrono::milliseconds(1000), std::chrono::milliseconds(1000)};
inline constexpr int repeatTries = static_cast<int>(repeatPauses.size()) + 1;

/// Whether a failure is a cut: the connection closed, reset or broke (a TLS stream truncated)
/// before the answer was whole. The operation's limit passing is not one, nor is any answer the
/// phone gave (locked, not trusted, a service refused, something unreadable), nor a daemon that
/// cannot be reached at all.
bool wasCut(std::exception_ptr error, const OperationScope& scope);

/// Waits `pause` on the operation's strand; false, at once, when the pause would outlast the
/// operation's limit.
asio::awaitable<bool> pauseWithin(OperationScope& scope, std::chrono::milliseconds pause);

/// Runs `step` until it succeeds, fails otherwise than by a cut, or has been cut `tries` times
/// in a row, pausing before each new try. Each try must start from nothing (a fresh connection):
/// `step` is called anew. A step made of several requests may count in `progress` what it has
/// done for good; a try that moved it on starts the count of tries again. The last failure is
/// raised, and the scope records how many tries it took.
template <typename T>
asio::awaitable<T> repeatingCuts(OperationScope& scope, std::function<asio::awaitable<T>()> step, int tries = repeatTries,
                                 const int* progress = nullptr) {
    int progressBefore = progress ? *progress : 0;
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        scope.setGaveUp(false);
        try {
            co_return co_await step();
        } catch (...) {
            failure = std::current_exception();
        }
        if (scope.gaveUp()) std::rethrow_exception(failure);  // a step inside has used up its tries
        if (progress && *progress != progressBefore) {
            progressBefore = *progress;
            attempt = 1;
        }
        bool again = attempt < tries && wasCut(failure, scope);
        if (again) {
            const std::chrono::milliseconds pause = repeatPauses[std::min<std::size_t>(attempt - 1, repeatPauses.size() - 1)];
            again = co_await pauseWithin(scope, pause);
        }
        if (!again) {
            scope.setAttempts(attempt);
            scope.setGaveUp(attempt > 1);
            std::rethrow_exception(failure);
        }
    }
}

}  // namespace gridmoor::core
