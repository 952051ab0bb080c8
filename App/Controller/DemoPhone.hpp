#pragma once

#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Classifier/RememberedChoices.hpp"
#include "Controller/GenreSource.hpp"
#include "IconCache/IconCache.hpp"

namespace gridmoor {
class BackupStoring;
class DeviceTransport;
}  // namespace gridmoor

namespace arranzo {

/// What the demo phone brings in place of the user's phone: the daemon it sits behind, and
/// stores of its own, so that nothing of the demo mixes with a real phone's backups, icons or
/// lessons.
struct DemoSetup {
    std::shared_ptr<gridmoor::DeviceTransport> transport;
    std::shared_ptr<gridmoor::BackupStoring> backupStore;
    std::shared_ptr<gridmoor::IconCache> iconCache;
    GenreSource genreSource;
    std::optional<gridmoor::ChoicesFile> choices;
};

/// Starts and ends the demo phone for the controller. UI thread only.
class DemoLauncher {
public:
    virtual ~DemoLauncher() = default;
    /// Starts the phone. Later, never from inside this call, exactly one of: `ready` with what it
    /// brings, or `ended` with why it could not start. `ended` also tells of a phone that stopped
    /// by itself after it was ready; neither is called after `stop`.
    virtual void start(std::function<void(DemoSetup)> ready, std::function<void(std::string)> ended) = 0;
    /// Ends the phone, or its start under way; nothing when none runs.
    virtual void stop() = 0;
};

/// The demo phone as the installed simulated phone (arranzo-phone-sim) run as a child process:
/// the demo phone of the resources behind a daemon of its own on a socket in a private folder,
/// its written layouts kept in the state folder. It ends with `stop`, with this object, and with
/// the application however it ends: the simulator stops when its standard input closes.
class SimulatedDemoPhone final : public QObject, public DemoLauncher {
    Q_OBJECT

public:
    struct Places {
        std::filesystem::path program;  // the simulator
        std::filesystem::path phone;    // the demo phone's fixture folder
        std::filesystem::path state;    // what the demo keeps between runs
    };
    /// The installed simulator beside this program, the demo phone among its resources
    /// (`LaunchMode::demoPhone`), and `AppFolders::demoPhoneState`.
    static Places installed();
    /// What the demo phone at `address` brings, its stores in `places.state`.
    static DemoSetup setup(const std::string& address, const Places& places);

    explicit SimulatedDemoPhone(Places places = installed(), std::chrono::milliseconds startLimit = std::chrono::seconds(20),
                                QObject* parent = nullptr);
    ~SimulatedDemoPhone() override;

    void start(std::function<void(DemoSetup)> ready, std::function<void(std::string)> ended) override;
    void stop() override;
    /// The simulator's process id while it runs, else 0.
    qint64 processId() const;

private:
    void readOutput();
    void finished();
    void end(std::string why);

    Places places_;
    std::chrono::milliseconds startLimit_;
    std::unique_ptr<QTemporaryDir> socketFolder_;
    QProcess* process_ = nullptr;
    QTimer startTimer_;
    QByteArray output_;
    QByteArray errors_;  // the simulator's last words, for a failure's text
    bool ready_ = false;
    std::function<void(DemoSetup)> onReady_;
    std::function<void(std::string)> onEnded_;
};

}  // namespace arranzo
