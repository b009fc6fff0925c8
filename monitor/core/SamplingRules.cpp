#include "monitor/core/SamplingRules.h"

#include "monitor/core/TextNumbers.h"

#include <cmath>

namespace kelvo {
namespace {

// What the protocol gives for the answer 0x00 0x00.
constexpr double emptyAnswer = 777.0;

} // namespace

bool CountTick(int& counter, int limit) {
    const int old = counter;
    counter = old + 1;
    if (old >= limit) {
        counter = 1;
        return true;
    }
    return false;
}

ReadingKind ClassifyReading(double reading) {
    // The stand-in values are exact: no decoded temperature reaches them.
    if (reading == 888.0 || reading == 999.0) {
        return ReadingKind::failure;
    }
    if (reading == emptyAnswer) {
        // A thermometer in ice water answers 0x00 0x00 again and again; losing
        // the device over it would stop the monitor where it matters most.
        return ReadingKind::noData;
    }
    return reading == sensorErrorReading ? ReadingKind::sensorError : ReadingKind::temperature;
}

double EmptyAnswerRule::Take(double reading) {
    constexpr double nearZero = 1.0;
    const bool empty = reading == emptyAnswer;
    const bool emptyBefore = lastEmpty;
    lastEmpty = empty;
    if (empty && (emptyBefore || (lastTemperature && std::abs(*lastTemperature) <= nearZero))) {
        reading = 0.0;
    }
    // A sensor error or a failed exchange leaves the last temperature standing.
    if (ClassifyReading(reading) == ReadingKind::temperature) {
        lastTemperature = reading;
    }
    return reading;
}

double DisplayTemperature(double celsius, bool isCelsius, double calibration) {
    const double value = isCelsius ? celsius : celsius * 1.8 + 32.0;
    return value + calibration;
}

std::string FormatTemperature(double value, bool isCelsius) {
    return FormatFixed2(value) + (isCelsius ? " C" : " F");
}

void Statistics::Add(double value) const {
    if (pending) {
        pending = false;
        maximum = minimum = average = value;
        return;
    }
    if (value > maximum) {
        maximum = value;
    }
    if (value < minimum) {
        minimum = value;
    }
    average = (value + average) / 2.0;
}

bool IsOutsideBand(double value, double lower, double upper) {
    return value < lower || value > upper;
}

} // namespace kelvo
