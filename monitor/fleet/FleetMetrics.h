#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace prometheus {
class Counter;
class Gauge;
template <typename T> class Family;
class Registry;
} // namespace prometheus

namespace kelvo {

// One series per thermometer, labelled with its USB port, in the families of
// the window's own metrics (whose series carry no port and stay as they are):
// kelvo_temperature_celsius{device,port,probe} and
// kelvo_reading_failures_total{kind,port}, and kelvo_alarm_active{port}. Safe to call from any
// thread.
class FleetMetrics {
public:
    explicit FleetMetrics(std::shared_ptr<prometheus::Registry> registry);
    ~FleetMetrics();
    FleetMetrics(const FleetMetrics&) = delete;
    FleetMetrics& operator=(const FleetMetrics&) = delete;

    // A reading of the thermometer at `port` as it answered, in degrees
    // Celsius or a failure value: a temperature sets its series, a failure
    // counts by its kind, and a lost thermometer has no temperature until it
    // reads again.
    void ReadingTaken(const std::string& device, const std::string& port, double reading);
    // The thermometer at `port` in or out of alarm.
    void AlarmActive(const std::string& port, bool active);
    // Thermometers at other ports are gone, and every series of theirs with them.
    void KeepOnly(const std::vector<std::string>& ports);

private:
    void Forget(const std::string& port);

    std::shared_ptr<prometheus::Registry> registry;
    prometheus::Family<prometheus::Gauge>* temperatureFamily = nullptr;
    prometheus::Family<prometheus::Counter>* failureFamily = nullptr;
    prometheus::Family<prometheus::Gauge>* alarmFamily = nullptr;
    std::mutex mutex;
    struct Series {
        std::string device;
        prometheus::Gauge* temperature = nullptr;
        prometheus::Gauge* alarm = nullptr;
        std::map<std::string, prometheus::Counter*> failures; // by kind
    };
    std::map<std::string, Series> byPort;
};

} // namespace kelvo
