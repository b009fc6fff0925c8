/*
 * Speaks the thermometer's single-letter commands through the device table's HID calls. Each
 * command opens an exchange that locks one slot, writes a 256-byte buffer, and, for commands with
 * an answer, waits and reads the answer under that same lock. The device check comes in two
 * halves: ReadDeviceCheck runs the R exchange without touching state, and ApplyDeviceCheck stores
 * the bytes and calibration offsets, resetting the offsets whenever the thermometer's name
 * changes. A temperature read turns each failure into a TEMP_* value and decodes the rest from the
 * first two answer bytes.
 */
#include "monitor/device/ThermometerProtocol.h"

#include <thread>
#include <utility>

namespace kelvo {

namespace {

// A stored calibration byte pair counts only when its whole part, offset by
// 20, lies in 10 to 29 and its tenths are one digit: the device answers zeros
// when it holds none, and no value the settings page writes has tenths above 9.
bool TakeCalibration(std::uint8_t whole, std::uint8_t tenths, double& calibration) {
    // A pair is accepted only when its whole part lies in 10 to 29 and its tenths in 0 to 9, which
    // gives offsets from -10.0 to 9.9. A pair of zeros, which the device sends when it holds no
    // calibration, is rejected.
    if (whole < 10 || whole > 29 || tenths > 9) {
        return false;
    }
    // For example, bytes 18 and 3 give 18 + 0.3 - 20 = -1.7 degrees. On a false return the
    // caller's value is left as it was.
    calibration = static_cast<double>(whole) + static_cast<double>(tenths) / 10.0 - 20.0;
    return true;
}

} // namespace

// The table and state are held by reference, so both must outlive the protocol.
ThermometerProtocol::ThermometerProtocol(DeviceTable& table, MonitorState& state,
                                         ShowMessage showMessage, Pause pause)
    : table(table), state(state), showMessage(std::move(showMessage)), pause(std::move(pause)) {}

void ThermometerProtocol::SleepPause(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

// Every byte after the letter is zero unless the caller sets it.
CommandBuffer ThermometerProtocol::Command(std::uint8_t letter) {
    CommandBuffer command{};
    command[0] = letter;
    return command;
}

ThermometerProtocol::Exchange ThermometerProtocol::BeginExchange() {
    return BeginExchange(table.SelectedIndex());
}

// The Exchange holds the guard from HidLockDevice until it is destroyed. A null guard makes Send
// and ReadAnswer fail without calling the device.
ThermometerProtocol::Exchange ThermometerProtocol::BeginExchange(int index) {
    Exchange exchange;
    exchange.index = index;
    exchange.guard = table.HidLockDevice(index);
    return exchange;
}

// Succeeds only when a guard is held and the write reports 1. The full 256-byte buffer is always
// sent from offset 0.
bool ThermometerProtocol::Send(const Exchange& exchange, const CommandBuffer& command) {
    return exchange.guard && table.HidWriteDevice(exchange.index, command.data(), 0,
                                                  static_cast<int>(command.size())) == 1;
}

// The same rule as Send: a guard must be held and the read must report 1.
bool ThermometerProtocol::ReadAnswer(const Exchange& exchange, CommandBuffer& answer) {
    return exchange.guard && table.HidReadDevice(exchange.index, answer.data(), 0,
                                                 static_cast<int>(answer.size())) == 1;
}

// The exchange is a temporary, so its lock ends as soon as the write returns, and no answer is
// read.
bool ThermometerProtocol::SendSelectionCommand(bool select) {
    return Send(BeginExchange(), Command(select ? 'C' : 'D'));
}

bool ThermometerProtocol::ReadConfiguration(std::uint8_t& byte0, std::uint8_t& byte1,
                                            std::uint8_t& byte2, std::uint8_t& byte3,
                                            std::uint8_t& byte4, std::uint8_t& byte5) {
    // One buffer serves as both command and answer. The exchange lives until the function ends, so
    // the write, the pause and the read all run under one lock.
    CommandBuffer buffer = Command('R');
    const Exchange exchange = BeginExchange();
    const bool written = Send(exchange, buffer);
    pause(answerPause);
    // Read whatever the write did; after a failed read the buffer still holds
    // the command, so the caller gets 'R' and five zeros.
    const bool read = ReadAnswer(exchange, buffer);
    byte0 = buffer[0];
    byte1 = buffer[1];
    byte2 = buffer[2];
    byte3 = buffer[3];
    byte4 = buffer[4];
    byte5 = buffer[5];
    // The six bytes are handed out even after a failure; only the return value tells whether they
    // came from the device.
    return written && read;
}

void ThermometerProtocol::CheckDeviceType() {
    ApplyDeviceCheck(ReadDeviceCheck());
}

std::string ThermometerProtocol::SelectedThermometer() const {
    const int index = table.SelectedIndex();
    std::string port = table.DevicePort(index);
    // Falls back to the slot's node path when the table knows no port.
    return port.empty() ? table.Slot(index).cmdInterface.devicePath : port;
}

ThermometerProtocol::DeviceCheck ThermometerProtocol::ReadDeviceCheck() {
    DeviceCheck check;
    // With no devices listed, the check keeps its defaults, and ApplyDeviceCheck will ignore it.
    if (table.DeviceCount() == 0) {
        return check;
    }
    check.listed = true;
    check.thermometer = SelectedThermometer();
    auto& bytes = check.bytes;
    check.read = ReadConfiguration(bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
    return check;
}

bool ThermometerProtocol::ApplyDeviceCheck(const DeviceCheck& check) {
    if (!check.listed) {
        return false;
    }
    // The offsets are reset before the new bytes are parsed. A new thermometer whose bytes hold no
    // valid pair therefore ends at 0.0, not at the previous thermometer's offsets.
    if (check.thermometer != checkedThermometer) {
        checkedThermometer = check.thermometer;
        state.innerCalibration = 0.0;
        state.outerCalibration = 0.0;
    }
    auto& config = state.deviceConfig;
    // The bytes are stored whether or not the read succeeded. A pair rejected by TakeCalibration
    // keeps the offset already in the state.
    config = check.bytes;
    TakeCalibration(config[2], config[3], state.innerCalibration);
    TakeCalibration(config[4], config[5], state.outerCalibration);
    // Without a message callback, a wrong type code goes unreported.
    if (config[1] != expectedTypeCode && showMessage) {
        showMessage(deviceTypeMessage);
    }
    return check.read;
}

bool ThermometerProtocol::WriteConfiguration(std::uint8_t typeCode, std::uint8_t innerWhole,
                                             std::uint8_t innerTenths, std::uint8_t outerWhole,
                                             std::uint8_t outerTenths) {
    // Bytes 1 to 5 follow the layout that ApplyDeviceCheck reads from an R answer. Only the write
    // is sent; no answer is read.
    CommandBuffer command = Command('W');
    command[1] = typeCode;
    command[2] = innerWhole;
    command[3] = innerTenths;
    command[4] = outerWhole;
    command[5] = outerTenths;
    return Send(BeginExchange(), command);
}

double ThermometerProtocol::ReadTemperature(bool inner) {
    return ReadTemperatureFrom(table.SelectedIndex(), inner);
}

double ThermometerProtocol::ReadTemperatureFrom(int index, bool inner) {
    // The lock covers the write, the pause and the read, so no other command to this slot can come
    // between them.
    const Exchange exchange = BeginExchange(index);
    if (!Send(exchange, Command(inner ? 'T' : 'S'))) {
        return TEMP_WRITE_FAILED;
    }
    pause(answerPause);
    CommandBuffer answer{};
    if (!ReadAnswer(exchange, answer)) {
        return TEMP_READ_FAILED;
    }
    // A genuine 0.0 degrees cannot be told from no answer at all.
    if (answer[0] == 0 && answer[1] == 0) {
        return TEMP_NO_DATA;
    }
    return DecodeTemperature(answer);
}

double ThermometerProtocol::DecodeTemperature(const CommandBuffer& answer) {
    // The upper 12 bits of the big-endian word, in sixteenths of a degree and
    // two's complement; the low nibble carries nothing.
    const int raw = answer[0] * 16 + answer[1] / 16;
    // Byte 0's top bit is the sign of the 12-bit value. For example, 0x19 0x80 gives 25*16 + 8 =
    // 408 sixteenths, which is 25.5 degrees. 0xFF 0x00 gives 4080, and -(4096 - 4080) = -16
    // sixteenths, which is -1.0 degrees.
    const int sixteenths = (answer[0] & 0x80) == 0 ? raw : -(4096 - raw);
    return sixteenths * 0.0625;
}

} // namespace kelvo
