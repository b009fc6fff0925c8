// The entry point of the monitor's MQTT module.

#include "monitor/mqtt/MqttModule.h"

#include "monitor/mqtt/MqttFeed.h"

extern "C" __attribute__((visibility("default"))) kelvo::MqttPublisher*
KelvoNewMqttFeed(const kelvo::MqttFeedSettings* settings, kelvo::MqttListeners* listeners) {
    return new kelvo::MqttFeed(*settings, std::move(*listeners));
}
