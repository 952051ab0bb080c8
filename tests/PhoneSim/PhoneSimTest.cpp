// The simulated phone, spoken to as a client would: raw frames over its socket, TLS with the
// pair record's certificates, and Debian's own idevice tools when they are installed.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PhoneSim/RawClient.hpp"
#include "support/PhoneSimProcess.hpp"
#include "support/ScratchDir.hpp"

namespace fs = std::filesystem;
using namespace rawclient;
using gridmoor::test::PhoneSimProcess;
using gridmoor::test::ScratchDir;

namespace {

constexpr std::uint16_t lockdownPort = 62078;

Plist message(const char* type) { return dict({{"MessageType", str(type)}}); }
Plist lockdownRequest(const char* request) { return dict({{"Label", str("test")}, {"Request", str(request)}}); }

std::string runTool(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    return status == 0 ? output : "exit " + std::to_string(status) + ": " + output;
}

// A simulator plus the client steps every test needs: the phone's ids, its pair record, a
// lockdown connection with or without a session, and the home-screen service.
class PhoneSim : public testing::Test {
protected:
    void start(std::vector<std::string> extra = {}) {
        sim_ = std::make_unique<PhoneSimProcess>(state_.path(), std::move(extra));
        ASSERT_EQ(sim_->readyLine(), sim_->muxAddress() + "\n");
    }

    Plist devices() { return Wire(sim_->socketPath()).daemon(message("ListDevices").get()).second; }
    std::string udid(std::size_t index = 0) {
        const Plist list = devices();
        return text(at(plist_array_get_item(at(list.get(), "DeviceList"), static_cast<std::uint32_t>(index)), "Properties"), "SerialNumber");
    }
    std::uint64_t deviceId() {
        const Plist list = devices();
        return number(plist_array_get_item(at(list.get(), "DeviceList"), 0), "DeviceID");
    }
    Plist pairRecord() {
        auto request = message("ReadPairRecord");
        plist_dict_set_item(request.get(), "PairRecordID", str(udid()));
        const Plist answer = Wire(sim_->socketPath()).daemon(request.get()).second;
        const auto bytes = data(answer.get(), "PairRecordData");
        return bytes ? parse(*bytes) : nullptr;
    }

    std::unique_ptr<Wire> lockdown() {
        auto wire = std::make_unique<Wire>(sim_->socketPath());
        EXPECT_EQ(wire->connectTo(deviceId(), lockdownPort), 0u);
        return wire;
    }
    // StartSession with the record's HostID, then TLS with its host certificate.
    Plist startSession(Wire& wire, const std::string& hostId = "") {
        const Plist record = pairRecord();
        auto request = lockdownRequest("StartSession");
        plist_dict_set_item(request.get(), "HostID", str(hostId.empty() ? text(record.get(), "HostID") : hostId));
        plist_dict_set_item(request.get(), "SystemBUID", str(text(record.get(), "SystemBUID")));
        Plist answer = wire.request(request.get());
        if (at(answer.get(), "EnableSessionSSL")) {
            EXPECT_TRUE(wire.startTls(*data(record.get(), "HostCertificate"), *data(record.get(), "HostPrivateKey")));
        }
        return answer;
    }
    // The home-screen service, reached the way a client reaches it.
    std::unique_ptr<Wire> homeScreen() {
        auto control = lockdown();
        startSession(*control);
        auto request = lockdownRequest("StartService");
        plist_dict_set_item(request.get(), "Service", str("com.apple.springboardservices"));
        const Plist answer = control->request(request.get());
        const auto port = static_cast<std::uint16_t>(number(answer.get(), "Port"));
        auto service = std::make_unique<Wire>(sim_->socketPath());
        EXPECT_EQ(service->connectTo(deviceId(), port), 0u);
        plist_t ssl = at(answer.get(), "EnableServiceSSL");
        std::uint8_t useSsl = 0;
        if (ssl) plist_get_bool_val(ssl, &useSsl);
        if (useSsl) {
            const Plist record = pairRecord();
            EXPECT_TRUE(service->startTls(*data(record.get(), "HostCertificate"), *data(record.get(), "HostPrivateKey")));
        }
        return service;
    }
    // Connections to `count` services of that name, started in one session (with no TLS on them).
    std::vector<std::unique_ptr<Wire>> startedServices(const char* name, std::size_t count) {
        auto control = lockdown();
        startSession(*control);
        const std::uint64_t id = deviceId();
        std::vector<std::unique_ptr<Wire>> services;
        for (std::size_t i = 0; i < count; ++i) {
            auto request = lockdownRequest("StartService");
            plist_dict_set_item(request.get(), "Service", str(name));
            const auto port = static_cast<std::uint16_t>(number(control->request(request.get()).get(), "Port"));
            services.push_back(std::make_unique<Wire>(sim_->socketPath()));
            EXPECT_EQ(services.back()->connectTo(id, port), 0u);
        }
        return services;
    }
    Plist iconState(Wire& service) { return service.request(dict({{"command", str("getIconState")}}).get()); }
    Plist iconMetrics(Wire& service) { return service.request(dict({{"command", str("getHomeScreenIconMetrics")}}).get()); }
    // One of lockdown's values, asked without a session.
    std::string lockdownValue(const char* key) {
        auto request = lockdownRequest("GetValue");
        plist_dict_set_item(request.get(), "Key", str(key));
        return text(lockdown()->request(request.get()).get(), "Value");
    }
    // One of the phone's counts, from "ok stats … name=N …"; -1 when it has none.
    int stat(const std::string& name) {
        const std::string line = " " + sim_->command("stats") + " ";
        const auto where = line.find(" " + name + "=");
        return where == std::string::npos ? -1 : std::atoi(line.c_str() + where + name.size() + 2);
    }

    ScratchDir state_{"phone-sim"};
    std::unique_ptr<PhoneSimProcess> sim_;
};

// The phone closed the connection without answering: no frame, and well before a read would
// have given up waiting (a phone that merely stalls keeps it open).
bool hangsUp(Wire& wire) {
    wire.setTimeout(3000);
    const auto began = std::chrono::steady_clock::now();
    const bool answered = wire.frameLength().has_value();
    return !answered && std::chrono::steady_clock::now() - began < std::chrono::seconds(2);
}

std::vector<std::string> pageBundleIds(plist_t layout, std::uint32_t page) {
    std::vector<std::string> ids;
    plist_t items = plist_array_get_item(layout, page);
    for (std::uint32_t i = 0; i < plist_array_get_size(items); ++i) {
        const std::string id = text(plist_array_get_item(items, i), "bundleIdentifier");
        if (!id.empty()) ids.push_back(id);
    }
    return ids;
}

}  // namespace

TEST_F(PhoneSim, AnswersTheDaemonsMessages) {
    start();
    Wire wire(sim_->socketPath());
    auto [tag, list] = wire.daemon(message("ListDevices").get(), 42);
    EXPECT_EQ(tag, 42u);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(at(list.get(), "MessageType"), nullptr);  // none at the top level
    plist_t devices = at(list.get(), "DeviceList");
    ASSERT_EQ(plist_array_get_size(devices), 1u);
    plist_t device = plist_array_get_item(devices, 0);
    EXPECT_EQ(text(device, "MessageType"), "Attached");
    const std::uint64_t id = number(device, "DeviceID");
    EXPECT_GT(id, 0u);
    plist_t properties = at(device, "Properties");
    EXPECT_EQ(text(properties, "ConnectionType"), "USB");
    EXPECT_EQ(number(properties, "DeviceID"), id);
    EXPECT_EQ(text(properties, "SerialNumber").rfind("00008110-", 0), 0u);

    // Several requests on one daemon connection.
    EXPECT_FALSE(text(wire.daemon(message("ReadBUID").get()).second.get(), "BUID").empty());
    const Plist record = pairRecord();
    ASSERT_NE(record, nullptr);
    for (const char* key : {"HostCertificate", "RootCertificate", "DeviceCertificate", "HostPrivateKey", "RootPrivateKey"}) {
        EXPECT_EQ(data(record.get(), key).value_or("").substr(0, 10), "-----BEGIN") << key;
    }
    EXPECT_EQ(at(record.get(), "DevicePrivateKey"), nullptr);  // the phone's own key stays with the phone
    EXPECT_FALSE(text(record.get(), "HostID").empty());
    EXPECT_TRUE(data(record.get(), "EscrowBag").has_value());

    auto unknown = message("ReadPairRecord");
    plist_dict_set_item(unknown.get(), "PairRecordID", str("not-a-phone"));
    EXPECT_EQ(number(wire.daemon(unknown.get()).second.get(), "Number"), 2u);
    EXPECT_EQ(number(wire.daemon(message("Frobnicate").get()).second.get(), "Number"), 1u);

    // Connect: the port arrives byte-swapped; unknown phones and closed ports are told apart.
    EXPECT_EQ(Wire(sim_->socketPath()).connectTo(999, lockdownPort), 2u);
    EXPECT_EQ(Wire(sim_->socketPath()).connectTo(id, 22), 3u);
    EXPECT_EQ(Wire(sim_->socketPath()).connectTo(id, 49152), 3u);  // no service was started
    EXPECT_EQ(Wire(sim_->socketPath()).connectTo(id, lockdownPort), 0u);

    EXPECT_EQ(sim_->stopAndWait(), 0);
    EXPECT_FALSE(fs::exists(sim_->socketPath()));
}

TEST_F(PhoneSim, KeepsItsPairRecordPrivateAndAcrossRestarts) {
    std::string hostId;
    for (int run = 0; run < 2; ++run) {
        start();
        struct stat info {};
        ASSERT_EQ(::stat((state_.path() / (udid() + ".pairrecord.plist")).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        if (run == 0) hostId = text(pairRecord().get(), "HostID");
        EXPECT_EQ(text(pairRecord().get(), "HostID"), hostId);
        sim_.reset();
    }
}

TEST_F(PhoneSim, EndsOnInterruptOrTerminateWhileWaitingForCommands) {
    for (const int signal : {SIGINT, SIGTERM}) {
        start();
        EXPECT_EQ(sim_->command("stats").rfind("ok stats", 0), 0u);
        EXPECT_EQ(sim_->signalAndWait(signal), 0) << "signal " << signal;
        EXPECT_FALSE(fs::exists(sim_->socketPath()));
        sim_.reset();
    }
}

TEST_F(PhoneSim, LockdownAnswersInPlainTextAndInsideATlsSession) {
    start();
    auto wire = lockdown();
    Plist type = wire->request(lockdownRequest("QueryType").get());
    EXPECT_EQ(text(type.get(), "Request"), "QueryType");
    EXPECT_EQ(text(type.get(), "Type"), "com.apple.mobile.lockdown");

    auto getValue = [](const char* key) {
        auto request = lockdownRequest("GetValue");
        if (key) plist_dict_set_item(request.get(), "Key", str(key));
        return request;
    };
    EXPECT_EQ(text(wire->request(getValue("DeviceName").get()).get(), "Value"), "Arranzo Demo iPhone");
    EXPECT_EQ(text(wire->request(getValue("ProductVersion").get(), /*binary=*/true).get(), "Value"), "17.5.1");
    const Plist all = wire->request(getValue(nullptr).get());
    EXPECT_EQ(text(at(all.get(), "Value"), "UniqueDeviceID"), udid());
    EXPECT_FALSE(text(at(all.get(), "Value"), "ProductType").empty());
    EXPECT_EQ(text(wire->request(getValue("NoSuchKey").get()).get(), "Error"), "MissingValue");

    auto service = lockdownRequest("StartService");
    plist_dict_set_item(service.get(), "Service", str("com.apple.springboardservices"));
    EXPECT_EQ(text(wire->request(service.get()).get(), "Error"), "SessionInactive");  // no session yet

    EXPECT_EQ(text(startSession(*wire, "00000000-0000-0000-0000-000000000000").get(), "Error"), "InvalidHostID");
    const Plist session = startSession(*wire);
    EXPECT_EQ(text(session.get(), "Request"), "StartSession");
    EXPECT_FALSE(text(session.get(), "SessionID").empty());
    EXPECT_EQ(text(wire->request(getValue("UniqueDeviceID").get()).get(), "Value"), udid());  // over TLS

    // StopSession inside TLS; after the client's close_notify the socket is plain again.
    EXPECT_EQ(text(wire->request(lockdownRequest("StopSession").get()).get(), "Request"), "StopSession");
    wire->endTls();
    EXPECT_EQ(text(wire->request(lockdownRequest("QueryType").get()).get(), "Type"), "com.apple.mobile.lockdown");
}

TEST_F(PhoneSim, TlsTakesTheHostOrRootCertificateAndRefusesAStranger) {
    start();
    const Plist record = pairRecord();
    const auto stranger = strangerCertificate();
    struct Case {
        const char* name;
        std::string certificate, key;
        bool accepted;
    };
    const Case cases[] = {
        {"host", *data(record.get(), "HostCertificate"), *data(record.get(), "HostPrivateKey"), true},
        {"root", *data(record.get(), "RootCertificate"), *data(record.get(), "RootPrivateKey"), true},
        {"stranger", stranger.first, stranger.second, false},
    };
    for (const Case& c : cases) {
        auto wire = lockdown();
        auto request = lockdownRequest("StartSession");
        plist_dict_set_item(request.get(), "HostID", str(text(record.get(), "HostID")));
        wire->request(request.get());
        // A refused certificate may fail the handshake or the first read after it (TLS 1.3).
        const bool handshake = wire->startTls(c.certificate, c.key);
        auto getValue = lockdownRequest("GetValue");
        plist_dict_set_item(getValue.get(), "Key", str("DeviceName"));
        const bool answered = handshake && text(wire->request(getValue.get()).get(), "Value") == "Arranzo Demo iPhone";
        EXPECT_EQ(answered, c.accepted) << c.name;
    }
}

class PhoneSimService : public PhoneSim, public testing::WithParamInterface<bool> {};

TEST_P(PhoneSimService, ServesTheLayoutIconsAndWrites) {
    start(GetParam() ? std::vector<std::string>{"--service-ssl"} : std::vector<std::string>{});
    {
        auto control = lockdown();
        startSession(*control);
        auto other = lockdownRequest("StartService");
        plist_dict_set_item(other.get(), "Service", str("com.apple.afc"));
        EXPECT_EQ(text(control->request(other.get()).get(), "Error"), "InvalidService");
    }
    auto service = homeScreen();

    const Plist layout = iconState(*service);
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(plist_get_node_type(layout.get()), PLIST_ARRAY);
    EXPECT_EQ(plist_array_get_size(layout.get()), 9u);  // the dock and 8 pages
    EXPECT_EQ(pageBundleIds(layout.get(), 0).front(), "com.apple.mobilephone");
    // Dates come as a phone sends them, with a fraction of a second.
    plist_t date = at(plist_array_get_item(plist_array_get_item(layout.get(), 0), 0), "iconModDate");
    ASSERT_NE(date, nullptr);
    ASSERT_EQ(plist_get_node_type(date), PLIST_DATE);
    std::int32_t seconds = 0, micros = 0;
    plist_get_date_val(date, &seconds, &micros);
    EXPECT_GT(seconds, 0);
    EXPECT_NE(micros, 0);
    auto withVersion = dict({{"command", str("getIconState")}, {"formatVersion", str("2")}});
    const Plist again = service->request(withVersion.get());
    EXPECT_EQ(plist_array_get_size(again.get()), 9u);

    std::ifstream file(std::string(ARRANZO_SOURCE_DIR) + "/fixtures/icons/com.apple.mobilesafari.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto icon = [&](const char* bundleId) {
        return data(service->request(dict({{"command", str("getIconPNGData")}, {"bundleId", str(bundleId)}}).get()).get(), "pngData");
    };
    EXPECT_EQ(icon("com.apple.mobilesafari"), png);
    EXPECT_EQ(icon("com.nytimes.crossword"), "");  // an app whose icon the phone cannot draw
    EXPECT_EQ(icon("../icons/com.apple.mobilesafari"), "");

    EXPECT_EQ(number(service->request(dict({{"command", str("getInterfaceOrientation")}}).get()).get(), "interfaceOrientation"), 1u);

    // A write has no answer; the next read returns what was written.
    Plist written(plist_new_array());
    plist_array_append_item(written.get(), plist_copy(plist_array_get_item(layout.get(), 0)));
    plist_array_append_item(written.get(), plist_copy(plist_array_get_item(layout.get(), 2)));
    ASSERT_TRUE(service->sendFrame(dict({{"command", str("setIconState")}, {"iconState", plist_copy(written.get())}}).get()));
    const Plist readBack = iconState(*service);
    EXPECT_EQ(plist_array_get_size(readBack.get()), 2u);
    EXPECT_EQ(pageBundleIds(readBack.get(), 1), pageBundleIds(layout.get(), 2));

    // A command it does not know: no answer, and the connection is closed, over TLS too.
    ASSERT_TRUE(service->sendFrame(dict({{"command", str("frobnicate")}}).get()));
    EXPECT_TRUE(hangsUp(*service));
}

INSTANTIATE_TEST_SUITE_P(ServiceTls, PhoneSimService, testing::Bool(),
                         [](const auto& info) { return info.param ? "WithTls" : "Plain"; });

TEST_F(PhoneSim, AnswersTheServiceInBinaryOrInXmlWhenAsked) {
    for (const bool xml : {false, true}) {
        start(xml ? std::vector<std::string>{"--xml-service"} : std::vector<std::string>{});
        auto service = homeScreen();
        ASSERT_TRUE(service->sendFrame(dict({{"command", str("getIconState")}}).get()));
        const auto body = service->frameBody();
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(body->substr(0, 5), xml ? "<?xml" : "bplis");
        service.reset();
        sim_.reset();
    }
}

TEST_F(PhoneSim, MisbehavesOnTheServiceAsTold) {
    start();
    ASSERT_EQ(sim_->command("slow 150"), "ok slow 150");
    {
        auto service = homeScreen();
        const auto began = std::chrono::steady_clock::now();
        ASSERT_NE(iconState(*service), nullptr);
        EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(150));
    }
    ASSERT_EQ(sim_->command("slow 0"), "ok slow 0");

    struct Case {
        const char* command;
        bool (*check)(Wire&);
    };
    const Case cases[] = {
        {"stall", [](Wire& w) { return !w.frameLength().has_value(); }},                    // nothing comes
        {"drop", [](Wire& w) { auto n = w.frameLength(); return n && !w.receive(*n); }},     // cut short, then closed
        {"garbage", [](Wire& w) { auto b = w.frameBody(); return b && !parse(*b); }},         // not a property list
        {"oversize", [](Wire& w) { return w.frameLength() == std::optional<std::uint32_t>(0x80000000u); }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(sim_->command(c.command), std::string("ok ") + c.command);
        auto service = homeScreen();
        // Silence is judged after a short wait; an answer, however slow, is waited for.
        service->setTimeout(std::string(c.command) == "stall" ? 700 : 10000);
        ASSERT_TRUE(service->sendFrame(dict({{"command", str("getIconState")}}).get()));
        EXPECT_TRUE(c.check(*service)) << c.command;
        ASSERT_EQ(sim_->command("heal"), "ok heal");
    }
    // Healed, it answers again; faults on lockdown hit the session, not only the service.
    EXPECT_NE(iconState(*homeScreen()), nullptr);
    ASSERT_EQ(sim_->command("garbage lockdown"), "ok garbage lockdown");
    auto wire = lockdown();
    ASSERT_TRUE(wire->sendFrame(lockdownRequest("QueryType").get()));
    const auto body = wire->frameBody();
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(parse(*body), nullptr);
}

TEST_F(PhoneSim, LocksAndDistrustsAsTold) {
    start();
    struct Case {
        const char* command;
        const char* sessionError;   // what StartSession answers
        bool pairRecord;            // whether the daemon still hands out the record
    };
    const Case cases[] = {
        {"lock", "PasswordProtected", true},
        {"lock device-locked", "DeviceLocked", true},
        {"reject-host", "InvalidHostID", true},
        {"untrust", "InvalidHostID", false},
    };
    const Plist record = pairRecord();  // kept from before, as a computer would keep it
    for (const Case& c : cases) {
        ASSERT_EQ(sim_->command(c.command), std::string("ok ") + c.command);
        EXPECT_EQ(pairRecord() != nullptr, c.pairRecord) << c.command;
        auto wire = lockdown();
        auto request = lockdownRequest("StartSession");
        plist_dict_set_item(request.get(), "HostID", str(text(record.get(), "HostID")));
        EXPECT_EQ(text(wire->request(request.get()).get(), "Error"), c.sessionError) << c.command;
        ASSERT_EQ(sim_->command("unlock"), "ok unlock");
        ASSERT_EQ(sim_->command("trust"), "ok trust");
    }
    // Locked after the session began: the service is refused.
    auto wire = lockdown();
    startSession(*wire);
    ASSERT_EQ(sim_->command("lock"), "ok lock");
    auto service = lockdownRequest("StartService");
    plist_dict_set_item(service.get(), "Service", str("com.apple.springboardservices"));
    EXPECT_EQ(text(wire->request(service.get()).get(), "Error"), "PasswordProtected");
}

TEST_F(PhoneSim, UnpluggingHidesThePhoneAndClosesItsConnections) {
    start();
    auto service = homeScreen();
    const std::uint64_t id = deviceId();
    ASSERT_EQ(sim_->command("unplug"), "ok unplug");
    EXPECT_EQ(plist_array_get_size(at(devices().get(), "DeviceList")), 0u);
    EXPECT_EQ(iconState(*service), nullptr);  // closed under it
    EXPECT_EQ(Wire(sim_->socketPath()).connectTo(id, lockdownPort), 2u);
    ASSERT_EQ(sim_->command("plug"), "ok plug");
    EXPECT_NE(iconState(*homeScreen()), nullptr);
}

TEST_F(PhoneSim, ChangesTheLayoutAfterAWriteAsTold) {
    start({"--add-after-write", "2"});
    auto service = homeScreen();
    const Plist before = iconState(*service);
    service->sendFrame(dict({{"command", str("setIconState")}, {"iconState", plist_copy(before.get())}}).get());
    Plist after = iconState(*service);
    // Apps back from the App Library on a new last page, in two passes: the second a moment later.
    ASSERT_EQ(plist_array_get_size(after.get()), 10u);
    EXPECT_EQ(pageBundleIds(after.get(), 9), (std::vector<std::string>{"com.arranzo.returned.app1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    after = iconState(*service);
    EXPECT_EQ(pageBundleIds(after.get(), 9), (std::vector<std::string>{"com.arranzo.returned.app1", "com.arranzo.returned.app2"}));

    ASSERT_EQ(sim_->command("plain-write"), "ok plain-write");
    ASSERT_EQ(sim_->command("swap-after-write"), "ok swap-after-write");
    service->sendFrame(dict({{"command", str("setIconState")}, {"iconState", plist_copy(before.get())}}).get());
    after = iconState(*service);
    ASSERT_EQ(plist_array_get_size(after.get()), 9u);
    std::vector<std::string> expected = pageBundleIds(before.get(), 1);
    std::swap(expected[0], expected[1]);
    EXPECT_EQ(pageBundleIds(after.get(), 1), expected);
}

TEST_F(PhoneSim, ShowsAWriteLateInstallsAppsAndClosesIdleServices) {
    start({"--apply-delay", "400", "--idle-close", "1"});
    auto service = homeScreen();
    const Plist before = iconState(*service);
    Plist written(plist_copy(before.get()));
    plist_array_append_item(written.get(), plist_new_array());  // an empty last page marks the write
    service->sendFrame(dict({{"command", str("setIconState")}, {"iconState", plist_copy(written.get())}}).get());
    EXPECT_EQ(plist_array_get_size(iconState(*service).get()), plist_array_get_size(before.get()));  // not yet
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(plist_array_get_size(iconState(*service).get()), plist_array_get_size(written.get()));

    // An app installed by the user lands on the last page; a second time is refused.
    ASSERT_EQ(sim_->command("install-app com.example.fresh"), "ok install-app com.example.fresh");
    EXPECT_EQ(sim_->command("install-app com.example.fresh").rfind("error: ", 0), 0u);
    const Plist now = iconState(*service);
    EXPECT_EQ(pageBundleIds(now.get(), plist_array_get_size(now.get()) - 1), std::vector<std::string>{"com.example.fresh"});

    // Left idle past a second, the service connection is closed by the phone.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(iconState(*service), nullptr);
    ASSERT_EQ(sim_->command("idle-close 0"), "ok idle-close 0");
    service = homeScreen();
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_NE(iconState(*service), nullptr);
}

TEST_F(PhoneSim, RemembersWrittenLayoutsOnlyWithPersist) {
    for (const bool persist : {false, true}) {
        ScratchDir state("phone-sim-persist");
        std::vector<std::string> flags = {"--phone", std::string(ARRANZO_TEST_DATA) + "/fixture-mini"};
        if (persist) flags.push_back("--persist");
        std::size_t writtenSize = 0;
        for (int run = 0; run < 2; ++run) {
            sim_ = std::make_unique<PhoneSimProcess>(state.path(), flags);
            auto service = homeScreen();
            const Plist layout = iconState(*service);
            if (run == 0) {
                Plist shorter(plist_copy(layout.get()));
                plist_array_append_item(shorter.get(), plist_new_array());  // one more, empty page
                writtenSize = plist_array_get_size(shorter.get());
                service->sendFrame(dict({{"command", str("setIconState")}, {"iconState", shorter.release()}}).get());
                EXPECT_EQ(plist_array_get_size(iconState(*service).get()), writtenSize);
            } else {
                EXPECT_EQ(plist_array_get_size(layout.get()) == writtenSize, persist) << "persist " << persist;
            }
            service.reset();
            sim_.reset();
        }
    }
}

TEST_F(PhoneSim, AcknowledgesEveryCommand) {
    start({"--phone", std::string(ARRANZO_SOURCE_DIR) + "/fixtures", "--phone", std::string(ARRANZO_TEST_DATA) + "/fixture-mini"});
    EXPECT_EQ(sim_->command("phone 2"), "ok phone 2");
    EXPECT_EQ(sim_->command("unplug"), "ok unplug");
    EXPECT_EQ(plist_array_get_size(at(devices().get(), "DeviceList")), 1u);  // only the second went
    EXPECT_EQ(sim_->command("phone 3").rfind("error: ", 0), 0u);
    EXPECT_EQ(sim_->command("frobnicate").rfind("error: unknown command", 0), 0u);
    EXPECT_EQ(sim_->command("slow fast").rfind("error: ", 0), 0u);
    EXPECT_EQ(sim_->command("stall everywhere").rfind("error: ", 0), 0u);
    EXPECT_EQ(sim_->command("help").rfind("commands: ", 0), 0u);
    EXPECT_EQ(sim_->command("stats"),
              "ok stats sessions=0 services=0 reads=0 writes=0 icons=0 browses=0 format=none metrics=0 overflowed=0 wallpapers=0 cuts=0");

    // The Home Screen's commands take only values a phone could have.
    const std::pair<const char*, bool> homeScreen[] = {
        {"device ipad", true},      {"device iphone", true},     {"device ipod", false},     {"device", false},
        {"grid 4x5", true},         {"grid 4", false},           {"grid 0x6", false},        {"grid 4x100", false},
        {"grid -4x6", false},       {"folder 3x3", true},        {"folder x3", false},       {"dock 0", true},
        {"dock many", false},       {"dock 100", false},         {"screen 393.5x852", true}, {"screen wide", false},
        {"screen 0x852", false},    {"max-pages 3", true},       {"max-pages 0", false},     {"metrics none", true},
        {"metrics on", true},       {"metrics maybe", false},    {"wallpaper legacy", true}, {"wallpaper lockscreen", false},
        {"wallpaper", false},       {"wallpaper-file fixture", true}, {"wallpaper-file /no/such/wallpaper.png", false},
        {"wallpaper-file", false},
    };
    for (const auto& [line, accepted] : homeScreen) {
        const std::string ack = sim_->command(line);
        EXPECT_EQ(ack.rfind(accepted ? "ok " : "error: ", 0), 0u) << line << " → " << ack;
    }
}

namespace {

const char* const countKeys[] = {"homeScreenIconColumns",       "homeScreenIconRows",          "homeScreenIconDockMaxCount",
                                 "homeScreenIconFolderColumns", "homeScreenIconFolderRows",    "homeScreenIconFolderMaxPages",
                                 "homeScreenIconMaxPages"};
const char* const sizeKeys[] = {"homeScreenWidth", "homeScreenHeight", "homeScreenIconWidth", "homeScreenIconHeight"};

using Counts = std::array<std::uint64_t, 7>;  // in the order of countKeys
using Sizes = std::array<double, 4>;          // in the order of sizeKeys

// The counts of a metrics answer, each only when it came as an integer, as a phone sends it.
Counts countsOf(plist_t answer) {
    Counts counts{};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        plist_t item = at(answer, countKeys[i]);
        counts[i] = item && plist_get_node_type(item) == PLIST_UINT ? number(answer, countKeys[i]) : 0;
    }
    return counts;
}

// Its sizes, each only when it came as a real.
Sizes sizesOf(plist_t answer) {
    Sizes sizes{};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        plist_t item = at(answer, sizeKeys[i]);
        if (item && plist_get_node_type(item) == PLIST_REAL) plist_get_real_val(item, &sizes[i]);
    }
    return sizes;
}

}  // namespace

TEST_F(PhoneSim, ReportsTheHomeScreenOfItsClass) {
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        Counts counts;
        Sizes sizes;
        const char* deviceClass;
        const char* productType;
        const char* productVersion;
        const char* deviceName;
    };
    const Case cases[] = {
        {"iPhone", {}, {4, 6, 4, 3, 3, 15, 15}, {393, 852, 60, 60}, "iPhone", "iPhone14,2", "17.5.1", "Arranzo Demo iPhone"},
        {"iPad", {"--device", "ipad"}, {5, 6, 14, 4, 4, 15, 15}, {820, 1180, 74, 74}, "iPad", "iPad13,18", "17.5", "Arranzo Demo iPad"},
        // The grid given wins over the iPad's, whichever flag comes first; the rest stays the iPad's.
        {"iPad with a grid", {"--grid", "4x5", "--device", "ipad"}, {4, 5, 14, 4, 4, 15, 15}, {820, 1180, 74, 74},
         "iPad", "iPad13,18", "17.5", "Arranzo Demo iPad"},
        {"single values", {"--dock", "6", "--folder", "4x3", "--screen", "430x932.5", "--max-pages", "3"},
         {4, 6, 6, 4, 3, 15, 3}, {430, 932.5, 60, 60}, "iPhone", "iPhone14,2", "17.5.1", "Arranzo Demo iPhone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.flags);
        const Plist answer = iconMetrics(*homeScreen());
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(plist_dict_get_size(answer.get()), 11u);
        EXPECT_EQ(countsOf(answer.get()), c.counts);
        EXPECT_EQ(sizesOf(answer.get()), c.sizes);
        EXPECT_EQ(lockdownValue("DeviceClass"), c.deviceClass);
        EXPECT_EQ(lockdownValue("ProductType"), c.productType);
        EXPECT_EQ(lockdownValue("ProductVersion"), c.productVersion);
        EXPECT_EQ(lockdownValue("DeviceName"), c.deviceName);
        sim_.reset();
    }
}

TEST_F(PhoneSim, ChangesItsClassAndHomeScreenOnCommand) {
    start();
    ASSERT_EQ(sim_->command("device ipad"), "ok device ipad");
    EXPECT_EQ(lockdownValue("DeviceClass"), "iPad");
    EXPECT_EQ(lockdownValue("DeviceName"), "Arranzo Demo iPad");
    EXPECT_EQ(countsOf(iconMetrics(*homeScreen()).get()), (Counts{5, 6, 14, 4, 4, 15, 15}));
    ASSERT_EQ(sim_->command("grid 6x8"), "ok grid 6x8");
    EXPECT_EQ(countsOf(iconMetrics(*homeScreen()).get()), (Counts{6, 8, 14, 4, 4, 15, 15}));

    // Back to an iPhone: the model it was, and the iPhone's Home Screen, not the grid set before.
    ASSERT_EQ(sim_->command("device iphone"), "ok device iphone");
    EXPECT_EQ(lockdownValue("DeviceClass"), "iPhone");
    EXPECT_EQ(lockdownValue("ProductType"), "iPhone14,2");
    EXPECT_EQ(lockdownValue("ProductVersion"), "17.5.1");
    EXPECT_EQ(lockdownValue("DeviceName"), "Arranzo Demo iPhone");
    const Plist answer = iconMetrics(*homeScreen());
    EXPECT_EQ(countsOf(answer.get()), (Counts{4, 6, 4, 3, 3, 15, 15}));
    EXPECT_EQ(sizesOf(answer.get()), (Sizes{393, 852, 60, 60}));
}

TEST_F(PhoneSim, HangsUpOnWhatItCannotAnswerAndServesTheNextConnection) {
    start({"--metrics", "none"});
    for (const char* command : {"getHomeScreenIconMetrics", "frobnicate"}) {
        auto service = homeScreen();
        ASSERT_TRUE(service->sendFrame(dict({{"command", str(command)}}).get()));
        EXPECT_TRUE(hangsUp(*service)) << command;
        const Plist layout = iconState(*homeScreen());
        ASSERT_NE(layout, nullptr) << command;
        EXPECT_EQ(plist_get_node_type(layout.get()), PLIST_ARRAY) << command;
    }
    ASSERT_EQ(sim_->command("metrics on"), "ok metrics on");
    EXPECT_EQ(countsOf(iconMetrics(*homeScreen()).get()), (Counts{4, 6, 4, 3, 3, 15, 15}));
    EXPECT_EQ(stat("metrics"), 2);  // asked twice, answered once
}

// The Home Screen's wallpaper, asked for as iOS 18 asks or the older way: the phone answers the
// requests its system knows, with its one picture whichever wallpaper is named, and hangs up on
// the others as on any command it does not know.
TEST_F(PhoneSim, ServesTheWallpaperToTheRequestsItsSystemKnows) {
    const auto ask = [](const char* command, const char* wallpaperName) {
        Plist request = dict({{"command", str(command)}});
        if (wallpaperName) plist_dict_set_item(request.get(), "wallpaperName", str(wallpaperName));
        return request;
    };
    // Compared whole but told by size: a wallpaper is too long to print.
    const auto expectPng = [](plist_t answer, const std::string& expected) {
        const auto png = data(answer, "pngData");
        EXPECT_TRUE(png == expected) << (png ? std::to_string(png->size()) + " bytes" : std::string("no pngData"))
                                     << " where " << expected.size() << " were due";
    };
    std::ifstream file(std::string(ARRANZO_SOURCE_DIR) + "/fixtures/wallpaper.png", std::ios::binary);
    const std::string fixtureWallpaper((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(fixtureWallpaper.substr(1, 3), "PNG");

    struct Request {
        const char* command;
        const char* wallpaperName;
        bool preview;  // else the older request
    };
    const Request requests[] = {
        {"getWallpaperPreviewImage", "homescreen", true},
        {"getWallpaperPreviewImage", "lockscreen", true},
        {"getWallpaperPreviewImage", nullptr, true},  // a preview of no wallpaper: never answered
        {"getHomeScreenWallpaperPNGData", nullptr, false},
    };
    struct Mode {
        const char* command;   // "" as started
        bool preview, legacy;  // the requests it answers
    };
    // Back to preview after none, so that each setting is seen to replace the one before.
    const Mode modes[] = {{"", true, false},
                          {"wallpaper legacy", false, true},
                          {"wallpaper both", true, true},
                          {"wallpaper none", false, false},
                          {"wallpaper preview", true, false}};
    start();
    for (const Mode& m : modes) {
        if (*m.command) {
            ASSERT_EQ(sim_->command(m.command), std::string("ok ") + m.command);
        }
        auto services = startedServices("com.apple.springboardservices", std::size(requests));
        for (std::size_t i = 0; i < std::size(requests); ++i) {
            const Request& r = requests[i];
            SCOPED_TRACE(std::string(*m.command ? m.command : "as started") + ": " + r.command + " " +
                         (r.wallpaperName ? r.wallpaperName : "unnamed"));
            ASSERT_TRUE(services[i]->sendFrame(ask(r.command, r.wallpaperName).get()));
            if (r.preview ? m.preview && r.wallpaperName : m.legacy) {
                const auto body = services[i]->frameBody();
                ASSERT_TRUE(body.has_value());
                expectPng(parse(*body).get(), fixtureWallpaper);
            } else {
                EXPECT_TRUE(hangsUp(*services[i]));
            }
        }
    }
    EXPECT_EQ(stat("wallpapers"), static_cast<int>(std::size(modes) * std::size(requests)));  // answered or not

    // Another file instead, read again whenever it is chosen, as a test rewrites it in place; a
    // missing one is refused and the one before stays.
    ScratchDir files("phone-sim-wallpaper");
    const std::string other = (files / "other.png").string();
    const char hostileBytes[] = "\x89PNG\0\xFF\xFF not a picture";
    const std::string white = "\x89PNG white", hostile(hostileBytes, sizeof hostileBytes - 1);
    struct Step {
        std::string written;  // into `other` first, unless empty
        std::string command;
        bool accepted;
        std::string served;
    };
    const Step steps[] = {
        {white, "wallpaper-file " + other, true, white},
        {hostile, "wallpaper-file " + other, true, hostile},
        {"", "wallpaper-file " + (files / "missing.png").string(), false, hostile},
        {"", "wallpaper-file fixture", true, fixtureWallpaper},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        if (!step.written.empty()) files.file("other.png", step.written);
        EXPECT_EQ(sim_->command(step.command).rfind(step.accepted ? "ok " : "error: ", 0), 0u);
        expectPng(homeScreen()->request(ask("getWallpaperPreviewImage", "homescreen").get()).get(), step.served);
    }
    sim_.reset();

    // From the start: a fixture without wallpaper.png answers empty data; a file given is served.
    files.file("other.png", white);
    struct Start {
        const char* name;
        std::vector<std::string> flags;
        const char* answered;  // the other request is hung up on
        const char* unanswered;
        std::string served;
    };
    const Start starts[] = {
        {"no wallpaper.png", {"--wallpaper", "legacy"}, "getHomeScreenWallpaperPNGData", "getWallpaperPreviewImage", ""},
        {"a file given", {"--wallpaper-file", other}, "getWallpaperPreviewImage", "getHomeScreenWallpaperPNGData", white},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.name);
        std::vector<std::string> flags = {"--phone", std::string(ARRANZO_TEST_DATA) + "/fixture-mini"};
        flags.insert(flags.end(), s.flags.begin(), s.flags.end());
        start(flags);
        expectPng(homeScreen()->request(ask(s.answered, "homescreen").get()).get(), s.served);
        auto service = homeScreen();
        ASSERT_TRUE(service->sendFrame(ask(s.unanswered, "homescreen").get()));
        EXPECT_TRUE(hangsUp(*service));
        service.reset();
        sim_.reset();
    }
}

namespace {

// Layouts in short, one string per list (the dock first), its items apart by spaces: "a1..24"
// is the apps a1 to a24, "W:small" a widget of that size, "F(f1..9|f10,f11)" a folder of two
// pages (the items of a folder page apart by commas).
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string piece;
    for (std::istringstream in(text); std::getline(in, piece, separator);) {
        if (!piece.empty()) parts.push_back(piece);
    }
    return parts;
}

plist_t shortList(const std::string& text, char separator) {
    plist_t list = plist_new_array();
    for (const std::string& token : split(text, separator)) {
        if (token.rfind("W:", 0) == 0) {
            plist_array_append_item(list, dict({{"elementType", str("widget")}, {"gridSize", str(token.substr(2))},
                                                {"uniqueIdentifier", str("WIDGET-" + token)}}).release());
        } else if (token.rfind("F(", 0) == 0) {
            plist_t pages = plist_new_array();
            for (const std::string& page : split(token.substr(2, token.size() - 3), '|')) plist_array_append_item(pages, shortList(page, ','));
            plist_array_append_item(list, dict({{"displayName", str("Folder")}, {"listType", str("folder")}, {"iconLists", pages}}).release());
        } else if (const auto dots = token.find(".."); dots != std::string::npos) {
            const auto digit = token.find_first_of("0123456789");
            const int last = std::stoi(token.substr(dots + 2));
            for (int n = std::stoi(token.substr(digit, dots - digit)); n <= last; ++n) {
                const std::string id = token.substr(0, digit) + std::to_string(n);
                plist_array_append_item(list, dict({{"bundleIdentifier", str(id)}, {"displayName", str(id)}}).release());
            }
        } else {
            plist_array_append_item(list, dict({{"bundleIdentifier", str(token)}, {"displayName", str(token)}}).release());
        }
    }
    return list;
}

Plist shortLayout(const std::vector<std::string>& lists) {
    Plist layout(plist_new_array());
    for (const std::string& list : lists) plist_array_append_item(layout.get(), shortList(list, ' '));
    return layout;
}

// A list in the short form, runs of numbered ids folded back into "a1..24".
std::string shortForm(plist_t list, char separator) {
    std::vector<std::string> tokens;
    std::string runPrefix;
    int runFirst = 0, runLast = -1;
    const auto endRun = [&] {
        if (runLast < 0) return;
        tokens.push_back(runPrefix + std::to_string(runFirst) + (runLast > runFirst ? ".." + std::to_string(runLast) : ""));
        runLast = -1;
    };
    for (std::uint32_t i = 0; i < plist_array_get_size(list); ++i) {
        plist_t item = plist_array_get_item(list, i);
        if (plist_t pages = at(item, "iconLists")) {
            endRun();
            std::string folder = "F(";
            for (std::uint32_t p = 0; p < plist_array_get_size(pages); ++p) {
                folder += (p ? "|" : "") + shortForm(plist_array_get_item(pages, p), ',');
            }
            tokens.push_back(folder + ")");
        } else if (const std::string id = text(item, "bundleIdentifier"); !id.empty()) {
            const auto digit = id.find_first_of("0123456789");
            const std::string prefix = id.substr(0, digit);
            const int n = digit == std::string::npos ? -1 : std::atoi(id.c_str() + digit);
            if (runLast >= 0 && prefix == runPrefix && n == runLast + 1) {
                runLast = n;
                continue;
            }
            endRun();
            if (n < 0) {
                tokens.push_back(id);
            } else {
                runPrefix = prefix;
                runFirst = runLast = n;
            }
        } else {
            endRun();
            tokens.push_back("W:" + text(item, "gridSize"));
        }
    }
    endRun();
    std::string out;
    for (const std::string& token : tokens) out += (out.empty() ? "" : std::string(1, separator)) + token;
    return out;
}

std::vector<std::string> shortForm(plist_t layout) {
    std::vector<std::string> lists;
    for (std::uint32_t l = 0; l < plist_array_get_size(layout); ++l) lists.push_back(shortForm(plist_array_get_item(layout, l), ' '));
    return lists;
}

}  // namespace

// A write goes through the phone's own layout: what its grid cannot show moves on, in order, and
// the client reading back sees where it went.
TEST_F(PhoneSim, LaysAWrittenLayoutOutOnItsGrid) {
    start();
    struct Case {
        const char* name;
        std::vector<std::string> commands;  // after "device iphone", before the write
        std::vector<std::string> written, readBack;
        int overflowed;
    };
    const Case cases[] = {
        {"a page of 30 on a 4 × 6 iPhone", {}, {"d1..4", "a1..30", "b1..3"}, {"d1..4", "a1..24", "a25..30", "b1..3"}, 6},
        {"a page of 60 spills twice", {}, {"d1..4", "a1..60", "b1"}, {"d1..4", "a1..24", "a25..48", "a49..60", "b1"}, 36},
        {"a page of 30 and a dock of 6 on an iPad", {"device ipad"}, {"d1..6", "a1..30"}, {"d1..6", "a1..30"}, 0},
        {"a 4 × 5 grid", {"grid 4x5"}, {"d1..4", "a1..24"}, {"d1..4", "a1..20", "a21..24"}, 4},
        // The dock's rest goes to the end of the last page, and spills on from there.
        {"a dock of 6", {}, {"d1..6", "a1..3", "b1..23"}, {"d1..4", "a1..3", "b1..23 d5", "d6"}, 2},
        {"a dock of 2", {"dock 2"}, {"d1..4", "a1"}, {"d1..2", "a1 d3..4"}, 2},
        {"a widget of unknown size takes 4 × 4", {}, {"d1..4", "W:huge a1..16"}, {"d1..4", "W:huge a1..8", "a9..16"}, 8},
        {"a medium widget takes 4 × 2", {}, {"d1..4", "W:medium a1..16"}, {"d1..4", "W:medium a1..16"}, 0},
        {"a small widget needs two free rows", {}, {"d1..4", "a1..20 W:small"}, {"d1..4", "a1..20", "W:small"}, 1},
        {"a fixture's page", {}, {"d1..4", "F(f1..9) W:small a1..12 F(g1..5)"}, {"d1..4", "F(f1..9) W:small a1..12 F(g1..5)"}, 0},
        {"a folder page of 12 on 3 × 3", {}, {"d1..4", "F(f1..12|g1,g2) a1"}, {"d1..4", "F(f1..9|f10..12|g1..2) a1"}, 3},
        {"a folder page of 12 on an iPad", {"device ipad"}, {"d1..4", "F(f1..12)"}, {"d1..4", "F(f1..12)"}, 0},
        {"a folder page of 5 on 2 × 2", {"folder 2x2"}, {"d1..4", "F(f1..5)"}, {"d1..4", "F(f1..4|f5)"}, 1},
    };
    auto service = homeScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sim_->command("device iphone"), "ok device iphone");
        for (const std::string& command : c.commands) ASSERT_EQ(sim_->command(command), "ok " + command);
        const int before = stat("overflowed");
        const Plist written = shortLayout(c.written);
        ASSERT_TRUE(service->sendFrame(dict({{"command", str("setIconState")}, {"iconState", plist_copy(written.get())}}).get()));
        const Plist readBack = iconState(*service);
        ASSERT_NE(readBack, nullptr);
        EXPECT_EQ(shortForm(readBack.get()), c.readBack);
        EXPECT_EQ(stat("overflowed") - before, c.overflowed);
    }
}

TEST_F(PhoneSim, WorksWithTheStandardClient) {
    if (::access("/usr/bin/idevice_id", X_OK) != 0 || ::access("/usr/bin/ideviceinfo", X_OK) != 0) {
        GTEST_SKIP() << "libimobiledevice-utils is not installed";
    }
    start({"--phone", std::string(ARRANZO_SOURCE_DIR) + "/fixtures", "--phone", std::string(ARRANZO_TEST_DATA) + "/fixture-mini"});
    const std::string env = "USBMUXD_SOCKET_ADDRESS='" + sim_->muxAddress() + "' ";
    const std::string list = runTool(env + "/usr/bin/idevice_id -l");
    EXPECT_EQ(list, udid(0) + "\n" + udid(1) + "\n");
    // A full lockdown session with TLS, for each phone.
    EXPECT_EQ(runTool(env + "/usr/bin/ideviceinfo -k DeviceName"), "Arranzo Demo iPhone\n");
    EXPECT_EQ(runTool(env + "/usr/bin/ideviceinfo -u " + udid(1) + " -k DeviceName"), "Arranzo Demo iPhone 2\n");
    EXPECT_EQ(runTool(env + "/usr/bin/ideviceinfo -u " + udid(1) + " -k ProductVersion"), "16.7.8\n");
    ASSERT_EQ(sim_->command("lock"), "ok lock");
    EXPECT_EQ(runTool(env + "/usr/bin/ideviceinfo -k DeviceName").rfind("exit ", 0), 0u);
}

// A cable that gives out takes the request with it: the phone closes the connection and answers
// nothing. Only lockdown and the home-screen service are cut; the daemon and the installation
// proxy answer on.
TEST_F(PhoneSim, CutsLockdownAndHomeScreenRequestsAtItsDropRate) {
    struct Request {
        const char* command;
        bool answered;  // when not cut; a write never is
    };
    const Request requests[] = {{"getIconState", true}, {"getIconPNGData", true}, {"getHomeScreenIconMetrics", true},
                                {"getInterfaceOrientation", true}, {"getWallpaperPreviewImage", true}, {"setIconState", false}};
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        bool cuts;  // every request, or none
    };
    const Case cases[] = {
        {"no drop rate", {}, false},
        {"a drop rate of 0", {"--drop-rate", "0", "--seed", "5"}, false},
        {"a drop rate of 1", {"--drop-rate", "1", "--seed", "5"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.flags);
        {
            auto wire = lockdown();
            ASSERT_TRUE(wire->sendFrame(lockdownRequest("QueryType").get()));
            if (c.cuts) {
                EXPECT_TRUE(hangsUp(*wire));
            } else {
                EXPECT_TRUE(wire->frameBody().has_value());
            }
        }
        // Services started before the rate applies, so that the requests on them are what is cut.
        if (c.cuts) {
            ASSERT_EQ(sim_->command("drop-rate 0"), "ok drop-rate 0");
        }
        auto services = startedServices("com.apple.springboardservices", std::size(requests));
        auto proxy = startedServices("com.apple.mobile.installation_proxy", 1);
        if (c.cuts) {
            ASSERT_EQ(sim_->command("drop-rate 1"), "ok drop-rate 1");
        }
        for (std::size_t i = 0; i < std::size(requests); ++i) {
            const Request& r = requests[i];
            // The wallpaper's preview needs its name; the other requests pass it over.
            ASSERT_TRUE(services[i]->sendFrame(dict({{"command", str(r.command)}, {"wallpaperName", str("homescreen")}}).get()));
            if (c.cuts) {
                EXPECT_TRUE(hangsUp(*services[i])) << r.command;
                continue;
            }
            if (r.answered) {
                EXPECT_TRUE(services[i]->frameBody().has_value()) << r.command;
            }
            EXPECT_NE(iconState(*services[i]), nullptr) << r.command;  // and the connection lives on
        }
        // Cut before the phone served them: nothing counted but the cuts, the write as one.
        EXPECT_EQ(stat("cuts"), c.cuts ? 1 + static_cast<int>(std::size(requests)) : 0);
        if (c.cuts) {
            EXPECT_EQ(stat("reads"), 0);
            EXPECT_EQ(stat("metrics"), 0);
            EXPECT_EQ(stat("wallpapers"), 0);
        }
        EXPECT_EQ(plist_array_get_size(at(devices().get(), "DeviceList")), 1u);
        EXPECT_EQ(Wire(sim_->socketPath()).connectTo(deviceId(), lockdownPort), 0u);
        EXPECT_FALSE(text(proxy.front()->request(dict({{"Command", str("Browse")}}).get()).get(), "Status").empty());
        services.clear();
        proxy.clear();
        sim_.reset();
    }

    // A rate is a probability, a seed an unsigned integer; anything else is refused.
    start();
    const std::pair<const char*, bool> values[] = {
        {"drop-rate 0.05", true},  {"drop-rate 1", true},         {"drop-rate 0", true},        {"drop-rate .5", true},
        {"drop-rate 2", false},    {"drop-rate 1.5", false},      {"drop-rate x", false},       {"drop-rate -0.1", false},
        {"drop-rate 0.1.2", false}, {"drop-rate 1e-2", false},    {"drop-rate", false},         {"seed 42", true},
        {"seed 18446744073709551615", true}, {"seed 18446744073709551616", false}, {"seed -1", false},
        {"seed 4.5", false},       {"seed x", false},             {"seed", false},
    };
    for (const auto& [line, accepted] : values) {
        const std::string ack = sim_->command(line);
        EXPECT_EQ(ack.rfind(accepted ? "ok " : "error: ", 0), 0u) << line << " → " << ack;
    }
    sim_.reset();
    // At start, a refused value ends the simulator before it listens.
    for (const auto& flags : {std::vector<std::string>{"--drop-rate", "2"}, std::vector<std::string>{"--seed", "x"}}) {
        PhoneSimProcess refused(state_.path(), flags);
        EXPECT_EQ(refused.readyLine(), "") << flags[0];
        EXPECT_EQ(refused.stopAndWait(), 1) << flags[0];
    }
}

// The cuts come from a seeded sequence, so that a run repeats: the same seed cuts the same
// requests, another seed others.
TEST_F(PhoneSim, CutsTheSameRequestsForTheSameSeed) {
    // Which of 40 reads, each on a connection of its own, were cut ('x') or answered ('.'). The
    // connections are made at a rate of 0, which draws nothing, so that only the reads draw.
    const auto cutPattern = [this] {
        auto services = startedServices("com.apple.springboardservices", 40);
        const int cutsBefore = stat("cuts");
        EXPECT_EQ(sim_->command("drop-rate 0.3"), "ok drop-rate 0.3");
        std::string pattern;
        for (auto& service : services) pattern += iconState(*service) ? '.' : 'x';
        EXPECT_EQ(sim_->command("drop-rate 0"), "ok drop-rate 0");
        EXPECT_EQ(stat("cuts") - cutsBefore, std::count(pattern.begin(), pattern.end(), 'x'));
        return pattern;
    };
    start({"--seed", "7"});
    const std::string first = cutPattern();
    EXPECT_NE(first.find('x'), std::string::npos) << first;
    EXPECT_NE(first.find('.'), std::string::npos) << first;
    ASSERT_EQ(sim_->command("seed 7"), "ok seed 7");
    EXPECT_EQ(cutPattern(), first) << "seed 7 again starts the sequence over";
    sim_.reset();
    struct Run {
        const char* name;
        std::vector<std::string> flags;
        bool same;  // as the first run's pattern
    };
    const Run runs[] = {
        {"the same seed in a new run", {"--seed", "7"}, true},
        {"another seed", {"--seed", "8"}, false},
    };
    for (const Run& run : runs) {
        start(run.flags);
        EXPECT_EQ(cutPattern() == first, run.same) << run.name;
        sim_.reset();
    }

    // A cut write was cut before the phone took it or just after; across seeds, both happen.
    start();
    std::set<bool> taken;
    for (int seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto service = homeScreen();
        const int writes = stat("writes"), cuts = stat("cuts");
        const std::string marker = "s" + std::to_string(seed);  // the written page's one app
        ASSERT_EQ(sim_->command("seed " + std::to_string(seed)), "ok seed " + std::to_string(seed));
        ASSERT_EQ(sim_->command("drop-rate 1"), "ok drop-rate 1");
        ASSERT_TRUE(service->sendFrame(dict({{"command", str("setIconState")}, {"iconState", shortLayout({"d1..4", marker}).release()}}).get()));
        EXPECT_TRUE(hangsUp(*service));
        ASSERT_EQ(sim_->command("drop-rate 0"), "ok drop-rate 0");
        const bool took = pageBundleIds(iconState(*homeScreen()).get(), 1) == std::vector<std::string>{marker};
        EXPECT_EQ(stat("writes") - writes, took ? 1 : 0);
        EXPECT_EQ(stat("cuts") - cuts, 1);
        taken.insert(took);
    }
    EXPECT_EQ(taken, (std::set<bool>{false, true}));
}
