// The MQTT feed's addresses, topics and payloads, as Home Assistant and other
// subscribers read them.
#include "monitor/mqtt/MqttMessages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using kelvo::BrokerAddress;
using kelvo::MqttIdentity;
using kelvo::MqttReading;

// Holds one input text and the outcome it must give. With no host, the parser has to refuse and
// fill the problem text. Otherwise the host and port must match exactly.
struct AddressCase {
    std::string text;
    std::optional<std::string> host; // none: refused
    // Cases without a port rely on this default, so "broker.lan" and "[::1]" expect 1883.
    int port = 1883;
};

TEST(MqttBrokerAddress, ReadsHostAndPortAndRefusesWhatCannotBeOne) {
    // Brackets set a colon-bearing host apart from its port: "[::1]:1885" splits into "::1" and
    // 1885. Bare "::1", the unclosed "[::1:1883", ports 0 and 65536, a non-digit port, an empty
    // host or port, and a host with a space are all refused.
    const AddressCase cases[] = {
        {"broker.lan", "broker.lan", 1883},
        {"broker.lan:8883", "broker.lan", 8883},
        {"127.0.0.1:1884", "127.0.0.1", 1884},
        {"[::1]:1885", "::1", 1885},
        {"[::1]", "::1", 1883},
        {"::1", std::nullopt},
        {"host:", std::nullopt},
        {":1883", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:12ab", std::nullopt},
        {"two words:1883", std::nullopt},
        {"[::1:1883", std::nullopt},
    };
    for (const AddressCase& entry : cases) {
        std::string problem;
        const std::optional<BrokerAddress> address = kelvo::ParseBrokerAddress(entry.text, problem);
        // Stops the case on a mismatch, so entry.host is dereferenced below only when a host was
        // expected.
        ASSERT_EQ(address.has_value(), entry.host.has_value()) << entry.text << ": " << problem;
        if (address) {
            EXPECT_EQ(address->host, *entry.host) << entry.text;
            EXPECT_EQ(address->port, entry.port) << entry.text;
        } else {
            // A refusal with an empty problem text fails the case.
            EXPECT_FALSE(problem.empty()) << entry.text;
        }
    }
}

// + and # are MQTT wildcards that cannot be published to, and a leading or trailing slash leaves
// an empty level at that end. A newline is refused too, while an empty topic is accepted.
TEST(MqttTopics, PublishTopicsRefuseWildcardsAndEmptyEndsAndIdsKeepOnlyWhatHomeAssistantTakes) {
    std::string problem;
    EXPECT_TRUE(kelvo::IsPublishTopic("kelvo/lab-pc", problem));
    EXPECT_TRUE(kelvo::IsPublishTopic("", problem));
    for (const char* bad : {"kelvo/+", "kelvo/#", "/kelvo", "kelvo/", "a\nb"}) {
        // Cleared before each call so that each refusal must write its own problem text.
        problem.clear();
        EXPECT_FALSE(kelvo::IsPublishTopic(bad, problem)) << bad;
        EXPECT_FALSE(problem.empty()) << bad;
    }
    // Spaces and slashes in the host name become underscores, so "lab pc/2" gives
    // "kelvo/lab_pc_2".
    EXPECT_EQ(kelvo::DefaultTopic("lab pc/2"), "kelvo/lab_pc_2");
    // Dots become underscores while hyphens and underscores stay, so "1-1.4" becomes "1-1_4".
    EXPECT_EQ(kelvo::DiscoveryId("kelvo_lab.example_1-1.4"), "kelvo_lab_example_1-1_4");
}

TEST(MqttPayloads, ReadingStateAndAlarmCarryTheValuesExactly) {
    const MqttIdentity identity{"kelvo/lab", "lab", "1-1.4", "11.5"};
    // Holds the Celsius value, the displayed value and its unit, the alarm flag, and a time count
    // that the state payload writes as UTC text.
    const MqttReading reading{-0.0625, 31.89, "F", true, 1796904000};
    const kelvo::MqttMessage temperature = kelvo::TemperatureMessage(identity, reading);
    EXPECT_EQ(temperature.topic, "kelvo/lab/1-1.4/temperature");
    // The temperature topic carries the Celsius figure alone, not the 31.89 F, with all four
    // decimals kept.
    EXPECT_EQ(temperature.payload, "-0.0625");
    EXPECT_TRUE(temperature.retain);
    const kelvo::MqttMessage state = kelvo::StateMessage(identity, reading);
    EXPECT_EQ(state.topic, "kelvo/lab/1-1.4/state");
    EXPECT_EQ(state.payload, R"({"celsius":-0.0625,"value":31.89,"unit":"F","alarm":"ON",)"
                             R"("time":"2026-12-10T12:00:00Z"})");
    const kelvo::MqttMessage alarm = kelvo::AlarmMessage(identity, false);
    EXPECT_EQ(alarm.topic, "kelvo/lab/1-1.4/alarm");
    EXPECT_EQ(alarm.payload, "OFF");
    EXPECT_TRUE(alarm.retain);
    EXPECT_EQ(kelvo::JsonString("a\"b\\c\x01"), R"("a\"b\\c\u0001")");
}

TEST(MqttPayloads, DiscoveryAnnouncesOneDeviceWithATemperatureAndAProblemSensor) {
    const MqttIdentity identity{"kelvo/lab.example", "lab.example", "1-1.4", "11.5"};
    const auto messages = kelvo::DiscoveryMessages(identity);
    // Checked first so that the read of messages[1] below stays in range.
    ASSERT_EQ(messages.size(), 2u);
    // Both configs end with this block, so the two sensors form one device whose identifier is the
    // discovery id. Availability is read from the base topic plus "/status".
    const std::string device =
        R"("availability_topic":"kelvo/lab.example/status","payload_available":"online",)"
        R"("payload_not_available":"offline","device":{"identifiers":["kelvo_lab_example_1-1_4"],)"
        R"("name":"Kelvo thermometer 1-1.4 on lab.example","model":"Kelvo USB thermometer",)"
        R"("manufacturer":"Kelvo","sw_version":"11.5"}})";
    EXPECT_EQ(messages[0].topic, "homeassistant/sensor/kelvo_lab_example_1-1_4/temperature/config");
    EXPECT_EQ(messages[0].payload,
              R"({"name":"Temperature","unique_id":"kelvo_lab_example_1-1_4_temperature",)"
              R"("state_topic":"kelvo/lab.example/1-1.4/temperature","device_class":"temperature",)"
              R"("state_class":"measurement","unit_of_measurement":"°C",)" +
                  device);
    EXPECT_EQ(messages[1].topic,
              "homeassistant/binary_sensor/kelvo_lab_example_1-1_4/alarm/config");
    EXPECT_EQ(messages[1].payload,
              R"({"name":"Alarm","unique_id":"kelvo_lab_example_1-1_4_alarm",)"
              R"("state_topic":"kelvo/lab.example/1-1.4/alarm","device_class":"problem",)"
              R"("payload_on":"ON","payload_off":"OFF",)" +
                  device);
    for (const auto& message : messages) {
        EXPECT_TRUE(message.retain);
    }
    // true asks for removal: empty retained payloads, which under MQTT clear the retained configs
    // the broker holds.
    for (const auto& removal : kelvo::DiscoveryMessages(identity, true)) {
        EXPECT_TRUE(removal.payload.empty());
        EXPECT_TRUE(removal.retain);
    }
}

} // namespace
