#include "monitor/fleet/FleetMonitor.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace kelvo {

FleetMonitor::FleetMonitor(DeviceTable& table, ThermometerProtocol::Pause pause,
                           std::shared_ptr<prometheus::Registry> registry)
    : table(table), pass(table, std::move(pause)), metrics(std::move(registry)) {}

double FleetMonitor::ReadAlongside(const std::function<double()>& readOwn) {
    const int selected = table.SelectedIndex();
    std::vector<FleetReading> read;
    std::thread reading([this, selected, &read] { read = pass.ReadAll(selected); });
    const double own = readOwn();
    reading.join();
    std::lock_guard lock(passMutex);
    others = std::move(read);
    return own;
}

std::vector<AlarmEvent> FleetMonitor::ShowPass(const MonitorState& window, const FleetReading& own,
                                               std::time_t now) {
    std::vector<FleetReading> read;
    {
        std::lock_guard lock(passMutex);
        read = std::move(others);
        others.clear();
    }
    std::vector<std::string> ports;
    if (!own.port.empty()) {
        Taken(own, now);
        ports.push_back(own.port);
    }
    std::vector<AlarmEvent> crossings;
    for (const FleetReading& other : read) {
        Taken(other, now);
        records.ReadingTaken(other.port, other.celsius);
        ports.push_back(other.port);
        if (auto crossing = alarms.Follow(other.device, other.port, other.celsius, window)) {
            crossings.push_back(std::move(*crossing));
        }
        AlarmFollowed(other.port, alarms.Alarmed(other.port));
    }
    metrics.KeepOnly(ports);
    overview.KeepOnly(ports);
    std::erase_if(alarmedByPort, [&ports](const auto& entry) {
        return std::find(ports.begin(), ports.end(), entry.first) == ports.end();
    });
    // The window's own thermometer records and alarms where it always did.
    std::erase(ports, own.port);
    records.KeepOnly(ports);
    alarms.KeepOnly(ports);
    return crossings;
}

void FleetMonitor::OwnAlarm(const std::string& port, bool alarmed) {
    if (!port.empty()) {
        AlarmFollowed(port, alarmed);
    }
}

void FleetMonitor::Taken(const FleetReading& reading, std::time_t now) {
    metrics.ReadingTaken(reading.device, reading.port, reading.celsius);
    overview.Reading(reading.index, reading.device, reading.port, reading.celsius, now);
    for (const ReadingListener& listener : readingListeners) {
        listener(reading);
    }
}

void FleetMonitor::AlarmFollowed(const std::string& port, bool alarmed) {
    metrics.AlarmActive(port, alarmed);
    overview.Alarm(port, alarmed);
    const auto [entry, added] = alarmedByPort.try_emplace(port, alarmed);
    if (!added && entry->second == alarmed) {
        return;
    }
    entry->second = alarmed;
    for (const AlarmListener& listener : alarmListeners) {
        listener(port, alarmed);
    }
}

bool FleetMonitor::WriteRecordRows(const MonitorState& window, std::time_t now) {
    return records.WriteRows(window, now);
}

void FleetMonitor::AddReadingListener(ReadingListener listener) {
    readingListeners.push_back(std::move(listener));
}

void FleetMonitor::AddAlarmListener(AlarmListener listener) {
    alarmListeners.push_back(std::move(listener));
}

} // namespace kelvo
