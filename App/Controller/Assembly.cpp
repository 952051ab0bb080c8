#include "Controller/Assembly.hpp"

#include <QCoreApplication>
#include <QThread>

#include "AppCatalog/ITunesLookup.hpp"
#include "Controller/DemoPhone.hpp"
#include "Controller/FixtureSource.hpp"
#include "Controller/FixtureTransport.hpp"
#include "DeviceKit/IdeviceTransport.hpp"
#include "Files/Files.hpp"
#include "DeviceKit/DeviceTransport.hpp"
#include "Safety/Backup.hpp"

namespace arranzo {

GenreSource fixtureGenreSource(const std::filesystem::path& directory) {
    return [file = directory / "itunes-lookup.json"](const std::vector<std::string>&, const GenreRequest&) {
        return gridmoor::parseLookupResponse(gridmoor::readFile(file.string()));
    };
}

std::filesystem::path fixtureBackupDirectory() { return std::filesystem::temp_directory_path() / "Arranzo-fixture-backups"; }

std::unique_ptr<WindowController> makeModel(const LaunchMode& mode, const std::vector<std::string>& arguments, Scheduler& scheduler,
                                           std::optional<SnapshotHook> snapshot) {
    if (const QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread()) {
        qFatal("The controller was made off the UI thread; it lives there only.");
    }
    WindowController::Collaborators collaborators;
    std::shared_ptr<gridmoor::IconCache> iconCache;
    if (mode.isFixture()) {
        collaborators.transport = std::make_shared<FixtureTransport>(mode.directory(), LaunchMode::fixtureDevice(arguments));
        iconCache = std::make_shared<gridmoor::IconCache>(FixtureSource::cacheDirectory());
        collaborators.backupStore = std::make_shared<gridmoor::FileBackupStore>(fixtureBackupDirectory());
        collaborators.genreSource = fixtureGenreSource(mode.directory());
        // A stand-in phone's lessons are not the user's.
        collaborators.choices = gridmoor::ChoicesFile(std::filesystem::temp_directory_path() / "Arranzo-fixture-choices.json");
    } else {
        collaborators.transport = std::make_shared<gridmoor::IdeviceTransport>();
        iconCache = std::make_shared<gridmoor::IconCache>(gridmoor::IconCache::defaultDirectory());
        collaborators.backupStore = std::make_shared<gridmoor::FileBackupStore>(gridmoor::FileBackupStore::defaultDirectory());
        collaborators.genreSource = OrganizeController::defaultGenreSource();
        collaborators.choices = gridmoor::ChoicesFile(gridmoor::ChoicesFile::defaultPath());
    }
    auto icons = std::make_unique<IconLibrary>(std::move(iconCache), scheduler);
    collaborators.icons = icons.get();
    collaborators.snapshot = std::move(snapshot);
    const bool fixture = mode.isFixture();
    auto model = std::make_unique<WindowController>(std::move(collaborators), scheduler);
    // A fixture's App Store answer is a file beside it: nothing leaves the machine, nothing to ask.
    if (fixture) model->organizer().setStoreLookup(true);
    // A fixture launch is already a stand-in phone; a normal one may offer the demo iPhone.
    if (!fixture) model->demoPhone().setDemoLauncher(std::make_shared<SimulatedDemoPhone>());
    icons.release()->setParent(model.get());  // lives exactly as long as the controller
    return model;
}

}  // namespace arranzo
