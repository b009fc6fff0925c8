/*
 * Holds each other thermometer's last good reading and its record state under one mutex, so the
 * sampling worker and the record tick can use it from different threads.
 */
#include "monitor/fleet/FleetRecords.h"

#include "monitor/core/SamplingRules.h"

#include <algorithm>

namespace kelvo {

void FleetRecords::ReadingTaken(const std::string& port, double reading) {
    // Failure values return before locking, so a port whose readings have all failed gets no entry
    // and no file.
    if (ClassifyReading(reading) != ReadingKind::temperature) {
        return;
    }
    std::lock_guard lock(mutex);
    byPort[port].celsius = reading;
}

void FleetRecords::KeepOnly(const std::vector<std::string>& ports) {
    std::lock_guard lock(mutex);
    std::erase_if(byPort, [&ports](const auto& entry) {
        return std::find(ports.begin(), ports.end(), entry.first) == ports.end();
    });
}

bool FleetRecords::WriteRows(const MonitorState& window, std::time_t now) {
    std::lock_guard lock(mutex);
    std::string base = window.recordDirectory;
    // A folder of "HIDKelvo2" and a port of "1-1.4" give "HIDKelvo2/1-1.4"; an empty folder leaves
    // just the port.
    if (!base.empty() && base.back() != '/') {
        base += '/';
    }
    bool allWritten = true;
    for (auto& [port, thermometer] : byPort) {
        MonitorState& record = thermometer.record;
        record.recordDirectory = base + port;
        record.saveItems = window.saveItems;
        record.isCelsius = window.isCelsius;
        // Its own calibration lives in the thermometer and is not read here.
        record.innerCurrent = DisplayTemperature(thermometer.celsius, window.isCelsius, 0.0);
        record.outerCurrent = window.outerCurrent;
        // WriteRow stands left of the &&, so every thermometer is written even after an earlier
        // row failed.
        allWritten = thermometer.writer.WriteRow(record, now) == 0 && allWritten;
    }
    return allWritten;
}

} // namespace kelvo
