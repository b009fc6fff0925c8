/*
 * Reads every listed thermometer other than the window's own on a worker thread and stores the
 * results under passMutex: results from a normal pass go to others, and those from Refresh or
 * Rediscover go to arrived. On the window's thread, ShowPass or ShowRefresh later hands each
 * reading to metrics, overview, records, alarms and listeners, then prunes every store down to the
 * ports still present. Slots whose transfer failed are remembered so that Refresh or Rediscover
 * can reopen them.
 */
#include "monitor/fleet/FleetMonitor.h"

#include "monitor/core/SamplingRules.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace kelvo {

FleetMonitor::FleetMonitor(DeviceTable& table, ThermometerProtocol::Pause pause,
                           std::shared_ptr<prometheus::Registry> registry)
    : table(table), pass(table, std::move(pause)), metrics(std::move(registry)) {}

// The own read runs on the calling thread while the worker reads the rest. Its results replace any
// others not yet shown.
double FleetMonitor::ReadAlongside(const std::function<double()>& readOwn) {
    double own = 0.0;
    std::vector<FleetReading> read =
        ReadOthers(table.SelectedIndex(), [&own, &readOwn] { own = readOwn(); });
    std::lock_guard lock(passMutex);
    others = std::move(read);
    return own;
}

std::vector<FleetReading> FleetMonitor::ReadOthers(int selected,
                                                   const std::function<void()>& meanwhile) {
    std::vector<FleetReading> read;
    // The worker fills read through a reference, and join comes before read is used, so the
    // worker's writes are complete.
    std::thread reading([this, selected, &read] { read = pass.ReadAll(selected); });
    meanwhile();
    reading.join();
    std::lock_guard lock(passMutex);
    // Only the latest pass's transfer failures are kept. Sensor errors and empty answers are not
    // reopened.
    failedSlots.clear();
    for (const FleetReading& other : read) {
        if (ClassifyReading(other.celsius) == ReadingKind::failure) {
            failedSlots.push_back(other.index);
        }
    }
    return read;
}

int FleetMonitor::Rediscover(const std::function<void(int picked)>& select) {
    std::vector<int> failed;
    {
        std::lock_guard lock(passMutex);
        // Cleared after the move because a moved-from vector is only valid, not guaranteed empty.
        failed = std::move(failedSlots);
        failedSlots.clear();
    }
    // The window's own failed too: pulled out and back, its handle is dead
    // though it is listed, and it must be opened anew.
    failed.push_back(table.SelectedIndex());
    table.HidRefreshDevices(failed);
    int picked = -1;
    // The lowest ready slot wins: with slots 2 and 5 ready, 2 is picked. With none ready, -1 is
    // returned and nothing is read.
    for (int index = 0; index < DeviceTable::slotCount && picked < 0; ++index) {
        if (table.HidIsDeviceReady(index) == 1) {
            picked = index;
        }
    }
    if (picked < 0) {
        return -1;
    }
    table.HidSelectDevice(picked);
    std::vector<FleetReading> read = ReadOthers(picked, [&select, picked] { select(picked); });
    std::lock_guard lock(passMutex);
    // Appended to arrived, so ShowRefresh shows these readings, not ShowPass.
    arrived.insert(arrived.end(), read.begin(), read.end());
    return picked;
}

std::vector<int> FleetMonitor::ListedSlots() const {
    const int own = table.SelectedIndex();
    std::vector<int> listed;
    for (int index = 0; index < DeviceTable::slotCount; ++index) {
        // The selected slot is listed even when it is not ready.
        if (index == own || table.HidIsDeviceReady(index) == 1) {
            listed.push_back(index);
        }
    }
    return listed;
}

void FleetMonitor::Refresh() {
    std::vector<int> failed;
    {
        std::lock_guard lock(passMutex);
        failed = std::move(failedSlots);
        failedSlots.clear();
    }
    // The window's own thermometer is the window's to let go.
    std::erase(failed, table.SelectedIndex());
    // Reads exactly the slots that HidRefreshDevices returns.
    std::vector<FleetReading> read = pass.ReadSlots(table.HidRefreshDevices(failed));
    std::lock_guard lock(passMutex);
    arrived.insert(arrived.end(), read.begin(), read.end());
}

std::vector<AlarmEvent> FleetMonitor::ShowRefresh(const MonitorState& window, std::time_t now) {
    std::vector<FleetReading> read;
    {
        std::lock_guard lock(passMutex);
        read = std::move(arrived);
        arrived.clear();
    }
    std::vector<AlarmEvent> crossings;
    TakeOthers(read, window, now, crossings);
    std::vector<std::string> listed;
    for (int index = 0; index < DeviceTable::slotCount; ++index) {
        // Every slot with a known port counts as present, whether or not it was read.
        if (std::string port = table.DevicePort(index); !port.empty()) {
            listed.push_back(std::move(port));
        }
    }
    // The own port is passed so that records and alarms keep following it.
    KeepOnly(std::move(listed), table.DevicePort(table.SelectedIndex()));
    return crossings;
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
    // An empty own port means the own reading goes unrecorded and its port is not kept.
    if (!own.port.empty()) {
        Taken(own, now);
        ports.push_back(own.port);
    }
    std::vector<AlarmEvent> crossings;
    TakeOthers(read, window, now, crossings);
    for (const FleetReading& other : read) {
        ports.push_back(other.port);
    }
    // Only the ports read in this pass stay, failed ones included. A thermometer missing from the
    // pass has its series dropped and the gone listeners told.
    KeepOnly(std::move(ports), own.port);
    return crossings;
}

void FleetMonitor::TakeOthers(const std::vector<FleetReading>& read, const MonitorState& window,
                              std::time_t now, std::vector<AlarmEvent>& crossings) {
    for (const FleetReading& other : read) {
        // Metrics, overview and listeners come first, then records, and the alarm last.
        Taken(other, now);
        records.ReadingTaken(other.port, other.celsius);
        if (auto crossing = alarms.Follow(other.device, other.port, other.celsius, window)) {
            crossings.push_back(std::move(*crossing));
        }
        // Called after every reading, not only after crossings; AlarmFollowed passes only changes
        // on to listeners.
        AlarmFollowed(other.port, alarms.Alarmed(other.port));
    }
}

void FleetMonitor::KeepOnly(std::vector<std::string> ports, const std::string& own) {
    // Runs before overview.KeepOnly, which would remove the rows this loop uses to find the gone
    // ports.
    for (const FleetOverviewRow& row : overview.Rows()) {
        if (std::find(ports.begin(), ports.end(), row.port) != ports.end()) {
            continue;
        }
        for (const GoneListener& listener : goneListeners) {
            listener(row.port);
        }
    }
    metrics.KeepOnly(ports);
    overview.KeepOnly(ports);
    std::erase_if(alarmedByPort, [&ports](const auto& entry) {
        return std::find(ports.begin(), ports.end(), entry.first) == ports.end();
    });
    // The window's own thermometer records and alarms where it always did.
    std::erase(ports, own);
    // Records and alarms are pruned without the own port, since the window follows that
    // thermometer itself.
    records.KeepOnly(ports);
    alarms.KeepOnly(ports);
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
    // Listeners hear a port's first report and each change after it. For example, false, false,
    // true at one port notifies for the first false and for the true.
    const auto [entry, added] = alarmedByPort.try_emplace(port, alarmed);
    if (!added && entry->second == alarmed) {
        return;
    }
    entry->second = alarmed;
    for (const AlarmListener& listener : alarmListeners) {
        listener(port, alarmed);
    }
}

// Hands the window's state and the time straight to the records.
bool FleetMonitor::WriteRecordRows(const MonitorState& window, std::time_t now) {
    return records.WriteRows(window, now);
}

void FleetMonitor::AddReadingListener(ReadingListener listener) {
    readingListeners.push_back(std::move(listener));
}

void FleetMonitor::AddAlarmListener(AlarmListener listener) {
    alarmListeners.push_back(std::move(listener));
}

void FleetMonitor::AddGoneListener(GoneListener listener) {
    goneListeners.push_back(std::move(listener));
}

} // namespace kelvo
