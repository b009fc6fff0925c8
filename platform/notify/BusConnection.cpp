/*
 * Speaks to a D-Bus bus over a Unix socket: Open parses the address, connects, runs the EXTERNAL
 * handshake and sends Hello, and only then can Call send method calls. Every transfer is
 * non-blocking; Send and Receive wait through Await, which polls the socket together with an
 * optional stop descriptor until a deadline. Bytes read but not yet used stay in received, shared
 * by the handshake and message decoding, so a reply that arrives in pieces or after other messages
 * is found by Exchange's matching of serial numbers. limit is kept only to name the time in a
 * timeout message.
 */
#include "platform/notify/BusConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kelvo {
namespace {

// Serves as the bus's destination name and as its interface name in the Hello call.
const std::string busName = "org.freedesktop.DBus";

// abstract: the name is in the Linux abstract socket namespace, not a file path.
struct SocketAddress {
    std::string path;
    bool abstract = false;
};

// A value of an address, with its %XX escapes undone.
std::string Unescaped(std::string_view text) {
    // "%2f" gives "/"; a "%" with fewer than two characters after it is kept as it is.
    std::string value;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size()) {
            value.push_back(static_cast<char>(
                std::strtol(std::string(text.substr(at + 1, 2)).c_str(), nullptr, 16)));
            at += 2;
        } else {
            value.push_back(text[at]);
        }
    }
    return value;
}

// The first Unix socket the address names; an address lists alternatives
// separated by ";", each "transport:key=value,...".
std::optional<SocketAddress> UnixSocketOf(std::string_view address) {
    // In "tcp:host=x;unix:path=/run/bus" the tcp entry is skipped and the path "/run/bus"
    // returned; within an entry the first path or abstract key wins.
    while (!address.empty()) {
        const std::size_t end = std::min(address.find(';'), address.size());
        const std::string_view entry = address.substr(0, end);
        address.remove_prefix(std::min(end + 1, address.size()));
        if (!entry.starts_with("unix:")) {
            continue;
        }
        std::string_view pairs = entry.substr(5);
        while (!pairs.empty()) {
            const std::size_t comma = std::min(pairs.find(','), pairs.size());
            const std::string_view pair = pairs.substr(0, comma);
            pairs.remove_prefix(std::min(comma + 1, pairs.size()));
            if (pair.starts_with("path=")) {
                return SocketAddress{Unescaped(pair.substr(5)), false};
            }
            if (pair.starts_with("abstract=")) {
                return SocketAddress{Unescaped(pair.substr(9)), true};
            }
        }
    }
    return std::nullopt;
}

// Lower-case hex of each byte: the text "12" gives "3132".
std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : text) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0f]);
    }
    return hex;
}

// 5000 ms gives "5 s", 1500 ms gives "1500 ms".
std::string Within(std::chrono::milliseconds limit) {
    return limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " s"
                                     : std::to_string(limit.count()) + " ms";
}

} // namespace

// The environment's address first, then the socket "bus" in the user's runtime folder if one is
// there; an empty result makes Open report that there is no bus address.
std::string SessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && *address != '\0') {
        return address;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
        const std::string path = std::string(runtime) + "/bus";
        struct stat status {};
        if (stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            return "unix:path=" + path;
        }
    }
    return {};
}

std::unique_ptr<BusConnection> BusConnection::Open(const std::string& address,
                                                   std::chrono::milliseconds limit, int stopSignal,
                                                   std::string& problem) {
    const std::optional<SocketAddress> where = UnixSocketOf(address);
    if (!where) {
        problem = address.empty() ? "there is no bus address"
                                  : "the bus address \"" + address + "\" names no Unix socket";
        return nullptr;
    }
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    // An abstract name needs a byte for its leading nul, a path one for its terminating nul, so a
    // name must be shorter than room.
    const std::size_t room = sizeof socketAddress.sun_path - (where->abstract ? 1 : 0);
    if (where->path.empty() || where->path.size() >= room) {
        problem = "the bus address \"" + address + "\" names no usable socket";
        return nullptr;
    }
    // An abstract name starts with a nul and is not nul-terminated.
    std::memcpy(socketAddress.sun_path + (where->abstract ? 1 : 0), where->path.data(),
                where->path.size());
    // Either way one byte more than the name: its nul before or after.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + where->path.size() + 1);
    // Close-on-exec keeps the socket out of child processes; non-blocking lets every wait go
    // through Await and its deadline.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        problem = std::strerror(errno);
        return nullptr;
    }
    // A Unix socket connects at once or not at all: a full backlog gives
    // EAGAIN rather than a wait.
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&socketAddress), length) != 0) {
        problem = "there is no bus at \"" + address + "\" (" + std::strerror(errno) + ")";
        close(descriptor);
        return nullptr;
    }
    // From here the connection owns the descriptor, so every later failure closes it by destroying
    // the connection.
    std::unique_ptr<BusConnection> connection(new BusConnection(descriptor, stopSignal));
    // One limit for the whole way in: the handshake and the greeting.
    connection->limit = limit;
    const Clock::time_point deadline = Clock::now() + limit;
    if (!connection->Authenticate(deadline, problem)) {
        return nullptr;
    }
    // The bus takes no other call before this one.
    const std::optional<ReceivedMessage> hello = connection->Exchange(
        {busName, "/org/freedesktop/DBus", busName, "Hello", "", ""}, deadline, problem);
    if (!hello) {
        return nullptr;
    }
    if (hello->type != MessageType::MethodReturn) {
        problem = "the bus refused the connection (" + hello->errorName + ")";
        return nullptr;
    }
    return connection;
}

BusConnection::BusConnection(int socket, int stopSignal) : socket(socket), stopSignal(stopSignal) {}

BusConnection::~BusConnection() {
    close(socket);
}

bool BusConnection::Authenticate(Clock::time_point deadline, std::string& problem) {
    // The credentials go with the socket; the bus compares them with the
    // user id named here.
    const std::string greeting =
        std::string(1, '\0') + "AUTH EXTERNAL " + Hex(std::to_string(getuid())) + "\r\n";
    if (!Send(greeting, deadline, problem)) {
        return false;
    }
    std::size_t lineEnd = std::string::npos;
    // Reads until one full line is held; more than 4096 bytes without a line end is taken as no
    // handshake at all.
    while ((lineEnd = received.find("\r\n")) == std::string::npos) {
        if (received.size() > 4096) {
            problem = "the bus's answer to the handshake is not understood";
            return false;
        }
        if (!Receive(deadline, problem)) {
            return false;
        }
    }
    const std::string line = received.substr(0, lineEnd);
    // Bytes after the line stay in received for the messages that follow.
    received.erase(0, lineEnd + 2);
    if (!line.starts_with("OK ")) {
        problem = "the bus refused the handshake (" + line + ")";
        return false;
    }
    // After BEGIN the stream carries binary messages only.
    return Send("BEGIN\r\n", deadline, problem);
}

std::optional<ReceivedMessage>
BusConnection::Call(const MethodCall& call, std::chrono::milliseconds limit, std::string& problem) {
    // Kept so that a timeout message names the limit of this call.
    this->limit = limit;
    return Exchange(call, Clock::now() + limit, problem);
}

std::optional<ReceivedMessage>
BusConnection::Exchange(const MethodCall& call, Clock::time_point deadline, std::string& problem) {
    // A new serial for each call, so a late reply to an earlier call is passed over rather than
    // taken for this one.
    const std::uint32_t serial = ++lastSerial;
    if (!Send(EncodeMethodCall(call, serial), deadline, problem)) {
        return std::nullopt;
    }
    for (;;) {
        const std::optional<std::size_t> length = MessageLength(received);
        if (!length) {
            problem = "the bus sent what is not a message";
            return std::nullopt;
        }
        // A length of zero, like a buffer shorter than the length, means more bytes are needed
        // before the message can be decoded.
        if (*length == 0 || received.size() < *length) {
            if (!Receive(deadline, problem)) {
                return std::nullopt;
            }
            continue;
        }
        const std::optional<ReceivedMessage> message =
            DecodeMessage(std::string_view(received).substr(0, *length));
        // The message's bytes leave the buffer whether or not it decodes, so what follows starts
        // at the next message.
        received.erase(0, *length);
        if (!message) {
            problem = "the bus sent a malformed message";
            return std::nullopt;
        }
        // Signals (the bus's greeting among them) and calls to us go unheard.
        if ((message->type == MessageType::MethodReturn || message->type == MessageType::Error) &&
            message->replySerial == serial) {
            return message;
        }
    }
}

bool BusConnection::Send(const std::string& bytes, Clock::time_point deadline,
                         std::string& problem) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count =
            send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count >= 0) {
            sent += static_cast<std::size_t>(count);
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            problem = std::strerror(errno);
            return false;
        }
        if (!Await(POLLOUT, deadline, problem)) {
            return false;
        }
    }
    return true;
}

bool BusConnection::Receive(Clock::time_point deadline, std::string& problem) {
    for (;;) {
        char buffer[4096];
        const ssize_t count = recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        // One chunk is enough: callers loop until they hold what they need.
        if (count > 0) {
            received.append(buffer, static_cast<std::size_t>(count));
            return true;
        }
        if (count == 0) {
            problem = "the bus closed the connection";
            return false;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            problem = std::strerror(errno);
            return false;
        }
        if (!Await(POLLIN, deadline, problem)) {
            return false;
        }
    }
}

bool BusConnection::Await(short events, Clock::time_point deadline, std::string& problem) const {
    for (;;) {
        // Rounded up, so 0.4 ms left still waits 1 ms instead of giving up early; with nothing
        // left, poll is not called and the wait ends as a timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd entries[2] = {{socket, events, 0}, {stopSignal, POLLIN, 0}};
        const int ready = left.count() <= 0 ? 0
                                            : poll(entries, stopSignal >= 0 ? 2 : 1,
                                                   static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A stop is checked before the socket's readiness, so it wins even when the socket is
        // ready too.
        if (stopSignal >= 0 && (entries[1].revents & POLLIN) != 0) {
            problem = "stopped";
            return false;
        }
        if (ready <= 0) {
            problem = ready == 0 ? "the bus did not answer within " + Within(limit)
                                 : std::string(std::strerror(errno));
            return false;
        }
        return true;
    }
}

} // namespace kelvo
