#pragma once

#include "monitor/core/MonitorState.h"
#include "monitor/core/SamplingRules.h"
#include "monitor/device/DeviceTable.h"
#include "monitor/device/ThermometerProtocol.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvo {

// The monitor's device layer for one command: lists the thermometers, and
// reads one as the monitor does (selection commands, configuration read with
// its calibration, then the temperature), each exchange held against every
// other program reading the same thermometer.
class ThermometerReader {
public:
    ThermometerReader(std::shared_ptr<HidPlatform> platform, ThermometerProtocol::Pause pause);
    ~ThermometerReader();
    ThermometerReader(const ThermometerReader&) = delete;
    ThermometerReader& operator=(const ThermometerReader&) = delete;

    // Lists the thermometers afresh; their number.
    int Enumerate();
    int Count() const { return table.DeviceCount(); }
    std::string Port(int index) const { return table.DevicePort(index); }
    // The slot of the thermometer at `port`, or -1.
    int IndexOfPort(const std::string& port) const;
    // A thermometer's node that was found but could not be opened for want
    // of permission, or empty. Meaningful after Enumerate.
    std::string NodeWithoutPermission() const;

    // Selects the thermometer, sends the selection commands and reads its
    // configuration. False when the configuration could not be read.
    struct Check {
        bool read = false;
        std::uint8_t typeCode = 0;
        double calibration = 0.0; // inner offset, 0 when the bytes hold none
    };
    Check Prepare(int index);

    enum class Outcome { temperature, sensorError, notSent, notAnswered, pulledOut };
    struct Reading {
        Outcome outcome = Outcome::notSent;
        double celsius = 0.0; // the sensor's, without calibration
    };
    // One temperature reading of a prepared thermometer. An empty answer
    // (0x00 0x00) is asked again; a second one in a row is 0.0 degrees.
    Reading Read(int index);

private:
    bool StillListed(const std::string& port);

    std::shared_ptr<HidPlatform> platform;
    DeviceTable table;
    MonitorState state;
    ThermometerProtocol protocol;
    // Per port, so that watching follows each thermometer's own answers.
    std::map<std::string, EmptyAnswerRule> emptyAnswers;
};

// What a failed reading's outcome means, for its error line.
const char* OutcomeText(ThermometerReader::Outcome outcome);

} // namespace kelvo
