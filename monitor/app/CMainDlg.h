#pragma once

#include "monitor/app/AlarmAlerts.h"
#include "monitor/core/ConfigurationStore.h"
#include "monitor/core/MetricsEndpoint.h"
#include "monitor/core/MonitorMetrics.h"
#include "monitor/core/MonitorState.h"
#include "monitor/core/RecordFileWriter.h"
#include "monitor/device/ThermometerProtocol.h"
#include "monitor/fleet/FleetMonitor.h"
#include "monitor/fleet/FleetOverviewWindow.h"
#include "monitor/mail/CEmailPage.h"
#include "monitor/mqtt/MqttPublisher.h"
#include "monitor/pages/CCurvePage.h"
#include "monitor/pages/CLogPage.h"
#include "monitor/pages/CSettingPage.h"
#include "platform/dialog/Dialog.h"

#include <QFont>
#include <QPointer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QComboBox;

namespace kelvo {

namespace dialog {
class TabControl;
}

// Control ids of the main window.
namespace mainwindow {
inline constexpr int tabsId = 1000;
inline constexpr int innerGroupId = 1006;
inline constexpr int innerReadoutId = 1007;
inline constexpr int innerMaxId = 1008;
inline constexpr int innerMinId = 1009;
inline constexpr int innerAvgId = 1010;
inline constexpr int outerGroupId = 1011;
inline constexpr int outerReadoutId = 1012;
inline constexpr int outerMaxId = 1013;
inline constexpr int outerMinId = 1014;
inline constexpr int outerAvgId = 1015;
inline constexpr int stopId = 1016;
inline constexpr int deviceListId = 1017;
inline constexpr int readingId = 1019;

inline constexpr int readTimerId = 888;
inline constexpr int recordTimerId = 999;
inline constexpr int mailTimerId = 1000;
inline constexpr int retryTimerId = 1010;
} // namespace mainwindow

// The main window: owns the monitor state, the four pages in the tab control,
// the thermometer list and the timers.
class CMainDlg : public dialog::Dialog, public MonitorState, private ConfigurationPages {
    Q_OBJECT
public:
    // pause: the wait before a thermometer's answer is read; tests pass their own.
    explicit CMainDlg(ThermometerProtocol::Pause pause = ThermometerProtocol::SleepPause);
    ~CMainDlg() override;

    // Handlers, public so that the application and tests can drive them as the
    // platform would.
    bool OnInitDialog() override;
    void OnSysCommand(int command);
    void OnReading();
    void OnStop();
    void OnSelchangeTab();
    void OnTimer(int id) override;
    void OnClose() override;
    void OnSelchangeDevice();

    // The thermometer's commands, on the selected thermometer.
    bool SendSelectionCommand(bool select) { return protocol.SendSelectionCommand(select); }
    void CheckDeviceType() { protocol.CheckDeviceType(); }
    bool WriteConfiguration(std::uint8_t typeCode, std::uint8_t innerWhole,
                            std::uint8_t innerTenths, std::uint8_t outerWhole,
                            std::uint8_t outerTenths) {
        return protocol.WriteConfiguration(typeCode, innerWhole, innerTenths, outerWhole,
                                           outerTenths);
    }
    double ReadTemperature(bool inner) { return protocol.ReadTemperature(inner); }

    void LoadConfiguration();
    void SaveConfiguration();

    // The sampling cycle.
    void StartSamplingPass();
    void UpdateInnerStatistics(double value);
    void UpdateOuterStatistics(double value);
    // The three statistics lines again, with no new value.
    void ShowInnerStatistics();
    void ShowOuterStatistics();
    void SetInnerColour(bool red);
    void StartMailTimer(int period);
    void StopMailTimer();
    // Every exchange with a thermometer waits for its answers, seconds for
    // one that stopped answering: it runs on a worker, one job or sampling
    // pass at a time, and `done` follows on the user-interface thread.
    void RunDeviceJob(std::function<void()> exchange, std::function<void()> done);
    // Waits until the running sampling pass or device job, if any, has ended,
    // and a device job waiting for its turn has had it.
    void WaitForSamplingPass();
    // True while a worker thread has not finished its pass or job; it may be
    // in a transfer that a thermometer which stopped answering holds for seconds.
    bool WorkerRunning() const { return workerRunning; }
    // Once the user-interface thread takes no more calls: true when no
    // worker runs, or when the running one has ended within `time`.
    bool WorkerEndsWithin(std::chrono::milliseconds time) const;

    // Ends the process at once when the chart control cannot be had; tests
    // catch it instead.
    std::function<void(int)> endProcess = [](int exitCode) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    };

    // The wait before a thermometer's answer is read, also used by the
    // settings page before it writes the calibration.
    const ThermometerProtocol::Pause devicePause;

    // The clock that stamps record rows and names record files; tests set their own.
    std::function<std::time_t()> recordClock = [] { return std::time(nullptr); };

    // The metrics for Prometheus, kept whether or not they are served, and
    // their endpoint while MetricsListen names an address that could be bound.
    MonitorMetrics metrics{MonitorVersion()};
    std::unique_ptr<MetricsEndpoint> metricsEndpoint;
    // After the metrics, which its thread reports to: it ends first.
    std::unique_ptr<MqttPublisher> mqttFeed;
    std::string mqttPort; // the port of the thermometer whose reading was published last

    // Desktop notification and alarm command on each crossing of the band.
    AlarmAlerts alarmAlerts;
    // The other thermometers, read on each pass with AllThermometers=1.
    FleetMonitor fleet;
    // "Thermometers...": every thermometer's row, once the user opened it.
    void ShowThermometers();
    QPointer<FleetOverviewWindow> overviewWindow;

    CCurvePage curvePage;
    CLogPage logPage;
    CEmailPage emailPage;
    CSettingPage settingPage;
    QComboBox* deviceList = nullptr;
    dialog::TabControl* tabs = nullptr;

protected:
    // Return and Escape in any field would end the window without saving:
    // the window ends only through OnClose, which saves.
    void OnOK() override {}
    void OnCancel() override {}
    bool event(QEvent* event) override;
    void OnCtlColor(int id, dialog::ControlColours& colours) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreatePages();
    void CreateHiddenPages();
    void SetReadoutText(int id, const std::string& text);
    QRect PageArea() const;
    // The start-up's thermometer exchange (selection, type check) and what
    // follows it: the page refreshes, reading, the retry timer.
    void FinishStartup();
    void SetReadoutFonts();
    void FillDeviceList(int count);
    // With AllThermometers=1: the list names the thermometers by slot as the
    // table holds them, the selection staying on the window's own.
    void ListThermometersBySlot();
    // The device table's slot of each entry of the device list.
    std::vector<int> listedSlots;
    // What start-up found, and what follows from it once the device check is over.
    enum class StartupDevice { none, checked, checkFailed };
    void StartAfterDeviceCheck(StartupDevice device);
    // The device selection of the list's current entry (its C and D) and,
    // always or only for a thermometer other than the one checked last, the
    // device check, on a worker; then reading restarts if on, the check takes
    // effect and `then` learns whether its configuration read succeeded.
    enum class DeviceCheckWhen { always, otherThermometer };
    void SelectDevice(DeviceCheckWhen when, std::function<void(bool)> then);
    // The check's effect; false (and counted) when its read failed.
    bool ApplyDeviceCheck(const ThermometerProtocol::DeviceCheck& check);
    void RetryDevices();
    void StartMetrics();
    void StartMqtt();
    void StopMqtt();

    void ReadTick();
    void RecordTick();
    void MailTick();
    void SamplingPass();
    // The read half's effect on the window, on the user-interface thread;
    // false when the pass ends here.
    bool ShowReading(double reading);
    // The pass's effect on every thermometer with AllThermometers=1: the
    // others' alarms, the metrics and the overview.
    void ShowFleetPass(double reading);
    // With AllThermometers=1 while reading, each second: thermometers
    // plugged in are read at once, those pulled out are let go.
    void RefreshThermometers();
    void ShowFleetChanges(const std::vector<AlarmEvent>& crossings);
    bool refreshingThermometers = false;
    bool passAfterRefresh = false;
    std::string SelectedPort() const;
    void EnterWaitingState();
    // The hand-off half: the last reading to the chart and the table. Gives
    // the wave file to sound when the reading is outside the alarm band; the
    // worker plays it once the window is free again.
    std::optional<std::string> HandOffReading();
    void WriteRecordRow();
    // Tells an alarm sound that could not be played, once for each file and reason.
    void TellAlarmSoundFailure(const std::string& name, sound::PlayResult result);

    void SetCurveChecks(bool inner, bool outer) override;
    void GetCurveChecks(bool& inner, bool& outer) override;
    void SetStartupMode(bool automatic) override;
    bool IsAutoStart() override;

    bool startupPending = false;
    bool hiddenPagesCreated = false;
    // Each readout's font for readings, by control id.
    std::map<int, QFont> readingFonts;
    ThermometerProtocol protocol;
    // Set from a record row that was not written until the next one that is.
    bool recordRowsLost = false;
    RecordFileWriter recordWriter;
    sound::SoundFailureNotes soundFailureNotes;
    std::thread samplingWorker;
    // Set while a worker thread exists that has not finished its pass.
    std::atomic<bool> workerRunning = false;
    // A rediscovery is under way; ticks meanwhile do nothing.
    bool rediscovering = false;
    // Device jobs that wait for a pass to end; none start once the window goes.
    int waitingJobs = 0;
    bool deviceJobsStopped = false;
    // Device jobs whose worker has ended and whose effect has not begun.
    std::atomic<int> jobEffectsQueued = 0;
    // Set while a device job's effect runs (and may wait for OK on a box).
    bool effectRunning = false;
};

} // namespace kelvo
