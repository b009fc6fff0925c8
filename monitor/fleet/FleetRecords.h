#pragma once

#include "monitor/core/MonitorState.h"
#include "monitor/core/RecordFileWriter.h"

#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kelvo {

// The record files of the thermometers read beside the window's own: each in
// a sub-folder of the window's record folder named after its port
// ("HIDKelvo2/1-1.4/"), with the window's rows, format, unit and rows per
// file. Readings come from the sampling worker, rows from the record tick.
class FleetRecords {
public:
    // A reading of the thermometer at `port` in degrees Celsius as it answered;
    // a failure value leaves its last good one in place.
    void ReadingTaken(const std::string& port, double reading);
    // Thermometers at other ports are no longer read: their files are
    // finished, and one that comes back starts a new file.
    void KeepOnly(const std::vector<std::string>& ports);
    // One row per thermometer with a good reading, as the window's record
    // tick writes its own; false when any row was lost.
    bool WriteRows(const MonitorState& window, std::time_t now);

private:
    struct Thermometer {
        double celsius = 0.0;
        MonitorState record;     // its own file name and row count
        RecordFileWriter writer; // its own files, never another's
    };

    std::mutex mutex;
    std::map<std::string, Thermometer> byPort;
};

} // namespace kelvo
