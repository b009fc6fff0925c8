#include "monitor/fleet/FleetMonitor.h"

#include <thread>
#include <utility>

namespace kelvo {

FleetMonitor::FleetMonitor(DeviceTable& table, ThermometerProtocol::Pause pause,
                           std::shared_ptr<prometheus::Registry> registry)
    : table(table), pass(table, std::move(pause)), metrics(std::move(registry)) {}

double FleetMonitor::ReadAlongside(const std::function<double()>& readOwn) {
    const int selected = table.SelectedIndex();
    const std::string selectedPort = table.DevicePort(selected);
    std::vector<FleetReading> others;
    std::thread reading([this, selected, &others] { others = pass.ReadAll(selected); });
    const double own = readOwn();
    reading.join();

    std::vector<std::string> ports;
    if (!selectedPort.empty()) {
        metrics.ReadingTaken(DeviceListText(selected), selectedPort, own);
        ports.push_back(selectedPort);
    }
    for (const FleetReading& other : others) {
        metrics.ReadingTaken(other.device, other.port, other.celsius);
        records.ReadingTaken(other.port, other.celsius);
        ports.push_back(other.port);
    }
    metrics.KeepOnly(ports);
    // The window's own thermometer records where it always did.
    std::erase(ports, selectedPort);
    records.KeepOnly(ports);
    return own;
}

bool FleetMonitor::WriteRecordRows(const MonitorState& window, std::time_t now) {
    return records.WriteRows(window, now);
}

} // namespace kelvo
