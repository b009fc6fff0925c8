/*
 * Maps readings that gave no temperature to a fault and its notice text, and runs FaultWatch,
 * whose fields carry state between calls: Failed starts the clock, Check gives Fault once per
 * episode after the interval, Read gives Back only after a told Fault, and Stopped or Reset clear
 * it.
 */
#include "monitor/core/FaultWatch.h"

namespace kelvo {

ReadingFault FaultOfReading(ReadingKind kind) {
    switch (kind) {
    case ReadingKind::sensorError:
        return ReadingFault::SensorError;
    case ReadingKind::noData:
        return ReadingFault::EmptyAnswer;
    // A failed exchange counts as a lost thermometer; a temperature, though no fault, lands there
    // too.
    case ReadingKind::failure:
    case ReadingKind::temperature:
        break;
    }
    return ReadingFault::ThermometerLost;
}

std::string FaultReason(ReadingFault fault) {
    switch (fault) {
    case ReadingFault::SensorError:
        return "sensor error";
    case ReadingFault::EmptyAnswer:
        return "empty answers";
    case ReadingFault::ThermometerLost:
        return "thermometer lost";
    case ReadingFault::NoThermometer:
        return "no thermometer";
    }
    return "unknown";
}

void FaultWatch::Failed(Clock::time_point now, ReadingFault fault) {
    if (!failingSince) {
        failingSince = now;
    }
    reason = fault;
}

FaultWatch::Notice FaultWatch::Read() {
    const bool back = told;
    Reset();
    return back ? Notice::Back : Notice::None;
}

FaultWatch::Notice FaultWatch::Check(Clock::time_point now, Clock::duration interval) {
    if (!failingSince || told || now - *failingSince < interval) {
        return Notice::None;
    }
    told = true;
    return Notice::Fault;
}

void FaultWatch::Stopped() {
    if (!told) {
        failingSince.reset();
    }
}

void FaultWatch::Reset() {
    failingSince.reset();
    told = false;
}

} // namespace kelvo
