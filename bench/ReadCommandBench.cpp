// One-shot kelvo-read on a simulated thermometer, the whole program as a user
// runs it (start, listing, selection commands, configuration read, reading,
// output, exit), against the thermometer's own answer pauses alone: the
// configuration's and the temperature's, 500 ms each, slept as the program
// sleeps them. What lies between the two is our own cost.
//
// Usage: read_command_bench KELVO_READ

#include "bench/BenchReport.h"
#include "monitor/device/ThermometerProtocol.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace kelvo;

constexpr int Repetitions = 5;
// The configuration read and the temperature reading each wait for an answer.
constexpr int pausesPerReading = 2;
constexpr double goalSeconds = 0.020;

std::string program;

// Runs the program once; false when it did not print a reading and end well.
bool RunOnce() {
    char* argv[] = {program.data(), nullptr};
    char simulate[] = "KELVOMON_SIMULATE=1";
    char temperature[] = "KELVOMON_SIM_TEMPS=23.5";
    char path[] = "PATH=/usr/bin:/bin";
    char* envp[] = {simulate, temperature, path, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool started = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void OneShotReading(benchmark::State& state) {
    for (auto _ : state) {
        if (!RunOnce()) {
            state.SkipWithError("kelvo-read did not read the simulated thermometer");
            return;
        }
    }
}

void DevicePauses(benchmark::State& state) {
    for (auto _ : state) {
        for (int pause = 0; pause < pausesPerReading; ++pause) {
            ThermometerProtocol::SleepPause(ThermometerProtocol::answerPause);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: read_command_bench KELVO_READ\n");
        return 2;
    }
    program = argv[1];
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> benchmarks[] = {{"OneShotReading", OneShotReading},
                                                           {"DevicePauses", DevicePauses}};
    for (const auto& [name, function] : benchmarks) {
        benchmark::RegisterBenchmark(name, function)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(Repetitions);
    }
    bench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    const double oursMinimum =
        recorder.MinimumReal("OneShotReading") - recorder.MinimumReal("DevicePauses");
    const double oursMedian =
        recorder.MedianReal("OneShotReading") - recorder.MedianReal("DevicePauses");
    std::printf("\nWall time, minimum / median of %d runs.\n"
                "ours: kelvo-read run as a user runs it, on one simulated thermometer: process "
                "start, listing, C and D, R with its 500 ms pause, T with its 500 ms pause, the "
                "line printed, exit.\n"
                "peer: the device's own pauses alone, two of 500 ms slept as the program "
                "sleeps them.\n"
                "Goal: our own cost, the difference, at most 20 ms.\n",
                Repetitions);
    bench::PrintComparison(
        {"kelvo-read one-shot reading with its pauses", "device pauses",
         recorder.MinimumReal("OneShotReading"), recorder.MedianReal("OneShotReading"),
         recorder.MinimumReal("DevicePauses"), recorder.MedianReal("DevicePauses"), 0});
    bench::PrintFigure("kelvo-read's own cost beside the device pauses",
                       bench::Duration(oursMinimum) + " / " + bench::Duration(oursMedian),
                       std::string("<= 20 ms ") + (oursMedian <= goalSeconds ? "met" : "NOT MET"));
    benchmark::Shutdown();
    return 0;
}
