/*
 * Runs the kelvo-read command. RunKelvoRead parses the arguments and answers help and version
 * itself. Otherwise it hands a ReadRun the listing, one round of reading, or a watch loop. ReadRun
 * keeps the chosen thermometer indices and, at the same positions, the result of preparing each
 * one, so Choose must run before ReadChosen and refills both vectors together. Readings go out as
 * plain or JSON lines, or in plugin mode as one check line whose exit code the check decides.
 * Failures go to err with the program name, except in plugin mode, where the first one becomes the
 * UNKNOWN line.
 */
#include "read/KelvoRead.h"

#include "monitor/device/DeviceTable.h"
#include "read/ReadOptions.h"
#include "read/ReadingOutput.h"
#include "read/ThermometerReader.h"

#include <cstdio>

namespace kelvo {
namespace {

constexpr const char* programName = "kelvo-read";
// The exit code a plugin gives for UNKNOWN, used both for a command line it cannot use and for a
// failed read in plugin mode.
constexpr int pluginUnknown = 3;

std::string NoPermissionText(const std::string& node) {
    return "no permission to open the thermometer at " + node +
           "; the udev rule gives access (install the package, or run "
           "scripts/install-udev-rule as root), then replug the thermometer";
}

// "no thermometer found", or why the one found cannot be opened.
std::string NothingFoundText(const ThermometerReader& reader) {
    const std::string node = reader.NodeWithoutPermission();
    // An empty node means no thermometer was seen that this user may not open, so the plain
    // message applies.
    return node.empty() ? "no thermometer found" : NoPermissionText(node);
}

// Whether the command line asks for a plugin's check, even one it got wrong.
bool AsksForCheck(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        for (const char* name : {"-w", "-c", "--warning", "--critical"}) {
            // Both a separate value and the joined form count; for example "--warning=40" matches
            // "--warning" followed by "=".
            if (argument == name || argument.starts_with(std::string(name) + "=")) {
                return true;
            }
        }
    }
    return false;
}

std::string Named(ThermometerReader& reader, int index) {
    return DeviceListText(index) + " (port " + reader.Port(index) + ")";
}

// One command line's run over the thermometers it chose.
class ReadRun {
public:
    ReadRun(const ReadOptions& options, ReadEnvironment& environment, std::ostream& out,
            std::ostream& err)
        : options(options), environment(environment), out(out), err(err),
          reader(environment.platform, environment.pause) {}

    int List();
    int Once();
    int Watch();

private:
    // Lists afresh and finds the chosen thermometers; an error text when
    // there are none to read.
    std::string Choose();
    // Reads every chosen thermometer once; failures are told on `err` (or
    // kept for the plugin's line) and leave it out.
    std::vector<ThermometerReading> ReadChosen(std::string& failure);
    void Error(const std::string& text) { err << programName << ": " << text << std::endl; }
    void Print(const std::vector<ThermometerReading>& readings);

    const ReadOptions& options;
    ReadEnvironment& environment;
    std::ostream& out;
    std::ostream& err;
    ThermometerReader reader;
    // Indices into the reader's latest enumeration; they hold only until the next Enumerate.
    std::vector<int> chosen;
    // checks[i] belongs to chosen[i]; ReadChosen relies on the two staying the same length and
    // order.
    std::vector<ThermometerReader::Check> checks;
};

std::string ReadRun::Choose() {
    // Cleared first so that a choice that fails leaves nothing from an earlier round to read.
    chosen.clear();
    checks.clear();
    const int count = reader.Enumerate();
    if (count == 0) {
        return NothingFoundText(reader);
    }
    // A thermometer asked for but not opened may be one the user may not open.
    auto missing = [this](std::string text) {
        const std::string node = reader.NodeWithoutPermission();
        return node.empty() ? text : NoPermissionText(node);
    };
    if (options.all) {
        for (int index = 0; index < count; ++index) {
            chosen.push_back(index);
        }
    } else if (!options.port.empty()) {
        const int index = reader.IndexOfPort(options.port);
        if (index < 0) {
            return missing("no thermometer at port " + options.port + " (see --list)");
        }
        chosen.push_back(index);
    } else if (options.device > count) {
        return missing("no thermometer " + DeviceListText(options.device - 1) + ": " +
                       std::to_string(count) + " found (see --list)");
    } else {
        chosen.push_back(options.device == 0 ? 0 : options.device - 1);
    }
    for (const int index : chosen) {
        checks.push_back(reader.Prepare(index));
        // A wrong type is only told: the thermometer stays chosen and is still read.
        if (checks.back().read && checks.back().typeCode != expectedTypeCode) {
            Error(Named(reader, index) + ": " + deviceTypeMessage);
        }
    }
    return {};
}

std::vector<ThermometerReading> ReadRun::ReadChosen(std::string& failure) {
    std::vector<ThermometerReading> readings;
    for (std::size_t position = 0; position < chosen.size(); ++position) {
        const int index = chosen[position];
        // Without its configuration the stored offset is unknown, and a
        // reading without it may be off by up to 11 degrees.
        const ThermometerReader::Reading reading =
            checks[position].read ? reader.Read(index) : ThermometerReader::Reading{};
        // Only a temperature outcome counts. Otherwise the first failure text is kept for the
        // plugin line, and plugin mode keeps err quiet.
        if (!checks[position].read || reading.outcome != ThermometerReader::Outcome::temperature) {
            const std::string text =
                Named(reader, index) + ": " +
                (checks[position].read
                     ? OutcomeText(reading.outcome)
                     : "its configuration (with its calibration) could not be read");
            if (failure.empty()) {
                failure = text;
            }
            if (!options.PluginMode()) {
                Error(text);
            }
            continue;
        }
        readings.push_back({DeviceListText(index), reader.Port(index), reading.celsius,
                            checks[position].calibration, environment.now()});
    }
    return readings;
}

void ReadRun::Print(const std::vector<ThermometerReading>& readings) {
    for (const ThermometerReading& reading : readings) {
        out << (options.json ? JsonReadingLine(reading, options.fahrenheit)
                             : PlainReadingLine(reading, options.fahrenheit, options.all))
            << '\n';
    }
    out.flush();
}

int ReadRun::List() {
    const int count = reader.Enumerate();
    if (count == 0) {
        Error(NothingFoundText(reader));
        return exitNotRead;
    }
    for (int index = 0; index < count; ++index) {
        const ThermometerReader::Check check = reader.Prepare(index);
        std::string type = "configuration not readable";
        if (check.read) {
            type = check.typeCode == expectedTypeCode ? "HidKelvo" : deviceTypeMessage;
        }
        out << DeviceListText(index) << '\t' << reader.Port(index) << '\t' << type << '\n';
    }
    out.flush();
    return exitRead;
}

int ReadRun::Once() {
    if (const std::string problem = Choose(); !problem.empty()) {
        if (options.PluginMode()) {
            out << UnknownResult(problem).line << std::endl;
            return pluginUnknown;
        }
        Error(problem);
        return exitNotRead;
    }
    std::string failure;
    const std::vector<ThermometerReading> readings = ReadChosen(failure);
    if (options.PluginMode()) {
        // One failed thermometer makes the whole plugin result UNKNOWN, even when the others were
        // read.
        const PluginResult result =
            failure.empty()
                ? CheckReadings(readings, options.fahrenheit, options.warning, options.critical)
                : UnknownResult(failure);
        out << result.line << std::endl;
        return result.exitCode;
    }
    Print(readings);
    // The readings that succeeded are printed even when another failed; the exit code then says
    // not read.
    return failure.empty() ? exitRead : exitNotRead;
}

int ReadRun::Watch() {
    using Clock = std::chrono::steady_clock;
    bool listed = false;
    std::string lastProblem;
    while (!environment.stopAsked()) {
        // Timing each round lets the wait keep rounds about one interval apart. A 5000 ms interval
        // with 1200 ms spent waits 3800 ms, and a round longer than the interval waits 0.
        const auto start = Clock::now();
        if (!listed) {
            const std::string problem = Choose();
            listed = problem.empty();
            // Told once, not every round, while nothing changes.
            if (!listed && problem != lastProblem) {
                Error(problem + "; waiting for one");
            }
            lastProblem = problem;
        }
        if (listed) {
            std::string failure;
            Print(ReadChosen(failure));
            // A failed exchange may mean a thermometer came or went: list
            // afresh before the next round, as the monitor rediscovers.
            listed = failure.empty();
            // Cleared after a good round, so a problem that comes back later is told again.
            lastProblem.clear();
        }
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        // A true return means stop was asked during the wait; the watch always ends with exitRead.
        if (environment.waitOrStop(
                std::max(std::chrono::milliseconds(0), *options.watch - spent))) {
            break;
        }
    }
    return exitRead;
}

} // namespace

int RunKelvoRead(const std::vector<std::string>& arguments, ReadEnvironment& environment,
                 std::ostream& out, std::ostream& err) {
    const ParsedReadOptions parsed = ParseReadOptions(arguments);
    const ReadOptions& options = parsed.options;
    if (!parsed.error.empty()) {
        err << programName << ": " << parsed.error << std::endl;
        // Plugins say UNKNOWN for a command line they cannot use.
        return AsksForCheck(arguments) ? pluginUnknown : exitUsage;
    }
    if (options.help) {
        out << ReadUsage();
        return exitRead;
    }
    if (options.version) {
        out << programName << " " << KELVO_VERSION << '\n';
        return exitRead;
    }
    ReadRun run(options, environment, out, err);
    if (options.list) {
        return run.List();
    }
    // A set watch interval selects the loop; without one a single round is read.
    return options.watch ? run.Watch() : run.Once();
}

} // namespace kelvo
