/*
 * Lists the ready thermometers and reads them all at once, one thread per thermometer, and gives
 * back the readings only after every thread has joined.
 */
#include "monitor/fleet/FleetPass.h"

#include <thread>
#include <utility>

namespace kelvo {

FleetPass::FleetPass(DeviceTable& table, ThermometerProtocol::Pause pause)
    : table(table), protocol(table, unused, nullptr, std::move(pause)) {}

std::vector<FleetReading> FleetPass::ReadAll(int except) {
    std::vector<FleetReading> readings;
    for (int index = 0; index < DeviceTable::slotCount; ++index) {
        std::string port = table.DevicePort(index);
        // Ready means HidIsDeviceReady returns exactly 1; slot `except` is skipped even when it is
        // ready.
        if (index != except && table.HidIsDeviceReady(index) == 1) {
            readings.push_back({index, DeviceListText(index), std::move(port), 0.0});
        }
    }
    return Read(std::move(readings));
}

std::vector<FleetReading> FleetPass::ReadSlots(const std::vector<int>& indices) {
    std::vector<FleetReading> readings;
    for (const int index : indices) {
        if (table.HidIsDeviceReady(index) == 1) {
            readings.push_back({index, DeviceListText(index), table.DevicePort(index), 0.0});
        }
    }
    return Read(std::move(readings));
}

std::vector<FleetReading> FleetPass::Read(std::vector<FleetReading> readings) {
    std::vector<std::thread> exchanges;
    exchanges.reserve(readings.size());
    for (FleetReading& reading : readings) {
        // Each thread writes only its own element, and the vector is never resized while threads
        // run, so every captured reference stays valid.
        exchanges.emplace_back([this, &reading] {
            reading.celsius = protocol.ReadTemperatureFrom(reading.index, true);
        });
    }
    // Joining every thread before returning keeps each captured reference alive until its thread
    // ends.
    for (std::thread& exchange : exchanges) {
        exchange.join();
    }
    return readings;
}

} // namespace kelvo
