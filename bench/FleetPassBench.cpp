// One reading pass over 8 and 32 simulated thermometers against a pass over
// one, each exchange with the thermometer's real half-second answer pause:
// the exchanges run at once, so many should cost about what one does.
//
// Usage: fleet_pass_bench

#include "bench/BenchReport.h"
#include "monitor/device/SimulatedHidPlatform.h"
#include "monitor/fleet/FleetPass.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace kelvo;

// Each benchmark runs this many repetitions of two passes; the printed minimum and median are
// taken over those repetitions.
constexpr int Repetitions = 3;

// Builds a simulated platform with count thermometers and checks that the table lists every one of
// them. It then times FleetPass::ReadAll, which sleeps the real answer pause on each exchange.
void Pass(benchmark::State& state, int count) {
    auto simulated = std::make_shared<SimulatedHidPlatform>(count);
    DeviceTable table(simulated);
    // If the table lists fewer thermometers, the pass would cover fewer of them than the name
    // says.
    if (table.HidEnumerateDevices() != count) {
        state.SkipWithError("not every thermometer was listed");
        return;
    }
    FleetPass pass(table, ThermometerProtocol::SleepPause);
    for (auto _ : state) {
        const std::vector<FleetReading> readings = pass.ReadAll();
        for (const FleetReading& reading : readings) {
            // A value above 127.9375 is taken as a failed exchange. Skipping keeps a fast failure
            // from passing as a fast pass.
            if (reading.celsius > 127.9375) {
                state.SkipWithError("a reading failed");
                return;
            }
        }
        benchmark::DoNotOptimize(readings.data());
    }
}

// Registration and the recorder lookups both use this name, so they must match; for example, 8
// gives "PassOver8".
std::string Name(int count) {
    return "PassOver" + std::to_string(count);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const int count : {1, 8, 32}) {
        // The pauses are slept on other threads, which the calling thread's CPU time would not
        // show, so real time is measured.
        benchmark::RegisterBenchmark(Name(count).c_str(), Pass, count)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2)
            ->Repetitions(Repetitions);
    }
    bench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    std::printf(
        "\nWall time of one FleetPass::ReadAll, minimum / median of %d runs of 2 passes.\n"
        "ours: a pass over 8 or 32 simulated thermometers, each exchange (T command, 500 ms "
        "pause, feature read) on a thread of its own, each holding its own thermometer.\n"
        "peer: the same pass over one thermometer, the least a pass can cost.\n"
        "Goal: 32 thermometers take at most 1.2 times as long as one (ratio >= 0.83).\n",
        Repetitions);
    // Only the pass over 32 is given a goal ratio (0.83, about 1/1.2); the pass over 8 gets 0.
    for (const int count : {8, 32}) {
        bench::PrintComparison(
            {"Reading pass over " + std::to_string(count) + " thermometers, 500 ms pause",
             "one thermometer", recorder.MinimumReal(Name(count)), recorder.MedianReal(Name(count)),
             recorder.MinimumReal(Name(1)), recorder.MedianReal(Name(1)), count == 32 ? 0.83 : 0});
    }
    benchmark::Shutdown();
    return 0;
}
