/*
 * Keeps one overview row per port, fed reading by reading, and turns the rows into slot-ordered
 * lists and cell texts for a table. Reading creates or updates a row, Alarm marks only rows
 * already there, KeepOnly drops ports no longer read, and Rows hands out copies. An Alarm call for
 * a port that has had no Reading yet changes nothing.
 */
#include "monitor/fleet/FleetOverview.h"

#include "monitor/core/LocalTime.h"
#include "monitor/core/SamplingRules.h"

#include <algorithm>

namespace kelvo {

void FleetOverview::Reading(int index, const std::string& device, const std::string& port,
                            double reading, std::time_t now) {
    // The slot, list text and port are refreshed even on a failure value, so the row always shows
    // the thermometer's current slot and name.
    FleetOverviewRow& row = byPort[port];
    row.index = index;
    row.device = device;
    row.port = port;
    if (ClassifyReading(reading) != ReadingKind::temperature) {
        return;
    }
    // The first good reading seeds both extremes; without this the minimum or maximum would stay
    // at 0.0. E.g. 21.5 and then 23.0 give a minimum of 21.5 and a maximum of 23.0.
    if (!row.celsius) {
        row.minimum = row.maximum = reading;
    }
    row.celsius = reading;
    row.minimum = std::min(row.minimum, reading);
    row.maximum = std::max(row.maximum, reading);
    row.lastGood = now;
}

void FleetOverview::Alarm(const std::string& port, bool alarmed) {
    const auto found = byPort.find(port);
    if (found != byPort.end()) {
        found->second.alarmed = alarmed;
    }
}

void FleetOverview::KeepOnly(const std::vector<std::string>& ports) {
    // A linear search of `ports` for each row, so the cost is rows times ports.
    std::erase_if(byPort, [&ports](const auto& entry) {
        return std::find(ports.begin(), ports.end(), entry.first) == ports.end();
    });
}

std::vector<FleetOverviewRow> FleetOverview::Rows() const {
    std::vector<FleetOverviewRow> rows;
    rows.reserve(byPort.size());
    for (const auto& [port, row] : byPort) {
        rows.push_back(row);
    }
    // The map orders rows by port text; sorting by index puts them in device table slot order
    // instead.
    std::sort(rows.begin(), rows.end(), [](const FleetOverviewRow& a, const FleetOverviewRow& b) {
        return a.index < b.index;
    });
    return rows;
}

std::string OverviewHeader(OverviewColumn column) {
    switch (column) {
    case OverviewColumn::device:
        return "Thermometer";
    case OverviewColumn::port:
        return "Port";
    case OverviewColumn::reading:
        return "Reading";
    case OverviewColumn::minimum:
        return "Min";
    case OverviewColumn::maximum:
        return "Max";
    case OverviewColumn::alarm:
        return "Alarm";
    case OverviewColumn::lastGood:
        return "Last good reading";
    case OverviewColumn::count:
        break;
    }
    // `count`, or any value outside the enum, has no header.
    return "";
}

std::string OverviewCell(const FleetOverviewRow& row, OverviewColumn column, bool celsius,
                         bool alarmWatched) {
    const auto temperature = [celsius](double value) {
        return FormatTemperature(DisplayTemperature(value, celsius, 0.0), celsius);
    };
    switch (column) {
    case OverviewColumn::device:
        return row.device;
    case OverviewColumn::port:
        return row.port;
    case OverviewColumn::alarm:
        return !alarmWatched ? "off" : row.alarmed ? "ALARM" : "in band";
    case OverviewColumn::count:
        return "";
    default:
        break;
    }
    // The reading, the extremes and the time wait for the first good reading, and until then each
    // shows "-".
    if (!row.celsius) {
        return "-";
    }
    switch (column) {
    case OverviewColumn::reading:
        return temperature(*row.celsius);
    case OverviewColumn::minimum:
        return temperature(row.minimum);
    case OverviewColumn::maximum:
        return temperature(row.maximum);
    case OverviewColumn::lastGood:
        return FormatLocalTime(row.lastGood, "%Y-%m-%d %H:%M:%S");
    default:
        return "";
    }
}

} // namespace kelvo
