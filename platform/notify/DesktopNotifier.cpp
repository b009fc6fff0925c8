/*
 * Shows desktop notifications by calling Notify on org.freedesktop.Notifications from a worker
 * thread that Show starts on first use. Show puts the notice in onItsWay, or in waiting while one
 * is in flight, so only the newest pending notice is kept. Serve hands each notice to Deliver,
 * which opens the bus connection when none is open. Deliver passes the id the server returned last
 * as the replaces id of the next call. The destructor sets stopping and raises the eventfd, which
 * ends any bus wait of the worker, then joins it.
 */
#include "platform/notify/DesktopNotifier.h"

#include "platform/notify/BusConnection.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace kelvo {
namespace {

const std::string service = "org.freedesktop.Notifications";
const std::string path = "/org/freedesktop/Notifications";

void WriteToStandardError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

DesktopNotifier::DesktopNotifier(std::string busAddress, std::string appName, const QImage& icon,
                                 Report report, std::chrono::milliseconds limit)
    : busAddress(std::move(busAddress)), appName(std::move(appName)), icon([&icon] {
          // Rows of RGBA bytes, as the "image-data" hint wants them: the
          // picture itself, so that no icon file has to be installed where
          // the server would look for one.
          if (icon.isNull()) {
              return Icon{};
          }
          const QImage rgba = icon.convertToFormat(QImage::Format_RGBA8888);
          return Icon{rgba.width(), rgba.height(), static_cast<int>(rgba.bytesPerLine()),
                      std::string(reinterpret_cast<const char*>(rgba.constBits()),
                                  static_cast<std::size_t>(rgba.sizeInBytes()))};
      }()),
      report(report ? std::move(report) : Report(WriteToStandardError)), limit(limit),
      stopSignal(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DesktopNotifier::~DesktopNotifier() {
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    changed.notify_all();
    if (stopSignal >= 0) {
        const std::uint64_t one = 1;
        // Adding 1 to the eventfd makes it readable, which is what BusConnection's stop descriptor
        // is watched for.
        [[maybe_unused]] const ssize_t written = write(stopSignal, &one, sizeof one);
    }
    if (worker.joinable()) {
        worker.join();
    }
    // Dropped only after the join, since the worker alone uses the connection.
    connection.reset();
    if (stopSignal >= 0) {
        close(stopSignal);
    }
}

void DesktopNotifier::Show(const Notice& notice) {
    {
        std::lock_guard guard(lock);
        if (onItsWay) {
            waiting = notice;
        } else {
            onItsWay = notice;
        }
        if (!worker.joinable()) {
            worker = std::thread([this] { Serve(); });
        }
    }
    changed.notify_all();
}

bool DesktopNotifier::Idle() const {
    std::lock_guard guard(lock);
    // waiting is only filled while onItsWay holds a notice, and Serve moves it up after each
    // delivery, so an empty onItsWay means nothing is waiting either.
    return !onItsWay;
}

void DesktopNotifier::Serve() {
    std::unique_lock guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return stopping || onItsWay; });
        if (stopping) {
            return;
        }
        // Copied, and left in onItsWay during the call, so that Show, which may run meanwhile,
        // puts newer notices into waiting instead of over this one.
        const Notice notice = *onItsWay;
        guard.unlock();
        Deliver(notice);
        guard.lock();
        onItsWay = std::move(waiting);
        waiting.reset();
    }
}

void DesktopNotifier::Deliver(const Notice& notice) {
    std::string problem;
    if (!connection) {
        connection = BusConnection::Open(busAddress, limit, stopSignal, problem);
        if (!connection) {
            Fail("desktop notifications are not shown: no session bus to use (" + problem + ")");
            return;
        }
    }
    // The Notify arguments in order: app name, replaces id (0 the first time, for a new
    // notification), icon name, summary, body, actions, hints and expiry.
    BusWriter body;
    body.String(appName);
    body.Uint32(lastId);
    body.String(""); // no icon by name: the picture goes in the hints
    body.String(notice.summary);
    body.String(notice.body);
    body.EndArray(body.BeginArray(4)); // no actions
    const BusWriter::Array hints = body.BeginArray(8);
    // Each dict entry is 8-aligned: a key string, then a variant made of a signature and a value,
    // here one byte that holds 1 or 2 from Urgency.
    body.Align(8);
    body.String("urgency");
    body.Signature("y");
    body.Byte(static_cast<std::uint8_t>(notice.urgency));
    if (!icon.rgba.empty()) {
        body.Align(8);
        body.String("image-data");
        body.Signature("(iiibiiay)");
        body.Align(8);
        body.Int32(icon.width);
        body.Int32(icon.height);
        body.Int32(icon.rowStride);
        body.Boolean(true); // with alpha
        body.Int32(8);      // bits a sample
        body.Int32(4);      // samples a pixel
        const BusWriter::Array bytes = body.BeginArray(1);
        body.Bytes(icon.rgba);
        body.EndArray(bytes);
    }
    body.EndArray(hints);
    body.Int32(-1); // the server's own display time

    const std::optional<ReceivedMessage> answer = connection->Call(
        {service, path, service, "Notify", "susssasa{sv}i", body.Data()}, limit, problem);
    if (!answer) {
        // A bus that let a call pass its limit is not trusted with the next
        // one: that one connects anew, under the same limit.
        connection.reset();
        Fail("a desktop notification could not be shown: " + problem);
        return;
    }
    // Read before the type check; on an error answer the body's first string, the error message,
    // goes into the report instead.
    const std::optional<std::uint32_t> id = answer->FirstUint32();
    if (answer->type == MessageType::Error) {
        Fail("a desktop notification could not be shown: " + answer->errorName + ": " +
             answer->FirstString().value_or(""));
        return;
    }
    if (!id) {
        Fail("a desktop notification could not be shown: the server's answer holds no id");
        return;
    }
    lastId = *id;
    // A success re-arms the report, so the next run of failures is told once more.
    toldFailure = false;
}

void DesktopNotifier::Fail(const std::string& line) {
    {
        // The end of the monitor cut the call short: nothing to tell.
        std::lock_guard guard(lock);
        if (stopping) {
            return;
        }
    }
    if (!toldFailure) {
        toldFailure = true;
        report(line);
    }
}

} // namespace kelvo
