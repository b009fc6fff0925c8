// The MQTT keys as a user writes them into Config.ini by hand.
#include "monitor/mqtt/MqttSettings.h"
#include "monitor/core/ExtensionSettings.h"
#include "platform/ini/IniFile.h"

#include <gtest/gtest.h>

namespace {

// Takes two steps. ReadExtensionSettings turns the keys into ExtensionSettings, spaces around "="
// included. MqttSettingsFrom then splits the broker text into host and port, maps MqttSecurity=tls
// to the tls flag, decodes the password and derives the topic from the host name passed in.
TEST(MqttSettings, AHandWrittenSectionGivesTheFeedItsBrokerLoginAndTopic) {
    // "s3cret" in Base64, as the mail passwords are stored.
    const kelvo::IniFile file = kelvo::IniFile::FromText("[Extensions]\n"
                                                         "MqttBroker = broker.lan:8883\n"
                                                         "MqttSecurity=tls\n"
                                                         "MqttUser=kelvo\n"
                                                         "MqttPassword=czNjcmV0\n"
                                                         "HomeAssistantDiscovery=0\n");
    std::vector<kelvo::ExtensionProblem> problems;
    const kelvo::ExtensionSettings extensions = kelvo::ReadExtensionSettings(file, problems);
    // None of these hand-written keys may raise a problem.
    EXPECT_TRUE(problems.empty());
    const kelvo::MqttFeedSettings settings = kelvo::MqttSettingsFrom(extensions, "lab-pc", "11.5");
    EXPECT_EQ(settings.broker.host, "broker.lan");
    EXPECT_EQ(settings.broker.port, 8883);
    EXPECT_TRUE(settings.tls);
    EXPECT_EQ(settings.user, "kelvo");
    EXPECT_EQ(settings.password, "s3cret");
    EXPECT_EQ(settings.topic, "kelvo/lab-pc") << "an empty topic takes the host's";
    EXPECT_FALSE(settings.discovery);

    // The password goes back to the file in Base64, never in the clear.
    kelvo::IniFile written;
    kelvo::WriteExtensionSettings(extensions, written);
    EXPECT_EQ(written.GetString("Extensions", "MqttPassword", "", 260), "czNjcmV0");
}

TEST(MqttSettings, WithoutABrokerNothingIsOnAndDiscoveryDefaultsToOn) {
    std::vector<kelvo::ExtensionProblem> problems;
    // An empty key set gives the defaults directly: no broker, with discovery on and TLS off.
    const kelvo::ExtensionSettings defaults = kelvo::ParseExtensionSettings({}, problems);
    EXPECT_TRUE(defaults.mqttBroker.empty());
    EXPECT_TRUE(defaults.homeAssistantDiscovery);
    EXPECT_FALSE(defaults.mqttTls);
}

} // namespace
