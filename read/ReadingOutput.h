#pragma once

#include "read/ThresholdRange.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

// One reading of one thermometer.
struct ThermometerReading {
    std::string device;         // its text in the list, "HID Device 01"
    std::string port;           // where it is plugged in, "1-1.4"
    double sensorCelsius = 0.0; // as the sensor gave it
    double calibration = 0.0;   // the offset stored in the thermometer
    std::time_t time = 0;
};

// The reading in the unit asked for, calibration applied as the monitor
// applies it (the offset is added in the display unit).
double ReadingValue(const ThermometerReading& reading, bool fahrenheit);

// "23.50 C"; with several thermometers, "1-1.4 23.50 C".
std::string PlainReadingLine(const ThermometerReading& reading, bool fahrenheit, bool withPort);

// {"device":"HID Device 01","port":"1-1.4","celsius":23.5,"value":74.3,"unit":"F",
//  "time":"2026-03-08T14:05:09+01:00"}
std::string JsonReadingLine(const ThermometerReading& reading, bool fahrenheit);

// Local time as RFC 3339 with the zone's offset: "2026-03-08T14:05:09+01:00".
std::string Rfc3339Time(std::time_t time);

// A number as short as it can be, to four decimals: "23.5", "25.0625", "-3".
std::string ShortNumber(double value);

// The outcome of a plugin check.
struct PluginResult {
    int exitCode = 3; // 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN
    std::string line;
};

// "KELVO OK - 23.50 C | temperature=23.5;10:30;5:35"; with several
// thermometers each is named by its port, in the text and the label.
PluginResult CheckReadings(const std::vector<ThermometerReading>& readings, bool fahrenheit,
                           const std::optional<ThresholdRange>& warning,
                           const std::optional<ThresholdRange>& critical);

// "KELVO UNKNOWN - reason".
PluginResult UnknownResult(const std::string& reason);

} // namespace kelvo
