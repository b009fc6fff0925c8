/*
 * Chooses the HID access at start-up from the environment: a simulated platform when
 * KELVOMON_SIMULATE holds a whole positive decimal number, and the hidraw platform otherwise.
 */
#include "monitor/device/HidPlatformFactory.h"

#include "monitor/device/HidrawPlatform.h"
#include "monitor/device/SimulatedHidPlatform.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kelvo {

namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as empty, which the callers treat as absent.
    return value == nullptr ? std::string_view{} : std::string_view(value);
}

} // namespace

std::shared_ptr<HidPlatform> CreateHidPlatform() {
    const std::string_view simulate = Environment("KELVOMON_SIMULATE");
    int count = 0;
    const auto [end, error] =
        std::from_chars(simulate.data(), simulate.data() + simulate.size(), count);
    // The value must be digits only and at least 1, so "3x", "+3", "0" and a value beyond int all
    // fall back to hidraw.
    if (!simulate.empty() && error == std::errc{} && end == simulate.data() + simulate.size() &&
        count >= 1) {
        const std::vector<SimulatedReading> shared =
            ParseSimulatedReadings(Environment("KELVOMON_SIM_TEMPS"));
        auto platform = std::make_shared<SimulatedHidPlatform>();
        // At most maximumSimulatedThermometers are added. Each one takes KELVOMON_SIM_TEMPS_n when
        // that is set and non-empty, and otherwise the readings parsed once from
        // KELVOMON_SIM_TEMPS.
        for (int number = 1; number <= std::min(count, maximumSimulatedThermometers); ++number) {
            const std::string name = "KELVOMON_SIM_TEMPS_" + std::to_string(number);
            const std::string_view own = Environment(name.c_str());
            platform->AddThermometer(own.empty() ? shared : ParseSimulatedReadings(own));
        }
        return platform;
    }
    return std::make_shared<HidrawPlatform>();
}

} // namespace kelvo
