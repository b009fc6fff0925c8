/*
 * Runs an MQTT client on a thread of its own. Callers on other threads record each port's latest
 * reading, alarm and going under a mutex. The feed's thread connects, publishes whatever is marked
 * due after each turn of the network loop, and reconnects with a growing wait when the connection
 * fails. A new session marks every stored value due again, so the broker gets the current state.
 * Stop ends the loop, sends a farewell of the last values, an offline status and the removal of
 * gone thermometers, and joins the thread. libmosquitto's callbacks run inside the loop on the
 * feed's thread.
 */
#include "monitor/mqtt/MqttFeed.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <unistd.h>

namespace kelvo {
namespace {

constexpr int keepAliveSeconds = 30;
constexpr int qualityOfService = 1; // at least once: a reading is not lost on a brief stall
// How long one turn of the network loop may wait for the socket; it bounds
// how soon a handed-over value leaves and how soon Stop is noticed.
constexpr int loopMilliseconds = 100;
// The longest time the farewell waits for the broker to acknowledge its last messages before
// disconnecting anyway.
constexpr auto farewellLimit = std::chrono::seconds(2);

// mosquitto_lib_init runs once per process however many feeds are made, even when two are made at
// the same time.
void InitialiseLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// MOSQ_ERR_ERRNO means a system call failed, so errno's text says more than the library's; errno
// must be read before anything else can change it.
std::string ErrorText(int result) {
    if (result == MOSQ_ERR_ERRNO) {
        return std::strerror(errno);
    }
    return mosquitto_strerror(result);
}

} // namespace

// Codes 1 to 5 are the refusals MQTT 3.1.1 defines, the protocol version Setup asks for; any other
// nonzero code is shown by its number.
std::string ConnackReason(int code) {
    switch (code) {
    case 1:
        return "the broker refused the protocol version";
    case 2:
        return "the broker refused the client id";
    case 3:
        return "the broker is unavailable";
    case 4:
        return "the broker refused the user name or password";
    case 5:
        return "the broker refused the login: not authorised";
    default:
        return "the broker refused the connection (code " + std::to_string(code) + ")";
    }
}

std::unique_ptr<MqttPublisher> NewMqttFeed(const MqttFeedSettings& settings,
                                           MqttListeners listeners, std::string&) {
    // Returns the feed without touching the problem text; connection problems reach listeners.tell
    // later, from the feed's thread.
    return std::make_unique<MqttFeed>(settings, std::move(listeners));
}

MqttFeed::MqttFeed(MqttFeedSettings settings, MqttListeners listeners)
    : settings(std::move(settings)), listeners(std::move(listeners)) {
    // Empty listeners become no-ops, so the feed's thread can call tell and connected without
    // checking each time.
    if (!this->listeners.tell) {
        this->listeners.tell = [](const std::string&) {};
    }
    if (!this->listeners.connected) {
        this->listeners.connected = [](bool) {};
    }
    InitialiseLibrary();
    // The thread starts last, after settings and listeners are in place, because Run uses them at
    // once; it is also the last member declared, so every member it touches is constructed first.
    thread = std::thread([this] { Run(); });
}

MqttFeed::~MqttFeed() {
    // Stop joins the thread, so the thread never outlives the members it reads.
    Stop();
}

void MqttFeed::Reading(const std::string& port, MqttReading reading) {
    const std::lock_guard lock(mutex);
    Thermometer& thermometer = thermometers[port];
    // A reading takes the port's last alarm state, false before any Alarm call, so the state
    // message carries the alarm as it stood when the reading came.
    reading.alarm = thermometer.alarm.value_or(false);
    // A newer reading replaces one not yet published; only the latest goes out.
    thermometer.reading = std::move(reading);
    thermometer.readingDue = true;
    // A port that reads again after Gone is no longer removed from discovery at the farewell.
    thermometer.gone = false;
}

void MqttFeed::Alarm(const std::string& port, bool active) {
    const std::lock_guard lock(mutex);
    Thermometer& thermometer = thermometers[port];
    // The comparison of an optional with a bool is true when no alarm is stored yet, so the first
    // call marks the alarm due, while a repeat of the same state marks nothing.
    if (thermometer.alarm != active) {
        thermometer.alarm = active;
        thermometer.alarmDue = true;
    }
}

void MqttFeed::Gone(const std::string& port) {
    const std::lock_guard lock(mutex);
    // An unknown port is ignored. A known one keeps its values and is only flagged, so Farewell
    // can remove its discovery entries.
    const auto found = thermometers.find(port);
    if (found != thermometers.end()) {
        found->second.gone = true;
    }
}

void MqttFeed::Stop() {
    {
        const std::lock_guard lock(mutex);
        // Set under the mutex, so that WaitBeforeRetry's predicate and the loop's checks see it.
        stopping = true;
    }
    // Wakes a retry wait at once; a network turn notices the flag within loopMilliseconds.
    wake.notify_all();
    // joinable is false after the first join, so the destructor's second Stop returns straight
    // away.
    if (thread.joinable()) {
        thread.join();
    }
}

MqttIdentity MqttFeed::Identity(const std::string& port) const {
    return {settings.topic, settings.hostName, port, settings.version};
}

void MqttFeed::Run() {
    // The client id names this process, so that two monitors on one host never
    // take each other's session.
    const std::string clientId = "kelvomon-" + DiscoveryId(settings.hostName) + "-" +
                                 std::to_string(static_cast<long>(::getpid()));
    // With a clean session the broker keeps nothing between connections, which is why OnConnect
    // marks everything due again; `this` is the context every callback gets back.
    mosquitto* client = mosquitto_new(clientId.c_str(), true, this);
    // Without a client the thread ends and nothing is ever published; the problem is told once.
    if (!client) {
        Problem("the MQTT client cannot be made");
        return;
    }
    if (Setup(client)) {
        DriveConnection(client);
    }
    mosquitto_destroy(client);
}

bool MqttFeed::Setup(mosquitto* client) {
    // Version 3.1.1 is asked for, the one whose CONNACK codes ConnackReason names.
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(client, &MqttFeed::OnConnect);
    mosquitto_publish_callback_set(client, &MqttFeed::OnPublish);
    const std::string status = StatusTopic(Identity({}));
    // The will is 7 bytes of "offline", retained at QoS 1 on the status topic, and the broker
    // publishes it if the connection drops without a clean disconnect. The retained "online" that
    // Flush sends on each connect replaces it.
    int result = mosquitto_will_set(client, status.c_str(), 7, "offline", qualityOfService, true);
    // Each step runs only while the previous one succeeded, so the first failure's code reaches
    // Problem. A user name may go without a password, which is passed as null when empty.
    if (result == MOSQ_ERR_SUCCESS && !settings.user.empty()) {
        result = mosquitto_username_pw_set(client, settings.user.c_str(),
                                           settings.password.empty() ? nullptr
                                                                     : settings.password.c_str());
    }
    if (result == MOSQ_ERR_SUCCESS && settings.tls) {
        // The certificate is checked against the authorities and the host
        // name against the certificate; nothing here turns either check off.
        const char* authorities = settings.caFile.empty() ? nullptr : settings.caFile.c_str();
        // With a CA file the directory argument is left out; without one, the system's certificate
        // directory serves as the path.
        result = mosquitto_tls_set(client, authorities, authorities ? nullptr : "/etc/ssl/certs",
                                   nullptr, nullptr, nullptr);
    }
    if (result != MOSQ_ERR_SUCCESS) {
        Problem(ErrorText(result));
        return false;
    }
    return true;
}

void MqttFeed::DriveConnection(mosquitto* client) {
    // retry is the wait after the next failure. It doubles per failure up to longestRetry and goes
    // back to firstRetry once a connection is up; e.g. with 1 s and 30 s the waits run 1, 2, 4, 8,
    // 16, 30, 30 s.
    std::chrono::milliseconds retry = settings.firstRetry;
    bool first = true;
    for (;;) {
        {
            const std::lock_guard lock(mutex);
            if (stopping) {
                return;
            }
        }
        refusal.clear();
        // The first attempt gives host, port and keep-alive; later ones reconnect with the same
        // settings.
        int result = first ? mosquitto_connect_async(client, settings.broker.host.c_str(),
                                                     settings.broker.port, keepAliveSeconds)
                           : mosquitto_reconnect_async(client);
        first = false;
        bool stopped = false;
        if (result == MOSQ_ERR_SUCCESS) {
            for (;;) {
                // One turn waits up to loopMilliseconds and runs any callbacks on this thread; a
                // result other than success ends this connection attempt.
                result = mosquitto_loop(client, loopMilliseconds, 1);
                {
                    const std::lock_guard lock(mutex);
                    stopped = stopping;
                }
                if (result != MOSQ_ERR_SUCCESS || stopped) {
                    break;
                }
                // OnConnect sets connected during a turn, so publishing starts on the turn after
                // the broker accepted, and the backoff resets only then.
                if (connected) {
                    Flush(client);
                    retry = settings.firstRetry;
                }
            }
        }
        // Only a stop on a live connection gets a farewell; a lost connection leaves the broker to
        // publish the will.
        if (stopped && connected) {
            Farewell(client);
        }
        if (connected) {
            connected = false;
            listeners.connected(false);
        }
        if (stopped) {
            return;
        }
        // A refused CONNACK is reported by its reason rather than by the loop's error code;
        // Problem drops a text equal to the last one.
        Problem(!refusal.empty() ? refusal : ErrorText(result));
        // Returns early when Stop is called, and the next pass of the loop then sees stopping.
        WaitBeforeRetry(retry);
        retry = std::min(retry * 2, settings.longestRetry);
    }
}

void MqttFeed::Flush(mosquitto* client) {
    // Messages are gathered under the mutex and published after it is released, so callers of
    // Reading and Alarm never wait on the network.
    std::vector<MqttMessage> messages;
    {
        const std::lock_guard lock(mutex);
        // Within a flush the online status comes first, then each port's discovery configs before
        // its alarm and reading.
        if (statusDue) {
            messages.push_back({StatusTopic(Identity({})), "online", true});
            statusDue = false;
        }
        for (auto& [port, thermometer] : thermometers) {
            const MqttIdentity identity = Identity(port);
            if (settings.discovery && thermometer.discoveryDue) {
                for (MqttMessage& message : DiscoveryMessages(identity)) {
                    messages.push_back(std::move(message));
                }
                thermometer.discoveryDue = false;
            }
            if (thermometer.alarmDue && thermometer.alarm) {
                messages.push_back(AlarmMessage(identity, *thermometer.alarm));
                thermometer.alarmDue = false;
            }
            // One reading gives two messages: the retained bare temperature and the unretained
            // JSON state.
            if (thermometer.readingDue && thermometer.reading) {
                messages.push_back(TemperatureMessage(identity, *thermometer.reading));
                messages.push_back(StateMessage(identity, *thermometer.reading));
                thermometer.readingDue = false;
            }
        }
    }
    Publish(client, messages);
}

void MqttFeed::Publish(mosquitto* client, const std::vector<MqttMessage>& messages) {
    for (const MqttMessage& message : messages) {
        int messageId = 0;
        // A message that cannot be sent now is sent again with everything else
        // after the reconnect that follows.
        if (mosquitto_publish(client, &messageId, message.topic.c_str(),
                              static_cast<int>(message.payload.size()), message.payload.data(),
                              qualityOfService, message.retain) == MOSQ_ERR_SUCCESS) {
            // Only messages the library accepted are tracked. OnPublish removes each id when the
            // broker acknowledges it, and Farewell waits for the set to empty.
            unacknowledged.insert(messageId);
        }
    }
}

void MqttFeed::Farewell(mosquitto* client) {
    // Values handed over since the last turn go out first, then the retained offline status and
    // the removal of gone thermometers' discovery configs.
    Flush(client);
    std::vector<MqttMessage> messages{{StatusTopic(Identity({})), "offline", true}};
    {
        const std::lock_guard lock(mutex);
        for (const auto& [port, thermometer] : thermometers) {
            if (thermometer.gone && settings.discovery) {
                for (MqttMessage& message : DiscoveryMessages(Identity(port), true)) {
                    messages.push_back(std::move(message));
                }
            }
        }
    }
    Publish(client, messages);
    // The broker's acknowledgements say the farewell arrived; a broker that
    // does not answer gets the bounded wait and the will.
    const auto deadline = std::chrono::steady_clock::now() + farewellLimit;
    // Waits until every tracked message, earlier ones included, is acknowledged or farewellLimit
    // has passed; a loop error ends the farewell without a DISCONNECT.
    while (!unacknowledged.empty() && std::chrono::steady_clock::now() < deadline) {
        if (mosquitto_loop(client, loopMilliseconds, 1) != MOSQ_ERR_SUCCESS) {
            return;
        }
    }
    // A clean DISCONNECT tells the broker not to publish the will; the retained offline sent above
    // has already said the same.
    mosquitto_disconnect(client);
    // At most five more turns, about half a second, let the DISCONNECT packet leave before the
    // client is destroyed.
    for (int turn = 0; turn < 5; ++turn) {
        if (mosquitto_loop(client, loopMilliseconds, 1) != MOSQ_ERR_SUCCESS) {
            break;
        }
    }
}

void MqttFeed::Problem(const std::string& text) {
    // A text equal to the last one is dropped, so a broker that is down for hours is told once,
    // not at every retry. OnConnect clears lastProblem, so the next outage is told again.
    if (text == lastProblem) {
        return;
    }
    lastProblem = text;
    // The seconds are whole: a longestRetry of 90000 ms reads "90 s", and one of 1500 ms reads "1
    // s".
    listeners.tell("MQTT broker " + settings.broker.host + ":" +
                   std::to_string(settings.broker.port) + ": " + text +
                   "; trying again, at least every " +
                   std::to_string(settings.longestRetry.count() / 1000) + " s");
}

void MqttFeed::WaitBeforeRetry(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex);
    // The predicate returns at once if Stop already ran, and keeps a spurious wake-up from ending
    // the wait early.
    wake.wait_for(lock, wait, [this] { return stopping; });
}

// libmosquitto calls this inside mosquitto_loop, on the feed's thread; result is the CONNACK code,
// and 0 means accepted.
void MqttFeed::OnConnect(mosquitto*, void* context, int result) {
    auto* feed = static_cast<MqttFeed*>(context);
    if (result != 0) {
        feed->refusal = ConnackReason(result);
        return;
    }
    feed->connected = true;
    // Message ids of the previous session are never acknowledged in this one, so they stop holding
    // up a farewell.
    feed->unacknowledged.clear();
    if (!feed->lastProblem.empty()) {
        feed->listeners.tell("MQTT broker " + feed->settings.broker.host + ":" +
                             std::to_string(feed->settings.broker.port) + " reached again");
        feed->lastProblem.clear();
    }
    {
        // A new session: the broker gets everything current again.
        const std::lock_guard lock(feed->mutex);
        feed->statusDue = true;
        for (auto& [port, thermometer] : feed->thermometers) {
            thermometer.discoveryDue = true;
            // Only what is stored becomes due: a port with an alarm but no reading yet sends only
            // its discovery and its alarm.
            thermometer.readingDue = thermometer.reading.has_value();
            thermometer.alarmDue = thermometer.alarm.has_value();
        }
    }
    // Called outside the mutex, like every listener call in the feed.
    feed->listeners.connected(true);
}

// Called when the broker acknowledges a QoS 1 publish; an id not in the set changes nothing.
void MqttFeed::OnPublish(mosquitto*, void* context, int messageId) {
    static_cast<MqttFeed*>(context)->unacknowledged.erase(messageId);
}

} // namespace kelvo
