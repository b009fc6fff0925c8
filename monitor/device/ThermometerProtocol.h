#pragma once

#include "monitor/core/MonitorState.h"
#include "monitor/device/DeviceTable.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kelvo {

// Readings that stand in for a temperature when a reading fails. All lie above
// the highest decodable temperature, 127.9375.
inline constexpr double TEMP_WRITE_FAILED = 888.0; // the command did not go out
inline constexpr double TEMP_READ_FAILED = 999.0;  // the answer could not be read
inline constexpr double TEMP_NO_DATA = 777.0;      // the answer was 0x00 0x00

inline constexpr std::uint8_t expectedTypeCode = 'X';
inline constexpr const char* deviceTypeMessage = "The device type maybe is not HidKelvo";

// Every command and answer is this long.
using CommandBuffer = std::array<std::uint8_t, 256>;

// The thermometer's single-letter commands, spoken to the selected device of a
// device table. Fills the configuration bytes and calibrations of the monitor
// state it is given; the main window owns one and forwards to it.
class ThermometerProtocol {
public:
    // Waits before an answer is read; the device needs the time to measure.
    using Pause = std::function<void(std::chrono::milliseconds)>;
    // Shows a message to the user; the window passes its message box.
    using ShowMessage = std::function<void(const std::string&)>;

    static constexpr std::chrono::milliseconds answerPause{500};

    ThermometerProtocol(DeviceTable& table, MonitorState& state, ShowMessage showMessage,
                        Pause pause = SleepPause);

    // C when `select` is true, D when false.
    bool SendSelectionCommand(bool select);
    bool ReadConfiguration(std::uint8_t& byte0, std::uint8_t& byte1, std::uint8_t& byte2,
                           std::uint8_t& byte3, std::uint8_t& byte4, std::uint8_t& byte5);
    // Reads deviceConfig, takes the calibrations it holds and warns about a
    // type code other than 'X'. Does nothing while no thermometer is listed.
    // The same as ApplyDeviceCheck(ReadDeviceCheck()).
    void CheckDeviceType();

    // The device check in its two halves, so that the exchange can run on a
    // worker and the state change on the thread that owns the state.
    struct DeviceCheck {
        bool listed = false; // a thermometer was listed; nothing else is set otherwise
        bool read = false;   // the configuration read succeeded
        std::array<std::uint8_t, 6> bytes{};
        std::string thermometer; // which one was checked, as SelectedThermometer names it
    };
    // The R exchange with the selected thermometer; touches no state.
    DeviceCheck ReadDeviceCheck();
    // Takes the configuration bytes and calibrations into the state and warns
    // about a type code other than 'X'. A thermometer other than the one
    // checked last starts from offsets of 0.0: its bytes may hold none, and
    // another thermometer's offsets are no offsets of its own. Returns
    // check.read.
    bool ApplyDeviceCheck(const DeviceCheck& check);
    // The thermometer whose offsets the state holds; empty before the first check.
    const std::string& CheckedThermometer() const { return checkedThermometer; }
    // Names the selected thermometer by the port it is plugged into, which
    // it keeps when plugged in again under a new node and which no other
    // thermometer shares; by its node path where the platform knows no port.
    // Empty when none is selected.
    std::string SelectedThermometer() const;
    bool WriteConfiguration(std::uint8_t typeCode, std::uint8_t innerWhole,
                            std::uint8_t innerTenths, std::uint8_t outerWhole,
                            std::uint8_t outerTenths);
    // T when `inner` is true, S when false; degrees Celsius or a TEMP_* value.
    double ReadTemperature(bool inner);
    // The same from the thermometer in slot `index`, selected or not. Safe to
    // call from several threads at once: each holds only its own thermometer.
    double ReadTemperatureFrom(int index, bool inner);

    // Degrees Celsius from answer bytes 0 and 1.
    static double DecodeTemperature(const CommandBuffer& answer);

    static void SleepPause(std::chrono::milliseconds duration);

private:
    // One command and its answer, with the thermometer that was selected when
    // it began, held until it ends: no other exchange comes between them, and
    // a new selection cannot split them.
    struct Exchange {
        int index = -1;
        std::unique_ptr<ExchangeGuard> guard;
    };

    static CommandBuffer Command(std::uint8_t letter);
    Exchange BeginExchange();
    Exchange BeginExchange(int index);
    bool Send(const Exchange& exchange, const CommandBuffer& command);
    bool ReadAnswer(const Exchange& exchange, CommandBuffer& answer);

    DeviceTable& table;
    MonitorState& state;
    ShowMessage showMessage;
    Pause pause;
    std::string checkedThermometer;
};

} // namespace kelvo
