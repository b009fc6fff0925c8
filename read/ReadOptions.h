#pragma once

#include "read/ThresholdRange.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

// What kelvo-read was asked to do, from its command line.
struct ReadOptions {
    bool help = false;
    bool version = false;
    bool list = false;
    bool all = false;
    bool json = false;
    bool fahrenheit = false;
    int device = 0; // the list's numbering from 1; 0 when not given
    std::string port;
    std::optional<std::chrono::milliseconds> watch;
    std::optional<ThresholdRange> warning;
    std::optional<ThresholdRange> critical;

    // Checking against thresholds, as a monitoring plugin does.
    bool PluginMode() const { return warning.has_value() || critical.has_value(); }
};

struct ParsedReadOptions {
    ReadOptions options;
    std::string error; // empty when the command line made sense
};

// The arguments after the program name. Options take their value as the next
// argument or after "=" ("--device 2", "--device=2").
ParsedReadOptions ParseReadOptions(const std::vector<std::string>& arguments);

// The text that --help prints.
const char* ReadUsage();

} // namespace kelvo
