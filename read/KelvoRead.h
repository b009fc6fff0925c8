#pragma once

#include "monitor/device/HidPlatform.h"
#include "monitor/device/ThermometerProtocol.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kelvo {

// What the program meets outside itself, so that a test can stand in for it.
struct ReadEnvironment {
    std::shared_ptr<HidPlatform> platform;
    ThermometerProtocol::Pause pause = ThermometerProtocol::SleepPause;
    std::function<std::time_t()> now = [] { return std::time(nullptr); };
    // Waits, unless asked to stop; true when asked to stop (before or while).
    std::function<bool(std::chrono::milliseconds)> waitOrStop =
        [](std::chrono::milliseconds duration) {
            ThermometerProtocol::SleepPause(duration);
            return false;
        };
    std::function<bool()> stopAsked = [] { return false; };
};

// Exit codes outside plugin mode.
inline constexpr int exitRead = 0;
inline constexpr int exitNotRead = 1; // no thermometer, failed exchange, sensor error
inline constexpr int exitUsage = 2;

// kelvo-read with `arguments` (after the program name): readings and lists go
// to `out`, one line each; each error is one line on `err`. The exit code.
int RunKelvoRead(const std::vector<std::string>& arguments, ReadEnvironment& environment,
                 std::ostream& out, std::ostream& err);

} // namespace kelvo
