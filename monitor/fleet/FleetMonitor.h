#pragma once

#include "monitor/fleet/FleetAlarms.h"
#include "monitor/fleet/FleetMetrics.h"
#include "monitor/fleet/FleetOverview.h"
#include "monitor/fleet/FleetPass.h"
#include "monitor/fleet/FleetRecords.h"

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvo {

// Every thermometer of the device table on each read pass
// ([Extensions] AllThermometers=1): the others are read while the window reads
// the selected one; then each reading goes to the port-labelled metrics, the
// overview, the record files and, for the others, the alarm band.
class FleetMonitor {
public:
    FleetMonitor(DeviceTable& table, ThermometerProtocol::Pause pause,
                 std::shared_ptr<prometheus::Registry> registry);

    // On the sampling worker: runs `readOwn` (the window's reading of the
    // selected thermometer) while the others are read, and gives back its
    // result once all are in.
    double ReadAlongside(const std::function<double()>& readOwn);

    // On the user-interface thread, once the pass's readings are in: the
    // window's own reading (in degrees Celsius with its calibration, or a
    // failure value) and the others' take effect. Gives the others' crossings
    // of the window's alarm band, for the notices and the alarm command.
    std::vector<AlarmEvent> ShowPass(const MonitorState& window, const FleetReading& own,
                                     std::time_t now);
    // On a worker, between passes: thermometers plugged in since are listed
    // and read at once, those pulled out (or whose transfers failed on the
    // last pass) are let go; the others keep their slots and are not touched.
    void Refresh();
    // On the user-interface thread after Refresh: the new readings take
    // effect and the thermometers let go leave the metrics, the overview,
    // the alarms and the record files. Gives the crossings, as ShowPass.
    std::vector<AlarmEvent> ShowRefresh(const MonitorState& window, std::time_t now);
    // On a worker, while the window waits for its own thermometer, which is
    // gone: the thermometers are listed again as Refresh does (its own let go,
    // and opened anew if it is back), so the others keep their slots, and the
    // first listed one becomes the window's own. `select` (the window's
    // exchange with it) runs while the others are read. Gives its slot, or -1
    // when none is listed. ShowRefresh follows.
    int Rediscover(const std::function<void(int picked)>& select);
    // The slots the device list names, in order: every listed thermometer
    // and the window's own, even gone, until its own rediscovery.
    std::vector<int> ListedSlots() const;

    // The window's own thermometer in or out of alarm, after its hand-off.
    void OwnAlarm(const std::string& port, bool alarmed);

    // The others' record rows, beside the window's own (see FleetRecords).
    bool WriteRecordRows(const MonitorState& window, std::time_t now);
    // One row per thermometer of the last pass, the window's own among them.
    std::vector<FleetOverviewRow> OverviewRows() const { return overview.Rows(); }

    // Subscribers, called on the user-interface thread: each reading of
    // every thermometer on each pass (the window's own with its calibration,
    // the others as they answered), a thermometer's first alarm state and
    // each change of it, and each thermometer no longer read (pulled out, or
    // no longer listed). Added before reading starts.
    using ReadingListener = std::function<void(const FleetReading& reading)>;
    using AlarmListener = std::function<void(const std::string& port, bool alarmed)>;
    using GoneListener = std::function<void(const std::string& port)>;
    void AddReadingListener(ReadingListener listener);
    void AddAlarmListener(AlarmListener listener);
    void AddGoneListener(GoneListener listener);

private:
    // The others but the one in slot `selected`, read while `meanwhile` runs.
    std::vector<FleetReading> ReadOthers(int selected, const std::function<void()>& meanwhile);
    void Taken(const FleetReading& reading, std::time_t now);
    // The others' readings: each taken, recorded and followed against the band.
    void TakeOthers(const std::vector<FleetReading>& read, const MonitorState& window,
                    std::time_t now, std::vector<AlarmEvent>& crossings);
    // Only thermometers at these ports are kept; `own` records and alarms
    // with the window.
    void KeepOnly(std::vector<std::string> ports, const std::string& own);
    void AlarmFollowed(const std::string& port, bool alarmed);

    DeviceTable& table;
    FleetPass pass;
    FleetMetrics metrics;
    FleetRecords records;
    FleetAlarms alarms;
    FleetOverview overview;
    // The others' readings of the last pass, from the worker to the
    // user-interface thread.
    std::mutex passMutex;
    std::vector<FleetReading> others;
    std::vector<int> failedSlots;      // of the last pass, let go at the next refresh
    std::vector<FleetReading> arrived; // read by the last refresh
    std::map<std::string, bool> alarmedByPort;
    std::vector<ReadingListener> readingListeners;
    std::vector<AlarmListener> alarmListeners;
    std::vector<GoneListener> goneListeners;
};

} // namespace kelvo
