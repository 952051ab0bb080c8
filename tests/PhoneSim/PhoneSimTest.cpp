// The simulated phone's daemon, spoken to as a client would: raw frames over its socket,
// and Debian's own idevice_id when it is installed.

#include <gtest/gtest.h>

#include <plist/plist.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ScratchDir.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct PlistDeleter {
    void operator()(plist_t p) const { plist_free(p); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

// The simulator as a child process, fed through a pipe on standard input.
class RunningSimulator {
public:
    explicit RunningSimulator(const fs::path& state, std::vector<std::string> extra = {}) : socket_((state / "mux.sock").string()) {
        int in[2], out[2];
        ::pipe(in);
        ::pipe(out);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {PHONE_SIM_PATH, "--socket", socket_, "--state", state.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn(&pid_, PHONE_SIM_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = ::fdopen(out[0], "r");
        char line[512] = {};
        if (std::fgets(line, sizeof line, stdout_)) ready_ = line;
    }
    ~RunningSimulator() { stopAndWait(); }

    int stopAndWait() {
        if (pid_ <= 0) return status_;
        ::close(stdin_);  // closing its input ends it
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        std::fclose(stdout_);
        pid_ = 0;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status_;
    }

    const std::string& readyLine() const { return ready_; }
    const std::string& socketPath() const { return socket_; }

    // One request on a fresh connection; the reply's tag and dictionary.
    std::pair<std::uint32_t, Plist> request(plist_t message, std::uint32_t tag = 7) const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return {0, nullptr};
        }
        char* xml = nullptr;
        std::uint32_t length = 0;
        plist_to_xml(message, &xml, &length);
        std::vector<std::uint8_t> frame;
        for (std::uint32_t v : {16 + length, 1u, 8u, tag}) {
            for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        frame.insert(frame.end(), xml, xml + length);
        plist_to_xml_free(xml);
        ::write(fd, frame.data(), frame.size());
        std::array<std::uint8_t, 16> header{};
        readAll(fd, header.data(), 16);
        const std::uint32_t total = header[0] | header[1] << 8 | header[2] << 16 | static_cast<std::uint32_t>(header[3]) << 24;
        const std::uint32_t replyTag = header[12] | header[13] << 8 | header[14] << 16 | static_cast<std::uint32_t>(header[15]) << 24;
        std::vector<char> body(total > 16 ? total - 16 : 0);
        readAll(fd, reinterpret_cast<std::uint8_t*>(body.data()), body.size());
        ::close(fd);
        plist_t reply = nullptr;
        if (!body.empty() && body[0] == '<') plist_from_xml(body.data(), static_cast<std::uint32_t>(body.size()), &reply);
        return {replyTag, Plist(reply)};
    }

private:
    static void readAll(int fd, std::uint8_t* data, std::size_t size) {
        for (std::size_t got = 0; got < size;) {
            const ssize_t n = ::read(fd, data + got, size - got);
            if (n <= 0) return;
            got += static_cast<std::size_t>(n);
        }
    }

    std::string socket_;
    pid_t pid_ = 0;
    int stdin_ = -1;
    FILE* stdout_ = nullptr;
    std::string ready_;
    int status_ = -1;
};

Plist message(const char* type) {
    Plist dict(plist_new_dict());
    plist_dict_set_item(dict.get(), "MessageType", plist_new_string(type));
    return dict;
}

std::string text(plist_t dict, const char* key) {
    plist_t item = dict ? plist_dict_get_item(dict, key) : nullptr;
    if (!item || plist_get_node_type(item) != PLIST_STRING) return "";
    std::uint64_t length = 0;
    const char* s = plist_get_string_ptr(item, &length);
    return std::string(s, length);
}

std::uint64_t number(plist_t dict, const char* key) {
    plist_t item = dict ? plist_dict_get_item(dict, key) : nullptr;
    std::uint64_t value = 0;
    if (item && plist_get_node_type(item) == PLIST_UINT) plist_get_uint_val(item, &value);
    return value;
}

}  // namespace

TEST(PhoneSim, AnswersTheDaemonsMessages) {
    gridmoor::test::ScratchDir state("phone-sim");
    RunningSimulator sim(state.path());
    ASSERT_EQ(sim.readyLine(), "UNIX:" + sim.socketPath() + "\n");

    auto [tag, list] = sim.request(message("ListDevices").get(), 42);
    EXPECT_EQ(tag, 42u);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(plist_dict_get_item(list.get(), "MessageType"), nullptr);  // none at the top level
    plist_t devices = plist_dict_get_item(list.get(), "DeviceList");
    ASSERT_EQ(plist_array_get_size(devices), 1u);
    plist_t device = plist_array_get_item(devices, 0);
    EXPECT_EQ(text(device, "MessageType"), "Attached");
    const std::uint64_t deviceId = number(device, "DeviceID");
    EXPECT_GT(deviceId, 0u);
    plist_t properties = plist_dict_get_item(device, "Properties");
    EXPECT_EQ(text(properties, "ConnectionType"), "USB");
    EXPECT_EQ(number(properties, "DeviceID"), deviceId);
    const std::string udid = text(properties, "SerialNumber");
    EXPECT_FALSE(udid.empty());

    EXPECT_FALSE(text(sim.request(message("ReadBUID").get()).second.get(), "BUID").empty());

    Plist read = message("ReadPairRecord");
    plist_dict_set_item(read.get(), "PairRecordID", plist_new_string(udid.c_str()));
    auto [_, record] = sim.request(read.get());
    plist_t data = plist_dict_get_item(record.get(), "PairRecordData");
    ASSERT_NE(data, nullptr);
    std::uint64_t length = 0;
    const char* bytes = plist_get_data_ptr(data, &length);
    plist_t pair = nullptr;
    plist_from_memory(bytes, static_cast<std::uint32_t>(length), &pair);
    Plist ownedPair(pair);
    for (const char* key : {"HostCertificate", "RootCertificate", "DeviceCertificate", "HostPrivateKey", "RootPrivateKey"}) {
        plist_t pem = plist_dict_get_item(pair, key);
        ASSERT_NE(pem, nullptr) << key;
        std::uint64_t n = 0;
        EXPECT_EQ(std::string(plist_get_data_ptr(pem, &n), 10), "-----BEGIN") << key;
    }
    EXPECT_EQ(plist_dict_get_item(pair, "DevicePrivateKey"), nullptr);  // the phone's own key stays with the phone
    EXPECT_FALSE(text(pair, "HostID").empty());

    plist_dict_set_item(read.get(), "PairRecordID", plist_new_string("not-a-phone"));
    EXPECT_EQ(number(sim.request(read.get()).second.get(), "Number"), 2u);

    Plist connect = message("Connect");
    plist_dict_set_item(connect.get(), "DeviceID", plist_new_uint(999));
    plist_dict_set_item(connect.get(), "PortNumber", plist_new_uint(32498));  // 62078, byte-swapped
    EXPECT_EQ(number(sim.request(connect.get()).second.get(), "Number"), 2u);
    EXPECT_EQ(number(sim.request(message("Frobnicate").get()).second.get(), "Number"), 1u);

    EXPECT_EQ(sim.stopAndWait(), 0);
    EXPECT_FALSE(fs::exists(sim.socketPath()));
}

TEST(PhoneSim, KeepsItsPairRecordPrivateAndAcrossRestarts) {
    gridmoor::test::ScratchDir state("phone-sim-pairing");
    std::string hostId;
    for (int run = 0; run < 2; ++run) {
        RunningSimulator sim(state.path());
        const auto list = sim.request(message("ListDevices").get()).second;
        const std::string udid = text(plist_dict_get_item(plist_array_get_item(plist_dict_get_item(list.get(), "DeviceList"), 0), "Properties"), "SerialNumber");
        const fs::path file = state / (udid + ".pairrecord.plist");
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        Plist read = message("ReadPairRecord");
        plist_dict_set_item(read.get(), "PairRecordID", plist_new_string(udid.c_str()));
        const auto record = sim.request(read.get()).second;
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(plist_dict_get_item(record.get(), "PairRecordData"), &length);
        plist_t pair = nullptr;
        plist_from_memory(bytes, static_cast<std::uint32_t>(length), &pair);
        Plist owned(pair);
        if (run == 0) hostId = text(pair, "HostID");
        EXPECT_EQ(text(pair, "HostID"), hostId);
    }
}

TEST(PhoneSim, ListsItsPhonesToTheStandardClient) {
    if (::access("/usr/bin/idevice_id", X_OK) != 0) GTEST_SKIP() << "libimobiledevice-utils is not installed";
    gridmoor::test::ScratchDir state("phone-sim-client");
    RunningSimulator sim(state.path(), {"--phone", std::string(ARRANZO_SOURCE_DIR) + "/fixtures",
                                        "--phone", std::string(ARRANZO_TEST_DATA) + "/fixture-mini"});
    const std::string command = "USBMUXD_SOCKET_ADDRESS='UNIX:" + sim.socketPath() + "' /usr/bin/idevice_id -l 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    EXPECT_EQ(::pclose(pipe), 0) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2) << output;
    EXPECT_EQ(output.rfind("00008110-", 0), 0u) << output;
}
