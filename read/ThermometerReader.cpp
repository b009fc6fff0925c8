/*
 * Drives the monitor's DeviceTable, MonitorState and ThermometerProtocol for kelvo-read. Enumerate
 * fills the table. Prepare selects a slot and has the protocol read its configuration into the
 * shared state, which Prepare then copies out. Read asks a slot for its temperature, passes the
 * value through that port's EmptyAnswerRule and maps it to an Outcome. A failure is told apart by
 * listing the interfaces again.
 */
#include "read/ThermometerReader.h"

#include <cerrno>
#include <set>
#include <unistd.h>

namespace kelvo {

ThermometerReader::ThermometerReader(std::shared_ptr<HidPlatform> platform,
                                     ThermometerProtocol::Pause pause)
    : platform(platform), table(platform), protocol(table, state, nullptr, std::move(pause)) {}

ThermometerReader::~ThermometerReader() = default;

int ThermometerReader::Enumerate() {
    return table.HidEnumerateDevices();
}

int ThermometerReader::IndexOfPort(const std::string& port) const {
    for (int index = 0; index < table.DeviceCount(); ++index) {
        if (table.DevicePort(index) == port) {
            return index;
        }
    }
    return -1;
}

// Compares every listed interface with the paths the table opened. A failed listing gives empty.
std::string ThermometerReader::NodeWithoutPermission() const {
    std::vector<HidInterfaceEntry> interfaces;
    if (!platform->ListInterfaces(interfaces)) {
        return {};
    }
    std::set<std::string> opened;
    for (int index = 0; index < table.DeviceCount(); ++index) {
        opened.insert(table.Slot(index).cmdInterface.devicePath);
    }
    for (const HidInterfaceEntry& entry : interfaces) {
        // The table keeps no reason for a failed open; the node's access
        // mode tells whether it was for want of permission.
        if (!opened.contains(entry.path) && ::access(entry.path.c_str(), R_OK | W_OK) != 0 &&
            (errno == EACCES || errno == EPERM)) {
            return entry.path;
        }
    }
    return {};
}

ThermometerReader::Check ThermometerReader::Prepare(int index) {
    table.HidSelectDevice(index);
    // The selection commands are sent as true, then false, before the configuration is read.
    // typeCode and calibration are copied from state even when the read fails.
    protocol.SendSelectionCommand(true);
    protocol.SendSelectionCommand(false);
    Check check;
    check.read = protocol.ApplyDeviceCheck(protocol.ReadDeviceCheck());
    check.typeCode = state.deviceConfig[1];
    check.calibration = state.innerCalibration;
    return check;
}

ThermometerReader::Reading ThermometerReader::Read(int index) {
    const std::string port = table.DevicePort(index);
    // operator[] creates the port's rule on its first reading, and the rule persists across watch
    // rounds.
    EmptyAnswerRule& rule = emptyAnswers[port];
    double value = rule.Take(protocol.ReadTemperatureFrom(index, true));
    if (ClassifyReading(value) == ReadingKind::noData) {
        // One retry after a no-data value. The rule sees both answers in turn.
        value = rule.Take(protocol.ReadTemperatureFrom(index, true));
    }
    Reading reading;
    reading.celsius = value;
    switch (ClassifyReading(value)) {
    case ReadingKind::temperature:
        reading.outcome = Outcome::temperature;
        break;
    case ReadingKind::sensorError:
        reading.outcome = Outcome::sensorError;
        break;
    case ReadingKind::noData: // an empty answer after a temperature far from 0
        reading.outcome = Outcome::notAnswered;
        break;
    case ReadingKind::failure:
        // A port gone from the listing means pulled out; otherwise TEMP_WRITE_FAILED means the
        // command was not sent, and anything else means no answer.
        reading.outcome = !StillListed(port)           ? Outcome::pulledOut
                          : value == TEMP_WRITE_FAILED ? Outcome::notSent
                                                       : Outcome::notAnswered;
        break;
    }
    return reading;
}

bool ThermometerReader::StillListed(const std::string& port) {
    std::vector<HidInterfaceEntry> interfaces;
    // A listing that fails counts as not listed, so the outcome becomes pulledOut.
    if (!platform->ListInterfaces(interfaces)) {
        return false;
    }
    for (const HidInterfaceEntry& entry : interfaces) {
        if (entry.port == port) {
            return true;
        }
    }
    return false;
}

const char* OutcomeText(ThermometerReader::Outcome outcome) {
    switch (outcome) {
    case ThermometerReader::Outcome::temperature:
        return "read";
    case ThermometerReader::Outcome::sensorError:
        return "sensor error (the thermometer answers -100.0)";
    case ThermometerReader::Outcome::notSent:
        return "the command could not be sent (the thermometer is busy or failing)";
    case ThermometerReader::Outcome::notAnswered:
        return "no answer could be read";
    case ThermometerReader::Outcome::pulledOut:
        return "pulled out during the reading";
    }
    // Reached only by a value outside the enum.
    return "";
}

} // namespace kelvo
