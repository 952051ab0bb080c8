#pragma once

// A simulated phone for one test: its own state folder and socket, and
// USBMUXD_SOCKET_ADDRESS pointing at it for as long as the object lives.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/PhoneSimProcess.hpp"
#include "support/ScratchDir.hpp"

namespace gridmoor::test {

class SimulatedPhone {
public:
    explicit SimulatedPhone(std::vector<std::string> flags = {})
        : state_("sim-phone"), process_(std::make_unique<PhoneSimProcess>(state_.path(), std::move(flags))) {
        if (const char* old = std::getenv("USBMUXD_SOCKET_ADDRESS")) previous_ = old;
        ::setenv("USBMUXD_SOCKET_ADDRESS", process_->muxAddress().c_str(), 1);
    }
    ~SimulatedPhone() {
        process_.reset();
        if (previous_) {
            ::setenv("USBMUXD_SOCKET_ADDRESS", previous_->c_str(), 1);
        } else {
            ::unsetenv("USBMUXD_SOCKET_ADDRESS");
        }
    }
    SimulatedPhone(const SimulatedPhone&) = delete;
    SimulatedPhone& operator=(const SimulatedPhone&) = delete;

    /// A command to the simulator; its acknowledgement ("ok …" or "error: …").
    std::string command(const std::string& line) { return process_->command(line); }
    /// Whether the phone's counts come to hold `wanted` (e.g. "writes=1") within five seconds.
    bool statsReach(const std::string& wanted) { return process_->statsReach(wanted); }
    bool ready() const { return process_->readyLine() == process_->muxAddress() + "\n"; }
    const std::filesystem::path& stateDirectory() const { return state_.path(); }

private:
    ScratchDir state_;
    std::unique_ptr<PhoneSimProcess> process_;
    std::optional<std::string> previous_;
};

}  // namespace gridmoor::test
