// Icon palettes and the colour order. Targets: the demo phone sorted in under 150 ms on one
// core, and our k-means at least as fast as OpenCV's on the same points (k = 4, 4 attempts,
// k-means++ centres), measured side by side in this run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "ColorSort/ColorSorter.hpp"
#include "Files/Files.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "Planner/Composer.hpp"

#ifdef ARRANZO_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

using namespace gridmoor;

namespace {

const std::filesystem::path demo = std::filesystem::path(ARRANZO_SOURCE_DIR) / "fixtures";

void minStatistic(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond);
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

Bitmap icon(const std::string& id) { return *Bitmap::fromPNG(readFile((demo / "icons" / (id + ".png")).string())); }

// The points k-means sees for one icon: its 64 × 64 thumbnail's opaque pixels.
std::vector<RGB> points() {
    const Bitmap thumbnail = icon("com.burbn.instagram").downscaled(IconPalette::thumbnailSize);
    std::vector<RGB> out;
    for (std::size_t i = 0; i < thumbnail.rgba.size(); i += 4) {
        if (thumbnail.rgba[i + 3] > IconPalette::alphaThreshold) {
            out.push_back({thumbnail.rgba[i] / 255.0, thumbnail.rgba[i + 1] / 255.0, thumbnail.rgba[i + 2] / 255.0});
        }
    }
    return out;
}

void BM_Palette(benchmark::State& state) {
    const Bitmap source = icon("com.burbn.instagram");
    const Bitmap bitmap = state.range(0) == 180 ? source : source.downscaled(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(IconPalette::extract(bitmap));
}
BENCHMARK(BM_Palette)->Arg(180)->Arg(1024)->Apply(minStatistic);

void BM_SortDemoPhone(benchmark::State& state) {
    const IconState layout = decodeLayout(readFile((demo / "current_raw.json").string()));
    const std::vector<std::string> order = Composer::movableBundleIds(layout);
    std::unordered_map<std::string, Bytes> pngs;  // read once: the benchmark is decoding and sorting
    for (const std::string& id : order) {
        try {
            pngs[id] = readFile((demo / "icons" / (id + ".png")).string());
        } catch (const FileError&) {
        }
    }
    for (auto _ : state) {
        const ColorSortResult result = ColorSorter::sort(
            order,
            [&](const std::string& id) -> std::optional<Bytes> {
                const auto found = pngs.find(id);
                return found == pngs.end() ? std::nullopt : std::optional<Bytes>(found->second);
            },
            nullptr);
        benchmark::DoNotOptimize(result.background.data());
    }
    state.counters["apps"] = static_cast<double>(order.size());
}
BENCHMARK(BM_SortDemoPhone)->Apply(minStatistic);

void BM_KMeansOurs(benchmark::State& state) {
    const std::vector<RGB> data = points();
    for (auto _ : state) benchmark::DoNotOptimize(KMeans::run(data, 4, 4, 0));
    state.counters["points"] = static_cast<double>(data.size());
}
BENCHMARK(BM_KMeansOurs)->Apply(minStatistic);

#ifdef ARRANZO_HAVE_OPENCV
void BM_KMeansOpenCV(benchmark::State& state) {
    const std::vector<RGB> data = points();
    cv::Mat samples(static_cast<int>(data.size()), 3, CV_32F);
    for (std::size_t i = 0; i < data.size(); ++i) {
        samples.at<float>(static_cast<int>(i), 0) = static_cast<float>(data[i].r);
        samples.at<float>(static_cast<int>(i), 1) = static_cast<float>(data[i].g);
        samples.at<float>(static_cast<int>(i), 2) = static_cast<float>(data[i].b);
    }
    cv::setNumThreads(1);
    cv::setRNGSeed(0);
    for (auto _ : state) {
        cv::Mat labels, centers;
        const double compactness = cv::kmeans(samples, 4, labels,
                                              cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 100, 0.0), 4,
                                              cv::KMEANS_PP_CENTERS, centers);
        benchmark::DoNotOptimize(compactness);
    }
    state.counters["points"] = static_cast<double>(data.size());
}
BENCHMARK(BM_KMeansOpenCV)->Apply(minStatistic);
#endif

}  // namespace

BENCHMARK_MAIN();
