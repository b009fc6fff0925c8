/*
 * Builds the MQTT feed's settings from the [Extensions] values, and reads this machine's name for
 * the default topic and the device names.
 */
#include "monitor/mqtt/MqttSettings.h"

#include <unistd.h>

#include <climits>

namespace kelvo {

MqttFeedSettings MqttSettingsFrom(const ExtensionSettings& extensions, const std::string& hostName,
                                  const std::string& version) {
    MqttFeedSettings settings;
    std::string problem;
    // An address that does not parse keeps the default broker (empty host, port 1883), and its
    // problem text is dropped.
    if (const std::optional<BrokerAddress> broker =
            ParseBrokerAddress(extensions.mqttBroker, problem)) {
        settings.broker = *broker;
    }
    settings.tls = extensions.mqttTls;
    settings.caFile = extensions.mqttCAFile;
    settings.user = extensions.mqttUser;
    settings.password = extensions.mqttPassword;
    // An empty topic falls back to "kelvo/<host name>".
    settings.topic = extensions.mqttTopic.empty() ? DefaultTopic(hostName) : extensions.mqttTopic;
    settings.hostName = hostName;
    settings.version = version;
    settings.discovery = extensions.homeAssistantDiscovery;
    return settings;
}

std::string ThisHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The buffer is zeroed and one byte is held back, so a truncated name still ends in a
    // terminator. A failure or an empty name gives "localhost".
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "localhost";
    }
    return name;
}

} // namespace kelvo
