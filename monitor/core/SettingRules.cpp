/*
 * Turns settings-page input into stored values: calibration offsets become device bytes, row
 * counts are held to range, a stored wave name is matched against list entries, probe statistics
 * follow a unit change, and directory paths gain or lose their slash. The functions share no
 * state, and only ChangeUnit edits the MonitorState it is given.
 */
#include "monitor/core/SettingRules.h"

#include "monitor/core/TextNumbers.h"

#include <cmath>

namespace kelvo {
namespace {

// Both bounds are open, so exactly -11 or 11 is refused.
constexpr double calibrationLimit = 11.0;
// Added before the split so the stored value never goes negative: a valid offset gives 9.x to
// 30.x, and the whole part fits one byte.
constexpr double storedCalibrationOffset = 20.0;
constexpr int fewestSaveItems = 1;
constexpr int mostSaveItems = 65535;

char LowerAscii(char c) {
    // Only ASCII letters are folded; every other byte compares as it is.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(text[i]) != LowerAscii(prefix[i])) {
            return false;
        }
    }
    return true;
}

void AddStoredOffset(double offset, std::uint8_t& whole, std::uint8_t& tenths) {
    const double stored = offset + storedCalibrationOffset;
    const double floor = std::floor(stored);
    whole = static_cast<std::uint8_t>(static_cast<int>(floor));
    // Example: -2.5 gives a stored 17.5, so whole is 17 and tenths is 5.
    tenths = static_cast<std::uint8_t>(static_cast<int>(std::floor((stored - floor) * 10.0)));
}

} // namespace

bool IsValidCalibration(double offset) {
    return offset > -calibrationLimit && offset < calibrationLimit;
}

std::array<std::uint8_t, 5> CalibrationBytes(std::uint8_t typeCode, double inner, double outer) {
    std::array<std::uint8_t, 5> bytes{typeCode, 0, 0, 0, 0};
    AddStoredOffset(inner, bytes[1], bytes[2]);
    AddStoredOffset(outer, bytes[3], bytes[4]);
    return bytes;
}

SaveItemsEntry ReadSaveItems(std::string_view text) {
    // The number as a calibration is read ("2e4" is 20000), then its integer part.
    const double typed = std::trunc(ReadRealOrInfinity(text));
    // Example: "0" or "-4" gives 1 with text "1", "70000" or "1e9" gives 65535 with "65535", and
    // "12.9" gives 12 with no corrected text.
    if (typed < fewestSaveItems) {
        return {fewestSaveItems, std::to_string(fewestSaveItems)};
    }
    if (typed > mostSaveItems) {
        return {mostSaveItems, std::to_string(mostSaveItems)};
    }
    return {static_cast<int>(typed), {}};
}

int FindWaveEntry(const std::vector<std::string>& entries, std::string_view name) {
    const int count = static_cast<int>(entries.size());
    for (int index = 0; index < count; ++index) {
        const std::string& entry = entries[static_cast<std::size_t>(index)];
        // An equal length plus a case-blind prefix test amounts to case-blind equality.
        if (entry.size() == name.size() && StartsWithIgnoringCase(entry, name)) {
            return index;
        }
    }
    // Example: for Sine, Square, Saw and the name "s", the first step tests index 1 and returns
    // Square, and index 0 is tried last. An empty list runs neither loop, so the modulo never
    // divides by zero.
    for (int step = 0; step < count; ++step) {
        const int index = (step + 1) % count;
        if (StartsWithIgnoringCase(entries[static_cast<std::size_t>(index)], name)) {
            return index;
        }
    }
    return -1;
}

double CelsiusToFahrenheit(double celsius) {
    return celsius * 1.8 + 32.0;
}

double FahrenheitToCelsius(double fahrenheit) {
    return (fahrenheit - 32.0) / 1.8;
}

bool ChangeUnit(MonitorState& state, bool celsius) {
    const bool changes = celsius != state.isCelsius;
    // The new unit is stored even when nothing is converted.
    state.isCelsius = celsius;
    // Before the first sample there is nothing in the old unit to convert.
    if (!changes || state.innerPending) {
        return false;
    }
    const auto convert = celsius ? FahrenheitToCelsius : CelsiusToFahrenheit;
    for (double* value : {&state.innerCurrent, &state.innerMax, &state.innerMin, &state.innerAvg,
                          &state.outerCurrent, &state.outerMax, &state.outerMin, &state.outerAvg}) {
        *value = convert(*value);
    }
    return true;
}

std::string WithTrailingSeparator(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

std::string WithoutTrailingSeparator(std::string path) {
    // "/" stays as it is, and only one slash goes: "a//" becomes "a/".
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace kelvo
