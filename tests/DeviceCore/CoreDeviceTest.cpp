// The core device library against the simulated phone: its C interface and the operations
// behind it, including what a phone does wrong.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <future>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "device/Device.hpp"
#include "device/Usbmux.hpp"
#include "gridmoor_core.h"
#include "support/SimulatedPhone.hpp"

extern "C" int c_interface_round(const char* expected_name, const char* bundle_id);

namespace core = gridmoor::core;
using gridmoor::test::SimulatedPhone;
using gridmoor::test::ScratchDir;

namespace {

std::string lastError() {
    const char* text = gm_last_error_message();
    return text ? text : "<none>";
}

// The simulator's counters, from "ok stats sessions=1 services=1 …".
std::map<std::string, int> stats(SimulatedPhone& phone) {
    std::map<std::string, int> out;
    std::istringstream words(phone.command("stats"));
    std::string word;
    while (words >> word) {
        const auto eq = word.find('=');
        if (eq != std::string::npos && std::isdigit(static_cast<unsigned char>(word[eq + 1]))) {
            out[word.substr(0, eq)] = std::stoi(word.substr(eq + 1));
        }
    }
    return out;
}

std::string onlyUdid() {
    GmDeviceInfo* infos = nullptr;
    std::size_t count = 0;
    EXPECT_EQ(gm_list_devices(&infos, &count), GM_OK) << lastError();
    std::string udid = count == 1 ? infos[0].udid : "";
    gm_device_infos_free(infos, count);
    return udid;
}

// An open handle, closed with the object.
struct Handle {
    explicit Handle(const std::string& udid) { code = gm_device_open(udid.c_str(), &device); }
    ~Handle() { gm_device_close(device); }
    GmDevice* device = nullptr;
    std::int32_t code = 0;
};

core::PlistNode readState(GmDevice* device, std::int32_t& code, const char* formatVersion = "2") {
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    code = gm_device_get_icon_state(device, formatVersion, &bytes, &length);
    if (code != GM_OK) return nullptr;
    auto node = core::plist_bytes::decode(bytes, length);
    gm_bytes_free(bytes, length);
    return node;
}

void expectNoKeyMaterial(const std::string& text) {
    EXPECT_EQ(text.find("BEGIN"), std::string::npos) << text;
    EXPECT_EQ(text.find("PRIVATE KEY"), std::string::npos) << text;
}

// A binary property list of the given objects (object 0 on top), with 4-byte offsets.
core::Bytes binaryPlist(const std::vector<core::Bytes>& objects, std::uint8_t refSize) {
    core::Bytes out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), object.begin(), object.end());
    }
    const std::uint64_t table = out.size();
    const auto put = [&out](std::uint64_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    for (const auto offset : offsets) put(offset, 4);
    out.insert(out.end(), 6, 0);
    out.push_back(4);
    out.push_back(refSize);
    put(objects.size(), 8);
    put(0, 8);
    put(table, 8);
    return out;
}

core::Bytes arrayOf(const std::vector<std::uint32_t>& refs) {
    core::Bytes object = {static_cast<std::uint8_t>(0xA0 | refs.size())};
    for (const auto ref : refs) {
        for (int i = 3; i >= 0; --i) object.push_back(static_cast<std::uint8_t>(ref >> (8 * i)));
    }
    return object;
}

}  // namespace

TEST(CoreInterface, ChecksArgumentsBeforeAnyWork) {
    int dummy = 0;
    auto* fake = reinterpret_cast<GmDevice*>(&dummy);  // never looked into: the checks come first
    GmDeviceInfo* infos = nullptr;
    GmDevice* device = nullptr;
    std::uint8_t* out = nullptr;
    std::size_t count = 0;
    struct Case {
        std::int32_t (*call)(GmDevice*, GmDeviceInfo**, GmDevice**, std::uint8_t**, std::size_t*);
        const char* text;
    };
    const Case cases[] = {
        {[](GmDevice*, GmDeviceInfo** i, GmDevice**, std::uint8_t**, std::size_t*) { return gm_list_devices(i, nullptr); }, "out/count is null"},
        {[](GmDevice*, GmDeviceInfo**, GmDevice**, std::uint8_t**, std::size_t* n) { return gm_list_devices(nullptr, n); }, "out/count is null"},
        {[](GmDevice*, GmDeviceInfo**, GmDevice**, std::uint8_t**, std::size_t*) { return gm_device_open(nullptr, nullptr); }, "out is null"},
        {[](GmDevice*, GmDeviceInfo**, GmDevice** d, std::uint8_t**, std::size_t*) { return gm_device_open(nullptr, d); }, "udid is null or not utf-8"},
        {[](GmDevice*, GmDeviceInfo**, GmDevice** d, std::uint8_t**, std::size_t*) { return gm_device_open("\xC3\x28", d); }, "udid is null or not utf-8"},
        {[](GmDevice*, GmDeviceInfo**, GmDevice**, std::uint8_t** o, std::size_t* n) { return gm_device_get_icon_state(nullptr, nullptr, o, n); }, "device is null"},
        {[](GmDevice* f, GmDeviceInfo**, GmDevice**, std::uint8_t** o, std::size_t*) { return gm_device_get_icon_state(f, nullptr, o, nullptr); }, "out/len is null"},
        {[](GmDevice*, GmDeviceInfo**, GmDevice**, std::uint8_t**, std::size_t*) { return gm_device_set_icon_state(nullptr, nullptr, 0, nullptr); }, "device is null"},
        {[](GmDevice* f, GmDeviceInfo**, GmDevice**, std::uint8_t**, std::size_t*) { return gm_device_set_icon_state(f, nullptr, 3, nullptr); }, "plist is null"},
        {[](GmDevice*, GmDeviceInfo**, GmDevice**, std::uint8_t** o, std::size_t* n) { return gm_device_get_icon_png(nullptr, "a", o, n); }, "device is null"},
        {[](GmDevice* f, GmDeviceInfo**, GmDevice**, std::uint8_t**, std::size_t* n) { return gm_device_get_icon_png(f, "a", nullptr, n); }, "out/len is null"},
        {[](GmDevice* f, GmDeviceInfo**, GmDevice**, std::uint8_t** o, std::size_t* n) { return gm_device_get_icon_png(f, nullptr, o, n); }, "bundle_id is null or not utf-8"},
        {[](GmDevice* f, GmDeviceInfo**, GmDevice**, std::uint8_t** o, std::size_t* n) { return gm_device_get_icon_png(f, "\xED\xA0\x80", o, n); }, "bundle_id is null or not utf-8"},
        {[](GmDevice*, GmDeviceInfo**, GmDevice**, std::uint8_t**, std::size_t*) { GmIconResult* r; return gm_device_get_icon_pngs(nullptr, nullptr, 0, &r); }, "device is null"},
        {[](GmDevice* f, GmDeviceInfo**, GmDevice**, std::uint8_t**, std::size_t*) { return gm_device_get_icon_pngs(f, nullptr, 0, nullptr); }, "out is null"},
        {[](GmDevice* f, GmDeviceInfo**, GmDevice**, std::uint8_t**, std::size_t*) { GmIconResult* r; return gm_device_get_icon_pngs(f, nullptr, 2, &r); }, "bundle_ids is null"},
        {[](GmDevice* f, GmDeviceInfo**, GmDevice**, std::uint8_t**, std::size_t*) {
            GmIconResult* r;
            const char* ids[] = {"a", "\xC3\x28"};
            return gm_device_get_icon_pngs(f, ids, 2, &r);
         }, "bundle_ids[1] is null or not utf-8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(fake, &infos, &device, &out, &count), GM_ERR_INVALID_ARGUMENT) << c.text;
        EXPECT_EQ(lastError(), c.text);
    }
    EXPECT_EQ(device, nullptr);  // a failed open leaves the output untouched

    // Texts and frees that cannot fail do nothing for null or empty.
    EXPECT_EQ(gm_device_name(nullptr), nullptr);
    EXPECT_EQ(gm_device_product_version(nullptr), nullptr);
    gm_device_close(nullptr);
    gm_string_free(nullptr);
    gm_bytes_free(nullptr, 10);
    gm_bytes_free(reinterpret_cast<std::uint8_t*>(&dummy), 0);
    gm_device_infos_free(nullptr, 4);
    gm_icon_results_free(nullptr, 3);
    gm_device_infos_free(reinterpret_cast<GmDeviceInfo*>(&dummy), 0);
}

TEST(CoreInterface, KeepsTheLastErrorPerThread) {
    std::thread([] {
        EXPECT_EQ(gm_last_error_message(), nullptr);  // this thread never failed
        gm_device_open(nullptr, nullptr);
        EXPECT_STREQ(gm_last_error_message(), "out is null");
        std::thread([] { EXPECT_EQ(gm_last_error_message(), nullptr); }).join();
        EXPECT_EQ(gm_device_name(nullptr), nullptr);  // calls that cannot fail leave it
        EXPECT_STREQ(gm_last_error_message(), "out is null");
    }).join();
}

TEST(CoreAddress, ReadsTheDaemonsAddressForms) {
    struct Case {
        const char* text;
        bool valid;
        bool isUnix;
        const char* hostOrPath;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"UNIX:/var/run/usbmuxd", true, true, "/var/run/usbmuxd", 0},
        {"127.0.0.1:27015", true, false, "127.0.0.1", 27015},
        {"localhost:1", true, false, "localhost", 1},
        {"[::1]:27015", true, false, "::1", 27015},
        {"", false, false, "", 0},
        {"UNIX:", false, false, "", 0},
        {"/var/run/usbmuxd", false, false, "", 0},
        {"host:", false, false, "", 0},
        {"host:0", false, false, "", 0},
        {"host:65536", false, false, "", 0},
        {"host:27o15", false, false, "", 0},
        {":27015", false, false, "", 0},
        {"::1:27015", false, false, "", 0},
        {"[::1]27015", false, false, "", 0},
        {"[]:27015", false, false, "", 0},
    };
    for (const Case& c : cases) {
        try {
            const core::DaemonAddress address = core::parseDaemonAddress(c.text);
            EXPECT_TRUE(c.valid) << c.text;
            EXPECT_EQ(address.isUnix, c.isUnix) << c.text;
            EXPECT_EQ(c.isUnix ? address.path : address.host, c.hostOrPath) << c.text;
            EXPECT_EQ(address.port, c.port) << c.text;
        } catch (const core::CoreError& e) {
            EXPECT_FALSE(c.valid) << c.text;
            EXPECT_EQ(e.kind(), core::CoreError::Kind::addressParse);
            EXPECT_EQ(e.code(), GM_ERR_OTHER);
        }
    }
}

TEST(CorePlist, ReadsBothFormsAndRefusesTheRest) {
    core::PlistNode dict(plist_new_dict());
    plist_dict_set_item(dict.get(), "when", plist_new_date(700000000, 987654));
    const core::Bytes binary = core::plist_bytes::encode(dict.get());
    const core::Bytes xml = core::plist_bytes::encodeXml(dict.get());
    for (const core::Bytes& bytes : {binary, xml}) {
        const core::PlistNode back = core::plist_bytes::decode(bytes);
        ASSERT_NE(core::itemAt(back.get(), "when"), nullptr);
    }
    core::truncateDates(dict.get());
    std::int32_t seconds = 0, micros = 1;
    plist_get_date_val(core::itemAt(dict.get(), "when"), &seconds, &micros);
    EXPECT_EQ(seconds, 700000000);
    EXPECT_EQ(micros, 0);

    const std::string deep = std::string(100000, '<') + "";  // not even XML
    std::string nested = "<plist>";
    for (int i = 0; i < 100000; ++i) nested += "<array>";
    const std::string nul("<plist><dict><key>a\0b</key><true/></dict></plist>", 49);
    for (const std::string& junk : {std::string(), std::string("\0\xFFgarbage", 9), nested, nul}) {
        try {
            core::plist_bytes::decode(core::Bytes(junk.begin(), junk.end()));
            ADD_FAILURE() << "read " << junk.size() << " bytes of junk";
        } catch (const core::CoreError& e) {
            EXPECT_EQ(e.code(), GM_ERR_PLIST);
        }
    }
}

TEST(CorePlist, RefusesBinaryListsThatWouldCrashOrFloodTheReader) {
    // The builder itself is right: one array holding the integer 5.
    const core::Bytes goodBytes = binaryPlist({arrayOf({1}), {0x10, 0x05}}, 4);
    const auto good = core::plist_bytes::decode(goodBytes);
    EXPECT_EQ(plist_array_get_size(good.get()), 1u);

    std::vector<core::Bytes> deep;
    for (std::uint32_t i = 1; i < 5000; ++i) deep.push_back(arrayOf({i}));
    deep.push_back(arrayOf({}));
    std::vector<core::Bytes> bomb;  // 48 levels of two references to the next: 2^48 copies
    for (std::uint32_t i = 1; i < 48; ++i) bomb.push_back(arrayOf({i, i}));
    bomb.push_back(arrayOf({}));
    struct Case {
        const char* name;
        core::Bytes bytes;
    };
    const Case cases[] = {
        {"holds itself", binaryPlist({arrayOf({0})}, 4)},
        {"refers past the end", binaryPlist({arrayOf({7})}, 4)},
        {"nested 5000 deep", binaryPlist(deep, 4)},
        {"expands exponentially", binaryPlist(bomb, 4)},
        {"cut short", core::Bytes(goodBytes.begin(), goodBytes.begin() + 30)},
        // libplist asserts on a string holding a NUL, and the process ends.
        {"a key holding a NUL", binaryPlist({{0xD1, 0, 0, 0, 1, 0, 0, 0, 2}, {0x53, 'a', 0, 'b'}, {0x10, 0x05}}, 4)},
        {"a UTF-16 text holding a NUL", binaryPlist({arrayOf({1}), {0x62, 0, 'a', 0, 0}}, 4)},
    };
    for (const Case& c : cases) {
        try {
            core::plist_bytes::decode(c.bytes);
            ADD_FAILURE() << c.name << " was read";
        } catch (const core::CoreError& e) {
            EXPECT_EQ(e.code(), GM_ERR_PLIST) << c.name;
        }
    }
}

// libplist parses XML and frees what it built recursively, so a deep enough tree kills the
// process even when the document is refused in the end. The nesting must be measured the way
// libplist reads the tags; each of these once slipped past the count, 300 000 levels deep.
TEST(CorePlist, MeasuresXmlNestingAsLibplistReadsIt) {
    const auto times = [](const std::string& unit, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += unit;
        return out;
    };
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    struct Case {
        const char* name;
        std::string xml;
        bool readable;
    };
    const Case cases[] = {
        {"a tab ends the tag name", head + times("<dict\t>", 300000), false},
        {"a line feed ends the tag name", head + times("<array\n>", 300000), false},
        {"a close inside a comment", head + times("<array><!--</array>-->", 300000), false},
        {"a close inside a quoted attribute", head + times("<dict a=\"></dict>\">", 300000), false},
        {"a close inside a processing instruction's quotes", head + times("<array><?pi \"?></array>\" ?>", 300000), false},
        {"empty containers add no depth", head + "<array>" + times("<array/><dict />", 3000) + "</array></plist>", true},
        {"500 levels beside comments and CDATA",
         head + times("<array><!-- <array> --><string><![CDATA[<array>]]></string>", 500) + times("</array>", 500) + "</plist>",
         true},
    };
    for (const Case& c : cases) {
        bool read = false;
        try {
            read = core::plist_bytes::decode(core::Bytes(c.xml.begin(), c.xml.end())) != nullptr;
        } catch (const core::CoreError& e) {
            EXPECT_EQ(e.code(), GM_ERR_PLIST) << c.name;
        }
        EXPECT_EQ(read, c.readable) << c.name;
    }
}

TEST(CorePlist, BoundsWhatSharedObjectsExpandToAndReadsWideIntegers) {
    // One 512 KiB data object referenced 1000 times: libplist would copy out 512 MB.
    core::Bytes data = {0x4F, 0x12};
    const std::uint32_t size = 512 * 1024;
    for (int i = 3; i >= 0; --i) data.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    data.resize(data.size() + size, 0xAB);
    const std::vector<std::uint32_t> refs(1000, 1);
    try {
        core::plist_bytes::decode(binaryPlist({arrayOf(refs), data}, 4));
        ADD_FAILURE() << "a 512 MB expansion was read";
    } catch (const core::CoreError& e) {
        EXPECT_EQ(e.code(), GM_ERR_PLIST);
    }
    // Ten references to it are what a layout might share, and are read.
    EXPECT_NE(core::plist_bytes::decode(binaryPlist({arrayOf(std::vector<std::uint32_t>(10, 1)), data}, 4)), nullptr);

    // A 16-byte integer, as the library itself writes values above the signed range.
    core::PlistNode big(plist_new_uint(0xFFFFFFFFFFFFFFF0ull));
    const core::Bytes encoded = core::plist_bytes::encode(big.get());
    core::Bytes wide = {0x14};
    wide.insert(wide.end(), 8, 0);
    for (int i = 7; i >= 0; --i) wide.push_back(static_cast<std::uint8_t>(0xFFFFFFFFFFFFFFF0ull >> (8 * i)));
    for (const core::Bytes& bytes : {encoded, binaryPlist({arrayOf({1}), wide}, 4)}) {
        const core::PlistNode back = core::plist_bytes::decode(bytes);
        plist_t value = plist_get_node_type(back.get()) == PLIST_ARRAY ? plist_array_get_item(back.get(), 0) : back.get();
        std::uint64_t read = 0;
        plist_get_uint_val(value, &read);
        EXPECT_EQ(read, 0xFFFFFFFFFFFFFFF0ull);
    }
}

// Once an operation's time is up, nothing it starts afterwards may outlive the limit: a step
// that catches the failed connect and goes on to another address (as the connect loop over a
// name's addresses does) finds its new connection closed at once.
TEST(CoreLimit, NothingStartsOnceTheLimitHasPassed) {
    // A listener whose queue is full: a connect to it hangs. Another that accepts and is silent.
    const auto listener = [](int backlog) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, backlog);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return std::pair{fd, ntohs(address.sin_port)};
    };
    const auto [full, fullPort] = listener(0);
    const auto [silent, silentPort] = listener(8);
    sockaddr_in filler{};
    filler.sin_family = AF_INET;
    filler.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    filler.sin_port = htons(fullPort);
    const int fillerFd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(fillerFd, reinterpret_cast<sockaddr*>(&filler), sizeof filler), 0);

    const auto hanging = core::parseDaemonAddress("127.0.0.1:" + std::to_string(fullPort));
    const auto answerless = core::parseDaemonAddress("127.0.0.1:" + std::to_string(silentPort));
    auto outcome = std::async(std::launch::async, [&] {
        return core::blockOn<int>(std::chrono::milliseconds(500), [&](core::OperationScope& scope) -> asio::awaitable<int> {
            try {
                co_await core::Connection::open(scope, hanging);
            } catch (const core::CoreError&) {
            }
            auto connection = co_await core::Connection::open(scope, answerless);
            std::uint8_t byte = 0;
            co_await connection->readExact(&byte, 1);
            co_return byte;
        });
    });
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the limit was defeated";
    try {
        outcome.get();
        ADD_FAILURE() << "a silent peer answered";
    } catch (const core::CoreError& e) {
        EXPECT_EQ(e.kind(), core::CoreError::Kind::timeout) << e.text();
    }
    for (int fd : {full, silent, fillerFd}) ::close(fd);
}

TEST(CoreDaemon, SaysWhenItCannotBeReached) {
    struct Case {
        const char* address;
        const char* text;
    };
    const Case cases[] = {
        {"UNIX:/nonexistent/arranzo-test.sock", "cannot reach the USB multiplexing daemon at UNIX:/nonexistent/arranzo-test.sock"},
        {"nonsense", "AddressParse(nonsense)"},
    };
    for (const Case& c : cases) {
        ::setenv("USBMUXD_SOCKET_ADDRESS", c.address, 1);
        GmDeviceInfo* infos = nullptr;
        std::size_t count = 0;
        EXPECT_EQ(gm_list_devices(&infos, &count), GM_ERR_OTHER);
        EXPECT_NE(lastError().find(c.text), std::string::npos) << lastError();
        GmDevice* device = nullptr;
        EXPECT_EQ(gm_device_open("00008110-0000000000000000", &device), GM_ERR_OTHER);
        EXPECT_EQ(device, nullptr);
    }
    ::unsetenv("USBMUXD_SOCKET_ADDRESS");
}

TEST(CoreDevice, ListsNothingAndFindsNothingWithoutAPhone) {
    SimulatedPhone phone({"--unplugged"});
    ASSERT_TRUE(phone.ready());
    GmDeviceInfo* infos = nullptr;
    std::size_t count = 5;
    ASSERT_EQ(gm_list_devices(&infos, &count), GM_OK);
    EXPECT_EQ(count, 0u);
    gm_device_infos_free(infos, count);
    Handle handle("00008110-0000000000000000");
    EXPECT_EQ(handle.code, GM_ERR_NOT_FOUND);
    EXPECT_EQ(lastError().rfind("DeviceNotFound: ", 0), 0u) << lastError();
}

TEST(CoreDevice, WorksFromPlainC) {
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    EXPECT_EQ(c_interface_round("Arranzo Demo iPhone", "com.apple.mobilesafari"), 0) << lastError();
}

TEST(CoreDevice, SharesOneServiceConnectionUntilAWrite) {
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    Handle handle(onlyUdid());
    ASSERT_EQ(handle.code, GM_OK) << lastError();
    char* name = gm_device_name(handle.device);
    char* version = gm_device_product_version(handle.device);
    EXPECT_STREQ(name, "Arranzo Demo iPhone");
    EXPECT_STREQ(version, "17.5.1");
    gm_string_free(name);
    gm_string_free(version);

    std::int32_t code = 0;
    const core::PlistNode state = readState(handle.device, code);
    ASSERT_EQ(code, GM_OK) << lastError();
    ASSERT_EQ(plist_get_node_type(state.get()), PLIST_ARRAY);
    EXPECT_EQ(plist_array_get_size(state.get()), 9u);
    // The phone sends fractions of a second; they come back cut off.
    plist_t date = core::itemAt(plist_array_get_item(plist_array_get_item(state.get(), 0), 0), "iconModDate");
    std::int32_t seconds = 0, micros = 1;
    plist_get_date_val(date, &seconds, &micros);
    EXPECT_GT(seconds, 0);
    EXPECT_EQ(micros, 0);

    for (const char* id : {"com.apple.mobilesafari", "com.apple.Music", "com.nytimes.crossword", "com.apple.MobileSMS"}) {
        std::uint8_t* png = nullptr;
        std::size_t length = 99;
        ASSERT_EQ(gm_device_get_icon_png(handle.device, id, &png, &length), GM_OK) << lastError();
        EXPECT_EQ(length == 0, std::strcmp(id, "com.nytimes.crossword") == 0) << id;  // an icon the phone lacks is empty
        gm_bytes_free(png, length);
    }
    auto counted = stats(phone);
    EXPECT_EQ(counted["sessions"], 1);  // the open's, which also started the service
    EXPECT_EQ(counted["services"], 1);
    EXPECT_EQ(counted["icons"], 4);

    const core::Bytes bytes = core::plist_bytes::encode(state.get());
    ASSERT_EQ(gm_device_set_icon_state(handle.device, bytes.data(), bytes.size(), "2"), GM_OK) << lastError();
    ASSERT_NE(readState(handle.device, code), nullptr);
    counted = stats(phone);
    EXPECT_EQ(counted["writes"], 1);
    EXPECT_EQ(counted["services"], 2);  // the read-back after a write has a fresh connection

    // No format version, or one that is not UTF-8: the request carries none.
    EXPECT_NE(phone.command("stats").find("format=2"), std::string::npos);
    for (const char* version : {static_cast<const char*>(nullptr), "\xFF"}) {
        ASSERT_NE(readState(handle.device, code, version), nullptr);
        EXPECT_NE(phone.command("stats").find("format=none"), std::string::npos);
    }
}

namespace {

// Every icon the demo phone has, one it lacks, and a name that could be no file of it.
std::vector<std::string> demoIconIds() {
    std::vector<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ARRANZO_SOURCE_DIR) + "/fixtures/icons")) {
        if (entry.path().extension() == ".png") ids.push_back(entry.path().stem().string());
    }
    std::sort(ids.begin(), ids.end());
    ids.insert(ids.begin() + 3, "com.nytimes.crossword");
    ids.push_back("../current_raw.json");
    return ids;
}

// One icon's outcome through the C interface: its status, and its bytes or its error text.
// The texts are not compared: a connection dropped with requests still unread is "reset"
// where one dropped between requests is "closed".
struct Outcome {
    std::int32_t status = GM_OK;
    core::Bytes png;
    std::string error;
    friend bool operator==(const Outcome& a, const Outcome& b) { return a.status == b.status && a.png == b.png; }
    friend void PrintTo(const Outcome& o, std::ostream* out) { *out << o.status << " with " << o.png.size() << " bytes " << o.error; }
};

std::vector<Outcome> oneByOne(GmDevice* device, const std::vector<std::string>& ids) {
    std::vector<Outcome> out;
    for (const std::string& id : ids) {
        std::uint8_t* png = nullptr;
        std::size_t length = 0;
        Outcome o;
        o.status = gm_device_get_icon_png(device, id.c_str(), &png, &length);
        if (o.status == GM_OK) {
            o.png.assign(png, png + length);
        } else {
            o.error = lastError();
        }
        gm_bytes_free(png, length);
        out.push_back(std::move(o));
    }
    return out;
}

std::vector<Outcome> batch(GmDevice* device, const std::vector<std::string>& ids) {
    std::vector<const char*> names;
    for (const std::string& id : ids) names.push_back(id.c_str());
    GmIconResult* results = nullptr;
    EXPECT_EQ(gm_device_get_icon_pngs(device, names.data(), names.size(), &results), GM_OK) << lastError();
    std::vector<Outcome> out;
    for (std::size_t i = 0; results && i < ids.size(); ++i) {
        out.push_back({results[i].status, results[i].png ? core::Bytes(results[i].png, results[i].png + results[i].png_len) : core::Bytes(),
                       results[i].error ? results[i].error : ""});
    }
    gm_icon_results_free(results, ids.size());
    return out;
}

}  // namespace

TEST(CoreDevice, FetchesABatchOfIconsAsOneByOneWouldEvenWithAFaultMidBatch) {
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    Handle handle(onlyUdid());
    ASSERT_EQ(handle.code, GM_OK) << lastError();
    const std::vector<std::string> ids = demoIconIds();
    ASSERT_GT(ids.size(), 100u);

    const std::vector<Outcome> expected = oneByOne(handle.device, ids);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(expected[i].status, GM_OK) << ids[i];
        EXPECT_EQ(expected[i].png.empty(), ids[i] == "com.nytimes.crossword" || ids[i] == "../current_raw.json") << ids[i];
    }
    const int servicesBefore = stats(phone)["services"];
    EXPECT_EQ(batch(handle.device, ids), expected);
    EXPECT_EQ(stats(phone)["services"], servicesBefore);  // on the connection already open
    EXPECT_TRUE(batch(handle.device, {}).empty());

    // A fault on the n-th answer. A cut (the connection closed mid-answer) is the cable's, not
    // the icon's: that icon and the rest are asked again on a new connection and all arrive. An
    // answer that is no icon fails that icon as it would alone, and the rest arrive on a new
    // connection. Fetching one by one with the same fault gives the same outcomes.
    struct Case {
        std::string fault;
        std::optional<std::size_t> failing;
        std::int32_t status;
        const char* text;
        int newConnections;
    };
    const Case cases[] = {
        {"drop-after-icons 40", std::nullopt, GM_OK, "", 1},
        {"drop-after-icons 0", std::nullopt, GM_OK, "", 1},
        {"garbage-after-icons 7", 7, GM_ERR_PLIST, "PlistError", 1},
        {"drop-after-icons " + std::to_string(ids.size() - 1), std::nullopt, GM_OK, "", 1},
        {"garbage-after-icons " + std::to_string(ids.size() - 1), ids.size() - 1, GM_ERR_PLIST, "PlistError", 0},
    };
    for (const Case& c : cases) {
        std::vector<Outcome> faulted;
        for (const bool batched : {true, false}) {
            oneByOne(handle.device, {ids[0]});  // each run starts on an open connection
            ASSERT_EQ(phone.command(c.fault), "ok " + c.fault);
            const int services = stats(phone)["services"];
            const std::vector<Outcome> got = batched ? batch(handle.device, ids) : oneByOne(handle.device, ids);
            ASSERT_EQ(got.size(), ids.size());
            for (std::size_t i = 0; i < ids.size(); ++i) {
                if (i == c.failing) {
                    EXPECT_EQ(got[i].status, c.status) << c.fault << ": " << got[i].error;
                    EXPECT_NE(got[i].error.find(c.text), std::string::npos) << c.fault << ": " << got[i].error;
                } else {
                    EXPECT_EQ(got[i], expected[i]) << c.fault << ", " << ids[i];
                }
            }
            EXPECT_EQ(stats(phone)["services"], services + c.newConnections) << c.fault;
            if (batched) {
                faulted = got;
            } else {
                EXPECT_EQ(got, faulted) << c.fault;
            }
        }
    }
}

TEST(CoreDevice, EndsABatchAtItsLimitOrWhenThePhoneIsGone) {
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    auto device = core::Device::open(onlyUdid());
    const std::vector<std::string> ids = demoIconIds();
    ASSERT_EQ(device->getIconPngs({ids[0]}).at(0).error, std::nullopt);

    // A phone that stops answering: one limit for the whole batch, every icon a timeout.
    ASSERT_EQ(phone.command("stall"), "ok stall");
    const auto start = std::chrono::steady_clock::now();
    const auto stalled = device->getIconPngs(ids, std::chrono::milliseconds(800));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    for (const auto& icon : stalled) {
        ASSERT_TRUE(icon.error.has_value());
        EXPECT_EQ(icon.error->kind(), core::CoreError::Kind::timeout) << icon.error->text();
    }
    EXPECT_FALSE(device->hasServiceConnection());

    // Unplugged: a first and a second new connection fail, then the rest fail without trying.
    ASSERT_EQ(phone.command("heal"), "ok heal");
    ASSERT_EQ(phone.command("unplug"), "ok unplug");
    const int sessions = stats(phone)["sessions"];
    const auto gone = device->getIconPngs(ids);
    for (const auto& icon : gone) EXPECT_TRUE(icon.error.has_value());
    EXPECT_EQ(stats(phone)["sessions"], sessions);

    ASSERT_EQ(phone.command("plug"), "ok plug");
    const auto back = device->getIconPngs(ids);
    EXPECT_TRUE(std::none_of(back.begin(), back.end(), [](const core::IconFetch& icon) { return icon.error.has_value(); }));
}

TEST(CoreDevice, StartsTheServiceOnANewSessionWhenTheOpensSessionIsGone) {
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    auto device = core::Device::open(onlyUdid());
    // Replugging closes every connection to the phone, the open's session among them.
    ASSERT_EQ(phone.command("unplug"), "ok unplug");
    ASSERT_EQ(phone.command("plug"), "ok plug");
    EXPECT_NE(device->getIconState("2"), nullptr);
    EXPECT_EQ(stats(phone)["sessions"], 2);
}

TEST(CoreDevice, RefusesBytesThatAreNoLayoutBeforeSendingThem) {
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    Handle handle(onlyUdid());
    ASSERT_EQ(handle.code, GM_OK) << lastError();
    const std::uint8_t junk[] = {'n', 'o', 'p', 'e'};
    EXPECT_EQ(gm_device_set_icon_state(handle.device, junk, 0, nullptr), GM_ERR_PLIST);
    EXPECT_EQ(gm_device_set_icon_state(handle.device, junk, sizeof junk, nullptr), GM_ERR_PLIST);
    EXPECT_EQ(stats(phone)["services"], 0);  // the phone was not even asked
}

TEST(CoreDevice, ReportsATrustProblemAsNotPaired) {
    for (const char* command : {"untrust", "reject-host"}) {
        SimulatedPhone phone;
        ASSERT_TRUE(phone.ready());
        const std::string udid = onlyUdid();
        ASSERT_EQ(phone.command(command), std::string("ok ") + command);
        Handle handle(udid);
        EXPECT_EQ(handle.code, GM_ERR_NOT_PAIRED) << command << ": " << lastError();
        EXPECT_EQ(lastError().rfind("InvalidHostID", 0), 0u) << lastError();
        expectNoKeyMaterial(lastError());
    }
}

TEST(CoreDevice, NeverPutsPairingKeysIntoErrorTexts) {
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    const std::string udid = onlyUdid();
    const core::DaemonAddress address = core::daemonAddress();
    core::PairRecord record = core::blockOn<core::PairRecord>(std::chrono::seconds(5), [&](core::OperationScope& scope) {
        return core::readPairRecord(scope, address, udid);
    });
    const std::string secret = "-----BEGIN PRIVATE KEY-----\nU0VDUkVUU0VDUkVU\n-----END PRIVATE KEY-----\n";
    for (const bool badCertificate : {false, true}) {
        core::PairRecord broken = record;
        (badCertificate ? broken.hostCertificate : broken.hostPrivateKey) = secret;
        try {
            core::blockOn<bool>(std::chrono::seconds(5), [&](core::OperationScope& scope) -> asio::awaitable<bool> {
                auto connection = co_await core::connectToPort(scope, address, 1, core::lockdownPort);
                core::Lockdown lockdown(connection);
                co_await lockdown.startSession(broken);
                co_return true;
            });
            ADD_FAILURE() << "a broken pairing record was used";
        } catch (const core::CoreError& e) {
            EXPECT_EQ(e.kind(), core::CoreError::Kind::tls) << e.text();
            EXPECT_EQ(e.text().find("U0VDUkVU"), std::string::npos) << e.text();
            expectNoKeyMaterial(e.text());
        }
    }
}

TEST(CoreDevice, ReportsBothLockedAnswersAsLocked) {
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    const std::string udid = onlyUdid();
    for (const char* command : {"lock", "lock device-locked"}) {
        ASSERT_EQ(phone.command(command), std::string("ok ") + command);
        Handle handle(udid);
        EXPECT_EQ(handle.code, GM_ERR_LOCKED) << command << ": " << lastError();
        ASSERT_EQ(phone.command("unlock"), "ok unlock");
    }
    // Locked after the open: the operation fails, the handle stays good.
    Handle handle(udid);
    ASSERT_EQ(handle.code, GM_OK) << lastError();
    ASSERT_EQ(phone.command("lock"), "ok lock");
    std::int32_t code = 0;
    readState(handle.device, code);
    EXPECT_EQ(code, GM_ERR_LOCKED);
    ASSERT_EQ(phone.command("unlock"), "ok unlock");
    EXPECT_NE(readState(handle.device, code), nullptr);
}

TEST(CoreDevice, SurvivesAPhoneThatMisbehaves) {
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    auto device = core::Device::open(onlyUdid());
    struct Case {
        const char* command;
        core::CoreError::Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {"stall", core::CoreError::Kind::timeout, "Timeout"},
        {"drop", core::CoreError::Kind::io, "closed the connection"},
        {"garbage", core::CoreError::Kind::plist, "PlistError"},
        {"oversize", core::CoreError::Kind::io, "exceeds the limit of 64 MiB"},
    };
    const std::chrono::milliseconds shortLimit{800};  // only for the calls that must time out
    for (const Case& c : cases) {
        ASSERT_EQ(phone.command(c.command), std::string("ok ") + c.command);
        try {
            device->getIconState("2", c.kind == core::CoreError::Kind::timeout ? shortLimit : core::operationLimit);
            ADD_FAILURE() << c.command << " went unnoticed";
        } catch (const core::CoreError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.command << ": " << e.text();
            EXPECT_NE(e.text().find(c.text), std::string::npos) << e.text();
        }
        EXPECT_FALSE(device->hasServiceConnection()) << c.command;  // dropped, to be made anew
        ASSERT_EQ(phone.command("heal"), "ok heal");
        EXPECT_NE(device->getIconState("2"), nullptr) << "after " << c.command;
    }
    // An open that stalls ends at its limit too, and the next one works.
    ASSERT_EQ(phone.command("stall lockdown"), "ok stall lockdown");
    try {
        core::Device::open(onlyUdid(), shortLimit);
        ADD_FAILURE() << "a stalled open went unnoticed";
    } catch (const core::CoreError& e) {
        EXPECT_EQ(e.kind(), core::CoreError::Kind::timeout) << e.text();
    }
    ASSERT_EQ(phone.command("heal"), "ok heal");
    EXPECT_NE(core::Device::open(onlyUdid()), nullptr);
}

// A cable that cuts requests now and then: every step is tried again on a new connection, so
// opens, reads, icons and the installed apps all come through. One that cuts everything fails
// with the tries it took; a refusal is never tried again.
TEST(CoreDevice, TriesACutStepAgainOnANewConnection) {
    SimulatedPhone phone({"--drop-rate", "0.05", "--seed", "3", "--service-ssl"});
    ASSERT_TRUE(phone.ready());
    const std::string udid = onlyUdid();
    const std::vector<std::string> ids = demoIconIds();
    for (int round = 0; round < 5; ++round) {
        auto device = core::Device::open(udid);
        EXPECT_NE(device->getIconState("2"), nullptr);
        EXPECT_FALSE(device->installedApps().empty());
        const auto icons = device->getIconPngs(ids);
        for (std::size_t i = 0; i < icons.size(); ++i) EXPECT_FALSE(icons[i].error.has_value()) << ids[i] << ": " << icons[i].error->text();
        EXPECT_NO_THROW(device->getHomeScreenIconMetrics());
    }
    EXPECT_GT(stats(phone)["cuts"], 5);

    ASSERT_EQ(phone.command("drop-rate 0"), "ok drop-rate 0");
    Handle handle(udid);
    ASSERT_EQ(handle.code, GM_OK) << lastError();
    ASSERT_EQ(phone.command("drop-rate 1"), "ok drop-rate 1");
    const int cuts = stats(phone)["cuts"];
    std::int32_t code = 0;
    EXPECT_EQ(readState(handle.device, code), nullptr);
    EXPECT_EQ(code, GM_ERR_OTHER);
    EXPECT_NE(std::string(lastError()).find(GM_CONNECTION_LOST_TEXT), std::string::npos) << lastError();
    EXPECT_EQ(gm_last_error_attempts(), core::repeatTries);
    EXPECT_GE(stats(phone)["cuts"], cuts + core::repeatTries);

    // Locked: refused at once, and said so after one try.
    ASSERT_EQ(phone.command("drop-rate 0"), "ok drop-rate 0");
    ASSERT_EQ(phone.command("lock"), "ok lock");
    const int sessions = stats(phone)["sessions"];
    EXPECT_EQ(readState(handle.device, code), nullptr);
    EXPECT_EQ(code, GM_ERR_LOCKED);
    EXPECT_EQ(gm_last_error_attempts(), 1);
    EXPECT_EQ(stats(phone)["sessions"], sessions);
}

TEST(CoreDevice, TalksToTheServiceOverTlsOrInXmlWhenThePhoneAsks) {
    for (const char* flag : {"--service-ssl", "--xml-service"}) {
        SimulatedPhone phone({flag});
        ASSERT_TRUE(phone.ready());
        Handle handle(onlyUdid());
        ASSERT_EQ(handle.code, GM_OK) << lastError();
        std::int32_t code = 0;
        const auto state = readState(handle.device, code);
        EXPECT_EQ(code, GM_OK) << flag << ": " << lastError();
        EXPECT_EQ(plist_array_get_size(state.get()), 9u);
    }
}

// Each phone has its own pairing; secure connections made to two phones in turn must each
// present the host certificate of that phone's record, however the client reuses its TLS setup.
TEST(CoreDevice, PresentsEachPhonesOwnPairingWhenTwoAreUsedInTurn) {
    SimulatedPhone phone({"--phone", std::string(ARRANZO_SOURCE_DIR) + "/fixtures", "--phone",
                          std::string(ARRANZO_TEST_DATA) + "/fixture-mini", "--service-ssl"});
    ASSERT_TRUE(phone.ready());
    GmDeviceInfo* infos = nullptr;
    std::size_t count = 0;
    ASSERT_EQ(gm_list_devices(&infos, &count), GM_OK);
    ASSERT_EQ(count, 2u);
    const std::vector<std::string> udids = {infos[0].udid, infos[1].udid, infos[0].udid, infos[1].udid};
    gm_device_infos_free(infos, count);
    for (const std::string& udid : udids) {
        Handle handle(udid);
        ASSERT_EQ(handle.code, GM_OK) << udid << ": " << lastError();
        std::int32_t code = 0;
        EXPECT_TRUE(readState(handle.device, code)) << udid << ": " << lastError();
    }
}

TEST(CoreDevice, ServesSeveralHandlesAtOnce) {
    SimulatedPhone phone({"--phone", std::string(ARRANZO_SOURCE_DIR) + "/fixtures", "--phone",
                          std::string(ARRANZO_TEST_DATA) + "/fixture-mini", "--slow", "5"});
    ASSERT_TRUE(phone.ready());
    GmDeviceInfo* infos = nullptr;
    std::size_t count = 0;
    ASSERT_EQ(gm_list_devices(&infos, &count), GM_OK);
    ASSERT_EQ(count, 2u);
    std::vector<std::string> udids = {infos[0].udid, infos[1].udid};
    gm_device_infos_free(infos, count);
    std::vector<std::thread> threads;
    std::vector<int> failures(2, 0);
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            Handle handle(udids[i]);
            if (handle.code != GM_OK) ++failures[i];
            for (int round = 0; round < 5; ++round) {
                std::int32_t code = 0;
                if (!readState(handle.device, code)) ++failures[i];
                GmDeviceInfo* list = nullptr;
                std::size_t n = 0;
                if (gm_list_devices(&list, &n) != GM_OK || n != 2) ++failures[i];
                gm_device_infos_free(list, n);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, (std::vector<int>{0, 0}));
}

TEST(CoreDevice, OpensAgainAServiceConnectionThePhoneClosedWhileIdle) {
    SimulatedPhone phone({"--idle-close", "1"});
    ASSERT_TRUE(phone.ready());
    Handle handle(onlyUdid());
    ASSERT_EQ(handle.code, GM_OK) << lastError();
    std::int32_t code = 0;
    const core::PlistNode state = readState(handle.device, code);
    ASSERT_NE(state, nullptr) << lastError();
    const auto idle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1300)); };
    const std::vector<std::string> ids = {"com.apple.mobilesafari", "com.apple.Music"};

    // Each operation after a pause longer than the phone waits finds its connection closed and
    // goes on on a new one, where it succeeds as it would have on the old.
    idle();
    ASSERT_NE(readState(handle.device, code), nullptr) << lastError();
    idle();
    const std::vector<Outcome> icons = batch(handle.device, ids);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_TRUE(icons[0].status == GM_OK && !icons[0].png.empty()) << icons[0].error;
    EXPECT_TRUE(icons[1].status == GM_OK && !icons[1].png.empty()) << icons[1].error;
    idle();
    EXPECT_EQ(oneByOne(handle.device, {ids[0]}), std::vector<Outcome>{icons[0]});
    idle();
    const core::Bytes bytes = core::plist_bytes::encode(state.get());
    ASSERT_EQ(gm_device_set_icon_state(handle.device, bytes.data(), bytes.size(), "2"), GM_OK) << lastError();
    ASSERT_NE(readState(handle.device, code), nullptr) << lastError();
    auto counted = stats(phone);
    EXPECT_EQ(counted["writes"], 1);
    EXPECT_EQ(counted["reads"], 3);
    EXPECT_EQ(counted["services"], 6);  // the first, one after each pause, and the read-back's
}

namespace {

// The answer to the metrics request as a dictionary, or none when the call failed.
core::PlistNode homeScreenMetrics(GmDevice* device, std::int32_t& code) {
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    code = gm_device_get_home_screen_metrics(device, &bytes, &length);
    if (code != GM_OK) return nullptr;
    auto node = core::plist_bytes::decode(bytes, length);
    gm_bytes_free(bytes, length);
    return node;
}

// A count of the answer; 0 when it is missing or no integer.
std::uint64_t countAt(plist_t dict, const char* key) {
    std::uint64_t value = 0;
    if (plist_t item = core::itemAt(dict, key)) plist_get_uint_val(item, &value);
    return value;
}

double pointsAt(plist_t dict, const char* key) {
    double value = 0;
    if (plist_t item = core::itemAt(dict, key)) plist_get_real_val(item, &value);
    return value;
}

std::string deviceClass(GmDevice* device) {
    char* text = gm_device_class(device);
    std::string out = text ? text : "<null>";
    gm_string_free(text);
    return out;
}

}  // namespace

TEST(CoreDevice, AsksTheDeviceItsHomeScreen) {
    struct Case {
        std::vector<std::string> flags;
        const char* deviceClass;
        std::uint64_t columns, rows, dock, folderColumns;
        double screenWidth;
    };
    const Case cases[] = {
        {{}, "iPhone", 4, 6, 4, 3, 393},
        {{"--device", "ipad"}, "iPad", 5, 6, 14, 4, 820},
        // A class sets its defaults first, whatever the order: the grid given before it stands.
        {{"--grid", "4x5", "--device", "ipad"}, "iPad", 4, 5, 14, 4, 820},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceClass + std::string(" ") + std::to_string(c.columns) + "x" + std::to_string(c.rows));
        SimulatedPhone phone(c.flags);
        ASSERT_TRUE(phone.ready());
        Handle handle(onlyUdid());
        ASSERT_EQ(handle.code, GM_OK) << lastError();
        EXPECT_EQ(deviceClass(handle.device), c.deviceClass);
        std::int32_t code = 0;
        const core::PlistNode answer = homeScreenMetrics(handle.device, code);
        ASSERT_EQ(code, GM_OK) << lastError();
        ASSERT_EQ(plist_get_node_type(answer.get()), PLIST_DICT);
        EXPECT_EQ(countAt(answer.get(), "homeScreenIconColumns"), c.columns);
        EXPECT_EQ(countAt(answer.get(), "homeScreenIconRows"), c.rows);
        EXPECT_EQ(countAt(answer.get(), "homeScreenIconDockMaxCount"), c.dock);
        EXPECT_EQ(countAt(answer.get(), "homeScreenIconFolderColumns"), c.folderColumns);
        EXPECT_EQ(countAt(answer.get(), "homeScreenIconMaxPages"), 15u);
        EXPECT_EQ(pointsAt(answer.get(), "homeScreenWidth"), c.screenWidth);
        EXPECT_EQ(stats(phone)["metrics"], 1);
    }
}

// An older phone hangs up on the request: the call fails, and the handle goes on on a new
// connection.
TEST(CoreDevice, APhoneWithoutMetricsFailsTheCallAndNothingElse) {
    SimulatedPhone phone({"--metrics", "none"});
    ASSERT_TRUE(phone.ready());
    Handle handle(onlyUdid());
    ASSERT_EQ(handle.code, GM_OK) << lastError();
    std::int32_t code = 0;
    ASSERT_NE(readState(handle.device, code), nullptr) << lastError();  // a service connection in use
    EXPECT_EQ(homeScreenMetrics(handle.device, code), nullptr);
    EXPECT_EQ(code, GM_ERR_OTHER) << lastError();
    auto counted = stats(phone);
    EXPECT_GE(counted["metrics"], 1);
    EXPECT_NE(readState(handle.device, code), nullptr) << lastError();
    EXPECT_EQ(code, GM_OK);
    EXPECT_EQ(stats(phone)["services"], counted["services"] + 1);  // the closed connection was not used again

    // The same handle asks again once the phone answers.
    EXPECT_EQ(phone.command("metrics on").rfind("ok", 0), 0u);
    const core::PlistNode answer = homeScreenMetrics(handle.device, code);
    ASSERT_EQ(code, GM_OK) << lastError();
    EXPECT_EQ(countAt(answer.get(), "homeScreenIconColumns"), 4u);
}

namespace {

core::Bytes wallpaper(GmDevice* device, std::int32_t& code) {
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    code = gm_device_get_wallpaper_png(device, &bytes, &length);
    core::Bytes out(bytes, bytes + length);
    gm_bytes_free(bytes, length);
    return out;
}

}  // namespace

// A phone answers the request its system knows and hangs up on the other: the wallpaper comes
// from whichever answers, and a phone that answers neither gives none, not a failure; the same
// handle reads on, on a new connection.
TEST(CoreDevice, AsksForTheWallpaperByEitherRequest) {
    ScratchDir scratch("wallpaper");
    const core::Bytes file{0x89, 'P', 'N', 'G', 1, 2, 3};
    {
        std::ofstream out(scratch.path() / "w.png", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    struct Case {
        const char* mode;
        bool given;
        // Requests: the one that answers, else each tried twice; the first hang-up, on the kept
        // connection, looks like a phone closing an idle one and costs no try.
        int asked;
    };
    for (const Case& c : {Case{"preview", true, 1}, Case{"both", true, 1}, Case{"legacy", true, 4}, Case{"none", false, 5}}) {
        SCOPED_TRACE(c.mode);
        SimulatedPhone phone({"--wallpaper", c.mode, "--wallpaper-file", (scratch.path() / "w.png").string()});
        ASSERT_TRUE(phone.ready());
        Handle handle(onlyUdid());
        ASSERT_EQ(handle.code, GM_OK) << lastError();
        std::int32_t code = 0;
        ASSERT_NE(readState(handle.device, code), nullptr) << lastError();  // a kept connection the hang-up ends
        EXPECT_EQ(wallpaper(handle.device, code), c.given ? file : core::Bytes());
        EXPECT_EQ(code, GM_OK) << lastError();
        EXPECT_EQ(stats(phone)["wallpapers"], c.asked);
        EXPECT_NE(readState(handle.device, code), nullptr) << lastError();
    }
    // Refusals are failures: a locked phone is told as locked.
    SimulatedPhone locked;
    ASSERT_TRUE(locked.ready());
    Handle handle(onlyUdid());
    ASSERT_EQ(handle.code, GM_OK) << lastError();
    ASSERT_EQ(locked.command("lock").rfind("ok", 0), 0u);
    std::int32_t code = 0;
    wallpaper(handle.device, code);
    EXPECT_EQ(code, GM_ERR_LOCKED) << lastError();
}
