// The device path against the simulated phone on loopback, TLS included: open the demo phone,
// read its layout and fetch every icon in one batch over the one service connection, as the
// preview does on a first run. Reports the whole round and the time per icon.
//   build/bin/DeviceBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "DeviceKit/IdeviceTransport.hpp"
#include "LayoutModel/IconState.hpp"
#include "Safety/Backup.hpp"
#include "Safety/LayoutApplier.hpp"
#include "support/PhoneSimProcess.hpp"
#include "support/ScratchDir.hpp"

namespace {

struct Simulator {
    Simulator() : state("device-bench"), process(state.path()) {
        ::setenv("USBMUXD_SOCKET_ADDRESS", process.muxAddress().c_str(), 1);
    }
    gridmoor::test::ScratchDir state;
    gridmoor::test::PhoneSimProcess process;
};

Simulator& simulator() {
    static Simulator instance;
    return instance;
}

void OpenReadAndFetchEveryIcon(benchmark::State& state) {
    simulator();
    gridmoor::IdeviceTransport transport;
    const std::string udid = transport.listDevices().at(0).udid;
    std::size_t icons = 0;
    for (auto _ : state) {
        auto session = transport.open(udid);
        const auto layout = gridmoor::IconState::parse(session->readIconState("2"));
        const auto results = session->iconPNGs(layout.allBundleIds());  // one batch, as the icon library asks
        icons = results.size();
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["icons"] = static_cast<double>(icons);
    state.counters["per_icon"] = benchmark::Counter(static_cast<double>(icons), benchmark::Counter::kIsIterationInvariantRate |
                                                                                    benchmark::Counter::kInvert);
}
BENCHMARK(OpenReadAndFetchEveryIcon)->Unit(benchmark::kMillisecond)->UseRealTime();

// The round above without the icons: what the batch adds is the difference.
void OpenAndRead(benchmark::State& state) {
    simulator();
    gridmoor::IdeviceTransport transport;
    const std::string udid = transport.listDevices().at(0).udid;
    for (auto _ : state) {
        auto session = transport.open(udid);
        benchmark::DoNotOptimize(gridmoor::IconState::parse(session->readIconState("2")));
    }
}
BENCHMARK(OpenAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void FetchOneIconOnTheCachedConnection(benchmark::State& state) {
    simulator();
    gridmoor::IdeviceTransport transport;
    auto session = transport.open(transport.listDevices().at(0).udid);
    session->iconPNG("com.apple.mobilesafari");  // the connection is made here, outside the timing
    for (auto _ : state) benchmark::DoNotOptimize(session->iconPNG("com.apple.mobilesafari"));
}
BENCHMARK(FetchOneIconOnTheCachedConnection)->Unit(benchmark::kMicrosecond)->UseRealTime();

void OpenOnly(benchmark::State& state) {
    simulator();
    gridmoor::IdeviceTransport transport;
    const std::string udid = transport.listDevices().at(0).udid;
    for (auto _ : state) benchmark::DoNotOptimize(transport.open(udid));
}
BENCHMARK(OpenOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// One apply as arranzoctl makes it (open, read, back up, check, write, read back) through a
// cable that cuts the given percentage of requests, alternating two layouts. The figure with
// cuts includes the pauses before each new try.
void ApplyThroughACutCable(benchmark::State& state) {
    Simulator& sim = simulator();
    gridmoor::IdeviceTransport transport;
    const std::string udid = transport.listDevices().at(0).udid;
    sim.process.command("drop-rate 0");
    const gridmoor::IconState original = gridmoor::IconState::parse(transport.open(udid)->readIconState("2"));
    gridmoor::IconState other = original;
    std::swap(other.lists.at(1).at(4), other.lists.at(1).at(5));
    sim.process.command("drop-rate " + std::to_string(static_cast<double>(state.range(0)) / 100.0));
    gridmoor::FileBackupStore store(sim.state.path() / "backups");
    int n = 0, verified = 0, failed = 0;
    for (auto _ : state) {
        try {
            const auto session = transport.open(udid);
            gridmoor::LayoutApplier applier(session, store, "Archive", gridmoor::HomeScreenGeometry::iPhone);
            verified += applier.apply(n++ % 2 == 0 ? other : original, true).isVerified();
        } catch (const std::exception& e) {
            ++failed;
            state.SetLabel(e.what());  // the last failure, to tell a lost connection from anything else
        }
    }
    sim.process.command("drop-rate 0");
    state.counters["verified"] = verified;
    state.counters["failed"] = failed;
}
BENCHMARK(ApplyThroughACutCable)->Arg(0)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
