// Arranzo: start-up, then one window on the controller of the launch mode. With
// "--snapshot-dir=DIR" it writes the preview of the first layout read into DIR and ends,
// needing no display.

#include <QApplication>
#include <QLabel>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <cstdlib>
#include <iostream>

#include "Controller/Assembly.hpp"
#include "Controller/QtScheduler.hpp"
#include "Diagnostics/PreviewSnapshotter.hpp"
#include "Launch/Startup.hpp"
#include "Views/PhonePreviewView.hpp"
#include "Views/Theme.hpp"
#include "Views/Typography.hpp"

using namespace arranzo;

namespace {

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// The window until the connection screen exists: the phone's layout (or the proposed one) in
// the preview, editable, and a line saying where the connection stands.
class PreviewWindow : public WindowBackground {
public:
    explicit PreviewWindow(ConnectionModel& model) : model_(model), preview_(model.icons(), PhonePreviewView::defaultScale) {
        auto* column = new QVBoxLayout(this);
        status_.setAlignment(Qt::AlignCenter);
        status_.setPalette(Theme::palette());
        column->addWidget(&preview_, 1);
        column->addWidget(&status_);
        preview_.setEditing(PreviewEditing{
            [this](const std::string& id, const gridmoor::DropTarget& target) { return model_.moveApp(id, target); },
            [this](const gridmoor::FolderPath& path, const std::string& name) { model_.renameFolder(path, name); }});
        QObject::connect(&model_, &ConnectionModel::changed, this, [this] { refresh(); });
        resize(720, 800);
        refresh();
    }

private:
    void refresh() {
        const Phase& phase = model_.phase();
        if (phase.kind == Phase::Case::ready) {
            const gridmoor::IconState& shown = model_.pendingTarget() ? *model_.pendingTarget() : phase.snapshot->layout;
            if (!(shown == preview_.iconState())) preview_.setIconState(shown);
        }
        QString line;
        switch (phase.kind) {
            case Phase::Case::searching: line = "Looking for your iPhone…"; break;
            case Phase::Case::choosing: line = "Choose your iPhone."; break;
            case Phase::Case::connecting: line = "Connecting…"; break;
            case Phase::Case::reading: line = "Reading your Home Screen…"; break;
            case Phase::Case::ready: line = QString::fromStdString(phase.snapshot->deviceName); break;
            case Phase::Case::failed: line = QString::fromStdString(phase.message); break;
        }
        if (model_.editMessage()) line = QString::fromStdString(*model_.editMessage());
        status_.setText(line);
    }

    ConnectionModel& model_;
    PhonePreviewView preview_;
    QLabel status_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const bool snapshotRun = LaunchMode::value("--snapshot-dir", arguments).has_value();
    // A snapshot run draws offscreen by itself when there is no display to draw on.
    if (snapshotRun && !hasDisplay() && !std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName("Arranzo");
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(Theme::palette());
    Typography::ensureLoaded();
    QApplication::setFont(Typography::systemFont(13));

    const Startup startup = startUp(arguments);
    if (startup.exitStatus) return *startup.exitStatus;

    QtScheduler scheduler;
    std::optional<SnapshotHook> hook;
    auto modelRef = std::make_shared<ConnectionModel*>(nullptr);
    if (const auto& directory = LaunchMode::snapshotDirectory()) {
        hook = SnapshotHook{*directory,
                            [modelRef](const std::filesystem::path& to, const LayoutSnapshot& snapshot, gridmoor::DeviceSession& session) {
                                PreviewSnapshotter::write(snapshot, *(*modelRef)->icons(),
                                                          [&session](const std::string& id) { return session.iconPNG(id); }, to);
                            },
                            [] { QMetaObject::invokeMethod(qApp, [] { QApplication::exit(0); }, Qt::QueuedConnection); }};
    }
    const auto model = makeModel(startup.mode, arguments, scheduler, hook);
    *modelRef = model.get();

    std::unique_ptr<PreviewWindow> window;
    if (hook) {
        // No one would see a failure: say it and end.
        QObject::connect(model.get(), &ConnectionModel::changed, [&model] {
            if (model->phase().kind != Phase::Case::failed) return;
            std::cerr << "arranzo: " << model->phase().message << '\n';
            QApplication::exit(1);
        });
    } else {
        window = std::make_unique<PreviewWindow>(*model);
        window->setWindowTitle("Arranzo");
        window->show();
    }
    model->start();
    const int status = QApplication::exec();
    window.reset();
    return status;
}
