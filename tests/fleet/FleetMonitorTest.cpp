/*
 * Drives FleetMonitor over simulated thermometers the way the window does. Each pass reads the
 * window's own thermometer alongside the others. ShowPass then turns the readings into alarm
 * crossings, metrics, overview rows and listener calls. Refresh, ShowRefresh and Rediscover are
 * checked for what stays listed when the window's own thermometer is pulled out and for which slot
 * the window moves to.
 */
#include "monitor/fleet/FleetMonitor.h"
#include "monitor/core/MonitorMetrics.h"
#include "monitor/device/SimulatedHidPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Two thermometers, the window's own in slot 0, read pass by pass as the
// window does: the others alongside, then the pass's effect.
class FleetMonitorAlarmTest : public ::testing::Test {
protected:
    // Slot 0 reads 20 to 23 and is selected as the window's own. Slot 1 reads 25, 35, 36, 25, so
    // against the band 10 to 30 it goes out on the second pass and comes back on the last.
    void SetUp() override {
        simulated->AddThermometer(ParseSimulatedReadings("20,21,22,23"));
        simulated->AddThermometer(ParseSimulatedReadings("25,35,36,25"));
        ASSERT_EQ(table.HidEnumerateDevices(), 2);
        table.HidSelectDevice(0);
        window.innerAlarmOn = true;
        window.innerLower = 10;
        window.innerUpper = 30;
        fleet.AddReadingListener([this](const FleetReading& reading) {
            readings.push_back(reading.port + "=" + std::to_string(reading.celsius));
        });
        fleet.AddAlarmListener([this](const std::string& port, bool alarmed) {
            alarms.push_back(port + (alarmed ? " on" : " off"));
        });
    }

    // One pass; the window's own reading with an offset of 0.5.
    std::vector<AlarmEvent> Pass() {
        // ReadAlongside runs the window's own read while the others are read and returns its
        // value. The 0.5 added lets the window's calibrated value be told apart from the raw
        // readings in the listeners, metrics and rows.
        const double own = fleet.ReadAlongside([this] { return protocol.ReadTemperature(true); });
        return fleet.ShowPass(window, {0, "HID Device 01", "sim-1", own + 0.5}, 0);
    }

    std::shared_ptr<SimulatedHidPlatform> simulated = std::make_shared<SimulatedHidPlatform>();
    DeviceTable table{simulated};
    MonitorState window;
    ThermometerProtocol protocol{table, window, nullptr, [](std::chrono::milliseconds) {}};
    MonitorMetrics metrics{"1.0"};
    FleetMonitor fleet{table, [](std::chrono::milliseconds) {}, metrics.Registry()};
    std::vector<std::string> readings;
    std::vector<std::string> alarms;
};

TEST_F(FleetMonitorAlarmTest, TheOthersAlarmsReachTheCrossingsTheMetricsAndTheSubscribers) {
    std::vector<std::string> crossings;
    for (int pass = 0; pass < 4; ++pass) {
        for (const AlarmEvent& event : Pass()) {
            crossings.push_back(event.port + (event.alarm ? " alarm " : " clear ") +
                                std::to_string(event.value) + " " + event.device);
        }
        // The window's own alarm is reported as on only in the third pass. This checks that
        // subscribers hear it next to the fleet's alarms.
        fleet.OwnAlarm("sim-1", pass == 2);
        if (pass == 1) {
            EXPECT_THAT(metrics.ExpositionText(),
                        HasSubstr("kelvo_alarm_active{port=\"sim-2\"} 1\n"));
        }
    }
    EXPECT_THAT(crossings, ElementsAre("sim-2 alarm 35.000000 HID Device 02",
                                       "sim-2 clear 25.000000 HID Device 02"));
    // Each port is heard once at its first state and then only when it changes. sim-2 goes on at
    // 35 and off at 25, and sim-1 follows the OwnAlarm calls.
    EXPECT_THAT(alarms, ElementsAre("sim-2 off", "sim-1 off", "sim-2 on", "sim-1 on", "sim-2 off",
                                    "sim-1 off"));
    // In each pass the window's own reading comes first, with its 0.5 offset, followed by the
    // other thermometer's raw value.
    EXPECT_THAT(readings, ElementsAre("sim-1=20.500000", "sim-2=25.000000", "sim-1=21.500000",
                                      "sim-2=35.000000", "sim-1=22.500000", "sim-2=36.000000",
                                      "sim-1=23.500000", "sim-2=25.000000"));
    const std::string text = metrics.ExpositionText();
    EXPECT_THAT(text, HasSubstr("kelvo_alarm_active{port=\"sim-2\"} 0\n"));
    EXPECT_THAT(text, HasSubstr("kelvo_alarm_active{port=\"sim-1\"} 0\n"));
    EXPECT_THAT(text, HasSubstr("{device=\"HID Device 01\",port=\"sim-1\",probe=\"inner\"} 23.5\n"))
        << "the window's own thermometer with its calibration";

    // Rows keep the highest value seen. That is 23.5 for the window's own, offset included, and 36
    // for sim-2.
    const std::vector<FleetOverviewRow> rows = fleet.OverviewRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].port, "sim-1");
    EXPECT_EQ(rows[0].maximum, 23.5);
    EXPECT_EQ(rows[1].port, "sim-2");
    EXPECT_EQ(rows[1].maximum, 36.0);
}

// The window's own thermometer pulled out: the device list keeps naming it
// until the window finds the first listed one, and meanwhile the others stay
// in their slots and are read.
TEST_F(FleetMonitorAlarmTest, TheWindowsRediscoveryKeepsTheOthersAndReadsThem) {
    // A third thermometer is added and listed, and then the window's own in slot 0 is unplugged.
    // The refresh that follows still lists slot 0.
    Pass();
    simulated->AddThermometer(ParseSimulatedReadings("40"));
    fleet.Refresh();
    fleet.ShowRefresh(window, 0);
    simulated->Unplug(0);
    fleet.Refresh();
    fleet.ShowRefresh(window, 0);
    EXPECT_THAT(fleet.ListedSlots(), ElementsAre(0, 1, 2)) << "its own, gone, stays listed";
    readings.clear();

    std::vector<int> selected;
    // Rediscover picks slot 1, the first listed thermometer still present. The table already has
    // it selected when the callback runs.
    EXPECT_EQ(fleet.Rediscover([&](int picked) { selected = {picked, table.SelectedIndex()}; }), 1);
    EXPECT_THAT(selected, ElementsAre(1, 1)) << "selected before its exchange";
    fleet.ShowRefresh(window, 0);
    // sim-2 is now the window's own, so the fleet reads only sim-3.
    EXPECT_THAT(readings, ElementsAre("sim-3=40.000000"));
    EXPECT_EQ(table.DevicePort(2), "sim-3");
    EXPECT_THAT(fleet.ListedSlots(), ElementsAre(1, 2));
    const std::vector<FleetOverviewRow> rows = fleet.OverviewRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].port, "sim-2");
    EXPECT_EQ(rows[1].port, "sim-3");

    simulated->Unplug(1);
    simulated->Unplug(2);
    bool ran = false;
    // With every thermometer gone, Rediscover returns -1 and never calls back.
    EXPECT_EQ(fleet.Rediscover([&ran](int) { ran = true; }), -1);
    EXPECT_FALSE(ran) << "nothing to select";
}

// Pulled out and back in between two refreshes, the window's own is listed
// with a dead handle: it is opened anew, not picked again to fail forever.
TEST_F(FleetMonitorAlarmTest, TheWindowsOwnRepluggedIsOpenedAnew) {
    // The thermometer is unplugged and replugged with no refresh in between. Rediscover moves the
    // window to slot 1, and the replugged thermometer reappears in slot 2. It is read at its first
    // value, 20, with no offset, since it is no longer the window's own.
    simulated->Unplug(0);
    simulated->Replug(0);
    EXPECT_EQ(fleet.Rediscover([](int) {}), 1);
    fleet.ShowRefresh(window, 0);
    EXPECT_EQ(table.DevicePort(2), "sim-1");
    EXPECT_THAT(readings, ElementsAre("sim-1=20.000000"));
}

} // namespace
} // namespace kelvo
