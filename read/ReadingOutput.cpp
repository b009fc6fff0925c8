/*
 * Formats ThermometerReadings for kelvo-read in three forms: plain text lines, one JSON object per
 * line, and a monitoring-plugin result with status text and performance data. Every form takes its
 * number from ReadingValue, which passes the sensor value, unit and stored calibration to
 * DisplayTemperature, so all three show the same calibrated value. JSON and performance data print
 * numbers through ShortNumber; plain text uses FormatTemperature.
 */
#include "read/ReadingOutput.h"

#include "monitor/core/LocalTime.h"
#include "monitor/core/SamplingRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kelvo {
namespace {

// Indexed by the plugin state 0 to 3, the same numbers as PluginResult's exit codes.
constexpr const char* stateNames[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

} // namespace

double ReadingValue(const ThermometerReading& reading, bool fahrenheit) {
    return DisplayTemperature(reading.sensorCelsius, !fahrenheit, reading.calibration);
}

std::string PlainReadingLine(const ThermometerReading& reading, bool fahrenheit, bool withPort) {
    const std::string text = FormatTemperature(ReadingValue(reading, fahrenheit), !fahrenheit);
    return withPort ? reading.port + " " + text : text;
}

std::string ShortNumber(double value) {
    // Four decimals hold every step of the sensor (1/16), of a tenths offset
    // and of both in Fahrenheit (0.1125) exactly.
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    // Fails only when 64 characters cannot hold the fixed form, as with 1e300.
    if (error != std::errc{}) {
        return "0";
    }
    std::string number(text, end);
    while (number.back() == '0') {
        number.pop_back();
    }
    if (number.back() == '.') {
        number.pop_back();
    }
    // A small negative such as -0.00001 rounds to "-0.0000" and trims to "-0".
    return number == "-0" ? "0" : number;
}

std::string Rfc3339Time(std::time_t time) {
    const std::tm local = LocalTime(time);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    // strftime gives "+0100"; RFC 3339 wants "+01:00".
    std::string stamp = text;
    // "...+0100" becomes "...+01:00" by inserting before the last two digits.
    if (stamp.size() >= 5) {
        stamp.insert(stamp.size() - 2, ":");
    }
    return stamp;
}

std::string JsonReadingLine(const ThermometerReading& reading, bool fahrenheit) {
    // "celsius" is always the calibrated Celsius value; "value" is in the unit asked for.
    return "{\"device\":" + JsonString(reading.device) + ",\"port\":" + JsonString(reading.port) +
           ",\"celsius\":" + ShortNumber(ReadingValue(reading, false)) +
           ",\"value\":" + ShortNumber(ReadingValue(reading, fahrenheit)) + ",\"unit\":\"" +
           (fahrenheit ? "F" : "C") + "\",\"time\":" + JsonString(Rfc3339Time(reading.time)) + "}";
}

PluginResult CheckReadings(const std::vector<ThermometerReading>& readings, bool fahrenheit,
                           const std::optional<ThresholdRange>& warning,
                           const std::optional<ThresholdRange>& critical) {
    if (readings.empty()) {
        return UnknownResult("no thermometer found");
    }
    const bool several = readings.size() > 1;
    int state = 0;
    std::string text;
    std::string performance;
    for (const ThermometerReading& reading : readings) {
        const double value = ReadingValue(reading, fahrenheit);
        // Critical is tested first, so a value outside both ranges counts as 2. The overall state
        // is the worst over all readings.
        const int own = critical && critical->Alerts(value) ? 2
                        : warning && warning->Alerts(value) ? 1
                                                            : 0;
        state = std::max(state, own);
        text += (text.empty() ? "" : ", ") + PlainReadingLine(reading, fahrenheit, several);
        // With several thermometers each label carries its port, "temperature_1-1.4". The fields
        // are value;warning;critical, and each range is written as the user gave it.
        std::string data = (several ? "temperature_" + reading.port : std::string("temperature")) +
                           "=" + ShortNumber(value) + ";" + (warning ? warning->text : "") + ";" +
                           (critical ? critical->text : "");
        // Empty trailing fields say nothing.
        while (data.back() == ';') {
            data.pop_back();
        }
        performance += (performance.empty() ? "" : " ") + data;
    }
    // The state here is 0 to 2, so the index stays within stateNames.
    return {state, std::string("KELVO ") + stateNames[state] + " - " + text + " | " + performance};
}

PluginResult UnknownResult(const std::string& reason) {
    return {3, "KELVO UNKNOWN - " + reason};
}

} // namespace kelvo
