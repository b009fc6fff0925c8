#pragma once

#include <ctime>
#include <functional>

namespace kelvo {

class FleetMonitor;
class MqttPublisher;

// With every thermometer read at once, each one's readings, alarms and going
// reach the MQTT feed under its own port, the picked thermometer's among them
// (its reading with its calibration, as the window shows it). `isCelsius`
// gives the window's unit at the time, `clock` the time of a reading.
void FeedFleetToMqtt(FleetMonitor& fleet, MqttPublisher& feed, std::function<bool()> isCelsius,
                     std::function<std::time_t()> clock);

} // namespace kelvo
