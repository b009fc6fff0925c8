#pragma once

#include "monitor/device/DeviceTable.h"
#include "monitor/device/ThermometerProtocol.h"

#include <string>
#include <vector>

namespace kelvo {

// One reading of one listed thermometer.
struct FleetReading {
    int index = -1;       // its slot in the device table
    std::string device;   // its text in the device list, "HID Device 02"
    std::string port;     // where it is plugged in, "1-1.4"
    double celsius = 0.0; // as read, without calibration, or a TEMP_* value
};

// Reads every listed thermometer in one pass. Each exchange runs on a thread
// of its own, so that a pass over many thermometers costs about one answer
// pause rather than one per thermometer; each thermometer is still held for
// its whole exchange against every other reader.
class FleetPass {
public:
    FleetPass(DeviceTable& table, ThermometerProtocol::Pause pause);

    // One reading per listed thermometer but the one in slot `except` (the
    // window reads that one itself; -1 for none), in slot order.
    std::vector<FleetReading> ReadAll(int except = -1);
    // One reading of each ready thermometer in these slots.
    std::vector<FleetReading> ReadSlots(const std::vector<int>& indices);

private:
    std::vector<FleetReading> Read(std::vector<FleetReading> readings);

    DeviceTable& table;
    MonitorState unused; // the protocol's configuration fields; a reading touches none
    ThermometerProtocol protocol;
};

} // namespace kelvo
