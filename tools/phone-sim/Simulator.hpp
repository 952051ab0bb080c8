#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "Pairing.hpp"

namespace phonesim {

/// One simulated phone, served from a fixture directory.
struct Phone {
    std::string udid;
    std::uint32_t deviceId = 0;
    std::string name;
    std::string productVersion;
    std::filesystem::path fixture;
    PairRecord pairRecord;
};

/// The USB multiplexing daemon of the phones: a UNIX socket speaking the daemon's protocol
/// (16-byte header of little-endian words, then an XML property list).
class Simulator {
public:
    Simulator(std::filesystem::path socketPath, std::vector<Phone> phones);
    ~Simulator();

    /// Starts listening; returns once the socket accepts connections.
    void start();
    void stop();

private:
    void acceptLoop();
    void serve(asio::local::stream_protocol::socket& socket);
    std::vector<std::uint8_t> answer(const std::vector<std::uint8_t>& request, bool& keepOpen);

    std::filesystem::path socketPath_;
    std::vector<Phone> phones_;
    std::mutex mutex_;
    asio::io_context io_;
    asio::local::stream_protocol::acceptor acceptor_{io_};
    std::thread acceptThread_;
    std::vector<std::thread> connections_;
    std::set<int> openSockets_;  // connections being served, to wake on stop
    bool stopping_ = false;
};

}  // namespace phonesim
