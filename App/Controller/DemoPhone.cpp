#include "Controller/DemoPhone.hpp"

#include <QDir>

#include "AppFolders/AppFolders.hpp"
#include "Controller/Assembly.hpp"
#include "DeviceKit/IdeviceTransport.hpp"
#include "Files/Resources.hpp"
#include "Launch/LaunchMode.hpp"
#include "Localization/Text.hpp"
#include "DeviceKit/DeviceTransport.hpp"
#include "Safety/Backup.hpp"

namespace arranzo {

namespace {

// The simulator's last line on its error output: what it says when it cannot start.
std::string lastLine(const QByteArray& errors) {
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    return lines.isEmpty() ? std::string() : lines.back().trimmed().toStdString();
}

// Where the private socket folder goes: the user's runtime folder, else the temporary one; /tmp
// when either would make the socket's path longer than a socket address holds (108 bytes).
QString socketParent() {
    QString parent = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (parent.isEmpty() || !QDir(parent).exists()) parent = QDir::tempPath();
    const QString longest = parent + "/arranzo-demo-XXXXXX/mux.sock";
    return longest.toLocal8Bit().size() < 100 ? parent : QStringLiteral("/tmp");
}

}  // namespace

SimulatedDemoPhone::Places SimulatedDemoPhone::installed() {
    return {gridmoor::programDirectory() / "arranzo-phone-sim", LaunchMode::demoPhone(),
            gridmoor::AppFolders::demoPhoneState()};
}

DemoSetup SimulatedDemoPhone::setup(const std::string& address, const Places& places) {
    return {std::make_shared<gridmoor::IdeviceTransport>(address),
            std::make_shared<gridmoor::FileBackupStore>(places.state / "Backups"),
            std::make_shared<gridmoor::IconCache>(places.state / "Icons"),
            // The demo phone's apps are looked up in the App Store answer saved with it: nothing
            // leaves the machine for a phone that is not there.
            fixtureGenreSource(places.phone),
            gridmoor::ChoicesFile(places.state / "choices.json")};
}

SimulatedDemoPhone::SimulatedDemoPhone(Places places, std::chrono::milliseconds startLimit, QObject* parent)
    : QObject(parent), places_(std::move(places)), startLimit_(startLimit) {
    startTimer_.setSingleShot(true);
    QObject::connect(&startTimer_, &QTimer::timeout, this, [this] {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(startLimit_).count();
        end(gridmoor::formatText(gridmoor::tr("The simulated iPhone didn’t answer within %1 seconds."), {gridmoor::numberText(seconds)}));
    });
}

SimulatedDemoPhone::~SimulatedDemoPhone() { stop(); }

qint64 SimulatedDemoPhone::processId() const { return process_ ? process_->processId() : 0; }

void SimulatedDemoPhone::start(std::function<void(DemoSetup)> ready, std::function<void(std::string)> ended) {
    stop();
    onReady_ = std::move(ready);
    onEnded_ = std::move(ended);
    ready_ = false;
    output_.clear();
    errors_.clear();
    const auto later = [this](std::string why) {
        QTimer::singleShot(0, this, [this, why = std::move(why)] { end(why); });
    };
    std::error_code missing;
    if (!std::filesystem::is_regular_file(places_.program, missing)) {
        return later(gridmoor::formatText(gridmoor::tr("The simulated iPhone isn’t installed: %1 is missing."), {places_.program.string()}));
    }
    if (!std::filesystem::is_directory(places_.phone, missing)) {
        return later(gridmoor::formatText(gridmoor::tr("The demo iPhone’s Home Screen isn’t installed: %1 is missing."), {places_.phone.string()}));
    }
    // The socket lies in a folder only this user can enter, so no one else reaches the phone.
    socketFolder_ = std::make_unique<QTemporaryDir>(socketParent() + "/arranzo-demo-XXXXXX");
    if (!socketFolder_->isValid()) return later(socketFolder_->errorString().toStdString());

    process_ = new QProcess(this);
    QObject::connect(process_, &QProcess::readyReadStandardOutput, this, [this] { readOutput(); });
    QObject::connect(process_, &QProcess::readyReadStandardError, this, [this] {
        errors_ += process_->readAllStandardError();
        if (errors_.size() > 4096) errors_ = errors_.right(4096);
    });
    QObject::connect(process_, &QProcess::finished, this, [this] { finished(); });
    QObject::connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            end(gridmoor::formatText(gridmoor::tr("The simulated iPhone couldn’t be started: %1"), {process_->errorString().toStdString()}));
        }
    });
    const QStringList arguments = {"--socket", socketFolder_->filePath("mux.sock"),
                                   "--state", QString::fromStdString(places_.state.string()),
                                   "--phone", QString::fromStdString(places_.phone.string()),
                                   "--persist"};
    startTimer_.start(startLimit_);
    process_->start(QString::fromStdString(places_.program.string()), arguments);
}

void SimulatedDemoPhone::readOutput() {
    output_ += process_->readAllStandardOutput();
    if (ready_) {
        output_.clear();  // the simulator says nothing more unless given commands
        return;
    }
    const qsizetype newline = output_.indexOf('\n');
    if (newline < 0) return;
    const std::string line = output_.left(newline).trimmed().toStdString();
    output_.clear();
    if (!line.starts_with("UNIX:")) return end(gridmoor::formatText(gridmoor::tr("The simulated iPhone said something unexpected: %1"), {line}));
    ready_ = true;
    startTimer_.stop();
    DemoSetup setup;
    try {
        setup = SimulatedDemoPhone::setup(line, places_);
    } catch (const std::exception& e) {
        return end(e.what());
    }
    if (auto ready = std::exchange(onReady_, nullptr)) ready(std::move(setup));
}

void SimulatedDemoPhone::finished() {
    std::string why = lastLine(errors_);
    if (why.empty()) why = gridmoor::tr("The simulated iPhone stopped.");
    end(why);
}

void SimulatedDemoPhone::end(std::string why) {
    auto ended = std::exchange(onEnded_, nullptr);
    stop();
    if (ended) ended(std::move(why));
}

void SimulatedDemoPhone::stop() {
    startTimer_.stop();
    onReady_ = nullptr;
    onEnded_ = nullptr;
    if (QProcess* process = std::exchange(process_, nullptr)) {
        process->disconnect(this);  // its end is this call's doing: nothing to tell
        if (process->state() != QProcess::NotRunning) {
            process->closeWriteChannel();  // the simulator's cue to close its phones and end
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(1000);
            }
        }
        process->deleteLater();
    }
    socketFolder_.reset();
}

}  // namespace arranzo
