#pragma once

#include <string>

namespace kelvo {

class MqttPublisher;
struct MqttFeedSettings;
struct MqttListeners;

// The monitor's MQTT module: libmosquitto (and the OpenSSL it brings) in a
// file of its own beside the program, loaded only when a broker is named.
inline constexpr char mqttModuleFile[] = "kelvomon-mqtt.so";
inline constexpr char mqttModuleEntry[] = "KelvoNewMqttFeed";

using MqttModuleEntry = MqttPublisher* (*)(const MqttFeedSettings*, MqttListeners*);

} // namespace kelvo

extern "C" kelvo::MqttPublisher* KelvoNewMqttFeed(const kelvo::MqttFeedSettings* settings,
                                                  kelvo::MqttListeners* listeners);
