/*
 * Turns monitor readings into desktop notices and runs of a user command. HandOff follows the
 * inner temperature through AlarmState and reports each crossing out of or back into the band,
 * while TellCrossing reports a crossing already decided, with one notifier per port.
 * ReadingFailed, ReadingTaken and WatchFaults feed FaultWatch, which decides when a fault has
 * lasted long enough or readings are back; TellFault then shows a notice, runs the command and
 * mails. Notifiers and the command runner are made on first use, and Tell routes their messages to
 * report or to standard error.
 */
#include "monitor/app/AlarmAlerts.h"

#include "monitor/mail/SendingPolicy.h"
#include "monitor/resources/AppIcon.h"
#include "platform/autostart/ExecLine.h"
#include "platform/dialog/MessageBox.h"

#include <algorithm>
#include <cstdio>

namespace kelvo {
namespace {

// Pixel width and height of the icon each notifier shows.
constexpr int iconSize = 48;

} // namespace

// programName names the program to the notifier and prefixes lines on standard error.
AlarmAlerts::AlarmAlerts() : programName(dialog::ProgramName()) {}

AlarmAlerts::~AlarmAlerts() = default;

void AlarmAlerts::HandOff(const MonitorState& monitor, const std::string& device,
                          const std::string& port) {
    if (!monitor.innerAlarmOn) {
        // A crossing needs a band that is watched; turned on again, the alarm
        // starts from "in band". A command told of an alarm hears it end, so
        // that a siren it started does not sound on.
        if (state.Alarmed() && !monitor.extensions.alarmCommand.empty()) {
            // The end is told as a non-alarm event with the current reading and band.
            RunCommand({false, monitor.innerCurrent, monitor.isCelsius, monitor.innerLower,
                        monitor.innerUpper, device, port},
                       monitor.extensions.alarmCommand);
        }
        state.Reset();
        return;
    }
    const ExtensionSettings& settings = monitor.extensions;
    // The hysteresis from the settings travels with the band into AlarmState.
    const AlarmState::Transition transition =
        state.Follow(monitor.innerCurrent, AlarmState::Band{monitor.innerLower, monitor.innerUpper,
                                                            settings.alarmHysteresis});
    if (transition == AlarmState::Transition::None) {
        return;
    }
    // alarm is true only for an Alarm transition; any other transition here means back in band.
    const AlarmEvent event{transition == AlarmState::Transition::Alarm,
                           monitor.innerCurrent,
                           monitor.isCelsius,
                           monitor.innerLower,
                           monitor.innerUpper,
                           device,
                           port};
    // A back-in-band notice is shown only when backInBandNotice is set, while an alarm is shown
    // whenever notices are on.
    if (settings.desktopNotify && (event.alarm || settings.backInBandNotice)) {
        Notify(event);
    }
    // The command hears both directions, whether or not notices are on.
    if (!settings.alarmCommand.empty()) {
        RunCommand(event, settings.alarmCommand);
    }
}

// The band-watched flag gates only the notice; the command runs even for a band that is not
// watched.
void AlarmAlerts::TellCrossing(const ExtensionSettings& settings, const AlarmEvent& event,
                               bool bandWatched) {
    if (bandWatched && settings.desktopNotify && (event.alarm || settings.backInBandNotice)) {
        // The first crossing on a port adds an empty entry, so each port keeps its own notifier
        // and notice.
        std::unique_ptr<DesktopNotifier>& portNotifier = portNotifiers[event.port];
        if (!portNotifier) {
            portNotifier = MakeNotifier();
        }
        portNotifier->Show(
            {NoticeSummary(event), NoticeBody(event),
             event.alarm ? DesktopNotifier::Urgency::Critical : DesktopNotifier::Urgency::Normal});
    }
    if (!settings.alarmCommand.empty()) {
        RunCommand(event, settings.alarmCommand);
    }
}

std::unique_ptr<DesktopNotifier> AlarmAlerts::MakeNotifier() {
    return std::make_unique<DesktopNotifier>(
        busAddress(), programName,
        resources::ApplicationIcon().pixmap(iconSize, iconSize).toImage(),
        [this](const std::string& line) { Tell(line); });
}

void AlarmAlerts::Notify(const AlarmEvent& event) {
    ShowNotice(NoticeSummary(event), NoticeBody(event), event.alarm);
    // ShowNotice clears notified, so the event must be recorded after it; the other order would
    // lose it.
    notified = event;
}

void AlarmAlerts::RunCommand(const AlarmEvent& event, const std::string& commandLine) {
    RunLine(commandLine, CommandEnvironment(event));
}

void AlarmAlerts::ReadingFailed(const MonitorState& monitor, ReadingFault fault,
                                const std::string& device) {
    if (!monitor.extensions.faultNotice) {
        // Turned on again, the watch starts afresh: no "back" for a fault never told.
        faultWatch.Reset();
        return;
    }
    // An empty device name keeps the last one known for the fault notice.
    if (!device.empty()) {
        faultDevice = device;
    }
    faultWatch.Failed(faultClock(), fault);
}

void AlarmAlerts::ReadingTaken(const MonitorState& monitor, const std::string& device) {
    if (!monitor.extensions.faultNotice) {
        faultWatch.Reset();
        return;
    }
    // Only a Back from the watch is told; any other reading passes without a notice.
    if (faultWatch.Read() != FaultWatch::Notice::Back) {
        return;
    }
    FaultEvent event;
    event.fault = false;
    event.value = monitor.innerCurrent;
    event.celsius = monitor.isCelsius;
    event.device = device;
    TellFault(monitor, event, BackTag(event.value));
}

void AlarmAlerts::WatchFaults(const MonitorState& monitor) {
    if (!monitor.extensions.faultNotice) {
        faultWatch.Reset();
        return;
    }
    // Waiting for a thermometer is no reading either, from start-up on.
    if (monitor.deviceMissing && !faultWatch.Failing()) {
        faultWatch.Failed(faultClock(), ReadingFault::NoThermometer);
    }
    // An interval of 0 makes every mail tick due; a fault still needs a whole minute.
    const int minutes = std::max(monitor.mailInterval, 1);
    if (faultWatch.Check(faultClock(), std::chrono::minutes(minutes)) !=
        FaultWatch::Notice::Fault) {
        return;
    }
    FaultEvent event;
    event.reason = FaultReason(faultWatch.Reason());
    event.minutes = minutes;
    event.celsius = monitor.isCelsius;
    event.device = faultDevice;
    TellFault(monitor, event, FaultTag(event.reason));
}

void AlarmAlerts::TellFault(const MonitorState& monitor, const FaultEvent& event,
                            const std::string& tag) {
    const ExtensionSettings& settings = monitor.extensions;
    if (settings.desktopNotify) {
        ShowNotice(NoticeSummary(event), NoticeBody(event), event.fault);
    }
    if (!settings.alarmCommand.empty()) {
        RunLine(settings.alarmCommand, CommandEnvironment(event));
    }
    // Mailing happens only when a mail callback is set.
    if (mailNotice) {
        mailNotice(tag);
    }
}

void AlarmAlerts::ShowNotice(const std::string& summary, const std::string& body, bool critical) {
    if (!notifier) {
        notifier = MakeNotifier();
    }
    // A notice of another kind replaces the alarm's on screen.
    notified.reset();
    notifier->Show(
        {summary, body,
         critical ? DesktopNotifier::Urgency::Critical : DesktopNotifier::Urgency::Normal});
}

void AlarmAlerts::NotifyFault(const ExtensionSettings& settings, const std::string& summary,
                              const std::string& body) {
    if (!settings.desktopNotify) {
        return;
    }
    if (!faultNotifier) {
        faultNotifier = MakeNotifier();
    }
    faultNotifier->Show({summary, body, DesktopNotifier::Urgency::Normal});
}

void AlarmAlerts::NotifySoundFailure(const ExtensionSettings& settings, const std::string& note) {
    if (!settings.desktopNotify) {
        return;
    }
    // While the on-screen notice is still an alarm, the note is added to it at critical urgency;
    // otherwise it goes to the separate fault notifier at normal urgency.
    if (notifier && notified && notified->alarm) {
        notifier->Show({NoticeSummary(*notified), NoticeBody(*notified) + "\n" + note,
                        DesktopNotifier::Urgency::Critical});
        return;
    }
    NotifyFault(settings, "Alarm sound not played", note);
}

void AlarmAlerts::RunLine(const std::string& commandLine,
                          const std::vector<std::pair<std::string, std::string>>& environment) {
    // The settings take only lines that split; one edited into the file by
    // hand and broken was refused at load.
    const autostart::ExecLine line = autostart::SplitExecLine(commandLine);
    // A line that splits into no arguments runs nothing.
    if (line.arguments.empty()) {
        return;
    }
    // The runner is made on the first command, with commandLimit, and reports through Tell.
    if (!runner) {
        runner = std::make_unique<CommandRunner>(commandLimit,
                                                 [this](const std::string& text) { Tell(text); });
    }
    runner->Run(line.arguments, environment, line.arguments.front());
}

bool AlarmAlerts::WaitForCommands(std::chrono::milliseconds most) {
    // With no runner ever made, no command was started, so this answers true at once.
    return !runner || runner->WaitUntilIdle(most);
}

void AlarmAlerts::Tell(const std::string& line) {
    // Called from the command's watcher threads and the notifier's thread
    // too: standard error takes whole lines from any thread.
    if (report) {
        report(line);
        return;
    }
    // Without report, each line goes out as "program: line" on its own.
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), line.c_str());
}

} // namespace kelvo
