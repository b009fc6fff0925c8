// The monitor as a user runs it with a broker named in a hand-written
// Config.ini: a real subscriber on a real mosquitto sees the discovery, the
// retained temperature, the alarm going on and off, and "offline" when the
// monitor is killed.
#include "tests/mqtt/MosquittoBroker.h"
#include "tests/mqtt/MqttSubscriber.h"
#include "tests/platform/ini/TemporaryDirectory.h"
#include "tests/support/ChildProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using kelvo::test::ChildProcess;
using kelvo::test::MosquittoBroker;
using kelvo::test::MqttSubscriber;
using kelvo::testing::TemporaryDirectory;
using ::testing::HasSubstr;

TEST(MonitorMqtt, ASubscriberSeesDiscoveryTemperatureAlarmAndTheLastWill) {
    TemporaryDirectory folder;
    MosquittoBroker broker(folder.Path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    MqttSubscriber subscriber(broker.Port());
    ASSERT_TRUE(subscriber.Connected());

    // 23.5 and 25 lie inside the band of 20 to 30, 35 above it.
    const auto monitor = kelvo::test::StartHeadlessMonitor(
        KELVOMON_PATH, PLOTRA_PATH, folder.Path(),
        "[ConfigInfo]\nReadInterval=1\nUnit=F\nSoundAlarmInner=1\n"
        "SoundAlarmInnerLower=68.00\nSoundAlarmInnerUpper=86.00\n"
        "SoundAlarmInnerFile=missing.wav\n"
        "[Extensions]\nMqttBroker=127.0.0.1:" +
            std::to_string(broker.Port()) + "\nMqttTopic=lab/kelvo\n",
        {{"KELVOMON_SIMULATE", "1"}, {"KELVOMON_SIM_TEMPS", "23.5,35,25"}});

    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    std::string node = std::string("kelvo_") + host + "_sim-1";
    for (char& c : node) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') {
            c = '_';
        }
    }
    EXPECT_TRUE(subscriber.WaitForPayload("lab/kelvo/status", "online", std::chrono::seconds(60)))
        << TemporaryDirectory::ReadFile(folder / "monitor.log");
    EXPECT_TRUE(subscriber.WaitFor(
        "homeassistant/sensor/" + node + "/temperature/config",
        [](const std::string& payload) {
            return payload.find(R"("state_topic":"lab/kelvo/sim-1/temperature")") !=
                   std::string::npos;
        },
        std::chrono::seconds(30)));
    // In Celsius whatever the window shows.
    EXPECT_TRUE(
        subscriber.WaitForPayload("lab/kelvo/sim-1/temperature", "23.5", std::chrono::seconds(30)));
    EXPECT_TRUE(subscriber.WaitForPayload("lab/kelvo/sim-1/alarm", "ON", std::chrono::seconds(30)));
    EXPECT_TRUE(
        subscriber.WaitForPayload("lab/kelvo/sim-1/alarm", "OFF", std::chrono::seconds(30)));
    EXPECT_TRUE(subscriber.WaitFor(
        "lab/kelvo/sim-1/state",
        [](const std::string& payload) {
            return payload.find(R"("celsius":35,"value":95,"unit":"F")") != std::string::npos;
        },
        std::chrono::seconds(30)));

    monitor->Signal(SIGKILL);
    monitor->WaitForExit();
    EXPECT_TRUE(subscriber.WaitForPayload("lab/kelvo/status", "offline", std::chrono::seconds(10)));
}

// With every thermometer read at once, each one is published under its own
// port, with a discovery entry of its own.
TEST(MonitorMqtt, EveryThermometerIsPublishedUnderItsPort) {
    TemporaryDirectory folder;
    MosquittoBroker broker(folder.Path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    MqttSubscriber subscriber(broker.Port());
    ASSERT_TRUE(subscriber.Connected());
    const auto monitor = kelvo::test::StartHeadlessMonitor(
        KELVOMON_PATH, PLOTRA_PATH, folder.Path(),
        "[ConfigInfo]\nReadInterval=1\nUnit=C\nSoundAlarmInner=1\n"
        "SoundAlarmInnerLower=10.00\nSoundAlarmInnerUpper=30.00\n"
        "SoundAlarmInnerFile=missing.wav\n"
        "[Extensions]\nAllThermometers=1\nMqttBroker=127.0.0.1:" +
            std::to_string(broker.Port()) + "\nMqttTopic=lab/kelvo\n",
        {{"KELVOMON_SIMULATE", "2"}, {"KELVOMON_SIM_TEMPS", "20"}, {"KELVOMON_SIM_TEMPS_2", "5"}});
    EXPECT_TRUE(
        subscriber.WaitForPayload("lab/kelvo/sim-1/temperature", "20", std::chrono::seconds(60)))
        << TemporaryDirectory::ReadFile(folder / "monitor.log");
    EXPECT_TRUE(
        subscriber.WaitForPayload("lab/kelvo/sim-2/temperature", "5", std::chrono::seconds(30)));
    // 5 lies below the band of 10 to 30: the second one alarms, the first does not.
    EXPECT_TRUE(subscriber.WaitForPayload("lab/kelvo/sim-2/alarm", "ON", std::chrono::seconds(30)));
    EXPECT_TRUE(
        subscriber.WaitForPayload("lab/kelvo/sim-1/alarm", "OFF", std::chrono::seconds(30)));
    bool secondDiscovered = false;
    for (const auto& message : subscriber.Messages()) {
        secondDiscovered =
            secondDiscovered ||
            (message.topic.ends_with("_sim-2/temperature/config") && !message.payload.empty());
    }
    EXPECT_TRUE(secondDiscovered);
    EXPECT_EQ(monitor->Stop(), 0);
}

} // namespace
