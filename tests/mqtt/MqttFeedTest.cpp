// The MQTT feed against a real mosquitto broker on loopback, read back by a
// real subscriber: what Home Assistant and other consumers would see.
#include "monitor/mqtt/MqttFeed.h"
#include "tests/mail/TestCertificates.h"
#include "tests/mqtt/MosquittoBroker.h"
#include "tests/mqtt/MqttSubscriber.h"
#include "tests/platform/ini/TemporaryDirectory.h"
#include "tests/support/LoopbackHttp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kelvo::MqttFeed;
using kelvo::MqttFeedSettings;
using kelvo::test::BrokerOptions;
using kelvo::test::MosquittoBroker;
using kelvo::test::MqttSubscriber;
using kelvo::testing::TemporaryDirectory;
using ::testing::HasSubstr;

// What the feed tells and whether it is connected, as the monitor would keep them.
struct Heard {
    // Guards lines, which the line listener may append to while the test reads Lines().
    std::mutex mutex;
    std::vector<std::string> lines;
    // Atomic, so WaitConnected can poll it without the mutex.
    std::atomic<bool> connected{false};

    // The first callback collects each line the feed reports, and the second records whether it is
    // connected.
    kelvo::MqttListeners Listeners() {
        return {[this](const std::string& line) {
                    const std::lock_guard lock(mutex);
                    lines.push_back(line);
                },
                [this](bool up) { connected = up; }};
    }
    // Returns a copy taken under the lock, so callers iterate over it without holding the mutex.
    std::vector<std::string> Lines() {
        const std::lock_guard lock(mutex);
        return lines;
    }
    // Polls every 20 ms until connected equals wanted or the limit passes. It returns the final
    // comparison, so a change just at the deadline still counts.
    bool WaitConnected(bool wanted, std::chrono::seconds limit = 15s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (connected != wanted && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        return connected == wanted;
    }
};

// Short retry bounds, 100 ms first and 1 s at most, keep the reconnect tests within seconds. Topic
// and host name give the names checked below, such as kelvo/testhost/1/temperature and the
// discovery id kelvo_testhost_1.
MqttFeedSettings Settings(int port) {
    MqttFeedSettings settings;
    settings.broker = {"127.0.0.1", port};
    settings.topic = "kelvo/testhost";
    settings.hostName = "testhost";
    settings.version = "11.5";
    settings.firstRetry = 100ms;
    settings.longestRetry = 1000ms;
    return settings;
}

// The same value serves as Celsius and as displayed value, with unit C, no alarm, and a fixed
// epoch time that the state payload's time text is checked against.
kelvo::MqttReading Reading(double celsius) {
    return {celsius, celsius, "C", false, 1796904000};
}

TEST(MqttFeed, PublishesDiscoveryRetainedTemperatureAndAlarmAndSaysOfflineAtStop) {
    TemporaryDirectory folder;
    MosquittoBroker broker(folder.Path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    Heard heard;
    MqttFeed feed(Settings(broker.Port()), heard.Listeners());
    // Reading and Alarm are called before the connection is up; the late subscriber still finds
    // both, so they are kept and sent once connected.
    feed.Reading("1", Reading(23.5));
    feed.Alarm("1", true);
    ASSERT_TRUE(heard.WaitConnected(true));

    // A subscriber that comes later gets every retained message at once.
    MqttSubscriber late(broker.Port());
    ASSERT_TRUE(late.Connected());
    EXPECT_TRUE(late.WaitForPayload("kelvo/testhost/status", "online"));
    EXPECT_TRUE(late.WaitForPayload("kelvo/testhost/1/temperature", "23.5"));
    EXPECT_TRUE(late.WaitForPayload("kelvo/testhost/1/alarm", "ON"));
    EXPECT_TRUE(late.WaitFor(
        "homeassistant/sensor/kelvo_testhost_1/temperature/config", [](const std::string& payload) {
            return payload.find(R"("device_class":"temperature")") != std::string::npos;
        }));
    EXPECT_TRUE(late.WaitFor("homeassistant/binary_sensor/kelvo_testhost_1/alarm/config",
                             [](const std::string& payload) {
                                 return payload.find(R"("device_class":"problem")") !=
                                        std::string::npos;
                             }));
    // Every message the late subscriber has so far arrived flagged as retained.
    for (const auto& message : late.Messages()) {
        EXPECT_TRUE(message.retained) << message.topic;
    }

    // The state object goes with each reading; the alarm only as it changes.
    feed.Alarm("1", false);
    feed.Reading("1", Reading(24.0625));
    EXPECT_TRUE(late.WaitForPayload("kelvo/testhost/1/alarm", "OFF"));
    EXPECT_TRUE(late.WaitForPayload("kelvo/testhost/1/temperature", "24.0625"));
    EXPECT_TRUE(late.WaitFor("kelvo/testhost/1/state", [](const std::string& payload) {
        return payload == R"({"celsius":24.0625,"value":24.0625,"unit":"C","alarm":"OFF",)"
                          R"("time":"2026-12-10T12:00:00Z"})";
    }));
    // A second OFF repeats the current state; the count of exactly two alarm messages below shows
    // it was not published.
    feed.Alarm("1", false);

    const auto before = std::chrono::steady_clock::now();
    // Stop, including its offline status, must finish within 3 s.
    feed.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
    EXPECT_TRUE(late.WaitForPayload("kelvo/testhost/status", "offline"));
    int alarms = 0;
    for (const auto& message : late.Messages()) {
        alarms += message.topic == "kelvo/testhost/1/alarm" ? 1 : 0;
    }
    EXPECT_EQ(alarms, 2) << "ON once, OFF once";
    // A run with no connection trouble reports no line at all.
    EXPECT_TRUE(heard.Lines().empty());
}

TEST(MqttFeed, SurvivesABrokerRestartAndMakesTheRetainedStateCurrentAgain) {
    TemporaryDirectory folder;
    MosquittoBroker broker(folder.Path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    Heard heard;
    MqttFeed feed(Settings(broker.Port()), heard.Listeners());
    feed.Reading("1", Reading(20.0));
    ASSERT_TRUE(heard.WaitConnected(true));

    // Kill drops the broker without a clean disconnect, so the feed has to notice the loss on its
    // own.
    broker.Kill();
    ASSERT_TRUE(heard.WaitConnected(false));
    // Readings go on while the broker is away; only the last one counts.
    feed.Reading("1", Reading(21.0));
    feed.Reading("1", Reading(22.5));
    feed.Alarm("1", true);
    // Start reuses the same port, so the feed's retries reach the new broker.
    ASSERT_TRUE(broker.Start()) << broker.Log();
    ASSERT_TRUE(heard.WaitConnected(true));

    // The restarted broker kept nothing; the feed gives it everything again.
    MqttSubscriber subscriber(broker.Port());
    ASSERT_TRUE(subscriber.Connected());
    EXPECT_TRUE(subscriber.WaitForPayload("kelvo/testhost/status", "online"));
    EXPECT_TRUE(subscriber.WaitForPayload("kelvo/testhost/1/temperature", "22.5"));
    EXPECT_TRUE(subscriber.WaitForPayload("kelvo/testhost/1/alarm", "ON"));
    EXPECT_TRUE(subscriber.WaitFor("homeassistant/sensor/kelvo_testhost_1/temperature/config",
                                   [](const std::string& payload) { return !payload.empty(); }));
    // The loss was told once, and the return once.
    const std::vector<std::string> lines = heard.Lines();
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    // The second line must be the return, so the order of the two is checked too.
    EXPECT_THAT(lines[1], HasSubstr("reached again"));
}

TEST(MqttFeed, ARefusedLoginIsToldOnceWhileItRetriesAndTheRightOneConnects) {
    TemporaryDirectory folder;
    MosquittoBroker broker(folder.Path(), BrokerOptions{"kelvo", "s3cret", {}, {}});
    ASSERT_TRUE(broker.Start()) << broker.Log();

    Heard refused;
    MqttFeedSettings wrong = Settings(broker.Port());
    wrong.user = "kelvo";
    wrong.password = "guess";
    {
        MqttFeed feed(wrong, refused.Listeners());
        // Several retries at 100 ms to 1 s apart.
        std::this_thread::sleep_for(3s);
        EXPECT_FALSE(refused.connected);
    }
    const std::vector<std::string> lines = refused.Lines();
    // Exactly one line, although several refused attempts happen in those 3 s.
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_THAT(lines[0], HasSubstr("refused"));

    Heard accepted;
    MqttFeedSettings right = wrong;
    right.password = "s3cret";
    MqttFeed feed(right, accepted.Listeners());
    feed.Reading("1", Reading(19.25));
    EXPECT_TRUE(accepted.WaitConnected(true));
    // The subscriber needs the credentials too, since the broker refuses anonymous clients.
    MqttSubscriber subscriber(broker.Port(), "kelvo", "s3cret");
    ASSERT_TRUE(subscriber.Connected());
    EXPECT_TRUE(subscriber.WaitForPayload("kelvo/testhost/1/temperature", "19.25"));
}

TEST(MqttFeed, OverTlsTrustsOnlyTheNamedAuthority) {
    TemporaryDirectory folder;
    const kelvo::test::TestCertificates certificates =
        kelvo::test::MakeTestCertificates(folder.Path());
    ASSERT_FALSE(certificates.key.empty());
    MosquittoBroker broker(folder.Path(),
                           BrokerOptions{{}, {}, certificates.certificate, certificates.key});
    ASSERT_TRUE(broker.Start()) << broker.Log();

    // Without the private authority the system's store does not know the
    // broker's certificate: told once, never connected.
    Heard untrusted;
    MqttFeedSettings settings = Settings(broker.Port());
    settings.tls = true;
    {
        MqttFeed feed(settings, untrusted.Listeners());
        std::this_thread::sleep_for(2s);
        EXPECT_FALSE(untrusted.connected);
    }
    EXPECT_EQ(untrusted.Lines().size(), 1u) << ::testing::PrintToString(untrusted.Lines());

    Heard trusted;
    // Naming the tests' authority file lets the feed verify the broker's certificate.
    settings.caFile = certificates.authority.string();
    MqttFeed feed(settings, trusted.Listeners());
    EXPECT_TRUE(trusted.WaitConnected(true));
    // Once trust is in place, no line is reported.
    EXPECT_TRUE(trusted.Lines().empty()) << ::testing::PrintToString(trusted.Lines());
}

TEST(MqttFeed, AnUnreachableBrokerNeverHoldsTheCallerAndStopIsPrompt) {
    Heard heard;
    MqttFeedSettings settings = Settings(kelvo::test::FreeLoopbackPort());
    // A long back-off: Stop must not wait through it.
    settings.firstRetry = 5s;
    settings.longestRetry = 30s;
    auto feed = std::make_unique<MqttFeed>(settings, heard.Listeners());
    const auto before = std::chrono::steady_clock::now();
    // A thousand readings with no broker must return within 1 s, so Reading does not wait on the
    // network.
    for (int reading = 0; reading < 1000; ++reading) {
        feed->Reading("1", Reading(reading / 16.0));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    std::this_thread::sleep_for(500ms);
    // Destroying the feed stops it; the 3 s bound, counted from before the loop, includes the
    // half-second sleep.
    feed.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s) << "Stop waits through no back-off";
    // One line for the unreachable broker, however many attempts failed.
    EXPECT_EQ(heard.Lines().size(), 1u) << ::testing::PrintToString(heard.Lines());
}

TEST(MqttFeed, AThermometerGoneForGoodLosesItsEntitiesAtStop) {
    TemporaryDirectory folder;
    MosquittoBroker broker(folder.Path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    Heard heard;
    MqttFeed feed(Settings(broker.Port()), heard.Listeners());
    MqttSubscriber subscriber(broker.Port());
    ASSERT_TRUE(subscriber.Connected());
    feed.Reading("1", Reading(5.0));
    feed.Reading("2", Reading(6.0));
    ASSERT_TRUE(subscriber.WaitForPayload("kelvo/testhost/2/temperature", "6"));
    // Gone marks thermometer 2. At Stop, its discovery topics get empty payloads, and an empty
    // retained payload removes the retained entry on the broker.
    feed.Gone("2");
    feed.Stop();
    EXPECT_TRUE(
        subscriber.WaitForPayload("homeassistant/sensor/kelvo_testhost_2/temperature/config", ""));
    EXPECT_TRUE(
        subscriber.WaitForPayload("homeassistant/binary_sensor/kelvo_testhost_2/alarm/config", ""));
    // Thermometer 1 was not gone, so its discovery config keeps its content.
    EXPECT_THAT(subscriber.Last("homeassistant/sensor/kelvo_testhost_1/temperature/config"),
                HasSubstr("Temperature"));
}

} // namespace
