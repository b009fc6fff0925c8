/*
 * Checks FleetAlarms, which follows each thermometer, keyed by port, against the window's inner
 * band and returns an AlarmEvent only when a reading crosses into or out of it. Each test feeds
 * Follow a run of readings and compares every returned event, as formatted by Told, with the
 * expected text. Alarmed and KeepOnly read and prune the same per-port state that Follow builds.
 */
#include "monitor/fleet/FleetAlarms.h"
#include "monitor/core/SamplingRules.h"
#include "monitor/device/ThermometerProtocol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

namespace kelvo {
namespace {

// Builds a window whose only alarm is the inner band, in the given unit, with the margin a reading
// must clear by before an alarm ends.
MonitorState Band(double lower, double upper, double hysteresis, bool celsius = true) {
    MonitorState window;
    window.innerAlarmOn = true;
    window.innerLower = lower;
    window.innerUpper = upper;
    window.isCelsius = celsius;
    window.extensions.alarmHysteresis = hysteresis;
    return window;
}

// "alarm 35.00 C 1-2 B", "clear ...", or "" for no crossing.
std::string Told(const std::optional<AlarmEvent>& event) {
    if (!event) {
        return "";
    }
    char value[32];
    std::snprintf(value, sizeof value, "%.2f", event->value);
    return std::string(event->alarm ? "alarm " : "clear ") + value +
           (event->celsius ? " C " : " F ") + event->port + " " + event->device;
}

TEST(FleetAlarmsTest, EachThermometerCrossesTheBandOnItsOwnOncePerExcursion) {
    const MonitorState window = Band(10, 30, 1);
    struct Step {
        const char* device;
        const char* port;
        double reading;
        const char* told;
    };
    // Band 10 to 30 with margin 1. B at 29.5 stays alarmed because clearing needs 29 or lower. A's
    // second 12 reports nothing because A is already back in band. Error and failure readings
    // leave each port's state as it was.
    const Step steps[] = {
        {"A", "1-1", 25, ""},
        {"B", "1-2", 35, "alarm 35.00 C 1-2 B"},
        {"A", "1-1", 5, "alarm 5.00 C 1-1 A"},
        {"B", "1-2", 29.5, ""}, // inside, but not by the margin
        {"B", "1-2", sensorErrorReading, ""},
        {"B", "1-2", 29, "clear 29.00 C 1-2 B"},
        {"A", "1-1", TEMP_WRITE_FAILED, ""}, // a failure changes nothing
        {"A", "1-1", 12, "clear 12.00 C 1-1 A"},
        {"A", "1-1", 12, ""},
    };
    FleetAlarms alarms;
    for (std::size_t step = 0; step < std::size(steps); ++step) {
        EXPECT_EQ(
            Told(alarms.Follow(steps[step].device, steps[step].port, steps[step].reading, window)),
            steps[step].told)
            << "step " << step;
    }
}

TEST(FleetAlarmsTest, TheBandIsInTheWindowsUnitWithoutTheWindowsCalibration) {
    // Readings arrive in Celsius and the band is 50 to 86 F. So 29 C is 84.2 F, which is inside,
    // and 35 C is 95 F, which is above. If the calibration of 40 were added, 29 C alone would
    // already be far out of band.
    MonitorState window = Band(50, 86, 0, false);
    window.innerCalibration = 40; // the offset of the window's own thermometer only
    FleetAlarms alarms;
    EXPECT_EQ(Told(alarms.Follow("A", "1-1", 29, window)), ""); // 84.2 F
    EXPECT_EQ(Told(alarms.Follow("A", "1-1", 35, window)), "alarm 95.00 F 1-1 A");
    EXPECT_TRUE(alarms.Alarmed("1-1"));
}

// A siren the command started must hear the end of the alarm; a thermometer
// gone and back starts from "in band".
TEST(FleetAlarmsTest, TurningTheBandOffClearsOnceAndAGoneThermometerStartsAfresh) {
    MonitorState window = Band(10, 30, 0);
    FleetAlarms alarms;
    ASSERT_EQ(Told(alarms.Follow("A", "1-1", 35, window)), "alarm 35.00 C 1-1 A");
    ASSERT_EQ(Told(alarms.Follow("B", "1-2", 40, window)), "alarm 40.00 C 1-2 B");
    // With the band off, A's next call reports the clear with its last alarming value, 35, though
    // the reading is a sensor error. A's later readings report nothing. B is not followed here, so
    // it stays alarmed.
    window.innerAlarmOn = false;
    EXPECT_EQ(Told(alarms.Follow("A", "1-1", sensorErrorReading, window)), "clear 35.00 C 1-1 A");
    EXPECT_EQ(Told(alarms.Follow("A", "1-1", 36, window)), "");
    EXPECT_FALSE(alarms.Alarmed("1-1"));

    window.innerAlarmOn = true;
    EXPECT_EQ(Told(alarms.Follow("A", "1-1", 36, window)), "alarm 36.00 C 1-1 A");
    // Dropping port 1-2 forgets its alarm, so B's 40 alarms again as if first seen.
    alarms.KeepOnly({"1-1"});
    EXPECT_FALSE(alarms.Alarmed("1-2"));
    EXPECT_EQ(Told(alarms.Follow("B", "1-2", 40, window)), "alarm 40.00 C 1-2 B");
}

} // namespace
} // namespace kelvo
