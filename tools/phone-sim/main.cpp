// arranzo-phone-sim: a USB multiplexing daemon with simulated iPhones (or iPads) behind it, for the
// tests and the demo. It prints the value for USBMUXD_SOCKET_ADDRESS when ready, runs until
// standard input closes or it is signalled, and takes commands on standard input (`help`).

#include <openssl/sha.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include <csignal>
#include <iostream>
#include <string>
#include <tuple>
#include <utility>

#include <CLI/CLI.hpp>

#include "Files/Resources.hpp"
#include "Simulator.hpp"

namespace {

// A stable udid for a fixture directory, in the shape of a current phone's.
std::string udidFor(const std::filesystem::path& fixture, std::size_t index) {
    // The canonical path makes relative and absolute spellings of one folder yield the same udid.
    // The index is hashed too, so a fixture given twice becomes two phones. The udid is the key to
    // a phone's pair record and persisted layout, so changing the order of the --phone options
    // gives the phones new identities.
    const std::string key = std::filesystem::weakly_canonical(fixture).string() + "#" + std::to_string(index);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string tail;
    // Eight digest bytes become sixteen digits, the high half of each first: a byte 0x3F adds
    // "3F". Four bits cannot index past the sixteen characters of hex.
    for (int i = 0; i < 8; ++i) {
        tail += hex[digest[i] >> 4];
        tail += hex[digest[i] & 15];
    }
    return "00008110-" + tail;
}

// Each further phone is another model on another iOS, so that clients cannot mix them up.
struct Model {
    const char* productType;
    const char* productVersion;
    const char* buildVersion;
};
constexpr Model models[] = {
    {"iPhone14,2", "17.5.1", "21F90"},
    {"iPhone12,1", "16.7.8", "20H343"},
    {"iPhone16,1", "18.1", "22B83"},
};

// Reads command lines from standard input until it closes or SIGINT or SIGTERM arrives. The
// signals are taken through a signalfd beside standard input, not by a handler: a handler
// would either restart the blocked read or race with it.
void serveCommands(int signals, phonesim::Simulator& simulator) {
    // An empty acknowledgement prints nothing. std::endl flushes, so a test reading through a pipe
    // gets the line at once.
    const auto run = [&simulator](const std::string& line) {
        const std::string ack = simulator.command(line);
        if (!ack.empty()) std::cout << ack << std::endl;
    };
    // Holds a line that has arrived only in part, from one read to the next.
    std::string pending;
    char chunk[4096];
    for (;;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The signal is looked at before the input, so command lines still waiting when it arrives
        // are not run. It is never read from the descriptor, as the loop ends here.
        if (fds[1].revents) return;
        // Any event on standard input goes on to the read, not just POLLIN: a closed pipe may
        // report only POLLHUP, and the read then returns 0.
        if (!fds[0].revents) continue;
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!pending.empty()) run(pending);  // a last line without its newline
            return;
        }
        pending.append(chunk, static_cast<std::size_t>(n));
        // One read can bring several lines or part of one: "lock\nunp" runs "lock" and leaves
        // "unp" for the next read. The line and its newline are erased after the command has run.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            run(pending.substr(0, end));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("arranzo-phone-sim — a USB multiplexing daemon with simulated iPhones or iPads behind it.\n"
                 "Commands on standard input change the phones while it runs; type help.",
                 "arranzo-phone-sim");
    std::string socketPath, state;
    std::vector<std::string> fixtures, startCommands;
    phonesim::Options options;
    app.add_option("--socket", socketPath, "UNIX socket to listen on")->required();
    app.add_option("--state", state, "Folder for pair records and other state")->required();
    app.add_option("--phone", fixtures, "Fixture directory of a phone (repeatable; default: the demo phone)");
    app.add_flag("--service-ssl", options.serviceSsl, "The home-screen service asks for TLS");
    app.add_flag("--xml-service", options.xmlService, "The home-screen service answers in XML instead of binary");
    app.add_flag("--persist", options.persist, "Keep written layouts in the state folder across restarts");
    // Faults at start are the same commands as on standard input, given to every phone.
    const auto startWith = [&](const char* flag, const char* command, const char* help) {
        // The callback runs during parsing, after startWith has returned, so it keeps its own copy
        // of the command pointer. The pointer stays valid because the callers pass string
        // literals.
        app.add_flag_callback(flag, [&startCommands, command] { startCommands.emplace_back(command); }, help);
    };
    startWith("--unplugged", "unplug", "Start with the phones unplugged");
    startWith("--locked", "lock", "Locked: sessions and services refused with PasswordProtected");
    startWith("--device-locked", "lock device-locked", "Locked, answering DeviceLocked");
    startWith("--untrusted", "untrust", "No pair record for the phones");
    startWith("--reject-host", "reject-host", "The phones answer InvalidHostID to the pair record");
    startWith("--swap-after-write", "swap-after-write", "Swap two apps after each write");
    startWith("--drop-after-write", "drop-after-write", "Drop the connection instead of answering, once a write came in");
    std::vector<std::string> faults;
    app.add_option("--fault", faults, "stall, drop, garbage or oversize, optionally :lockdown (default :service)");
    // Numbers stay text here: they are passed on as command arguments, so the simulator's command
    // parser is what judges them. An empty string means the option was not given.
    std::string slow, addAfterWrite, applyDelay, idleClose, dropRate, seed;
    app.add_option("--slow", slow, "Delay in milliseconds before every answer");
    app.add_option("--apply-delay", applyDelay, "Milliseconds before a write shows in reads of the layout");
    app.add_option("--idle-close", idleClose, "Seconds after which an idle home-screen service connection is closed");
    app.add_option("--add-after-write", addAfterWrite, "Apps the phone brings back on a new last page after each write");
    app.add_option("--drop-rate", dropRate,
                   "Chance from 0 to 1 (e.g. 0.03) that the cable cuts a lockdown or home-screen request, closing the connection unanswered");
    app.add_option("--seed", seed, "Seed of the cuts' random sequence (default 1): the same seed cuts the same requests");
    std::string device;
    app.add_option("--device", device, "iphone (default) or ipad: the model, name and Home Screen of that class")
        ->check(CLI::IsMember({"iphone", "ipad"}));
    // Single values of the Home Screen that the phones report, lay written pages out on or show.
    std::vector<std::pair<std::string, std::string>> homeScreen;  // (command, value)
    for (const auto& [flag, command, help] : {
             std::tuple{"--grid", "grid", "Home Screen grid, columns x rows (e.g. 4x6)"},
             std::tuple{"--dock", "dock", "The most apps the dock holds"},
             std::tuple{"--folder", "folder", "Folder page grid, columns x rows (e.g. 3x3)"},
             std::tuple{"--screen", "screen", "Portrait screen in points, width x height (e.g. 393x852)"},
             std::tuple{"--max-pages", "max-pages", "The most Home Screen pages the phone reports"},
             std::tuple{"--metrics", "metrics", "on (default) or none: the phone hangs up on getHomeScreenIconMetrics, as an older one does"},
             std::tuple{"--wallpaper", "wallpaper",
                        "Which wallpaper request the phone answers, hanging up on the other: preview (default, as iOS 18: "
                        "getWallpaperPreviewImage), legacy (getHomeScreenWallpaperPNGData, as older systems), both or none"},
             std::tuple{"--wallpaper-file", "wallpaper-file", "PNG served as the wallpaper instead of the fixture's wallpaper.png"},
         }) {
        // The callback gets its own copy of the command, since the loop's tuple is gone by the
        // time parsing calls it.
        app.add_option_function<std::string>(
            flag, [&homeScreen, verb = std::string(command)](const std::string& value) { homeScreen.emplace_back(verb, value); }, help);
    }
    // Returns from main for --help and for bad arguments, before any folder, thread or socket is
    // created.
    CLI11_PARSE(app, argc, argv);
    // The class first: it brings its own Home Screen, which the single values then change.
    if (!device.empty()) startCommands.insert(startCommands.begin(), "device " + device);
    // For example, --grid 4x6 --locked --device ipad gives "device ipad", "lock", "grid 4x6",
    // whatever their order on the command line.
    for (const auto& [command, value] : homeScreen) startCommands.push_back(command + " " + value);
    if (fixtures.empty()) fixtures.push_back((gridmoor::resourceDirectory() / "demo-phone").string());
    for (const std::string& fault : faults) {
        // Turns the option's form into the command's: "stall:lockdown" becomes "stall lockdown",
        // while a plain "stall" is passed on as it is.
        const auto colon = fault.find(':');
        startCommands.push_back(colon == std::string::npos ? fault : fault.substr(0, colon) + " " + fault.substr(colon + 1));
    }
    if (!slow.empty()) startCommands.push_back("slow " + slow);
    if (!addAfterWrite.empty()) startCommands.push_back("add-after-write " + addAfterWrite);
    if (!applyDelay.empty()) startCommands.push_back("apply-delay " + applyDelay);
    if (!idleClose.empty()) startCommands.push_back("idle-close " + idleClose);
    if (!dropRate.empty()) startCommands.push_back("drop-rate " + dropRate);
    // The list runs once per phone, so the one sequence they share is given the same seed each
    // time. No request has been drawn from it by then, as serving starts later.
    if (!seed.empty()) startCommands.push_back("seed " + seed);
    options.stateDirectory = state;

    std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the simulator
    // Blocked before any thread starts, so that every thread leaves them to the signalfd.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    // The mask must be in place for the signalfd to receive these signals at all, otherwise their
    // default action ends the process. One that arrives during set-up stays pending until the
    // first poll in serveCommands reports it.
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    const int signals = ::signalfd(-1, &stopping, SFD_CLOEXEC);
    if (signals < 0) {
        std::cerr << "arranzo-phone-sim: cannot watch for signals\n";
        return 1;
    }
    std::vector<phonesim::Phone> phones;
    try {
        std::filesystem::create_directories(state);
        for (std::size_t i = 0; i < fixtures.size(); ++i) {
            phonesim::Phone phone;
            // The models repeat when there are more phones than entries: with three entries, the
            // fourth phone (i = 3) is the first model again.
            const Model& model = models[i % std::size(models)];
            phone.udid = udidFor(fixtures[i], i);
            // Ids count from 1, like the numbers the phone command takes below.
            phone.deviceId = static_cast<std::uint32_t>(i + 1);
            phone.name = i == 0 ? "Arranzo Demo iPhone" : "Arranzo Demo iPhone " + std::to_string(i + 1);
            phone.productType = model.productType;
            phone.productVersion = model.productVersion;
            phone.buildVersion = model.buildVersion;
            phone.fixture = fixtures[i];
            // The order matters: the udid set above finds the pair record, and the TLS context is
            // built from that record.
            phone.pairRecord = phonesim::loadOrCreatePairRecord(state, phone.udid);
            phone.tls = std::make_shared<phonesim::TlsContext>(phone.pairRecord);
            // Without --persist, or when no stored layout comes back, the layout is still empty
            // and the next line takes the fixture's.
            if (options.persist) phone.layout = phonesim::loadPersistedLayout(phonesim::persistedLayoutPath(state, phone.udid));
            if (!phone.layout) phone.layout = phonesim::fixtureLayout(phone.fixture);
            phone.installed = phonesim::fixtureInstalledApps(phone.fixture);
            phones.push_back(std::move(phone));
        }
        // Taken before the move below, after which the vector no longer holds the phones.
        const std::size_t count = phones.size();
        phonesim::Simulator simulator(socketPath, std::move(phones), options);
        for (std::size_t i = 1; i <= count; ++i) {
            // Commands act on the selected phone, so each one is selected before the whole list is
            // run on it.
            simulator.command("phone " + std::to_string(i));
            for (const std::string& command : startCommands) {
                const std::string ack = simulator.command(command);
                // Tests whether the acknowledgement begins with "ok". Anything else ends the start
                // with that text as the error message, so a bad option value is reported before
                // the socket listens.
                if (ack.rfind("ok", 0) != 0) throw std::runtime_error(ack);
            }
        }
        // The loop leaves the last phone selected. Commands from standard input begin with the
        // first one instead, until they select another.
        simulator.command("phone 1");
        simulator.start();
        // Printed only once start has returned, when the socket accepts connections, so whoever
        // waits for this line can connect immediately.
        std::cout << "UNIX:" << socketPath << std::endl;
        serveCommands(signals, simulator);
        simulator.stop();
    } catch (const std::exception& e) {
        // Failures in loading, start commands and listening all end up here. A simulator that was
        // already constructed has been destroyed by then, as the exception left its scope.
        std::cerr << "arranzo-phone-sim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
