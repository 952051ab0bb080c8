// From the command to the pending target, on the demo phone through the fixture transport, as
// a window runs it: the Qt scheduler, a worker, the event loop. Genres and icons are already
// cached, as on every run after the first. Targets on two cores: organising by purpose under
// 30 ms, by colour under 150 ms.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThreadPool>

#include <stdexcept>

#include "AppCatalog/GenreCache.hpp"
#include "Controller/Assembly.hpp"
#include "Controller/QtScheduler.hpp"
#include "Files/Files.hpp"
#include "Safety/Backup.hpp"

using arranzo::WindowController;

namespace {

const std::filesystem::path demo = std::filesystem::path(ARRANZO_SOURCE_DIR) / "fixtures";

// One window's controller on the demo phone, read and shown, its caches filled.
struct Window {
    std::filesystem::path scratch = std::filesystem::temp_directory_path() / "arranzo-controller-bench";
    arranzo::QtScheduler scheduler;
    std::unique_ptr<arranzo::IconLibrary> icons;
    std::unique_ptr<WindowController> model;

    Window() {
        std::filesystem::remove_all(scratch);
        auto genreCache = std::make_shared<gridmoor::GenreCache>(scratch / "genres");
        // The lookup answers from the saved App Store answer, for the apps asked about only, as
        // the service does; apps the store does not know are asked about on every run.
        const gridmoor::GenreMap answer = arranzo::fixtureGenreSource(demo)({}, {});
        arranzo::GenreSource genres = [genreCache, answer](const std::vector<std::string>& ids, const arranzo::GenreRequest&) {
            return genreCache->genres(ids, [&](const std::vector<std::string>& missing) {
                gridmoor::GenreMap found;
                for (const std::string& id : missing) {
                    if (const auto it = answer.find(id); it != answer.end()) found.insert(*it);
                }
                return found;
            });
        };
        auto iconCache = std::make_shared<gridmoor::IconCache>(scratch / "icons");
        icons = std::make_unique<arranzo::IconLibrary>(iconCache, scheduler);
        model = std::make_unique<WindowController>(
            WindowController::Collaborators{std::make_shared<arranzo::FixtureTransport>(demo, arranzo::FixtureTransport::Device::connected),
                                           std::make_shared<gridmoor::FileBackupStore>(scratch / "backups"), icons.get(), genres, {}, {}},
            scheduler);
        // Answered as the window's question card would be, or the first organise by purpose only
        // asks; the lookup here is the saved answer, so nothing leaves the machine.
        model->organizer().setStoreLookup(true);
        model->connection().start();
        spin([&] { return model->connection().phase().kind == arranzo::Phase::Case::ready && !model->busy(); });
        QThreadPool::globalInstance()->waitForDone();  // the icons, through the cache
        organize(false);
        organize(true);
    }
    ~Window() {
        model.reset();
        icons.reset();
        QThreadPool::globalInstance()->waitForDone();
        std::filesystem::remove_all(scratch);
    }

    template <typename Done>
    static void spin(Done done) {
        while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }

    void organize(bool byColor) {
        model->editor().clearPending();
        byColor ? model->organizer().organizeByColor() : model->organizer().organize();
        spin([&] { return !model->busy(); });
        if (!model->editor().pendingTarget()) throw std::runtime_error("no target");
    }
};

std::unique_ptr<Window> theWindow;  // made in main, after the application object, and gone before it

Window& window() {
    if (!theWindow) theWindow = std::make_unique<Window>();
    return *theWindow;
}

void BM_OrganizeByPurpose(benchmark::State& state) {
    for (auto _ : state) window().organize(false);
}
BENCHMARK(BM_OrganizeByPurpose)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_OrganizeByColor(benchmark::State& state) {
    for (auto _ : state) window().organize(true);
}
BENCHMARK(BM_OrganizeByColor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow.reset();
    return 0;
}
