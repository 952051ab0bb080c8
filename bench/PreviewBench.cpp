// Painting the phone preview and writing the demo phone's snapshots, offscreen at scale 1.
// Targets: under 4 ms (median) to paint one full page with its dock and status bar, and under
// 400 ms to write every snapshot of the demo phone.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "Controller/FixtureSource.hpp"
#include "Controller/QtScheduler.hpp"
#include "Diagnostics/PreviewSnapshotter.hpp"
#include "Views/Preview/PhonePreviewView.hpp"

namespace {

const std::filesystem::path demo = std::filesystem::path(ARRANZO_SOURCE_DIR) / "fixtures";
const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "arranzo-preview-bench";

// The demo phone's page with the most items, its icons loaded.
void BM_PaintPage(benchmark::State& state) {
    arranzo::QtScheduler scheduler;
    arranzo::IconLibrary icons(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
    const arranzo::LayoutSnapshot snapshot = arranzo::FixtureSource::snapshot(demo);
    icons.loadSynchronously(snapshot.layout.allBundleIds(), gridmoor::IconCache::oneByOne(arranzo::FixtureSource::iconFetch(demo / "icons")));
    arranzo::PhonePreviewView view(&icons, 1.0);
    view.setIconState(snapshot.layout);
    view.resize(view.sizeHint());
    std::size_t fullest = 0;
    for (std::size_t p = 1; p < snapshot.layout.lists.size(); ++p) {
        if (snapshot.layout.lists[p].size() > snapshot.layout.lists[fullest].size()) fullest = p;
    }
    view.showPage(static_cast<int>(fullest) - 1);
    QImage image(view.phone()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        view.phone()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["items"] = static_cast<double>(snapshot.layout.lists[fullest].size());
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Every page and the first folder of the demo phone, icons from the cache, to PNG files.
void BM_WriteDemoSnapshots(benchmark::State& state) {
    const arranzo::LayoutSnapshot snapshot = arranzo::FixtureSource::snapshot(demo);
    const auto fetch = gridmoor::IconCache::oneByOne(arranzo::FixtureSource::iconFetch(demo / "icons"));
    for (auto _ : state) {
        arranzo::QtScheduler scheduler;
        arranzo::IconLibrary icons(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
        arranzo::PreviewSnapshotter::write(snapshot, icons, fetch, scratch / "snapshots");
    }
}
BENCHMARK(BM_WriteDemoSnapshots)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(scratch);
    return 0;
}
