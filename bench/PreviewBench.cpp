// Painting the phone preview and writing the demo phone's snapshots, offscreen at scale 1.
// Targets: under 4 ms (median) to paint one full page with its dock and status bar, under
// 400 ms to write every snapshot of the demo phone, under 16 ms to paint All Pages of a full
// phone and under 8 ms for one frame of a drag over it; each with the gradient (argument 0) and
// with the demo phone's wallpaper (1). Taking the wallpaper in (checked, decoded, made as small
// as drawn and kept) is measured too.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>

#include "Controller/FixtureSource.hpp"
#include "Controller/QtScheduler.hpp"
#include "Diagnostics/PreviewSnapshotter.hpp"
#include "Files/Files.hpp"
#include "Views/Preview/AllPagesView.hpp"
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
    if (state.range(0) != 0) icons.loadWallpaperSynchronously("bench", [] { return arranzo::FixtureSource::wallpaper(demo); });
    arranzo::PhonePreviewView view(&icons, 1.0);
    view.setIconState(snapshot.layout, gridmoor::HomeScreenGeometry::iPhone);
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
BENCHMARK(BM_PaintPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The phone's wallpaper taken in, as at every connection: checked, decoded, scaled and kept.
void BM_TakeInWallpaper(benchmark::State& state) {
    arranzo::QtScheduler scheduler;
    arranzo::IconLibrary icons(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
    const gridmoor::Bytes png = arranzo::FixtureSource::wallpaper(demo);
    int phone = 0;
    for (auto _ : state) {
        icons.loadWallpaperSynchronously("bench-" + std::to_string(phone++ % 2), [&] { return png; });
        benchmark::DoNotOptimize(icons.wallpaper());
    }
    state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_TakeInWallpaper)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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

// A full phone: 15 pages of 24 icons (10 of them folders of 9), the dock of 4; every icon one of
// the demo phone's images, so that the painting copies real pixels.
struct FullPhone {
    arranzo::QtScheduler scheduler;
    arranzo::IconLibrary icons{std::make_shared<gridmoor::IconCache>(scratch / "full-icons"), scheduler};
    gridmoor::IconState layout;

    FullPhone() {
        std::vector<std::string> images;
        for (const auto& entry : std::filesystem::directory_iterator(demo / "icons")) images.push_back(entry.path().stem().string());
        std::sort(images.begin(), images.end());
        int n = 0;
        const auto app = [&] {
            const std::string id = "com.example.full.app" + std::to_string(n++);
            return gridmoor::plist::Value(gridmoor::plist::Dictionary{{"bundleIdentifier", id}, {"displayName", "App " + std::to_string(n)}});
        };
        gridmoor::plist::Array dock, top;
        for (int i = 0; i < 4; ++i) dock.push_back(app());
        top.push_back(dock);
        int folders = 0;
        for (int p = 0; p < 15; ++p) {
            gridmoor::plist::Array page;
            for (int i = 0; i < 24; ++i) {
                if (i == 23 && folders < 10) {
                    gridmoor::plist::Array inside;
                    for (int k = 0; k < 9; ++k) inside.push_back(app());
                    page.push_back(gridmoor::plist::Dictionary{{"listType", "folder"}, {"displayName", "Folder " + std::to_string(++folders)},
                                                               {"iconLists", gridmoor::plist::Array{inside}}});
                } else {
                    page.push_back(app());
                }
            }
            top.push_back(page);
        }
        layout = gridmoor::IconState::fromPlistObject(top);
        icons.loadSynchronously(layout.allBundleIds(), gridmoor::IconCache::oneByOne([&](const std::string& id) {
            const std::size_t k = std::stoul(id.substr(id.rfind("app") + 3)) % images.size();
            return gridmoor::readFile((demo / "icons" / (images[k] + ".png")).string());
        }));
    }
};

// Every page side by side at scale 1, three to a row, and the dock: one whole paint.
void BM_PaintAllPages(benchmark::State& state) {
    FullPhone phone;
    if (state.range(0) != 0) phone.icons.loadWallpaperSynchronously("bench", [] { return arranzo::FixtureSource::wallpaper(demo); });
    arranzo::AllPagesView view(&phone.icons, 1.0);
    view.setIconState(phone.layout, gridmoor::HomeScreenGeometry::iPhone);
    view.resize(1300, view.heightForWidth(1300));
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["pages"] = 15;
}
BENCHMARK(BM_PaintAllPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One frame of a drag of three apps over All Pages: the pointer moves a little and the window's
// visible part (1300 × 700 pixels) is painted again.
void BM_DragFrameOverAllPages(benchmark::State& state) {
    FullPhone phone;
    arranzo::AllPagesView view(&phone.icons, 1.0);
    view.setIconState(phone.layout, gridmoor::HomeScreenGeometry::iPhone);
    view.resize(1300, view.heightForWidth(1300));
    view.setEditing(arranzo::AllPagesView::Editing{[](const auto&, const auto&) { return true; }, [](const auto&, const auto&) { return true; },
                                                   [](auto, auto) { return true; }});
    view.setSelection({"com.example.full.app10", "com.example.full.app11", "com.example.full.app40"});
    const QPointF from = view.iconRect(1, 6).center();
    view.pressAt(from, Qt::NoModifier);
    view.moveTo(from + QPointF(40, 40));
    const QRect visible(0, 0, 1300, 700);
    QImage image(visible.size(), QImage::Format_ARGB32_Premultiplied);
    double step = 0;
    for (auto _ : state) {
        step = step > 600 ? 0 : step + 7;
        view.moveTo(from + QPointF(40 + step, 40 + step / 3));
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(visible));
        benchmark::DoNotOptimize(image.bits());
    }
    view.releaseAt(from);
}
BENCHMARK(BM_DragFrameOverAllPages)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
