#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "Channel.hpp"
#include "Phone.hpp"

namespace phonesim {

struct Options {
    std::filesystem::path stateDirectory;
    bool serviceSsl = false;     // the home-screen service asks for TLS
    bool xmlService = false;     // the home-screen service answers in XML (dates lose their fraction)
    bool persist = false;        // written layouts survive a restart
};

/// The USB multiplexing daemon and the phones behind it: a UNIX socket speaking the daemon's
/// protocol (16-byte header of little-endian words, then an XML property list); a connection
/// that asks for a phone's port becomes that phone's lockdown or one of the services it started:
/// the home-screen service, the installation proxy and the notification proxy.
class Simulator {
public:
    Simulator(std::filesystem::path socketPath, std::vector<Phone> phones, Options options);
    ~Simulator();

    /// Starts listening; returns once the socket accepts connections.
    void start();
    void stop();

    /// Carries out one command line (see `help`) and returns the line that acknowledges it.
    std::string command(const std::string& line);

private:
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void acceptLoop();
    void serve(Channel& channel);
    std::vector<std::uint8_t> answerDaemon(plist_t message, Channel& channel, int& handOver, std::size_t& phoneIndex,
                                           std::uint16_t& port, Service& service);
    void serveLockdown(Channel& channel, std::size_t phoneIndex);
    void serveHomeScreen(Channel& channel, std::size_t phoneIndex);
    // The installation proxy's Browse, in batches, its faults included.
    void serveInstallationProxy(Channel& channel, std::size_t phoneIndex);
    void serveNotificationProxy(Channel& channel, std::size_t phoneIndex);
    Plist answerLockdown(plist_t request, std::size_t phoneIndex, bool& session, bool& startTls, bool& endTls, bool& close);

    /// Where the cable gives out on a request: not at all, before the phone takes it, or just
    /// after it took a write (which it never answers anyway).
    enum class Cut { none, before, after };
    /// Draws whether this request is cut, at the phone's drop rate; draws nothing without one.
    Cut drawCut(std::size_t phoneIndex, bool write);

    /// Sends one answer as the phone would, faults and delay included; false when the
    /// connection is to end.
    bool sendAnswer(Channel& channel, std::size_t phoneIndex, const std::vector<std::uint8_t>& body, bool service,
                    std::optional<Fault> fault = std::nullopt);
    std::vector<std::uint8_t> encode(plist_t node, bool service) const;
    void unplug(Phone& phone);
    // Keeps the phone's layout in the state folder with --persist; called under the lock.
    void persist(Phone& phone);

    std::filesystem::path socketPath_;
    std::vector<Phone> phones_;
    Options options_;
    std::mutex mutex_;
    std::size_t selected_ = 0;       // the phone that commands act on
    std::uint16_t nextPort_ = 49152;
    // One sequence for every phone, so that a client doing one request after another sees the
    // same cuts in every run with the same seed (`seed N`).
    static constexpr std::uint64_t defaultSeed = 1;
    std::mt19937_64 random_{defaultSeed};
    asio::io_context io_;
    asio::local::stream_protocol::acceptor acceptor_{io_};
    std::thread acceptThread_;
    std::list<Connection> connections_;
    std::set<int> openSockets_;  // connections being served, to wake on stop
    bool stopping_ = false;
};

}  // namespace phonesim
