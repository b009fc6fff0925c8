/*
 * Keeps one AlarmState and one last temperature for each port, all judged against the window's
 * single band, unit and margin. Follow converts each reading into the window's unit with no
 * calibration, passes it to that port's state, and turns a transition into an AlarmEvent. KeepOnly
 * drops the ports that are gone.
 */
#include "monitor/fleet/FleetAlarms.h"

#include "monitor/core/SamplingRules.h"

#include <algorithm>

namespace kelvo {

std::optional<AlarmEvent> FleetAlarms::Follow(const std::string& device, const std::string& port,
                                              double reading, const MonitorState& window) {
    // The first reading from a port creates its entry, with a last temperature of 0.0.
    Thermometer& thermometer = byPort[port];
    std::optional<double> value;
    // A reading of any other kind leaves value empty and last unchanged, so the event carries the
    // last good temperature.
    if (ClassifyReading(reading) == ReadingKind::temperature) {
        value = DisplayTemperature(reading, window.isCelsius, 0.0);
        thermometer.last = *value;
    }
    AlarmEvent event{
        false, thermometer.last, window.isCelsius, window.innerLower, window.innerUpper, device,
        port};
    if (!window.innerAlarmOn) {
        // As for the window's own: a command told of an alarm hears it end.
        const bool wasAlarmed = thermometer.state.Alarmed();
        thermometer.state.Reset();
        return wasAlarmed ? std::optional(event) : std::nullopt;
    }
    // A failed reading reaches the alarm state as an empty value.
    const AlarmState::Transition transition = thermometer.state.Follow(
        value, {window.innerLower, window.innerUpper, window.extensions.alarmHysteresis});
    if (transition == AlarmState::Transition::None) {
        return std::nullopt;
    }
    // Any transition other than Alarm is reported as a clear.
    event.alarm = transition == AlarmState::Transition::Alarm;
    return event;
}

void FleetAlarms::KeepOnly(const std::vector<std::string>& ports) {
    std::erase_if(byPort, [&ports](const auto& entry) {
        return std::find(ports.begin(), ports.end(), entry.first) == ports.end();
    });
}

bool FleetAlarms::Alarmed(const std::string& port) const {
    const auto found = byPort.find(port);
    return found != byPort.end() && found->second.state.Alarmed();
}

} // namespace kelvo
