/*
 * Checks FleetOverview and OverviewCell. FleetOverview keeps, for each port, the last good
 * reading, its range, its time and the alarm state, and hands them out as rows in slot order.
 * OverviewCell turns one field of a row into text in the window's unit.
 */
#include "monitor/fleet/FleetOverview.h"
#include "monitor/core/SamplingRules.h"
#include "monitor/device/ThermometerProtocol.h"
#include "tests/support/UtcTimeZone.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(FleetOverviewTest, KeepsEachThermometersLastGoodReadingAndRangeInSlotOrder) {
    FleetOverview overview;
    // Port 1-2 sees 20, -3.5, a transfer failure and 7. The failure is skipped, so the row shows 7
    // with a range of -3.5 to 20 and a last good time of 280. Port 1-1 only ever had a sensor
    // error, so its row has no reading.
    overview.Reading(1, "HID Device 02", "1-2", 20.0, 100);
    overview.Reading(0, "HID Device 01", "1-1", sensorErrorReading, 100);
    overview.Reading(1, "HID Device 02", "1-2", -3.5, 160);
    overview.Reading(1, "HID Device 02", "1-2", TEMP_WRITE_FAILED, 220);
    overview.Reading(1, "HID Device 02", "1-2", 7.0, 280);
    overview.Reading(2, "HID Device 03", "1-3", 5.0, 280);
    overview.Alarm("1-2", true);
    overview.Alarm("9-9", true); // not read: no row

    std::vector<FleetOverviewRow> rows = overview.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].port, "1-1");
    EXPECT_FALSE(rows[0].celsius) << "a failure is no reading";
    EXPECT_EQ(rows[1].port, "1-2");
    EXPECT_EQ(rows[1].celsius, 7.0);
    EXPECT_EQ(rows[1].minimum, -3.5);
    EXPECT_EQ(rows[1].maximum, 20.0);
    EXPECT_EQ(rows[1].lastGood, 280);
    EXPECT_TRUE(rows[1].alarmed);

    // Dropping 1-2 forgets its range. When 1-2 is read again at 15, its row sorts back between
    // slots 0 and 2 with 15 as its minimum.
    overview.KeepOnly({"1-1", "1-3"});
    rows = overview.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].port, "1-3");
    // Back again, its range starts afresh.
    overview.Reading(1, "HID Device 02", "1-2", 15.0, 340);
    EXPECT_EQ(overview.Rows()[1].minimum, 15.0);
}

TEST(FleetOverviewTest, CellsShowTheWindowsUnitAndAlarmState) {
    // Fixes the time zone so the last-good time formats the same on every machine.
    const test::UtcTimeZone utc;
    // The fields in order are slot, device, port, reading, minimum, maximum, alarmed and last good
    // time.
    FleetOverviewRow row{0, "HID Device 01", "1-1.4", 25.0, -10.0, 30.5, true, 1700000000};
    const FleetOverviewRow empty{1, "HID Device 02", "sim-2", std::nullopt, 0, 0, false, 0};
    struct Case {
        const FleetOverviewRow& row;
        OverviewColumn column;
        bool celsius;
        bool watched;
        const char* text;
    };
    // F = C * 9 / 5 + 32, so 25 C gives 77.00 F and 30.5 C gives 86.90 F. The alarm column reads
    // off whenever the band is not watched, whatever the row holds.
    const Case cases[] = {
        {row, OverviewColumn::device, true, true, "HID Device 01"},
        {row, OverviewColumn::port, true, true, "1-1.4"},
        {row, OverviewColumn::reading, true, true, "25.00 C"},
        {row, OverviewColumn::reading, false, true, "77.00 F"},
        {row, OverviewColumn::minimum, true, true, "-10.00 C"},
        {row, OverviewColumn::maximum, false, true, "86.90 F"},
        {row, OverviewColumn::alarm, true, true, "ALARM"},
        {row, OverviewColumn::alarm, true, false, "off"},
        {row, OverviewColumn::lastGood, true, true, "2023-11-14 22:13:20"},
        {empty, OverviewColumn::reading, true, true, "-"},
        {empty, OverviewColumn::lastGood, true, true, "-"},
        {empty, OverviewColumn::alarm, true, true, "in band"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OverviewCell(c.row, c.column, c.celsius, c.watched), c.text)
            << OverviewHeader(c.column) << " of " << c.row.port;
    }
}

} // namespace
} // namespace kelvo
