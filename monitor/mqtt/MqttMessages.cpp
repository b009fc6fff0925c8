/*
 * Builds the strings the MQTT feed sends and checks its settings. Broker addresses and publish
 * topics are validated, with a reason on failure. Topics and ids are derived from the host name
 * and port, and each message pairs a topic with a payload and a retain flag. Payloads are
 * assembled as text, numbers through FormatCelsius and strings through JsonString, so the JSON
 * stays valid whatever the port or host name holds. DiscoveryMessages gives the Home Assistant
 * configs that point at the same status, temperature and alarm topics.
 */
#include "monitor/mqtt/MqttMessages.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace kelvo {
namespace {

// Blank counts as a control here: space and every byte below it, plus DEL, so a host name like "my
// host" is refused.
bool HoldsControlOrBlank(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

// The whole text must be a number from 1 to 65535: "1883" passes, while "", "0", "65536", "+1" and
// "18x" fail.
std::optional<int> ParsePortNumber(std::string_view text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || port < 1 ||
        port > 65535) {
        return std::nullopt;
    }
    return port;
}

std::string FormatUtc(long long unixSeconds) {
    const std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    // gmtime_r fills the local tm rather than a shared one; 0 gives "1970-01-01T00:00:00Z".
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// E.g. host "pc.lan" and port "/dev/ttyUSB0" give "kelvo_pc_lan__dev_ttyUSB0".
std::string DeviceId(const MqttIdentity& identity) {
    return DiscoveryId("kelvo_" + identity.hostName + "_" + identity.port);
}

} // namespace

std::optional<BrokerAddress> ParseBrokerAddress(std::string_view text, std::string& problem) {
    BrokerAddress address;
    std::string_view portText;
    // A leading bracket means an IPv6 literal: "[::1]:1883" gives host "::1" and port 1883, while
    // "[::1]" alone leaves address.port untouched.
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) {
            problem = "an IPv6 address lacks its closing bracket";
            return std::nullopt;
        }
        address.host = std::string(text.substr(1, close - 1));
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                problem = "not host:port";
                return std::nullopt;
            }
            portText = rest.substr(1);
            if (portText.empty()) {
                problem = "no port after the colon";
                return std::nullopt;
            }
        }
    } else {
        // More than one colon without brackets is refused as an IPv6 address; "broker:1883" splits
        // at its one colon.
        const std::size_t colon = text.rfind(':');
        if (colon != std::string_view::npos && text.find(':') != colon) {
            problem = "an IPv6 address goes in brackets: [::1]:1883";
            return std::nullopt;
        }
        // With no colon, substr with npos takes the whole text as the host.
        address.host = std::string(text.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = text.substr(colon + 1);
            if (portText.empty()) {
                problem = "no port after the colon";
                return std::nullopt;
            }
        }
    }
    // Also catches "[]:1883" and ":1883", whose host is empty.
    if (address.host.empty() || HoldsControlOrBlank(address.host)) {
        problem = "no host name";
        return std::nullopt;
    }
    if (!portText.empty()) {
        const std::optional<int> port = ParsePortNumber(portText);
        if (!port) {
            problem = "not a port from 1 to 65535";
            return std::nullopt;
        }
        address.port = *port;
    }
    return address;
}

// Unlike a host name, a topic may hold spaces. The size limit counts bytes, and an empty topic
// passes all four checks.
bool IsPublishTopic(std::string_view topic, std::string& problem) {
    if (std::any_of(topic.begin(), topic.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        problem = "it holds a control character";
        return false;
    }
    if (topic.find_first_of("+#") != std::string_view::npos) {
        problem = "+ and # are wildcards, not for publishing";
        return false;
    }
    if (!topic.empty() && (topic.front() == '/' || topic.back() == '/')) {
        problem = "it starts or ends with /";
        return false;
    }
    if (topic.size() > 200) {
        problem = "longer than 200 characters";
        return false;
    }
    return true;
}

std::string DefaultTopic(std::string_view hostName) {
    // E.g. "my host" gives "kelvo/my_host" and "" gives "kelvo/localhost"; a slash or wildcard
    // left in the host would add topic levels or make the topic unpublishable.
    std::string level(hostName.empty() ? std::string_view("localhost") : hostName);
    std::replace_if(
        level.begin(), level.end(),
        [](char c) {
            return c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x21;
        },
        '_');
    return "kelvo/" + level;
}

// Every byte outside A-Z, a-z, 0-9, _ and - becomes _, including each byte of a multibyte UTF-8
// character.
std::string DiscoveryId(std::string_view text) {
    std::string id(text);
    for (char& c : id) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!kept) {
            c = '_';
        }
    }
    return id;
}

std::string StatusTopic(const MqttIdentity& identity) {
    return identity.topic + "/status";
}

std::string TemperatureTopic(const MqttIdentity& identity) {
    return identity.topic + "/" + identity.port + "/temperature";
}

std::string StateTopic(const MqttIdentity& identity) {
    return identity.topic + "/" + identity.port + "/state";
}

std::string AlarmTopic(const MqttIdentity& identity) {
    return identity.topic + "/" + identity.port + "/alarm";
}

std::string FormatCelsius(double celsius) {
    // Four decimals hold a reading's sixteenths exactly and hide the last bit
    // a conversion from Fahrenheit and back leaves.
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", celsius);
    std::string formatted = text;
    // %.4f always writes a point, so stripping trailing zeros stops there at the latest: 21.5
    // gives "21.5000", then "21.5", and 10 gives "10.", then "10".
    formatted.erase(formatted.find_last_not_of('0') + 1);
    if (formatted.back() == '.') {
        formatted.pop_back();
    }
    // A tiny negative value prints as "-0.0000" and would read "-0"; it is given as "0".
    return formatted == "-0" ? "0" : formatted;
}

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                json += escaped;
            } else {
                json += c;
            }
        }
    }
    return json + "\"";
}

MqttMessage TemperatureMessage(const MqttIdentity& identity, const MqttReading& reading) {
    // Retained, so a client that subscribes later gets the last temperature at once.
    return {TemperatureTopic(identity), FormatCelsius(reading.celsius), true};
}

MqttMessage StateMessage(const MqttIdentity& identity, const MqttReading& reading) {
    const std::string payload = "{\"celsius\":" + FormatCelsius(reading.celsius) +
                                ",\"value\":" + FormatCelsius(reading.value) +
                                ",\"unit\":" + JsonString(reading.unit) +
                                ",\"alarm\":" + JsonString(reading.alarm ? "ON" : "OFF") +
                                ",\"time\":" + JsonString(FormatUtc(reading.unixSeconds)) + "}";
    // Not retained, unlike the temperature and alarm messages, so a later subscriber is not handed
    // an old state.
    return {StateTopic(identity), payload, false};
}

MqttMessage AlarmMessage(const MqttIdentity& identity, bool alarm) {
    return {AlarmTopic(identity), alarm ? "ON" : "OFF", true};
}

std::vector<MqttMessage> DiscoveryMessages(const MqttIdentity& identity, bool remove) {
    const std::string node = DeviceId(identity);
    const std::string temperatureConfig = "homeassistant/sensor/" + node + "/temperature/config";
    const std::string alarmConfig = "homeassistant/binary_sensor/" + node + "/alarm/config";
    if (remove) {
        // An empty retained payload deletes the retained config on the broker, which Home
        // Assistant takes as removing the entity.
        return {{temperatureConfig, "", true}, {alarmConfig, "", true}};
    }
    // Both entities show as unavailable while the status topic reads offline, whether that came
    // from Farewell or from the broker's will.
    const std::string availability =
        "\"availability_topic\":" + JsonString(StatusTopic(identity)) +
        ",\"payload_available\":\"online\",\"payload_not_available\":\"offline\"";
    // The same device block in both configs, keyed by node, groups the two entities under one
    // device.
    const std::string device =
        "\"device\":{\"identifiers\":[" + JsonString(node) + "],\"name\":" +
        JsonString("Kelvo thermometer " + identity.port + " on " + identity.hostName) +
        ",\"model\":\"Kelvo USB thermometer\",\"manufacturer\":\"Kelvo\",\"sw_version\":" +
        JsonString(identity.version) + "}";
    const std::string temperature =
        "{\"name\":\"Temperature\",\"unique_id\":" + JsonString(node + "_temperature") +
        ",\"state_topic\":" + JsonString(TemperatureTopic(identity)) +
        ",\"device_class\":\"temperature\",\"state_class\":\"measurement\","
        "\"unit_of_measurement\":\"\u00b0C\"," +
        availability + "," + device + "}";
    const std::string alarm =
        "{\"name\":\"Alarm\",\"unique_id\":" + JsonString(node + "_alarm") +
        ",\"state_topic\":" + JsonString(AlarmTopic(identity)) +
        ",\"device_class\":\"problem\",\"payload_on\":\"ON\",\"payload_off\":\"OFF\"," +
        availability + "," + device + "}";
    return {{temperatureConfig, temperature, true}, {alarmConfig, alarm, true}};
}

} // namespace kelvo
