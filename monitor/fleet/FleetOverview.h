#pragma once

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

// What the overview shows of one thermometer.
struct FleetOverviewRow {
    int index = -1;     // its slot in the device table, which orders the rows
    std::string device; // "HID Device 02"
    std::string port;   // "1-1.4"
    // Its last good reading, the least and the most since it was first read,
    // in degrees Celsius; none before its first good reading.
    std::optional<double> celsius;
    double minimum = 0.0;
    double maximum = 0.0;
    bool alarmed = false;
    std::time_t lastGood = 0; // when its last good reading came
};

// One row per thermometer read on the last pass, kept by port.
class FleetOverview {
public:
    // A reading in degrees Celsius (calibration applied where there is one)
    // or a failure value, which leaves the last good one in place.
    void Reading(int index, const std::string& device, const std::string& port, double reading,
                 std::time_t now);
    void Alarm(const std::string& port, bool alarmed);
    // Thermometers at other ports are gone from the overview.
    void KeepOnly(const std::vector<std::string>& ports);
    // In slot order.
    std::vector<FleetOverviewRow> Rows() const;

private:
    std::map<std::string, FleetOverviewRow> byPort;
};

// The overview's columns.
enum class OverviewColumn { device, port, reading, minimum, maximum, alarm, lastGood, count };

std::string OverviewHeader(OverviewColumn column);
// The text of one cell, temperatures in the window's unit; the alarm column
// reads "off" while the band is not watched.
std::string OverviewCell(const FleetOverviewRow& row, OverviewColumn column, bool celsius,
                         bool alarmWatched);

} // namespace kelvo
