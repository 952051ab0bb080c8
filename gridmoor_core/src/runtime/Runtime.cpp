#include "runtime/Runtime.hpp"

#include <thread>

namespace gridmoor::core {

namespace {

struct Runtime {
    Runtime() {
        for (auto& t : threads) {
            t = std::thread([this] { io.run(); });
        }
    }
    asio::io_context io{2};
    asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(io);
    std::thread threads[2];
};

}  // namespace

asio::io_context& runtime() {
    // Never destroyed: operations may still run on other threads while the process exits.
    static Runtime* const instance = new Runtime();
    return instance->io;
}

}  // namespace gridmoor::core

#include "runtime/Repeat.hpp"

namespace gridmoor::core {

bool wasCut(std::exception_ptr error, const OperationScope& scope) {
    if (scope.expired()) return false;
    try {
        std::rethrow_exception(error);
    } catch (const asio::system_error&) {
        return true;  // only the sockets raise these; what the phone says raises a CoreError
    } catch (const asio::multiple_exceptions& e) {  // both halves of a pipelined batch failed
        return wasCut(e.first_exception(), scope);
    } catch (...) {
        return false;
    }
}

asio::awaitable<bool> pauseWithin(OperationScope& scope, std::chrono::milliseconds pause) {
    if (std::chrono::steady_clock::now() + pause >= scope.deadline()) co_return false;
    asio::steady_timer timer(scope.strand(), pause);
    co_await timer.async_wait(asio::use_awaitable);
    co_return !scope.expired();
}

}  // namespace gridmoor::core
