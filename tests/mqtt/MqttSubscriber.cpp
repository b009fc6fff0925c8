/*
 * Implements a test MQTT client on libmosquitto that connects to a broker on the local loopback
 * address and records every message it receives. The constructor starts the library's network
 * thread, and OnConnect and OnMessage run on that thread. They subscribe to "#" and append each
 * message to the shared list under the mutex, then wake the condition variable. Connected,
 * WaitFor, Last, Messages and Forget run on the test's thread and read the same list under the
 * same mutex.
 */
#include "tests/mqtt/MqttSubscriber.h"

#include <mosquitto.h>

namespace kelvo::test {

MqttSubscriber::MqttSubscriber(int port, const std::string& user, const std::string& password) {
    mosquitto_lib_init();
    // Passing no id with a clean session lets libmosquitto choose one. `this` is the user data
    // through which the static callbacks reach the object.
    client = mosquitto_new(nullptr, true, this);
    if (client == nullptr) {
        // With no client nothing connects, so Connected and WaitFor run to their time limits and
        // the destructor skips the teardown.
        return;
    }
    if (!user.empty()) {
        mosquitto_username_pw_set(client, user.c_str(), password.c_str());
    }
    mosquitto_connect_callback_set(client, &MqttSubscriber::OnConnect);
    mosquitto_message_callback_set(client, &MqttSubscriber::OnMessage);
    // A fixed one-second retry delay without backoff still reaches a broker that starts after the
    // subscriber.
    mosquitto_reconnect_delay_set(client, 1, 1, false);
    // The loop thread does the connecting, with a 30-second keepalive, so the constructor returns
    // at once.
    mosquitto_connect_async(client, "127.0.0.1", port, 30);
    mosquitto_loop_start(client);
}

MqttSubscriber::~MqttSubscriber() {
    if (client != nullptr) {
        // Disconnecting first lets the non-forced loop_stop find the loop ending and join it
        // before destroy frees the client.
        mosquitto_disconnect(client);
        mosquitto_loop_stop(client, false);
        mosquitto_destroy(client);
    }
}

void MqttSubscriber::OnConnect(mosquitto* client, void* context, int result) {
    auto* subscriber = static_cast<MqttSubscriber*>(context);
    if (result != 0) {
        return;
    }
    // The subscription is made again on each connect, at QoS 1, because a clean session keeps no
    // subscriptions across a reconnect.
    mosquitto_subscribe(client, nullptr, "#", 1);
    const std::lock_guard lock(subscriber->mutex);
    subscriber->connected = true;
    subscriber->arrived.notify_all();
}

void MqttSubscriber::OnMessage(mosquitto*, void* context, const mosquitto_message* message) {
    auto* subscriber = static_cast<MqttSubscriber*>(context);
    const std::lock_guard lock(subscriber->mutex);
    // The payload is copied by its length because it need not end in a NUL. The retained flag
    // tells replays of retained messages from fresh ones.
    subscriber->messages.push_back({message->topic,
                                    std::string(static_cast<const char*>(message->payload),
                                                static_cast<std::size_t>(message->payloadlen)),
                                    message->retain});
    subscriber->arrived.notify_all();
}

bool MqttSubscriber::Connected() {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(15), [this] { return connected; });
}

bool MqttSubscriber::WaitFor(const std::string& topic,
                             const std::function<bool(const std::string&)>& wanted,
                             std::chrono::seconds limit) {
    std::unique_lock lock(mutex);
    // seen lives across predicate calls, so each wake scans only the messages that arrived since
    // the last check. Starting at 0 also counts messages already held, unless Forget cleared them.
    std::size_t seen = 0;
    return arrived.wait_for(lock, limit, [&] {
        for (; seen < messages.size(); ++seen) {
            if (messages[seen].topic == topic && wanted(messages[seen].payload)) {
                return true;
            }
        }
        return false;
    });
}

bool MqttSubscriber::WaitForPayload(const std::string& topic, const std::string& payload,
                                    std::chrono::seconds limit) {
    return WaitFor(
        topic, [&](const std::string& text) { return text == payload; }, limit);
}

std::string MqttSubscriber::Last(const std::string& topic) {
    const std::lock_guard lock(mutex);
    // The search runs from the back, so the newest payload on the topic wins.
    for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
        if (message->topic == topic) {
            return message->payload;
        }
    }
    return {};
}

std::vector<ReceivedMessage> MqttSubscriber::Messages() {
    const std::lock_guard lock(mutex);
    return messages;
}

void MqttSubscriber::Forget() {
    const std::lock_guard lock(mutex);
    messages.clear();
}

} // namespace kelvo::test
