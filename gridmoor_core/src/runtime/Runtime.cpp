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
