/*
 * Builds one registry of gauge and counter families and keeps pointers to the series inside them,
 * so that each event method only sets or increments a series already found. The constructor makes
 * every series whose labels are known from the start. The temperature series waits for its device
 * name and is dropped again when that thermometer is lost or replaced. The MQTT gauge is made on
 * its first call and published through an atomic pointer. Sound failures get one series per reason
 * on demand, and ExpositionText serializes whatever the registry holds at that moment.
 */
#include "monitor/core/MonitorMetrics.h"

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

namespace kelvo {
namespace {

// The family is owned by the registry, so the returned reference, and the pointers taken from it,
// stay valid only while the registry lives.
prometheus::Family<prometheus::Gauge>&
GaugeFamily(prometheus::Registry& registry, const std::string& name, const std::string& help) {
    return prometheus::BuildGauge().Name(name).Help(help).Register(registry);
}

prometheus::Family<prometheus::Counter>&
CounterFamily(prometheus::Registry& registry, const std::string& name, const std::string& help) {
    return prometheus::BuildCounter().Name(name).Help(help).Register(registry);
}

} // namespace

const char* MonitorVersion() {
    return KELVO_VERSION;
}

MonitorMetrics::MonitorMetrics(const std::string& version)
    : registry(std::make_shared<prometheus::Registry>()) {
    // Only the family is kept: the device label of the series is unknown until the first good
    // reading.
    temperatureFamily = &GaugeFamily(*registry, "kelvo_temperature_celsius",
                                     "Last good reading in degrees Celsius, calibration applied");
    readings = &CounterFamily(*registry, "kelvo_readings_total", "Good readings taken").Add({});
    // One family holds three series told apart by the kind label; all of them are added now, so
    // each shows 0 before its first failure.
    auto& failures = CounterFamily(*registry, "kelvo_reading_failures_total",
                                   "Readings that gave no temperature, by kind");
    transferFailures = &failures.Add({{"kind", "transfer"}});
    sensorFailures = &failures.Add({{"kind", "sensor"}});
    noDataFailures = &failures.Add({{"kind", "no_data"}});
    lastReading = &GaugeFamily(*registry, "kelvo_last_reading_timestamp_seconds",
                               "Unix time of the last good reading")
                       .Add({});
    alarmActive = &GaugeFamily(*registry, "kelvo_alarm_active",
                               "1 while the last reading handed on lies outside the sound-alarm "
                               "band, else 0")
                       .Add({});
    auto& reports = CounterFamily(*registry, "kelvo_mail_reports_total", "Mail reports by result");
    mailSent = &reports.Add({{"result", "sent"}});
    mailFailed = &reports.Add({{"result", "failed"}});
    thermometers = &GaugeFamily(*registry, "kelvo_thermometers", "Thermometers listed").Add({});
    recordRowsLost =
        &CounterFamily(*registry, "kelvo_record_rows_lost_total", "Record rows not written")
             .Add({});
    // Kept as a family: a series for each reason is added on the first failure with that reason.
    soundFailures = &CounterFamily(*registry, "kelvo_alarm_sound_failures_total",
                                   "Alarm sounds not played, once per wave file and reason");
    checkFailures = &CounterFamily(*registry, "kelvo_device_check_failures_total",
                                   "Device checks whose configuration read failed")
                         .Add({});
    // No pointer is kept: the value stays 1, and the version is carried in the label.
    GaugeFamily(*registry, "kelvo_build_info", "The monitor's version")
        .Add({{"version", version}})
        .Set(1);
}

MonitorMetrics::~MonitorMetrics() = default;

// Example: readings of "A" and then "B" remove A's series, set the alarm gauge to 0 and add a
// series for B, so a scrape never shows two devices.
void MonitorMetrics::ReadingTaken(const std::string& device, double celsius, double unixSeconds) {
    // One series only: the thermometer read now, under its current name.
    if (temperature != nullptr && temperatureDevice != device) {
        ThermometerLost();
    }
    if (temperature == nullptr) {
        temperature = &temperatureFamily->Add({{"device", device}, {"probe", "inner"}});
        temperatureDevice = device;
    }
    temperature->Set(celsius);
    readings->Increment();
    lastReading->Set(unixSeconds);
}

void MonitorMetrics::ReadingFailed(ReadingKind kind) {
    switch (kind) {
    case ReadingKind::failure:
        transferFailures->Increment();
        break;
    case ReadingKind::sensorError:
        sensorFailures->Increment();
        break;
    case ReadingKind::noData:
        noDataFailures->Increment();
        break;
    // A temperature is not a failure; each kind is named so that the switch covers the whole enum.
    case ReadingKind::temperature:
        break;
    }
}

void MonitorMetrics::ThermometerLost() {
    if (temperature != nullptr) {
        // Removed from the family, so scrapes no longer show it; the pointer is cleared because
        // the series it named is gone.
        temperatureFamily->Remove(temperature);
        temperature = nullptr;
        temperatureDevice.clear();
    }
    alarmActive->Set(0);
}

void MonitorMetrics::ThermometersListed(int count) {
    thermometers->Set(count);
}

void MonitorMetrics::DeviceCheckFailed() {
    checkFailures->Increment();
}

void MonitorMetrics::AlarmDecided(bool active) {
    alarmActive->Set(active ? 1 : 0);
}

void MonitorMetrics::MailReportFinished(bool sent) {
    (sent ? mailSent : mailFailed)->Increment();
}

void MonitorMetrics::MqttConnected(bool connected) {
    prometheus::Gauge* gauge = mqttConnected.load();
    // Until the first call the series does not exist and scrapes show no MQTT gauge; the atomic
    // store lets the feed's thread see the pointer the window's thread made.
    if (gauge == nullptr) {
        gauge = &GaugeFamily(*registry, "kelvo_mqtt_connected",
                             "1 while the MQTT feed is connected to its broker, else 0")
                     .Add({});
        mqttConnected.store(gauge);
    }
    gauge->Set(connected ? 1 : 0);
}

void MonitorMetrics::RecordRowLost() {
    recordRowsLost->Increment();
}

void MonitorMetrics::AlarmSoundFailed(const std::string& reason) {
    // Adding an existing label set returns the same counter, so repeats of one reason accumulate
    // on one series.
    soundFailures->Add({{"reason", reason}}).Increment();
}

std::string MonitorMetrics::ExpositionText() const {
    // Collects every family at call time, including the ones added lazily.
    return prometheus::TextSerializer().Serialize(registry->Collect());
}

} // namespace kelvo
