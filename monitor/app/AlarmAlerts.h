#pragma once

#include "monitor/core/AlarmNotice.h"
#include "monitor/core/AlarmState.h"
#include "monitor/core/FaultWatch.h"
#include "monitor/core/MonitorState.h"
#include "platform/notify/BusConnection.h"
#include "platform/notify/DesktopNotifier.h"
#include "platform/process/CommandRunner.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kelvo {

// The notices beyond the sound: on each hand-off it follows the reading
// against the sound-alarm band and, on a crossing, shows a desktop
// notification and runs the alarm command as the [Extensions] settings ask.
// Lives on the user-interface thread; nothing here waits.
class AlarmAlerts {
public:
    AlarmAlerts();
    ~AlarmAlerts();

    // One hand-off of the reading in state.innerCurrent, from the thermometer
    // named device, plugged in at port. With the sound alarm off nothing is
    // followed.
    void HandOff(const MonitorState& state, const std::string& device,
                 const std::string& port = "");
    // True while the reading handed off last stands outside the band.
    bool Alarmed() const { return state.Alarmed(); }
    // A crossing of another thermometer's band, followed elsewhere: its own
    // notification (which replaces only that thermometer's) and the alarm
    // command, as for the window's thermometer. With the band no longer
    // watched, a clear only reaches the command.
    void TellCrossing(const ExtensionSettings& settings, const AlarmEvent& event, bool bandWatched);

    // A fault beside the alarm (record rows lost or written again) as a
    // notification of its own, which the alarm's do not replace, when
    // notifications are on.
    void NotifyFault(const ExtensionSettings& settings, const std::string& summary,
                     const std::string& body);
    // An alarm sound that could not be played: the alarm notification shows
    // again with the note, when notifications are on.
    void NotifySoundFailure(const ExtensionSettings& settings, const std::string& note);
    // The fault notices, with FaultNotice=1: each reading that gave no
    // temperature, each one that gave one, and a regular tick that tells the
    // fault once no temperature has come for a whole mail interval (waiting
    // for a thermometer counts as no temperature). Each notice goes out
    // through the notification, the command and the mail, as they are on.
    void ReadingFailed(const MonitorState& state, ReadingFault fault, const std::string& device);
    void ReadingTaken(const MonitorState& state, const std::string& device);
    void WatchFaults(const MonitorState& state);
    // The user clicked "Stop".
    void ReadingStopped() { faultWatch.Stopped(); }

    // True once every alarm command started has ended and been reported;
    // false when `most` passes first.
    bool WaitForCommands(std::chrono::milliseconds most);

    // The address of the notifications' bus, asked for at the first one; tests
    // give their own, as they give the command's time limit and where lines go.
    std::function<std::string()> busAddress = SessionBusAddress;
    std::chrono::milliseconds commandLimit = CommandRunner::defaultLimit;
    std::function<void(const std::string&)> report;
    // The fault and back reports' way to the mail rows (their tag), and the
    // clock of the fault interval; the window and tests set them.
    std::function<void(const std::string& tag)> mailNotice;
    std::function<FaultWatch::Clock::time_point()> faultClock = [] {
        return FaultWatch::Clock::now();
    };

private:
    void Notify(const AlarmEvent& event);
    std::unique_ptr<DesktopNotifier> MakeNotifier();
    void RunCommand(const AlarmEvent& event, const std::string& commandLine);
    void TellFault(const MonitorState& state, const FaultEvent& event, const std::string& tag);
    void ShowNotice(const std::string& summary, const std::string& body, bool critical);
    void RunLine(const std::string& commandLine,
                 const std::vector<std::pair<std::string, std::string>>& environment);
    void Tell(const std::string& line);

    const std::string programName;
    AlarmState state;
    FaultWatch faultWatch;
    // The thermometer the fault was last seen on: waiting, the list is empty.
    std::string faultDevice;
    std::unique_ptr<DesktopNotifier> notifier;
    std::unique_ptr<DesktopNotifier> faultNotifier;
    // The other thermometers' alarm notifications, by port.
    std::map<std::string, std::unique_ptr<DesktopNotifier>> portNotifiers;
    // The crossing the alarm notification shows.
    std::optional<AlarmEvent> notified;
    std::unique_ptr<CommandRunner> runner;
};

} // namespace kelvo
