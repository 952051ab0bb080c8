#pragma once

#include <array>
#include <chrono>
#include <exception>
#include <functional>

#include "runtime/Runtime.hpp"

namespace gridmoor::core {

/// The pauses before the second, third and fourth try of a step that was cut: a cable that
/// failed once mostly works a moment later, and one that keeps failing is told soon.
inline constexpr std::array<std::chrono::milliseconds, 3> repeatPauses{std::chrono::milliseconds(100), std::chrono::milliseconds(300),
                                                                       std::chrono::milliseconds(1000)};
inline constexpr int repeatTries = static_cast<int>(repeatPauses.size()) + 1;

/// Whether a failure is a cut: the connection closed, reset or broke (a TLS stream truncated)
/// before the answer was whole. The operation's limit passing is not one, nor is any answer the
/// phone gave (locked, not trusted, a service refused, something unreadable), nor a daemon that
/// cannot be reached at all.
bool wasCut(std::exception_ptr error, const OperationScope& scope);

/// Waits `pause` on the operation's strand; false, at once, when the pause would outlast the
/// operation's limit.
asio::awaitable<bool> pauseWithin(OperationScope& scope, std::chrono::milliseconds pause);

/// Runs `step` until it succeeds, fails otherwise than by a cut, or has been cut `tries` times,
/// pausing before each new try. Each try must start from nothing (a fresh connection): `step`
/// is called anew. The last failure is raised, and the scope records how many tries it took.
template <typename T>
asio::awaitable<T> repeatingCuts(OperationScope& scope, std::function<asio::awaitable<T>()> step, int tries = repeatTries) {
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        scope.setGaveUp(false);
        try {
            co_return co_await step();
        } catch (...) {
            failure = std::current_exception();
        }
        if (scope.gaveUp()) std::rethrow_exception(failure);  // a step inside has used up its tries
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
