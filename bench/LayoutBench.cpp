// Layout model costs on a 15-page phone (about 600 apps) and on ten times that.
// Target: each under 1 ms for 15 pages on one core, growing no faster than linearly.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "LayoutModel/LayoutDiff.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "SyntheticLayout.hpp"

using namespace gridmoor;

namespace {

// This machine shares its cores, so the minimum over repetitions (--benchmark_repetitions)
// is the steadiest figure; the median is reported beside it.
void pageArgs(benchmark::internal::Benchmark* b) {
    b->Arg(15)->Arg(150)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

void setApps(benchmark::State& state, const IconState& layout) {
    state.counters["apps"] = static_cast<double>(layout.allBundleIds().size());
    state.SetComplexityN(static_cast<std::int64_t>(layout.allBundleIds().size()));
}

// The phone's read-back of `layout` after a few changes: two apps swapped, one moved.
IconState readBack(IconState layout) {
    std::swap(layout.lists[1][1], layout.lists[1][2]);
    IconItem moved = layout.lists[2][3];
    layout.lists[2].erase(layout.lists[2].begin() + 3);
    layout.lists[3].push_back(moved);
    return layout;
}

void BM_ParseAndSerialize(benchmark::State& state) {
    const IconState layout = bench::syntheticLayout(static_cast<int>(state.range(0)));
    const Bytes bytes = layout.serialize();
    for (auto _ : state) {
        IconState parsed = IconState::parse(bytes);
        Bytes written = parsed.serialize();
        benchmark::DoNotOptimize(written.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    setApps(state, layout);
}
BENCHMARK(BM_ParseAndSerialize)->Apply(pageArgs);

void BM_Parse(benchmark::State& state) {
    const IconState layout = bench::syntheticLayout(static_cast<int>(state.range(0)));
    const Bytes bytes = layout.serialize();
    for (auto _ : state) {
        IconState parsed = IconState::parse(bytes);
        benchmark::DoNotOptimize(parsed.lists.data());
    }
    setApps(state, layout);
}
BENCHMARK(BM_Parse)->Apply(pageArgs);

void BM_Serialize(benchmark::State& state) {
    const IconState layout = bench::syntheticLayout(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Bytes written = layout.serialize();
        benchmark::DoNotOptimize(written.data());
    }
    setApps(state, layout);
}
BENCHMARK(BM_Serialize)->Apply(pageArgs);

void BM_PlacementsAndDiff(benchmark::State& state) {
    const IconState expected = bench::syntheticLayout(static_cast<int>(state.range(0)));
    const IconState actual = readBack(expected);
    for (auto _ : state) {
        LayoutDiff diff(expected, actual);
        benchmark::DoNotOptimize(diff.moved.data());
    }
    setApps(state, expected);
}
BENCHMARK(BM_PlacementsAndDiff)->Apply(pageArgs);

void BM_Preflight(benchmark::State& state) {
    const IconState original = bench::syntheticLayout(static_cast<int>(state.range(0)));
    const IconState target = readBack(original);
    for (auto _ : state) {
        auto violations = WritePreflight::check(original, target, HomeScreenGeometry::iPhone);
        benchmark::DoNotOptimize(violations.data());
    }
    setApps(state, original);
}
BENCHMARK(BM_Preflight)->Apply(pageArgs);

}  // namespace

BENCHMARK_MAIN();
