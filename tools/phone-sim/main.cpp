// arranzo-phone-sim: a USB multiplexing daemon with simulated iPhones behind it, for the
// tests and the demo. It prints the value for USBMUXD_SOCKET_ADDRESS when ready and runs
// until standard input closes or it is signalled.

#include <openssl/sha.h>

#include <csignal>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "Simulator.hpp"

namespace {

// A stable udid for a fixture directory, in the shape of a current phone's.
std::string udidFor(const std::filesystem::path& fixture, std::size_t index) {
    const std::string key = std::filesystem::weakly_canonical(fixture).string() + "#" + std::to_string(index);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string tail;
    for (int i = 0; i < 8; ++i) {
        tail += hex[digest[i] >> 4];
        tail += hex[digest[i] & 15];
    }
    return "00008110-" + tail;
}

volatile std::sig_atomic_t signalled = 0;

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("arranzo-phone-sim — a USB multiplexing daemon with simulated iPhones behind it", "arranzo-phone-sim");
    std::string socketPath, state;
    std::vector<std::string> fixtures;
    app.add_option("--socket", socketPath, "UNIX socket to listen on")->required();
    app.add_option("--state", state, "Folder for pair records and other state")->required();
    app.add_option("--phone", fixtures, "Fixture directory of a phone (repeatable; default: the demo phone)");
    CLI11_PARSE(app, argc, argv);
    if (fixtures.empty()) fixtures.push_back(ARRANZO_FIXTURES_DIR);

    std::vector<phonesim::Phone> phones;
    try {
        for (std::size_t i = 0; i < fixtures.size(); ++i) {
            phonesim::Phone phone;
            phone.udid = udidFor(fixtures[i], i);
            phone.deviceId = static_cast<std::uint32_t>(i + 1);
            phone.name = phones.empty() ? "Arranzo Demo iPhone" : "Arranzo Demo iPhone " + std::to_string(i + 1);
            phone.productVersion = "17.5.1";
            phone.fixture = fixtures[i];
            phone.pairRecord = phonesim::loadOrCreatePairRecord(state, phone.udid);
            phones.push_back(std::move(phone));
        }
        phonesim::Simulator simulator(socketPath, std::move(phones));
        simulator.start();
        std::signal(SIGINT, [](int) { signalled = 1; });
        std::signal(SIGTERM, [](int) { signalled = 1; });
        std::cout << "UNIX:" << socketPath << std::endl;
        std::string line;
        while (!signalled && std::getline(std::cin, line)) {
            std::cout << "unknown command: " << line << std::endl;
        }
        simulator.stop();
    } catch (const std::exception& e) {
        std::cerr << "arranzo-phone-sim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
