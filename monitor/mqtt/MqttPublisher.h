#pragma once

#include "monitor/mqtt/MqttMessages.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace kelvo {

struct MqttFeedSettings {
    BrokerAddress broker;
    bool tls = false;
    std::string caFile; // PEM file of the authorities to trust; empty: the system's
    std::string user;   // empty: no login
    std::string password;
    std::string topic;    // the base topic
    std::string hostName; // names the devices in Home Assistant
    std::string version;
    bool discovery = true;
    // The wait before the first retry; it doubles after each failure up to the
    // longest. Tests shorten the first.
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds longestRetry{30000};
};

// Hands readings and alarms to an MQTT broker. The caller never waits for
// the broker: every call only hands a value over.
class MqttPublisher {
public:
    virtual ~MqttPublisher() = default;

    // A good reading of the thermometer at `port` (reading.alarm is filled in
    // from the last alarm state handed over).
    virtual void Reading(const std::string& port, MqttReading reading) = 0;
    // The alarm state after a hand-off; published when it changes.
    virtual void Alarm(const std::string& port, bool active) = 0;
    // The thermometer is gone for good: its entities are removed at Stop.
    virtual void Gone(const std::string& port) = 0;
    // Tells "offline", removes what is gone, and disconnects cleanly, within
    // about two seconds however the broker behaves.
    virtual void Stop() = 0;
};

// What the publisher tells: one line for each new problem with the broker and
// one when it is reached again; and whether it is connected. Both are called
// on the publisher's own thread.
struct MqttListeners {
    std::function<void(const std::string&)> tell;
    std::function<void(bool)> connected;
};

// A publisher on libmosquitto: of the MQTT library, or of the MQTT module in a
// program that links the module's loader (the monitor itself). Null, with the
// reason in `problem`, when the module cannot be loaded.
std::unique_ptr<MqttPublisher> NewMqttFeed(const MqttFeedSettings& settings,
                                           MqttListeners listeners, std::string& problem);

} // namespace kelvo
