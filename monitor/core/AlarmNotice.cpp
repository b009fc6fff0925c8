/*
 * Turns an alarm-band crossing or a reading fault into the texts its notices carry: a short
 * summary, a one-line body prefixed by the device name when there is one, and the name-value pairs
 * for an alarm command's environment. Readings and band limits go through FormatFixed2, so body
 * and environment show the same figures.
 */
#include "monitor/core/AlarmNotice.h"

#include "monitor/core/TextNumbers.h"

namespace kelvo {
namespace {

const char* Unit(bool celsius) {
    return celsius ? "C" : "F";
}

const char* Unit(const AlarmEvent& event) {
    return Unit(event.celsius);
}

std::string OnDevice(const std::string& device, const std::string& body) {
    return device.empty() ? body : device + ": " + body;
}

} // namespace

std::string NoticeSummary(const AlarmEvent& event) {
    return event.alarm ? "Temperature alarm" : "Temperature back in band";
}

std::string NoticeBody(const AlarmEvent& event) {
    // The direction is judged against the upper bound alone: an alarm whose value is above upper
    // says above, any other alarm says below; 31.25 in the band 10 to 30 gives "is above".
    const char* where = !event.alarm                ? "is back in"
                        : event.value > event.upper ? "is above"
                                                    : "is below";
    std::string body = FormatFixed2(event.value) + " " + Unit(event) + " " + where +
                       " the alarm band " + FormatFixed2(event.lower) + " to " +
                       FormatFixed2(event.upper) + " " + Unit(event);
    return OnDevice(event.device, body);
}

std::vector<std::pair<std::string, std::string>> CommandEnvironment(const AlarmEvent& event) {
    // KELVO_DEVICE is set even when the device name is empty, so a command sees the variable in
    // every case.
    std::vector<std::pair<std::string, std::string>> environment{
        {"KELVO_STATE", event.alarm ? "alarm" : "clear"},
        {"KELVO_VALUE", FormatFixed2(event.value)},
        {"KELVO_UNIT", Unit(event)},
        {"KELVO_LOWER", FormatFixed2(event.lower)},
        {"KELVO_UPPER", FormatFixed2(event.upper)},
        {"KELVO_DEVICE", event.device},
    };
    // The list text follows the order of enumeration; the port tells which
    // thermometer it is when several are read.
    if (!event.port.empty()) {
        environment.emplace_back("KELVO_PORT", event.port);
    }
    return environment;
}

std::string NoticeSummary(const FaultEvent& event) {
    return event.fault ? "Temperature reading fault" : "Temperature readings back";
}

std::string NoticeBody(const FaultEvent& event) {
    return OnDevice(
        event.device,
        event.fault
            ? "no temperature for " + std::to_string(event.minutes) + " min (" + event.reason + ")"
            : "readings are back at " + FormatFixed2(event.value) + " " + Unit(event.celsius));
}

std::vector<std::pair<std::string, std::string>> CommandEnvironment(const FaultEvent& event) {
    // A fault has no reading, so its set leaves out KELVO_VALUE and KELVO_UNIT, and the back set
    // leaves out KELVO_REASON.
    if (event.fault) {
        return {
            {"KELVO_STATE", "fault"},
            {"KELVO_REASON", event.reason},
            {"KELVO_DEVICE", event.device},
        };
    }
    return {
        {"KELVO_STATE", "back"},
        {"KELVO_VALUE", FormatFixed2(event.value)},
        {"KELVO_UNIT", Unit(event.celsius)},
        {"KELVO_DEVICE", event.device},
    };
}

} // namespace kelvo
