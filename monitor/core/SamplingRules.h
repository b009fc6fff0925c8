#pragma once

#include <optional>
#include <string>

namespace kelvo {

// The counting, conversion and statistics rules of the sampling cycle, kept
// free of windows and threads.

// One tick of a timer counting towards limit: true when this tick is due, and
// the counter starts again from 1.
bool CountTick(int& counter, int limit);

inline constexpr double sensorErrorReading = -100.0;

// What one reading of the thermometer stands for.
enum class ReadingKind {
    temperature, // degrees Celsius
    // Skipped samples: reading goes on, and they reach neither the statistics
    // nor the chart, the table, the record file, the alarm or the mail; only
    // the sensor error shows a message.
    sensorError, // the probe reports a fault (-100.0)
    noData,      // an empty answer (777.0) not taken as 0.0 degrees (EmptyAnswerRule)
    // The exchange itself failed (888.0, 999.0): the thermometer is gone.
    failure,
};
ReadingKind ClassifyReading(double reading);

// The sensor answers 0x00 0x00 both at exactly 0.0 degrees and when it has no
// value (777.0). Followed for one thermometer, an empty answer is 0.0 degrees
// when the last temperature lay within 1.0 degree of 0, or when the answer
// before it was empty too; otherwise it stays a skipped sample: right after
// 22 degrees an empty answer is a glitch, not a drop to freezing. A new
// thermometer starts with a fresh rule.
class EmptyAnswerRule {
public:
    // The reading as the sampling cycle takes it: 0.0 for an empty answer
    // taken as a temperature, otherwise the reading itself.
    double Take(double reading);

private:
    std::optional<double> lastTemperature;
    bool lastEmpty = false;
};

// A Celsius reading in the display unit, with the calibration (already in the
// display unit) added.
double DisplayTemperature(double celsius, bool isCelsius, double calibration);

// "25.50 C" or "77.90 F": how every reading is shown and written.
std::string FormatTemperature(double value, bool isCelsius);

// Maximum, minimum and a running half-weight average of the readings.
struct Statistics {
    bool& pending;
    double& maximum;
    double& minimum;
    double& average;

    void Add(double value) const;
};

// A value outside the band sounds the alarm; one equal to a bound does not.
bool IsOutsideBand(double value, double lower, double upper);

} // namespace kelvo
