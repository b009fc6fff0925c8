#pragma once

#include "monitor/core/AlarmNotice.h"
#include "monitor/core/AlarmState.h"
#include "monitor/core/MonitorState.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

// The Setting tab's alarm band, followed for each thermometer read beside the
// window's own: a crossing when one leaves the band and when it is back
// inside by the margin, once per excursion and per thermometer.
class FleetAlarms {
public:
    // One reading of the thermometer at `port`, in degrees Celsius as it
    // answered or a failure value, against the window's band, unit and
    // margin. Its own calibration lives in the thermometer and is not read.
    // Gives the crossing, if any; with the band no longer watched, a
    // standing alarm ends with a clear.
    std::optional<AlarmEvent> Follow(const std::string& device, const std::string& port,
                                     double reading, const MonitorState& window);
    // Thermometers at other ports are gone, and their alarms with them.
    void KeepOnly(const std::vector<std::string>& ports);
    bool Alarmed(const std::string& port) const;

private:
    struct Thermometer {
        AlarmState state;
        double last = 0.0; // its last temperature, in the window's unit
    };
    std::map<std::string, Thermometer> byPort;
};

} // namespace kelvo
