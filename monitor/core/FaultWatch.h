#pragma once

#include "monitor/core/SamplingRules.h"

#include <chrono>
#include <optional>
#include <string>

namespace kelvo {

// Why no temperature came.
enum class ReadingFault {
    SensorError,     // the probe reports a fault
    EmptyAnswer,     // the thermometer answers without a temperature
    ThermometerLost, // the exchange failed: the window waits for it again
    NoThermometer,   // none was found at start: the window waits for one
};

// The fault of a reading that gave no temperature.
ReadingFault FaultOfReading(ReadingKind kind);

// "sensor error", "empty answers", "thermometer lost", "no thermometer".
std::string FaultReason(ReadingFault fault);

// Decides the fault notices: one when no temperature has come for a whole
// interval since the first failed reading, and one "back" when a temperature
// comes after that. A fault shorter than the interval tells nothing, so a
// glitch, or a thermometer plugged out and in again, stays quiet.
class FaultWatch {
public:
    using Clock = std::chrono::steady_clock;
    enum class Notice { None, Fault, Back };

    // A reading that gave no temperature, or a tick spent waiting for a
    // thermometer. The interval counts from the first one after a temperature;
    // the reason told is the latest.
    void Failed(Clock::time_point now, ReadingFault fault);
    // A temperature: Back when a fault had been told.
    Notice Read();
    // On a regular tick: Fault once the failures have lasted the interval.
    Notice Check(Clock::time_point now, Clock::duration interval);
    // Reading stopped by the user: a fault not yet told is forgotten, since
    // nobody asks for a temperature now; one told still waits for its back.
    void Stopped();
    // Forgets everything, told or not, as when the notices are turned off.
    void Reset();

    bool Failing() const { return failingSince.has_value(); }
    ReadingFault Reason() const { return reason; }
    bool Told() const { return told; }

private:
    std::optional<Clock::time_point> failingSince;
    ReadingFault reason = ReadingFault::SensorError;
    bool told = false;
};

} // namespace kelvo
