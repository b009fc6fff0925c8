/*
 * Answers the information options: the first --help, -h or --version argument writes the usage
 * text or a version line to the given stream and gives exit code 0; with none of them, nothing
 * comes back and the caller goes on to start the monitor.
 */
#include "monitor/app/InformationOptions.h"

#include "monitor/core/MonitorMetrics.h"

#include <string_view>

namespace kelvo {

namespace {

constexpr std::string_view usage =
    R"(Usage: kelvomon [--help | --version]

Reads the Kelvo USB thermometers attached to this computer and shows, plots,
records, sounds and mails their readings.

The monitor reads Config.ini, wav/ and Plotra5.ocx from its current folder.
The installed command kelvomon starts it in $XDG_DATA_HOME/kelvo/work
(~/.local/share/kelvo/work), which it makes and links on the first start.

Environment:
  KELVOMON_SIMULATE=N        N simulated thermometers in place of real ones
  QT_QPA_PLATFORM=offscreen  run without a display (headless)
  KELVO_REGISTRY=FILE        the component registry (default
                             $XDG_DATA_HOME/kelvo/registry.ini)

SIGTERM, SIGINT and SIGHUP close the monitor as its close button does.
More in kelvomon(1).
)";

} // namespace

std::optional<int> AnswerInformationOption(int argc, const char* const argv[], std::ostream& out) {
    // Index 0 is the program's own name, so the scan starts at 1; it stops at the first
    // informational argument, so "--version --help" prints only the version.
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--help" || argument == "-h") {
            out << usage;
            return 0;
        }
        if (argument == "--version") {
            out << "kelvomon " << MonitorVersion() << '\n';
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace kelvo
