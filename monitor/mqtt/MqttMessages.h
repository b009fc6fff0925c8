#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// Where the MQTT broker is: "host", "host:port" or "[v6 address]:port".
struct BrokerAddress {
    std::string host; // without brackets
    int port = 1883;
};

// The address, or none with the reason in `problem`.
std::optional<BrokerAddress> ParseBrokerAddress(std::string_view text, std::string& problem);

// A topic the monitor publishes under: no wildcards, no empty level at either
// end, no control characters. Empty: the default is taken.
bool IsPublishTopic(std::string_view topic, std::string& problem);

// "kelvo/<host name>", the host name made safe for a topic level.
std::string DefaultTopic(std::string_view hostName);

// Home Assistant takes only [A-Za-z0-9_-] in its ids; every other byte
// becomes '_'.
std::string DiscoveryId(std::string_view text);

// What the feed knows of one thermometer, and what the messages are made of.
struct MqttIdentity {
    std::string topic;    // the base topic, "kelvo/lab-pc"
    std::string hostName; // gethostname()
    std::string port;     // the thermometer's port identity
    std::string version;  // the monitor's version
};

struct MqttMessage {
    std::string topic;
    std::string payload;
    bool retain = false;
};

std::string StatusTopic(const MqttIdentity& identity);
std::string TemperatureTopic(const MqttIdentity& identity);
std::string StateTopic(const MqttIdentity& identity);
std::string AlarmTopic(const MqttIdentity& identity);

// One good reading: degrees Celsius, the value as the window shows it, its
// unit ("C" or "F"), whether the alarm is on, and when (Unix seconds).
struct MqttReading {
    double celsius = 0.0;
    double value = 0.0;
    std::string unit;
    bool alarm = false;
    long long unixSeconds = 0;
};

// "23.5", "-0.0625": at most four decimals, no trailing zeros.
std::string FormatCelsius(double celsius);

// The retained temperature and the state object.
MqttMessage TemperatureMessage(const MqttIdentity& identity, const MqttReading& reading);
MqttMessage StateMessage(const MqttIdentity& identity, const MqttReading& reading);
MqttMessage AlarmMessage(const MqttIdentity& identity, bool alarm);

// Home Assistant's discovery: a temperature sensor and an alarm binary sensor,
// both of one device per thermometer, both available while the monitor's
// status is "online". With `remove` the payloads are empty, which removes the
// entities.
std::vector<MqttMessage> DiscoveryMessages(const MqttIdentity& identity, bool remove = false);

// A JSON string literal of `text`, quotes included.
std::string JsonString(std::string_view text);

} // namespace kelvo
