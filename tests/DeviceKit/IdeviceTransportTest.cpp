// The library-backed transport against the simulated phone: the transport contract, the
// mapping of the library's codes, and what one session does under several threads.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "Controller/DeviceTransportContract.hpp"
#include "DeviceKit/IdeviceTransport.hpp"
#include "gridmoor_core.h"
#include "support/ScopedEnv.hpp"
#include "support/ScratchDir.hpp"
#include "support/PhoneSimProcess.hpp"
#include "support/SimulatedPhone.hpp"

using gridmoor::Bytes;
using gridmoor::DeviceError;
using gridmoor::IdeviceTransport;
using gridmoor::test::SimulatedPhone;

namespace {

// The transport with its own simulated phone, kept alive as long as the transport.
class SimulatedTransport : public gridmoor::DeviceTransport {
public:
    explicit SimulatedTransport(std::vector<std::string> flags) : phone_(std::move(flags)) {}
    std::vector<gridmoor::DeviceInfo> listDevices() override { return inner_.listDevices(); }
    std::shared_ptr<gridmoor::DeviceSession> open(const std::string& udid) override { return inner_.open(udid); }

private:
    SimulatedPhone phone_;
    IdeviceTransport inner_;
};

const std::string miniPhone = std::string(ARRANZO_TEST_DATA) + "/fixture-mini";

DeviceError::Kind kindOfOpen(const std::string& udid) {
    try {
        IdeviceTransport().open(udid);
    } catch (const DeviceError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "opened";
    return DeviceError::Kind::idevice;
}

}  // namespace

using gridmoor::test::DeviceTransportContract;

INSTANTIATE_TEST_SUITE_P(
    Library, DeviceTransportContract,
    ::testing::Values(gridmoor::test::TransportSubject{
        "simulatedPhone",
        [] { return std::make_unique<SimulatedTransport>(std::vector<std::string>{"--phone", miniPhone}); },
        [] { return std::make_unique<SimulatedTransport>(std::vector<std::string>{"--unplugged"}); },
        [] { return std::make_unique<SimulatedTransport>(std::vector<std::string>{"--phone", miniPhone, "--untrusted"}); },
        "com.example.notes"}),
    [](const auto& info) { return info.param.name; });

TEST(DeviceErrorFromCore, MapsByCodeAndCarriesTheThreadsText) {
    struct Case {
        std::int32_t code;
        DeviceError::Kind kind;
    };
    const Case cases[] = {
        {-1, DeviceError::Kind::invalidArgument}, {-2, DeviceError::Kind::idevice},  {-3, DeviceError::Kind::deviceNotFound},
        {-4, DeviceError::Kind::notPaired},       {-5, DeviceError::Kind::deviceLocked}, {-6, DeviceError::Kind::timeout},
        {-7, DeviceError::Kind::plist},           {-8, DeviceError::Kind::idevice},  {42, DeviceError::Kind::idevice},
    };
    std::thread([&] {
        EXPECT_EQ(DeviceError::fromLastCoreError(-3), DeviceError(DeviceError::Kind::deviceNotFound, ""));  // no text yet
        gm_device_open(nullptr, nullptr);  // records "out is null" on this thread
        for (const Case& c : cases) {
            EXPECT_EQ(DeviceError::fromLastCoreError(c.code), DeviceError(c.kind, "out is null")) << c.code;
        }
    }).join();
}

TEST(IdeviceTransport, TellsTheFailuresOfOpenApart) {
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    const std::string udid = IdeviceTransport().listDevices().at(0).udid;
    EXPECT_EQ(kindOfOpen("00008110-FFFFFFFFFFFFFFFF"), DeviceError::Kind::deviceNotFound);
    struct Case {
        const char* command;
        DeviceError::Kind kind;
    };
    const Case cases[] = {
        {"untrust", DeviceError::Kind::notPaired},  {"reject-host", DeviceError::Kind::notPaired},
        {"lock", DeviceError::Kind::deviceLocked},  {"lock device-locked", DeviceError::Kind::deviceLocked},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(phone.command(c.command), std::string("ok ") + c.command);
        EXPECT_EQ(kindOfOpen(udid), c.kind) << c.command;
        phone.command("trust");
        phone.command("unlock");
    }
    auto session = IdeviceTransport().open(udid);
    EXPECT_EQ(session->name(), "Arranzo Demo iPhone");
    EXPECT_EQ(session->productVersion(), "17.5.1");
}

// The demo phone's daemon is named to its transport alone: the environment, which the other
// transport and every other thread read, keeps naming the platform's daemon.
TEST(IdeviceTransport, ReachesTheDaemonItIsGivenWhateverTheEnvironmentSays) {
    gridmoor::test::ScratchDir state("transport-address");
    gridmoor::test::PhoneSimProcess demo(state.path());
    ASSERT_EQ(demo.readyLine(), demo.muxAddress() + "\n");
    const gridmoor::test::ScopedEnv nowhere({{"USBMUXD_SOCKET_ADDRESS", "UNIX:" + (state / "no-daemon.sock").string()}});

    IdeviceTransport given(demo.muxAddress());
    const auto devices = given.listDevices();
    ASSERT_EQ(devices.size(), 1u);
    auto session = given.open(devices.front().udid);
    EXPECT_EQ(session->name(), "Arranzo Demo iPhone");
    EXPECT_FALSE(session->readIconState("2").empty());  // later operations keep to that daemon

    try {
        IdeviceTransport().listDevices();
        ADD_FAILURE() << "the environment's daemon answered";
    } catch (const DeviceError& e) {
        EXPECT_TRUE(e.isDaemonUnreachable()) << e.description();
    }
    for (const char* address : {"nowhere", "UNIX:"}) {
        try {
            IdeviceTransport(std::string(address)).listDevices();
            ADD_FAILURE() << address;
        } catch (const DeviceError& e) {
            EXPECT_NE(e.description().find("not UNIX:/path or host:port"), std::string::npos) << e.description();
        }
    }
}

TEST(IdeviceTransport, RunsTheCallsOfOneSessionOneAfterAnother) {
    // Overlapping calls on one handle would mix their frames on the shared connection.
    SimulatedPhone phone({"--slow", "2"});
    ASSERT_TRUE(phone.ready());
    IdeviceTransport transport;
    auto session = transport.open(transport.listDevices().at(0).udid);
    const std::string icons = std::string(ARRANZO_SOURCE_DIR) + "/fixtures/icons/";
    const std::vector<std::string> apps = {"com.apple.mobilesafari", "com.apple.Music", "com.apple.MobileSMS", "com.apple.mobilephone"};
    std::vector<Bytes> expected;
    for (const auto& app : apps) {
        std::ifstream in(icons + app + ".png", std::ios::binary);
        expected.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const std::size_t which = static_cast<std::size_t>(i + t) % apps.size();
                try {
                    if (session->iconPNG(apps[which]) != expected[which]) ++wrong;
                } catch (const DeviceError&) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(IdeviceTransport, GivesUpOnAStalledPhoneAfterThirtySeconds) {
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    IdeviceTransport transport;
    auto session = transport.open(transport.listDevices().at(0).udid);
    ASSERT_EQ(phone.command("stall"), "ok stall");
    try {
        session->readIconState("2");
        ADD_FAILURE() << "a stalled phone went unnoticed";
    } catch (const DeviceError& e) {
        EXPECT_EQ(e.kind(), DeviceError::Kind::timeout) << e.description();
    }
    ASSERT_EQ(phone.command("heal"), "ok heal");
    EXPECT_FALSE(session->readIconState("2").empty());  // the same session, on a new connection
}
