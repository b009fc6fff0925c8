/*
 * Maps each port to the series it owns in three registry families, and guards every use of the map
 * with one mutex. A temperature reading sets the port's gauge, a failure counts in a counter per
 * kind, and alarm state sets a 0 or 1 gauge. Series pointers come from Family::Add and are ended
 * with Family::Remove, so each pointer is dropped from the map once it is removed.
 */
#include "monitor/fleet/FleetMetrics.h"

#include "monitor/core/SamplingRules.h"

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/registry.h>

#include <algorithm>

namespace kelvo {

FleetMetrics::FleetMetrics(std::shared_ptr<prometheus::Registry> registry)
    : registry(std::move(registry)) {
    // The same names and help as the window's families, so that the registry
    // hands out those very families.
    temperatureFamily = &prometheus::BuildGauge()
                             .Name("kelvo_temperature_celsius")
                             .Help("Last good reading in degrees Celsius, calibration applied")
                             .Register(*this->registry);
    failureFamily = &prometheus::BuildCounter()
                         .Name("kelvo_reading_failures_total")
                         .Help("Readings that gave no temperature, by kind")
                         .Register(*this->registry);
    alarmFamily = &prometheus::BuildGauge()
                       .Name("kelvo_alarm_active")
                       .Help("1 while the last reading handed on lies outside the sound-alarm "
                             "band, else 0")
                       .Register(*this->registry);
}

FleetMetrics::~FleetMetrics() = default;

void FleetMetrics::ReadingTaken(const std::string& device, const std::string& port,
                                double reading) {
    std::lock_guard lock(mutex);
    const ReadingKind kind = ClassifyReading(reading);
    const char* failure = nullptr;
    switch (kind) {
    case ReadingKind::temperature: {
        // Creates the port's Series on its first reading.
        Series& series = byPort[port];
        // A thermometer now listed under another text starts a new series.
        if (series.temperature != nullptr && series.device != device) {
            temperatureFamily->Remove(series.temperature);
            series.temperature = nullptr;
        }
        if (series.temperature == nullptr) {
            series.device = device;
            series.temperature =
                &temperatureFamily->Add({{"device", device}, {"port", port}, {"probe", "inner"}});
        }
        // A temperature counts as no failure, so it returns before the counter step.
        series.temperature->Set(reading);
        return;
    }
    case ReadingKind::failure:
        failure = "transfer";
        // Only a transfer failure drops the temperature series. Sensor errors and empty answers
        // leave the last good value in place.
        Forget(port);
        break;
    case ReadingKind::sensorError:
        failure = "sensor";
        break;
    case ReadingKind::noData:
        failure = "no_data";
        break;
    }
    // A reference into the map slot, so a counter created here is kept for later calls. For
    // example, two sensor failures and then one transfer failure at one port leave counters of 2
    // and 1.
    prometheus::Counter*& counter = byPort[port].failures[failure];
    if (counter == nullptr) {
        counter = &failureFamily->Add({{"kind", failure}, {"port", port}});
    }
    counter->Increment();
}

void FleetMetrics::AlarmActive(const std::string& port, bool active) {
    std::lock_guard lock(mutex);
    Series& series = byPort[port];
    if (series.alarm == nullptr) {
        series.alarm = &alarmFamily->Add({{"port", port}});
    }
    // The gauge stays in place after a clear; only KeepOnly removes it.
    series.alarm->Set(active ? 1 : 0);
}

void FleetMetrics::KeepOnly(const std::vector<std::string>& ports) {
    std::lock_guard lock(mutex);
    // Ports are collected first, because erasing from the map inside the range loop would
    // invalidate its iterator.
    std::vector<std::string> gone;
    for (const auto& [port, series] : byPort) {
        if (std::find(ports.begin(), ports.end(), port) == ports.end()) {
            gone.push_back(port);
        }
    }
    for (const std::string& port : gone) {
        // Removes all three kinds of series for the port before its map entry goes, so no series
        // is left in the registry.
        Forget(port);
        const Series& series = byPort[port];
        if (series.alarm != nullptr) {
            alarmFamily->Remove(series.alarm);
        }
        for (const auto& [kind, counter] : series.failures) {
            failureFamily->Remove(counter);
        }
        byPort.erase(port);
    }
}

// Runs with the mutex already held by its callers and takes no lock of its own. A port with no
// entry is ignored.
void FleetMetrics::Forget(const std::string& port) {
    const auto found = byPort.find(port);
    if (found != byPort.end() && found->second.temperature != nullptr) {
        temperatureFamily->Remove(found->second.temperature);
        found->second.temperature = nullptr;
    }
}

} // namespace kelvo
