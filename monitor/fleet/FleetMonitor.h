#pragma once

#include "monitor/fleet/FleetMetrics.h"
#include "monitor/fleet/FleetPass.h"
#include "monitor/fleet/FleetRecords.h"

#include <functional>
#include <memory>

namespace kelvo {

// Every thermometer of the device table on each read pass
// ([Extensions] AllThermometers=1): the others are read while the window reads
// the selected one, and each reading goes to the port-labelled metrics.
class FleetMonitor {
public:
    FleetMonitor(DeviceTable& table, ThermometerProtocol::Pause pause,
                 std::shared_ptr<prometheus::Registry> registry);

    // Runs `readOwn` (the window's reading of the selected thermometer) while
    // the others are read, and gives back its result once all are in.
    double ReadAlongside(const std::function<double()>& readOwn);
    // The others' record rows, beside the window's own (see FleetRecords).
    bool WriteRecordRows(const MonitorState& window, std::time_t now);

private:
    DeviceTable& table;
    FleetPass pass;
    FleetMetrics metrics;
    FleetRecords records;
};

} // namespace kelvo
