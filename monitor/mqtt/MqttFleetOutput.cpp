/*
 * Forwards a fleet monitor's reading, alarm and gone events to an MQTT publisher, each under the
 * thermometer's port.
 */
#include "monitor/mqtt/MqttFleetOutput.h"

#include "monitor/core/SamplingRules.h"
#include "monitor/fleet/FleetMonitor.h"
#include "monitor/mqtt/MqttPublisher.h"

#include <utility>

namespace kelvo {

void FeedFleetToMqtt(FleetMonitor& fleet, MqttPublisher& feed, std::function<bool()> isCelsius,
                     std::function<std::time_t()> clock) {
    // feed is captured by reference and must outlive the fleet's listeners. isCelsius is asked on
    // each reading, so a unit change applies from the next one.
    fleet.AddReadingListener(
        [&feed, isCelsius, clock = std::move(clock)](const FleetReading& reading) {
            // Readings that are not temperatures never reach the feed.
            if (ClassifyReading(reading.celsius) != ReadingKind::temperature) {
                return;
            }
            const bool celsius = isCelsius();
            // celsius stays raw for the temperature topic while value and unit follow the window's
            // unit; MqttFeed::Reading sets the alarm field from the port's own alarm state.
            feed.Reading(reading.port,
                         {reading.celsius, DisplayTemperature(reading.celsius, celsius, 0.0),
                          celsius ? "C" : "F", false, static_cast<long long>(clock())});
        });
    fleet.AddAlarmListener(
        [&feed](const std::string& port, bool alarmed) { feed.Alarm(port, alarmed); });
    fleet.AddGoneListener([&feed](const std::string& port) { feed.Gone(port); });
}

} // namespace kelvo
