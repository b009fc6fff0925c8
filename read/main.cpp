// kelvo-read: reads Kelvo thermometers from the command line (see --help).

#include "monitor/device/HidPlatformFactory.h"
#include "read/KelvoRead.h"

#include <csignal>
#include <iostream>
#include <thread>

namespace {

volatile std::sig_atomic_t stopAsked = 0;

void AskToStop(int) {
    stopAsked = 1;
}

} // namespace

int main(int argc, char** argv) {
    // Interrupting a watch ends it after the exchange under way, so that the
    // thermometer is never left between a command and its answer.
    struct sigaction action {};
    action.sa_handler = AskToStop;
    // A line being written to a full pipe is finished, not cut off; the
    // waits look at the flag themselves.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    kelvo::ReadEnvironment environment;
    environment.platform = kelvo::CreateHidPlatform();
    environment.stopAsked = [] { return stopAsked != 0; };
    environment.waitOrStop = [](std::chrono::milliseconds duration) {
        constexpr std::chrono::milliseconds slice{20};
        const auto deadline = std::chrono::steady_clock::now() + duration;
        while (stopAsked == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                slice, deadline - std::chrono::steady_clock::now()));
        }
        return stopAsked != 0;
    };
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return kelvo::RunKelvoRead(arguments, environment, std::cout, std::cerr);
}
