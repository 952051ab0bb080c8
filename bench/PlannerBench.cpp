// Composing a plan and one editor move on a 15-page phone (about 600 apps) and on ten
// times that. Target: under 1 ms for 15 pages on one core, growing linearly. And the plan
// of a 15-page phone kept within its pages, which composes it a dozen times.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "Planner/Composer.hpp"
#include "Planner/LayoutEditor.hpp"
#include "Planner/PageBudget.hpp"
#include "SyntheticLayout.hpp"

using namespace gridmoor;

namespace {

void pageArgs(benchmark::internal::Benchmark* b) {
    b->Arg(15)->Arg(150)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// A plan in the shape organising makes: groups of apps on pages of their own, a folder,
// and the rest left to the archive folder.
std::vector<LayoutUnit> plan(const IconState& layout) {
    std::vector<std::string> ids = Composer::movableBundleIds(layout);
    std::vector<LayoutUnit> units;
    const std::size_t group = std::max<std::size_t>(ids.size() / 6, 1);
    for (std::size_t start = 0; start + group <= ids.size() * 5 / 6; start += group) {
        units.push_back(LayoutUnit::newPage());
        units.push_back(LayoutUnit::apps({ids.begin() + static_cast<std::ptrdiff_t>(start),
                                          ids.begin() + static_cast<std::ptrdiff_t>(start + group)}));
    }
    units.push_back(LayoutUnit::folder("Dev", {ids.end() - 12, ids.end() - 2}));
    return units;
}

void BM_Compose(benchmark::State& state) {
    const IconState layout = bench::syntheticLayout(static_cast<int>(state.range(0)));
    const auto units = plan(layout);
    const Composer composer{HomeScreenGeometry::iPhone, "Archive"};
    for (auto _ : state) {
        IconState target = composer.compose(units, layout);
        benchmark::DoNotOptimize(target.lists.data());
    }
    state.counters["apps"] = static_cast<double>(layout.allBundleIds().size());
    state.SetComplexityN(static_cast<std::int64_t>(layout.allBundleIds().size()));
}
BENCHMARK(BM_Compose)->Apply(pageArgs);

// The same plan kept within the phone's 15 pages: its loose apps need more, so each group
// keeps as many loose as fit and the rest go into folders, found by composing again.
void BM_ComposeWithinPages(benchmark::State& state) {
    const IconState layout = bench::syntheticLayout(static_cast<int>(state.range(0)));
    const auto units = plan(layout);
    const Composer composer{HomeScreenGeometry::iPhone, "Archive"};
    auto groups = std::make_shared<std::unordered_map<std::string, std::string>>();  // as the purpose plan names them
    for (std::size_t u = 0; u < units.size(); ++u) {
        if (const auto* run = std::get_if<LayoutUnit::Apps>(&units[u].unit)) {
            for (const std::string& id : run->bundleIds) groups->emplace(id, "Group " + std::to_string(u));
        }
    }
    const Gathering gathering{[groups](const std::string& id) { return groups->at(id); }, false};
    for (auto _ : state) {
        IconState target = composeWithinPages(composer, units, layout, gathering);
        benchmark::DoNotOptimize(target.lists.data());
    }
    state.counters["apps"] = static_cast<double>(layout.allBundleIds().size());
    state.counters["pages"] = static_cast<double>(composeWithinPages(composer, units, layout, gathering).pages().size());
}
BENCHMARK(BM_ComposeWithinPages)->Arg(15)->Unit(benchmark::kMillisecond);

void BM_Move(benchmark::State& state) {
    const IconState layout = bench::syntheticLayout(static_cast<int>(state.range(0)));
    // An app deep in the layout, into a folder on the first page.
    const std::string app = *layout.lists.back()[3].bundleId();
    const DropTarget target{DropTarget::Folder{{1, 20}, 0}};
    for (auto _ : state) {
        IconState moved = LayoutEditor::move(app, target, layout, HomeScreenGeometry::iPhone);
        benchmark::DoNotOptimize(moved.lists.data());
    }
    state.counters["apps"] = static_cast<double>(layout.allBundleIds().size());
    state.SetComplexityN(static_cast<std::int64_t>(layout.allBundleIds().size()));
}
BENCHMARK(BM_Move)->Apply(pageArgs);

}  // namespace

BENCHMARK_MAIN();
