#pragma once

#include "monitor/mqtt/MqttPublisher.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct mosquitto;

namespace kelvo {

// Publishes readings and alarms to an MQTT broker, with Home Assistant's
// discovery, from a thread of its own: the caller only hands values over and
// never waits for the broker. What each thermometer last read is kept, so a
// broker that comes back (or a reconnect) gets the current state at once;
// values handed over while the broker is away are coalesced, not queued.
class MqttFeed final : public MqttPublisher {
public:
    MqttFeed(MqttFeedSettings settings, MqttListeners listeners);
    ~MqttFeed() override;
    MqttFeed(const MqttFeed&) = delete;
    MqttFeed& operator=(const MqttFeed&) = delete;

    void Reading(const std::string& port, MqttReading reading) override;
    void Alarm(const std::string& port, bool active) override;
    void Gone(const std::string& port) override;
    void Stop() override;

private:
    struct Thermometer {
        std::optional<MqttReading> reading;
        std::optional<bool> alarm;
        bool readingDue = false;
        bool alarmDue = false;
        bool discoveryDue = true;
        bool gone = false;
    };

    void Run();
    bool Setup(mosquitto* client);
    void DriveConnection(mosquitto* client);
    void Flush(mosquitto* client);
    void Publish(mosquitto* client, const std::vector<MqttMessage>& messages);
    void Farewell(mosquitto* client);
    void Problem(const std::string& text);
    void WaitBeforeRetry(std::chrono::milliseconds wait);
    MqttIdentity Identity(const std::string& port) const;

    static void OnConnect(mosquitto* client, void* feed, int result);
    static void OnPublish(mosquitto* client, void* feed, int messageId);

    const MqttFeedSettings settings;
    MqttListeners listeners;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::map<std::string, Thermometer> thermometers;
    bool statusDue = false;

    // Only the feed's thread touches these.
    bool connected = false;
    std::string refusal; // the broker's answer to the last CONNECT, when it refused
    std::string lastProblem;
    std::set<int> unacknowledged;

    std::thread thread;
};

// The refusal of a CONNACK code of MQTT 3.1.1, as a reason.
std::string ConnackReason(int code);

} // namespace kelvo
