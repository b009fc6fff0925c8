#pragma once

#include "platform/notify/BusMessage.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kelvo {

// The session bus's address as the desktop gives it: DBUS_SESSION_BUS_ADDRESS,
// else the bus socket in XDG_RUNTIME_DIR; empty when there is neither.
std::string SessionBusAddress();

// A client's connection to a message bus on a Unix socket, whose every step
// (connecting, the handshake, each call) ends by a deadline or as soon as a
// stop descriptor becomes readable: a bus that accepts and never answers
// costs the caller the time it allows and no more.
class BusConnection {
public:
    using Clock = std::chrono::steady_clock;

    // Connected, authenticated and greeted by the bus, or none with the reason
    // in `problem`; `stopSignal` may be -1.
    static std::unique_ptr<BusConnection> Open(const std::string& address,
                                               std::chrono::milliseconds limit, int stopSignal,
                                               std::string& problem);
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    // The answer to the call (a return or an error), or none with the reason
    // in `problem`; after none the connection is no longer of use.
    std::optional<ReceivedMessage> Call(const MethodCall& call, std::chrono::milliseconds limit,
                                        std::string& problem);

private:
    BusConnection(int socket, int stopSignal);

    std::optional<ReceivedMessage> Exchange(const MethodCall& call, Clock::time_point deadline,
                                            std::string& problem);
    bool Authenticate(Clock::time_point deadline, std::string& problem);
    bool Send(const std::string& bytes, Clock::time_point deadline, std::string& problem);
    // Reads more into `received`.
    bool Receive(Clock::time_point deadline, std::string& problem);
    // Waits until the socket is ready for `events` (poll's); false with the
    // reason when the deadline passes or the stop signal fires first.
    bool Await(short events, Clock::time_point deadline, std::string& problem) const;

    const int socket;
    const int stopSignal;
    std::string received;
    std::uint32_t lastSerial = 0;
    // The time allowed to the step under way, for the reports.
    std::chrono::milliseconds limit{0};
};

} // namespace kelvo
