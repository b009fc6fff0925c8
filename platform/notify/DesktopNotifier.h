#pragma once

#include <QImage>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kelvo {

class BusConnection;

// Desktop notifications through org.freedesktop.Notifications on a message
// bus (the session bus for the monitor). Each notice replaces the one
// before, so that a run of alarms shows as one notification that changes
// rather than a stack. The bus is spoken to on a thread of the notifier's
// own, and each step there has a time limit: a bus or a server that does not
// answer costs the caller nothing and the notifier that limit.
class DesktopNotifier {
public:
    // Gets each failure line; called on the notifier's thread.
    using Report = std::function<void(const std::string&)>;

    enum class Urgency { Normal = 1, Critical = 2 };

    struct Notice {
        std::string summary;
        std::string body;
        Urgency urgency = Urgency::Normal;
    };

    // Time allowed to connecting to the bus, and to each call.
    static constexpr std::chrono::milliseconds defaultLimit{5000};

    // busAddress is a D-Bus address (empty: there is no bus); appName names
    // the sender to the server; icon goes with every notice.
    DesktopNotifier(std::string busAddress, std::string appName, const QImage& icon,
                    Report report = {}, std::chrono::milliseconds limit = defaultLimit);
    // Returns at once, also while the bus is being waited for.
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // Shows the notice; never waits. Without a bus, or when the server fails
    // or does not answer, nothing shows and one line tells why, once until a
    // notice shows again. Notices asked for while one is on its way wait,
    // and only the latest of them is sent.
    void Show(const Notice& notice);

    // No notice is waiting or on its way.
    bool Idle() const;

private:
    struct Icon {
        int width = 0;
        int height = 0;
        int rowStride = 0;
        std::string rgba;
    };

    void Serve();
    void Deliver(const Notice& notice);
    void Fail(const std::string& line);

    const std::string busAddress;
    const std::string appName;
    const Icon icon;
    const Report report;
    const std::chrono::milliseconds limit;
    int stopSignal = -1; // an eventfd the destructor raises

    mutable std::mutex lock;
    std::condition_variable changed;
    std::optional<Notice> onItsWay;
    // The latest notice asked for while one was on its way: sent next.
    std::optional<Notice> waiting;
    bool stopping = false;
    std::thread worker;

    // The notifier's thread alone uses these.
    std::unique_ptr<BusConnection> connection;
    unsigned lastId = 0;
    bool toldFailure = false;
};

} // namespace kelvo
