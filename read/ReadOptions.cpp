/*
 * Turns kelvo-read's arguments into a ReadOptions, stopping at the first argument it cannot accept
 * and returning the options read so far with an error text. Each argument is matched by its short
 * or long name. A long name may carry its value after "=", and any other option that takes a value
 * uses the next argument. Once every argument is read, the options are checked against each other:
 * only one way of choosing thermometers, --list on its own, and plugin mode without --json or
 * --watch. Numbers go through std::from_chars, which ignores the locale and rejects leading
 * spaces.
 */
#include "read/ReadOptions.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace kelvo {
namespace {

constexpr int highestDevice = 32; // the device table's slots

// The whole text must be a decimal integer from 1 to 32. "", "+2", "2x", "0" and "33" all give
// nothing, because from_chars takes no sign or spaces and the end check catches text left over.
std::optional<int> ReadDeviceNumber(std::string_view text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || number < 1 ||
        number > highestDevice) {
        return std::nullopt;
    }
    return number;
}

// Seconds, a fraction allowed; at least a millisecond and at most a day.
std::optional<std::chrono::milliseconds> ReadSeconds(std::string_view text) {
    double seconds = 0.0;
    // The fixed format takes no exponent, so "1e3" stops at 'e' and fails the end check. The range
    // test is written negated so that a "nan", which from_chars accepts, fails too, since every
    // comparison with NaN is false.
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        !(seconds >= 0.001 && seconds <= 86400.0)) {
        return std::nullopt;
    }
    // Rounded to the nearest millisecond: "1.5" gives 1500 ms and "0.0014" gives 1 ms. The lower
    // bound keeps the result at least 1 ms.
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

} // namespace

const char* ReadUsage() {
    return "Usage: kelvo-read [--device N | --port PORT | --all] [--fahrenheit] [--json]\n"
           "                  [--watch SECONDS]\n"
           "       kelvo-read [--device N | --port PORT | --all] [--fahrenheit]\n"
           "                  [--warning RANGE] [--critical RANGE]\n"
           "       kelvo-read --list\n"
           "Reads Kelvo USB thermometers: by default the first one listed.\n"
           "  -l, --list            list the thermometers: list text, port, type check\n"
           "  -d, --device N        the N-th thermometer of the list (from 1)\n"
           "  -p, --port PORT       the thermometer plugged in at PORT (such as 1-1.4)\n"
           "  -a, --all             every thermometer, one line each\n"
           "  -f, --fahrenheit      degrees Fahrenheit\n"
           "  -j, --json            one JSON object per thermometer and reading\n"
           "  -W, --watch SECONDS   read again every SECONDS until interrupted\n"
           "  -w, --warning RANGE   plugin mode: warn outside RANGE (10:30, ~:35, @10:20)\n"
           "  -c, --critical RANGE  plugin mode: critical outside RANGE\n"
           "  -h, --help            this text\n"
           "  -V, --version         the version\n";
}

ParsedReadOptions ParseReadOptions(const std::vector<std::string>& arguments) {
    ParsedReadOptions parsed;
    ReadOptions& options = parsed.options;
    // Each early return hands back a copy of the options gathered so far, with the error set.
    auto fail = [&parsed](std::string text) {
        parsed.error = std::move(text);
        return parsed;
    };
    for (std::size_t position = 0; position < arguments.size(); ++position) {
        std::string name = arguments[position];
        std::optional<std::string> value;
        // Only names starting with "--" are split at "=". "-d=2" stays whole and ends as an
        // unknown option, and "--port=" gives an empty value that the port check refuses.
        if (const auto equals = name.find('='); name.starts_with("--") && equals != name.npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        // The value of an option that takes one.
        auto take = [&]() -> std::optional<std::string> {
            if (value) {
                return value;
            }
            if (position + 1 < arguments.size()) {
                return arguments[++position];
            }
            return std::nullopt;
        };
        // The flag is set even when a value was attached. It then reports false, so "--json=1"
        // ends with "takes no value".
        auto flag = [&](bool& target) {
            target = true;
            return !value.has_value();
        };
        bool understood = true;
        if (name == "-h" || name == "--help") {
            understood = flag(options.help);
        } else if (name == "-V" || name == "--version") {
            understood = flag(options.version);
        } else if (name == "-l" || name == "--list") {
            understood = flag(options.list);
        } else if (name == "-a" || name == "--all") {
            understood = flag(options.all);
        } else if (name == "-j" || name == "--json") {
            understood = flag(options.json);
        } else if (name == "-f" || name == "--fahrenheit") {
            understood = flag(options.fahrenheit);
        } else if (name == "-d" || name == "--device") {
            const auto text = take();
            // A missing value ("--device" as the last argument) and a bad one get the same error.
            const auto number = text ? ReadDeviceNumber(*text) : std::nullopt;
            if (!number) {
                return fail(name + " wants a thermometer number from 1 to 32");
            }
            options.device = *number;
        } else if (name == "-p" || name == "--port") {
            const auto text = take();
            if (!text || text->empty()) {
                return fail(name + " wants a port, such as 1-1.4 (see --list)");
            }
            options.port = *text;
        } else if (name == "-W" || name == "--watch") {
            const auto text = take();
            options.watch = text ? ReadSeconds(*text) : std::nullopt;
            if (!options.watch) {
                return fail(name + " wants a number of seconds above 0, at most 86400");
            }
        } else if (name == "-w" || name == "--warning" || name == "-c" || name == "--critical") {
            // Both options share this branch, and the name picks the field. A repeated option
            // replaces the earlier range.
            const auto text = take();
            auto range = text ? ThresholdRange::Parse(*text) : std::nullopt;
            if (!range) {
                return fail(name + " wants a range such as 10:30, ~:35, 10: or @10:20, got \"" +
                            text.value_or("") + "\"");
            }
            (name == "-w" || name == "--warning" ? options.warning : options.critical) =
                std::move(range);
        } else {
            // The error quotes the whole argument as given, including any "=value".
            return fail("unknown option \"" + arguments[position] + "\" (see --help)");
        }
        // Only the flags can set this false; options with values fail inside their own branches.
        if (!understood) {
            return fail(name + " takes no value");
        }
    }
    // The bools count as 0 or 1, so "--device 2 --all" gives 2 and is refused.
    const int choices = (options.device != 0) + !options.port.empty() + options.all;
    if (choices > 1) {
        return fail("--device, --port and --all each choose thermometers; give one of them");
    }
    // Help and version are not checked here, so "--list --help" passes.
    if (options.list && (choices > 0 || options.json || options.fahrenheit || options.watch ||
                         options.PluginMode())) {
        return fail("--list takes no other option");
    }
    if (options.PluginMode() && (options.json || options.watch)) {
        return fail("--warning and --critical check one reading; they take no --json or --watch");
    }
    return parsed;
}

} // namespace kelvo
