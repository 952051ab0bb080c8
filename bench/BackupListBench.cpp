// Opening "Restore from Backup" on a long list: the card made, laid out and drawn offscreen with
// 2 000 backups, as after years of applies. Target: under 300 ms (median), and under 20 MB more
// memory while it is open ("rss_growth_mb", measured on the first opening).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <fstream>
#include <unistd.h>

#include "Views/Cards/BackupListView.hpp"

namespace {

std::vector<gridmoor::Backup> backups(int count) {
    std::vector<gridmoor::Backup> list;
    const auto newest = std::chrono::milliseconds(1'765'000'000'000);
    for (int i = 0; i < count; ++i) {
        // Newest first, a few minutes apart, some in the same minute.
        const auto when = newest - std::chrono::seconds(i * 97);
        list.push_back({std::filesystem::path("/backups") / ("IconState-" + std::to_string(i) + ".plist"), gridmoor::BackupDate(when),
                        15'000 + i, std::nullopt, std::nullopt});
    }
    return list;
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void open(const std::vector<gridmoor::Backup>& list) {
    arranzo::BackupListView card(list, 0, [](int) {}, [](const gridmoor::Backup&) {}, [](const gridmoor::Backup&) {}, [] {});
    card.resize(card.width(), card.sizeHint().height());
    card.show();
    QCoreApplication::processEvents();
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    card.render(&image);
    benchmark::DoNotOptimize(image.bits());
}

void BM_OpenBackupList(benchmark::State& state) {
    const auto list = backups(static_cast<int>(state.range(0)));
    double growth = 0;
    {
        const double before = residentMegabytes();
        arranzo::BackupListView card(list, 0, [](int) {}, [](const gridmoor::Backup&) {}, [](const gridmoor::Backup&) {}, [] {});
        card.show();
        QCoreApplication::processEvents();
        QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
        card.render(&image);
        growth = residentMegabytes() - before;
    }
    for (auto _ : state) open(list);
    state.counters["rss_growth_mb"] = growth;
}
BENCHMARK(BM_OpenBackupList)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
