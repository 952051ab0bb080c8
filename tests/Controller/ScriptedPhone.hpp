// A phone daemon scripted by the test, on the manual scheduler: phones plugged in and out,
// sessions on fixture-mini that fail on request, and every device call checked to run on a
// worker. Shared by the controller tests that drive the connection.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <cstring>
#include "AppCatalog/ITunesLookup.hpp"
#include "Controller/WindowController.hpp"
#include "Controller/FixtureTransport.hpp"
#include "DeviceKit/DeviceError.hpp"
#include "Launch/MigrationNotice.hpp"
#include "support/ManualScheduler.hpp"
#include "support/ScratchDir.hpp"
#include "Safety/Backup.hpp"

using namespace std::chrono_literals;
using arranzo::WindowController;
using arranzo::Phase;
using arranzo::test::ManualScheduler;
using gridmoor::DeviceError;
using gridmoor::DeviceInfo;

namespace {

const std::filesystem::path mini = std::string(ARRANZO_TEST_DATA) + "/fixture-mini";

// Every call must come from a worker: a device call on the UI thread fails the test.
void mustBeInBackground(const char* call) { EXPECT_TRUE(ManualScheduler::inBackground()) << call << " ran on the UI thread"; }

struct Session : arranzo::FixtureSession {
    using FixtureSession::FixtureSession;
    std::optional<gridmoor::Bytes> junk;  // answered instead of the layout when set
    std::optional<DeviceError> readError;
    gridmoor::Bytes readIconState(const std::optional<std::string>& formatVersion) override {
        mustBeInBackground("readIconState");
        EXPECT_EQ(formatVersion, "2");
        if (readError) throw *readError;
        return junk ? *junk : FixtureSession::readIconState(formatVersion);
    }
    std::string name() const override {
        mustBeInBackground("name");
        return FixtureSession::name();
    }
    std::string productVersion() const override {
        mustBeInBackground("productVersion");
        return FixtureSession::productVersion();
    }
    gridmoor::Bytes iconPNG(const std::string& bundleId) override {
        mustBeInBackground("iconPNG");
        return FixtureSession::iconPNG(bundleId);
    }
};

// Phones plugged in and out by the test; each opens a session on fixture-mini.
struct Transport : gridmoor::DeviceTransport {
    std::vector<DeviceInfo> plugged;
    std::optional<DeviceError> openError;
    bool listFails = false;
    std::optional<DeviceError> listError;
    std::shared_ptr<Session> last;
    std::optional<DeviceError> nextReadError;
    std::optional<gridmoor::Bytes> nextJunk;
    std::vector<DeviceInfo> listDevices() override {
        mustBeInBackground("listDevices");
        if (listFails) throw DeviceError(DeviceError::Kind::idevice, "daemon gone");
        if (listError) throw *listError;
        return plugged;
    }
    int opens = 0;
    std::shared_ptr<gridmoor::DeviceSession> open(const std::string& udid) override {
        mustBeInBackground("open");
        ++opens;
        if (openError) throw *openError;
        EXPECT_TRUE(std::any_of(plugged.begin(), plugged.end(), [&](const DeviceInfo& d) { return d.udid == udid; })) << udid;
        last = std::make_shared<Session>(mini);
        last->readError = nextReadError;
        last->junk = nextJunk;
        return last;
    }
};

const DeviceInfo phoneA{"00008110-AAAA", 1, true};
const DeviceInfo phoneB{"00008110-BBBB", 2, true};

struct Controller {
    gridmoor::test::ScratchDir scratch{"controller"};
    ManualScheduler scheduler;
    std::shared_ptr<Transport> transport = std::make_shared<Transport>();
    arranzo::IconLibrary icons{std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler};
    std::unique_ptr<WindowController> model;
    int changes = 0;

    explicit Controller(std::vector<DeviceInfo> plugged = {}) {
        transport->plugged = std::move(plugged);
        model = std::make_unique<WindowController>(
            WindowController::Collaborators{transport, std::make_shared<gridmoor::FileBackupStore>(scratch / "backups"), &icons, {}, {}, {}},
            scheduler);
        QObject::connect(model.get(), &WindowController::changed, [this] { ++changes; });
    }
    Phase::Case phase() const { return model->connection().phase().kind; }
};

}  // namespace
