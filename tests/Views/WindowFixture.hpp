#pragma once

// The window's screen over a controller driven by the manual scheduler, on phones the test
// plugs in and out (each a session on fixture-mini); shared by the views' tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>

#include "Controller/FixtureTransport.hpp"
#include "DeviceKit/DeviceError.hpp"
#include "Views/Connect/ConnectView.hpp"
#include "support/ManualScheduler.hpp"
#include "support/QtApp.hpp"
#include "support/ScratchDir.hpp"
#include "Safety/Backup.hpp"

namespace arranzo::test {

using gridmoor::DeviceError;
using gridmoor::DeviceInfo;

const std::filesystem::path mini = std::string(ARRANZO_TEST_DATA) + "/fixture-mini";

// Phones plugged in and out by the test, each a session on fixture-mini (or `fixture`).
struct Transport : gridmoor::DeviceTransport {
    std::vector<DeviceInfo> plugged;
    std::filesystem::path fixture = mini;
    std::optional<DeviceError> listError, openError;
    std::vector<DeviceInfo> listDevices() override {
        if (listError) throw *listError;
        return plugged;
    }
    std::shared_ptr<gridmoor::DeviceSession> open(const std::string&) override {
        if (openError) throw *openError;
        return std::make_shared<arranzo::FixtureSession>(fixture);
    }
};

struct Window {
    QApplication& app = arranzo::test::qtApp();
    gridmoor::test::ScratchDir scratch{"window"};
    arranzo::test::ManualScheduler scheduler;
    std::shared_ptr<Transport> transport = std::make_shared<Transport>();
    std::shared_ptr<gridmoor::FileBackupStore> store = std::make_shared<gridmoor::FileBackupStore>(scratch / "backups");
    arranzo::IconLibrary icons{std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler};
    bool storeOffline = false;  // the App Store out of reach: every app sorted without its genre
    arranzo::WindowController model{arranzo::WindowController::Collaborators{transport, store, &icons,
                                                                           [this](const std::vector<std::string>& ids, const arranzo::GenreRequest& request) {
                                                                               if (storeOffline || (request.cancelled && request.cancelled->load())) throw arranzo::GenresOffline({}, ids.size(), "offline");
                                                                               return gridmoor::GenreMap{};
                                                                           },
                                                                           {},
                                                                           gridmoor::ChoicesFile(scratch / "choices.json")},
                                   scheduler};
    arranzo::ConnectView view{model, false};

    /// `storeAnswered`: the App Store question answered "Look Up" already, as the question card
    /// has tests of its own.
    explicit Window(std::vector<DeviceInfo> plugged = {}, bool storeAnswered = true) {
        if (storeAnswered) model.organizer().setStoreLookup(true);
        transport->plugged = std::move(plugged);
        view.resize(600, 852 + arranzo::ConnectView::headerHeight);
        view.show();
        settle();
    }
    void settle() {
        scheduler.settle();
        QCoreApplication::processEvents();
    }
    bool press(QWidget* target, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        settle();
        return event.isAccepted();
    }
};

const DeviceInfo phoneA{"00008110-001A2B3C4D5E6F70", 1, true};
const DeviceInfo phoneB{"00008110-001A2B3C4D5E6F71", 2, false};

inline bool has(const QStringList& texts, const QString& text) { return texts.contains(text); }

inline gridmoor::Backup backupAt(const QDateTime& when, std::int64_t size = 1200, const std::string& name = "") {
    return {std::filesystem::path("/backups") / (name.empty() ? when.toString("hhmmsszzz").toStdString() : name),
            gridmoor::BackupDate(std::chrono::milliseconds(when.toMSecsSinceEpoch())), size, std::nullopt, std::nullopt};
}

}  // namespace arranzo::test
