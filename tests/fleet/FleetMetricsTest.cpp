/*
 * Checks that FleetMetrics, built on a MonitorMetrics registry, exports a temperature series for
 * each thermometer labelled with its device text and port, plus failure counters by port and kind.
 * The window's own unlabelled series are left alone. Series follow the thermometers: a failed
 * transfer or KeepOnly drops a temperature, and a port listed under a new device text keeps only
 * the new series.
 */
#include "monitor/fleet/FleetMetrics.h"
#include "monitor/core/MonitorMetrics.h"
#include "monitor/device/ThermometerProtocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(FleetMetricsTest, EachThermometerHasItsOwnSeriesBesideTheWindowsOwn) {
    MonitorMetrics metrics("1.0");
    FleetMetrics fleet(metrics.Registry());
    metrics.ReadingTaken("HID Device 01", 21.5, 100.0);
    fleet.ReadingTaken("HID Device 01", "1-1.4", 21.5);
    fleet.ReadingTaken("HID Device 02", "1-1.3", -5.25);
    // -100.0 counts as a sensor error. The port's temperature stays at -5.25 and its sensor
    // counter goes to 1.
    fleet.ReadingTaken("HID Device 02", "1-1.3", -100.0);
    fleet.ReadingTaken("HID Device 03", "1-2", TEMP_NO_DATA);

    const std::string text = metrics.ExpositionText();
    EXPECT_THAT(
        text,
        HasSubstr("kelvo_temperature_celsius{device=\"HID Device 01\",probe=\"inner\"} 21.5\n"));
    EXPECT_THAT(text, HasSubstr("kelvo_temperature_celsius{device=\"HID Device 01\",port=\"1-1.4\","
                                "probe=\"inner\"} 21.5\n"));
    // A sensor error keeps the last temperature, as the window's reading does.
    EXPECT_THAT(text, HasSubstr("kelvo_temperature_celsius{device=\"HID Device 02\",port=\"1-1.3\","
                                "probe=\"inner\"} -5.25\n"));
    EXPECT_THAT(text,
                HasSubstr("kelvo_reading_failures_total{kind=\"sensor\",port=\"1-1.3\"} 1\n"));
    EXPECT_THAT(text, HasSubstr("kelvo_reading_failures_total{kind=\"no_data\",port=\"1-2\"} 1\n"));
    // Only the fleet saw failures, so the window's unlabelled sensor counter is still 0.
    EXPECT_THAT(text, HasSubstr("kelvo_reading_failures_total{kind=\"sensor\"} 0\n"))
        << "the window's counters stay its own";
}

TEST(FleetMetricsTest, ALostOrUnlistedThermometerLosesItsTemperature) {
    MonitorMetrics metrics("1.0");
    FleetMetrics fleet(metrics.Registry());
    fleet.ReadingTaken("HID Device 01", "1-1.4", 20.0);
    fleet.ReadingTaken("HID Device 02", "1-1.3", 30.0);
    fleet.ReadingTaken("HID Device 03", "1-2", 40.0);

    // A failed transfer removes the temperature series of 1-1.4 but still counts a transfer
    // failure for it.
    fleet.ReadingTaken("HID Device 01", "1-1.4", TEMP_WRITE_FAILED);
    fleet.KeepOnly({"1-1.4", "1-2"});
    std::string text = metrics.ExpositionText();
    // The pattern ends in probe so that it matches only the temperature series. The failure
    // counter, whose last label is port, still exists.
    EXPECT_THAT(text, Not(HasSubstr("port=\"1-1.4\",probe")));
    EXPECT_THAT(text, Not(HasSubstr("port=\"1-1.3\"")));
    EXPECT_THAT(text,
                HasSubstr("kelvo_reading_failures_total{kind=\"transfer\",port=\"1-1.4\"} 1\n"));
    EXPECT_THAT(text, HasSubstr("port=\"1-2\",probe=\"inner\"} 40\n"));

    // Listed under another text after a rediscovery: one series, the new one.
    fleet.ReadingTaken("HID Device 01", "1-2", 41.0);
    text = metrics.ExpositionText();
    EXPECT_THAT(text, Not(HasSubstr("device=\"HID Device 03\"")));
    EXPECT_THAT(text, HasSubstr("{device=\"HID Device 01\",port=\"1-2\",probe=\"inner\"} 41\n"));
}

} // namespace
} // namespace kelvo
