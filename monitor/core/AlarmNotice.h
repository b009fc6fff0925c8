#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kelvo {

// One crossing of the alarm band, as the notices tell it.
struct AlarmEvent {
    bool alarm = true; // false: back in band (clear)
    double value = 0.0;
    bool celsius = true;
    double lower = 0.0;
    double upper = 0.0;
    std::string device; // as the window's device list names it
    std::string port;   // where it is plugged in ("1-1.4"); empty when not known
};

// "Temperature alarm" or "Temperature back in band".
std::string NoticeSummary(const AlarmEvent& event);

// "HID Device 01: 31.25 C is above the alarm band 10.00 to 30.00 C", or
// "... is below ...", "... is back in ...".
std::string NoticeBody(const AlarmEvent& event);

// KELVO_STATE (alarm or clear), KELVO_VALUE, KELVO_UNIT (C or F),
// KELVO_LOWER, KELVO_UPPER, KELVO_DEVICE and, when it is known, KELVO_PORT,
// values with two decimals.
std::vector<std::pair<std::string, std::string>> CommandEnvironment(const AlarmEvent& event);

// A fault notice, told once no temperature has come for a whole interval, or
// the "back" notice when one comes again after it.
struct FaultEvent {
    bool fault = true;  // false: readings are back
    std::string reason; // of a fault: FaultReason's text
    int minutes = 0;    // of a fault: how long no temperature came
    double value = 0.0; // of a back notice: the reading
    bool celsius = true;
    std::string device; // empty while no thermometer is listed
};

// "Temperature reading fault" or "Temperature readings back".
std::string NoticeSummary(const FaultEvent& event);

// "HID Device 01: no temperature for 5 min (sensor error)", or
// "HID Device 01: readings are back at 23.50 C".
std::string NoticeBody(const FaultEvent& event);

// KELVO_STATE=fault with KELVO_REASON, or KELVO_STATE=back with KELVO_VALUE
// and KELVO_UNIT; KELVO_DEVICE with either.
std::vector<std::pair<std::string, std::string>> CommandEnvironment(const FaultEvent& event);

} // namespace kelvo
