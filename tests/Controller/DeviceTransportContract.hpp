/*
 * Exercises listing, opening, layouts, installed apps and icons through the transport and session
 * interfaces alone. An implementation describes itself in a TransportSubject and instantiates the
 * suite with it; each test then asks a factory for the transport it needs and usually works
 * through a session on the one phone listed. Tests compare only with what they read themselves, so
 * a layout left changed by one doesn't disturb the next. The tests are defined in this header, so
 * only one source file of a test program can include it.
 */
#pragma once

// What every DeviceTransport promises, as one suite that each implementation runs: the
// fixture transport here, and the library-backed one against the simulated phone.

#include <gtest/gtest.h>

#include <set>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "DeviceKit/DeviceTransport.hpp"
#include "LayoutModel/IconState.hpp"
#include "PropertyList/Codec.hpp"

namespace gridmoor::test {

// Holds factories rather than transports: the parameter stays copyable, and a test owns the
// transport it asked for.
struct TransportSubject {
    std::string name;
    std::function<std::unique_ptr<DeviceTransport>()> withPhone;      // one trusted phone
    std::function<std::unique_ptr<DeviceTransport>()> withoutPhone;   // nothing plugged in
    std::function<std::unique_ptr<DeviceTransport>()> untrustedPhone; // a phone that never trusted us
    std::string appWithIcon;                                          // a bundle id the phone has an icon for

    // GoogleTest prints the parameter through this; without it a failure would show the raw bytes
    // of the struct.
    friend std::ostream& operator<<(std::ostream& os, const TransportSubject& s) { return os << s.name; }
};

class DeviceTransportContract : public ::testing::TestWithParam<TransportSubject> {
protected:
    // ASSERT macros return without a value and so can't be used in a function that returns one. An
    // empty list therefore throws, which fails the test before front() is reached; more than one
    // phone is recorded as a failure and the first is opened.
    std::shared_ptr<DeviceSession> openTheOnlyPhone(DeviceTransport& transport) {
        const auto devices = transport.listDevices();
        EXPECT_EQ(devices.size(), 1u);
        if (devices.empty()) throw std::runtime_error("no phone listed");
        return transport.open(devices.front().udid);
    }
};

TEST_P(DeviceTransportContract, ListsNothingWhenNoPhoneIsThere) {
    EXPECT_TRUE(GetParam().withoutPhone()->listDevices().empty());
}

TEST_P(DeviceTransportContract, ListsTheUsbPhone) {
    // The temporary transport is gone after this statement, so the entries must stand on their
    // own.
    const auto devices = GetParam().withPhone()->listDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_FALSE(devices.front().udid.empty());
    EXPECT_TRUE(devices.front().isUSB);
}

TEST_P(DeviceTransportContract, AnUntrustedPhoneIsNotPairedEveryTime) {
    auto transport = GetParam().untrustedPhone();
    const auto devices = transport->listDevices();
    ASSERT_EQ(devices.size(), 1u);
    // A phone without trust is still listed, but opening it must fail with the same kind on the
    // second attempt as on the first. An exception of another type escapes the loop and fails the
    // test.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            transport->open(devices.front().udid);
            ADD_FAILURE() << "opened";
        } catch (const DeviceError& e) {
            EXPECT_EQ(e.kind(), DeviceError::Kind::notPaired) << e.description();
        }
    }
}

TEST_P(DeviceTransportContract, ReadsALayoutAndReadsBackWhatWasWritten) {
    auto transport = GetParam().withPhone();
    // The session is declared after the transport and so is destroyed before it.
    auto session = openTheOnlyPhone(*transport);
    const IconState original = IconState::parse(session->readIconState("2"));
    ASSERT_FALSE(original.allBundleIds().empty());

    IconState changed = original;
    // List 0 is the Dock and list 1 the first page; these checks guard the indexes used in the
    // swap.
    ASSERT_GE(changed.lists.size(), 2u);
    ASSERT_GE(changed.lists[1].size(), 2u);
    std::swap(changed.lists[1][0], changed.lists[1][1]);
    session->writeIconState(changed.serialize(), "2");
    // Parsed layouts are compared, not bytes, so a phone may encode the same layout differently.
    EXPECT_EQ(IconState::parse(session->readIconState("2")), changed);
}

TEST_P(DeviceTransportContract, CountsEveryAppOfTheLayoutAsInstalledOnce) {
    auto transport = GetParam().withPhone();
    auto session = openTheOnlyPhone(*transport);
    // An app with two icons may appear twice here, while the installed list must name it once.
    // That list may also hold apps that are on no page.
    const std::vector<std::string> placed = IconState::parse(session->readIconState("2")).allBundleIds();
    std::set<std::string> installed;
    for (const InstalledApp& app : session->installedApps()) {
        EXPECT_TRUE(installed.insert(app.bundleId).second) << app.bundleId;
        EXPECT_FALSE(app.name.empty()) << app.bundleId;
    }
    for (const std::string& id : placed) EXPECT_TRUE(installed.contains(id)) << id;
}

TEST_P(DeviceTransportContract, GivesPngIcons) {
    auto transport = GetParam().withPhone();
    auto session = openTheOnlyPhone(*transport);
    const Bytes png = session->iconPNG(GetParam().appWithIcon);
    ASSERT_GE(png.size(), 8u);
    // A PNG begins with the byte 0x89, so its readable letters start at index 1.
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

TEST_P(DeviceTransportContract, ASessionMayBeUsedFromSeveralThreads) {
    auto transport = GetParam().withPhone();
    auto session = openTheOnlyPhone(*transport);
    // Every writer sends this same layout, so in whatever order the calls run, a reader must get
    // it back; a difference means that answers were mixed up.
    const Bytes layout = session->readIconState("2");
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                try {
                    // Threads 0 and 2 write while 1 and 3 read, five times each, and all four
                    // fetch an icon every round.
                    if (t % 2 == 0) {
                        session->writeIconState(layout, "2");
                    } else if (IconState::parse(session->readIconState("2")) != IconState::parse(layout)) {
                        ++failures;
                    }
                    session->iconPNG(GetParam().appWithIcon);
                } catch (const std::exception&) {
                    // An exception leaving a thread's function would end the whole program, so it
                    // is counted instead.
                    ++failures;
                }
            }
        });
    }
    // Joining comes before the count is read and before the locals that the threads hold by
    // reference go away.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace gridmoor::test
