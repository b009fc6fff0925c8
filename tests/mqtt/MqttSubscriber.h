#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace kelvo::test {

struct ReceivedMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
};

// A real MQTT client on libmosquitto that subscribes to everything ("#") on a
// broker and keeps what arrives, for the tests to wait on.
class MqttSubscriber {
public:
    MqttSubscriber(int port, const std::string& user = {}, const std::string& password = {});
    ~MqttSubscriber();

    bool Connected();
    // True once a message arrived on `topic` whose payload `wanted` takes;
    // false at the limit.
    bool WaitFor(const std::string& topic, const std::function<bool(const std::string&)>& wanted,
                 std::chrono::seconds limit = std::chrono::seconds(15));
    bool WaitForPayload(const std::string& topic, const std::string& payload,
                        std::chrono::seconds limit = std::chrono::seconds(15));
    // The last payload on a topic ("" when none came).
    std::string Last(const std::string& topic);
    std::vector<ReceivedMessage> Messages();
    void Forget();

private:
    static void OnConnect(mosquitto*, void* context, int result);
    static void OnMessage(mosquitto*, void* context, const mosquitto_message* message);

    mosquitto* client = nullptr;
    std::mutex mutex;
    std::condition_variable arrived;
    bool connected = false;
    std::vector<ReceivedMessage> messages;
};

} // namespace kelvo::test
