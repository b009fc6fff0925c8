/*
 * Emulates Kelvo thermometers in the process behind the HidPlatform interface, so the monitor can
 * run without hardware. Interfaces are named by paths "simulated:N:command" and
 * "simulated:N:other"; Open turns a path into a handle stamped with the thermometer's generation,
 * and Live rejects handles whose generation has since moved on, which is how Unplug kills old
 * handles. Writes and feature reads on a command interface go on to the SimulatedThermometer; the
 * other interface takes whole writes and discards them. One mutex guards all the state, but
 * LockExchange and wedged transfers do their waiting outside it.
 */
#include "monitor/device/SimulatedHidPlatform.h"

#include "monitor/device/DeviceTable.h"

#include <charconv>
#include <string_view>
#include <thread>

namespace kelvo {

namespace {

constexpr std::string_view pathPrefix = "simulated:";
constexpr std::string_view commandSuffix = ":command";
constexpr std::string_view otherSuffix = ":other";
// Device instances of the simulated USB devices, far from -1.
constexpr DeviceInstance firstDeviceInstance = 1000;

// For example, InterfacePath(2, true) gives "simulated:2:command"; ParsePath reverses it.
std::string InterfacePath(int number, bool command) {
    return std::string(pathPrefix) + std::to_string(number) +
           std::string(command ? commandSuffix : otherSuffix);
}

// The thermometer number and interface of a path, or false.
bool ParsePath(std::string_view path, int& number, bool& command) {
    if (!path.starts_with(pathPrefix)) {
        return false;
    }
    path.remove_prefix(pathPrefix.size());
    // The suffix is stripped first so that only the number is left for from_chars; a path with
    // neither suffix is not one of ours.
    if (path.ends_with(commandSuffix)) {
        command = true;
        path.remove_suffix(commandSuffix.size());
    } else if (path.ends_with(otherSuffix)) {
        command = false;
        path.remove_suffix(otherSuffix.size());
    } else {
        return false;
    }
    const auto [end, error] = std::from_chars(path.data(), path.data() + path.size(), number);
    // The whole middle must be digits: "simulated:-1:command" parses -1 and fails the sign check,
    // and "simulated:2x:other" fails the end check.
    return error == std::errc{} && end == path.data() + path.size() && number >= 0;
}

// Unlocks a thermometer's exchange mutex when destroyed; holding the shared_ptr keeps that mutex
// alive even after the thermometers vector grows and moves its elements.
class MutexGuard : public ExchangeGuard {
public:
    explicit MutexGuard(std::shared_ptr<std::timed_mutex> held) : held(std::move(held)) {}
    ~MutexGuard() override { held->unlock(); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    std::shared_ptr<std::timed_mutex> held;
};

} // namespace

SimulatedHidPlatform::SimulatedHidPlatform(int thermometerCount,
                                           std::vector<SimulatedReading> readings)
    : defaultReadings(std::move(readings)) {
    for (int number = 0; number < thermometerCount; ++number) {
        // AddThermometer takes its readings by value, so each thermometer gets its own copy of the
        // defaults and its own position in them.
        AddThermometer(defaultReadings);
    }
}

int SimulatedHidPlatform::AddThermometer(std::vector<SimulatedReading> readings) {
    std::lock_guard lock(mutex);
    // The number is the index before the push, taken under the lock, so concurrent adds get
    // distinct numbers; the third one added is number 2 and swings around 23.0 degrees.
    const int number = static_cast<int>(thermometers.size());
    Thermometer thermometer;
    // Each thermometer sits half a degree above the one before, so that they
    // can be told apart on the screen.
    thermometer.device =
        std::make_unique<SimulatedThermometer>(std::move(readings), 22.0 + 0.5 * number);
    thermometers.push_back(std::move(thermometer));
    return number;
}

void SimulatedHidPlatform::Unplug(int number) {
    std::lock_guard lock(mutex);
    Thermometer& thermometer = At(number);
    // The generation moves only when a plugged thermometer goes out, and Replug leaves it alone,
    // so handles opened before the unplug stay stale.
    if (thermometer.plugged) {
        thermometer.plugged = false;
        ++thermometer.generation;
    }
}

void SimulatedHidPlatform::Replug(int number) {
    std::lock_guard lock(mutex);
    At(number).plugged = true;
}

void SimulatedHidPlatform::SetCommandInterfaceFirst(int number, bool first) {
    std::lock_guard lock(mutex);
    At(number).commandFirst = first;
}

void SimulatedHidPlatform::SetOutputReportLength(int number, std::uint16_t length) {
    std::lock_guard lock(mutex);
    At(number).outputReportLength = length;
}

void SimulatedHidPlatform::SetFailWrites(int number, bool fail) {
    std::lock_guard lock(mutex);
    At(number).failWrites = fail;
}

void SimulatedHidPlatform::SetFailFeatureReads(int number, bool fail) {
    std::lock_guard lock(mutex);
    At(number).failFeatureReads = fail;
}

void SimulatedHidPlatform::SetTypeCode(int number, std::uint8_t typeCode) {
    std::lock_guard lock(mutex);
    At(number).device->SetTypeCode(typeCode);
}

std::array<std::uint8_t, 6> SimulatedHidPlatform::Configuration(int number) const {
    std::lock_guard lock(mutex);
    // At is not const, so the const readers index with at directly; an unknown number throws
    // std::out_of_range here as it does in At.
    return thermometers.at(static_cast<std::size_t>(number)).device->Configuration();
}

std::vector<std::uint8_t> SimulatedHidPlatform::Commands(int number) const {
    std::lock_guard lock(mutex);
    return thermometers.at(static_cast<std::size_t>(number)).device->Commands();
}

int SimulatedHidPlatform::MalformedFrames(int number) const {
    std::lock_guard lock(mutex);
    return thermometers.at(static_cast<std::size_t>(number)).device->MalformedFrames();
}

int SimulatedHidPlatform::OpenHandleCount() const {
    std::lock_guard lock(mutex);
    return static_cast<int>(openInterfaces.size());
}

bool SimulatedHidPlatform::ListInterfaces(std::vector<HidInterfaceEntry>& interfaces) {
    std::lock_guard lock(mutex);
    interfaces.clear();
    for (std::size_t index = 0; index < thermometers.size(); ++index) {
        const Thermometer& thermometer = thermometers[index];
        if (!thermometer.plugged) {
            continue;
        }
        const int number = static_cast<int>(index);
        // Both interfaces share one device instance, 1000 plus the number, and one port, so they
        // group as a single USB device; thermometer 0 is instance 1000 at "sim-1".
        const DeviceInstance grandparent = firstDeviceInstance + number;
        const bool first = thermometer.commandFirst;
        const std::string port = "sim-" + std::to_string(number + 1);
        interfaces.push_back({InterfacePath(number, first), grandparent, port});
        interfaces.push_back({InterfacePath(number, !first), grandparent, port});
    }
    return true;
}

bool SimulatedHidPlatform::PluggedPath(const std::string& path, int& number, bool& command) const {
    return ParsePath(path, number, command) &&
           static_cast<std::size_t>(number) < thermometers.size() &&
           thermometers[static_cast<std::size_t>(number)].plugged;
}

HidHandle SimulatedHidPlatform::Open(const std::string& path) {
    std::lock_guard lock(mutex);
    int number = 0;
    bool command = false;
    if (!PluggedPath(path, number, command)) {
        return invalidHidHandle;
    }
    // Handles start at 1 and are never reused, so a closed handle stays unknown to Live instead of
    // reaching a newer interface.
    const HidHandle handle = nextHandle++;
    openInterfaces[handle] = {number, command,
                              thermometers[static_cast<std::size_t>(number)].generation};
    return handle;
}

void SimulatedHidPlatform::Close(HidHandle handle) {
    std::lock_guard lock(mutex);
    // Closing an unknown or already closed handle does nothing.
    openInterfaces.erase(handle);
}

bool SimulatedHidPlatform::GetAttributes(HidHandle handle, HidAttributes& attributes) {
    std::lock_guard lock(mutex);
    const OpenInterface* open = nullptr;
    if (Live(handle, open) == nullptr) {
        return false;
    }
    attributes = {thermometerVendorId, thermometerProductId, 0x0100};
    return true;
}

bool SimulatedHidPlatform::GetCaps(HidHandle handle, HidCaps& caps) {
    std::lock_guard lock(mutex);
    const OpenInterface* open = nullptr;
    const Thermometer* thermometer = Live(handle, open);
    if (thermometer == nullptr) {
        return false;
    }
    caps.usagePage = commandUsagePage;
    // Only the usage tells the two interfaces apart; both report the same usage page.
    caps.usage = open->command ? commandUsage : 0x0000;
    caps.outputReportLength = thermometer->outputReportLength;
    return true;
}

bool SimulatedHidPlatform::WriteOutputReport(HidHandle handle,
                                             std::span<const std::uint8_t> report) {
    std::unique_lock lock(mutex);
    const OpenInterface* open = nullptr;
    Thermometer* thermometer = Live(handle, open);
    // The wedge check comes before the fail switches and the length check, so a wedged thermometer
    // blocks on any report; a stale or unknown handle skips it and fails at once.
    if (thermometer != nullptr && WedgeTime(*thermometer) > std::chrono::milliseconds::zero()) {
        return FailAfter(lock, WedgeTime(*thermometer));
    }
    // Like WriteFile on a HID interface, only whole reports are taken.
    if (thermometer == nullptr || thermometer->failWrites ||
        report.size() != thermometer->outputReportLength) {
        return false;
    }
    if (!open->command) {
        return true;
    }
    return thermometer->device->ReceiveOutputReport(report);
}

bool SimulatedHidPlatform::GetFeatureReport(HidHandle handle, std::span<std::uint8_t> report) {
    std::unique_lock lock(mutex);
    const OpenInterface* open = nullptr;
    Thermometer* thermometer = Live(handle, open);
    if (thermometer != nullptr && WedgeTime(*thermometer) > std::chrono::milliseconds::zero()) {
        return FailAfter(lock, WedgeTime(*thermometer));
    }
    // The other interface never answers a feature read, even on a thermometer that is plugged and
    // working.
    if (thermometer == nullptr || thermometer->failFeatureReads || !open->command) {
        return false;
    }
    return thermometer->device->AnswerFeatureReport(report);
}

std::unique_ptr<ExchangeGuard> SimulatedHidPlatform::LockExchange(const std::string& path) {
    std::shared_ptr<std::timed_mutex> exchange;
    {
        std::lock_guard lock(mutex);
        int number = 0;
        bool command = false;
        if (!PluggedPath(path, number, command)) {
            return nullptr;
        }
        // The mutex is copied out under the lock; only the lookup checks that the thermometer is
        // plugged, not the wait that follows.
        exchange = thermometers[static_cast<std::size_t>(number)].exchange;
    }
    // Waited for outside the platform's lock, which the holder's transfers need.
    if (!exchange->try_lock_for(exchangeWaitLimit)) {
        return nullptr;
    }
    return std::make_unique<MutexGuard>(std::move(exchange));
}

void SimulatedHidPlatform::SetWedged(int number, std::chrono::milliseconds blockFor) {
    std::lock_guard lock(mutex);
    At(number).wedgedFor = blockFor;
}

std::chrono::milliseconds SimulatedHidPlatform::WedgeTime(const Thermometer& thermometer) {
    // A time set through SetWedged wins; at zero it falls back to the device's own wedge, which a
    // "wedge" reading sets and which blocks for kernelTimeout, 5000 ms.
    if (thermometer.wedgedFor > std::chrono::milliseconds::zero()) {
        return thermometer.wedgedFor;
    }
    return thermometer.device->Wedged() ? kernelTimeout : std::chrono::milliseconds::zero();
}

bool SimulatedHidPlatform::FailAfter(std::unique_lock<std::mutex>& lock,
                                     std::chrono::milliseconds time) {
    // The lock is not taken again after the sleep, so callers must return the result straight away
    // without touching the open or thermometer pointers they got under it.
    lock.unlock();
    std::this_thread::sleep_for(time);
    return false;
}

SimulatedHidPlatform::Thermometer& SimulatedHidPlatform::At(int number) {
    return thermometers.at(static_cast<std::size_t>(number));
}

SimulatedHidPlatform::Thermometer* SimulatedHidPlatform::Live(HidHandle handle,
                                                              const OpenInterface*& open) {
    // Callers hold the lock, and openInterfaces and thermometers are read without taking it again.
    const auto found = openInterfaces.find(handle);
    if (found == openInterfaces.end()) {
        return nullptr;
    }
    // The number needs no range check: it was checked when the handle was opened, and this file
    // only ever appends to thermometers.
    Thermometer& thermometer = thermometers[static_cast<std::size_t>(found->second.number)];
    // A handle opened at generation 0 dies once Unplug raises the generation to 1, and stays dead
    // after Replug.
    if (found->second.generation != thermometer.generation) {
        return nullptr;
    }
    open = &found->second;
    return &thermometer;
}

} // namespace kelvo
