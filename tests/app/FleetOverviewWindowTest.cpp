// "Thermometers...": the overview of every thermometer, filled on each pass.
#include "tests/app/MonitorWindowFixture.h"
#include "tests/support/UtcTimeZone.h"

#include <QComboBox>
#include <QTableView>
#include <gmock/gmock.h>

namespace kelvo {
namespace {

using namespace mainwindow;

class FleetOverviewWindowTest : public MonitorWindowFixture {
protected:
    std::string Cell(int row, OverviewColumn column) const {
        const FleetOverviewModel& model = window->overviewWindow->Model();
        return model.data(model.index(row, static_cast<int>(column))).toString().toStdString();
    }
    std::string Row(int row) const {
        std::string text;
        for (int column = 0; column < static_cast<int>(OverviewColumn::count); ++column) {
            text += Cell(row, static_cast<OverviewColumn>(column)) + "|";
        }
        return text;
    }
    // Every thermometer read at once, three of them at 20, 21 and 22 degrees.
    std::shared_ptr<SimulatedHidPlatform> StartOnThree() {
        WriteConfig("[ConfigInfo]\r\nAutoOrManual=1\r\nReadInterval=1\r\n"
                    "[Extensions]\r\nAllThermometers=1\r\n");
        auto thermometers = std::make_shared<SimulatedHidPlatform>();
        for (const char* readings : {"20", "21", "22"}) {
            thermometers->AddThermometer(ParseSimulatedReadings(readings));
        }
        StartOn(thermometers);
        return thermometers;
    }

    const test::UtcTimeZone utc;
};

TEST_F(FleetOverviewWindowTest, OneRowPerThermometerUpdatedOnEveryPass) {
    WriteConfig("[ConfigInfo]\r\nAutoOrManual=1\r\nReadInterval=1\r\nSoundAlarmInner=1\r\n"
                "SoundAlarmInnerLower=10\r\nSoundAlarmInnerUpper=30\r\n"
                "[Extensions]\r\nAllThermometers=1\r\n");
    auto thermometers = std::make_shared<SimulatedHidPlatform>();
    thermometers->AddThermometer(ParseSimulatedReadings("20,22"));
    thermometers->AddThermometer(ParseSimulatedReadings("31,err"));
    StartOn(thermometers);
    window->innerCalibration = 0.5; // the window's own thermometer's offset
    std::time_t now = 1700000000;
    window->recordClock = [&now] { return now; };
    Tick(readTimerId);
    Tick(readTimerId); // read
    Tick(readTimerId); // hand-off
    window->ShowThermometers();
    ASSERT_TRUE(window->overviewWindow);
    EXPECT_TRUE(window->overviewWindow->isVisible());
    EXPECT_EQ(window->overviewWindow->View()->model(), &window->overviewWindow->Model());
    ASSERT_EQ(window->overviewWindow->Model().rowCount(), 2);
    EXPECT_EQ(Row(0), "HID Device 01|sim-1|20.50 C|20.50 C|20.50 C|in band|2023-11-14 22:13:20|");
    EXPECT_EQ(Row(1), "HID Device 02|sim-2|31.00 C|31.00 C|31.00 C|ALARM|2023-11-14 22:13:20|");

    now += 60;
    Tick(readTimerId);
    EXPECT_EQ(Row(0), "HID Device 01|sim-1|22.50 C|20.50 C|22.50 C|in band|2023-11-14 22:14:20|");
    EXPECT_EQ(Row(1), "HID Device 02|sim-2|31.00 C|31.00 C|31.00 C|ALARM|2023-11-14 22:13:20|")
        << "a sensor error keeps the last good reading and its time";
}

// A thermometer pulled out leaves the overview and the metrics at the next
// second's refresh; one plugged in is read at once; the others read on.
TEST_F(FleetOverviewWindowTest, ThermometersComeAndGoWhileTheOthersReadOn) {
    const auto thermometers = StartOnThree();
    Tick(readTimerId);
    Tick(readTimerId); // read
    window->ShowThermometers();
    ASSERT_EQ(window->overviewWindow->Model().rowCount(), 3);

    platform->Unplug(2);
    Tick(readTimerId); // hand-off
    Tick(readTimerId); // read: the pulled-out one fails
    Tick(retryTimerId);
    ASSERT_EQ(window->overviewWindow->Model().rowCount(), 2);
    EXPECT_EQ(Cell(1, OverviewColumn::port), "sim-2");
    EXPECT_THAT(window->metrics.ExpositionText(), ::testing::Not(::testing::HasSubstr("sim-3")));
    EXPECT_THAT(window->metrics.ExpositionText(), ::testing::HasSubstr("kelvo_thermometers 2\n"));

    const int secondRead = Readings(1);
    const int added = platform->AddThermometer(ParseSimulatedReadings("30"));
    // The hand-off falls due while the new one is being read: it follows.
    pause.Hold();
    window->OnTimer(retryTimerId);
    ASSERT_TRUE(pause.WaitUntilReached());
    window->OnTimer(readTimerId);
    pause.Release();
    window->WaitForSamplingPass();
    QCoreApplication::processEvents();
    window->WaitForSamplingPass();
    EXPECT_EQ(Readings(added), 1) << "read at once, before the next pass";
    ASSERT_EQ(window->overviewWindow->Model().rowCount(), 3);
    EXPECT_EQ(Cell(2, OverviewColumn::port), "sim-4");
    EXPECT_EQ(Cell(2, OverviewColumn::reading), "30.00 C");
    EXPECT_THAT(window->metrics.ExpositionText(),
                ::testing::HasSubstr("port=\"sim-4\",probe=\"inner\"} 30\n"));

    Tick(readTimerId); // read
    EXPECT_EQ(Readings(1), secondRead + 1);
    EXPECT_EQ(Readings(added), 2);
    EXPECT_EQ(Text(innerReadoutId), "20.00 C") << "the window's own thermometer reads on";
}

// The picked thermometer pulled out: the window waits and takes the first
// listed one, as it always did, but the others keep their slots and are read
// during that rediscovery instead of pausing for it.
TEST_F(FleetOverviewWindowTest, ThePickedOnePulledOutLeavesTheOthersReading) {
    const auto thermometers = StartOnThree();
    Tick(readTimerId);
    Tick(readTimerId); // read
    Tick(readTimerId); // hand-off
    window->ShowThermometers();
    const HidHandle third = ProcessDeviceTable().Slot(2).cmdInterface.handle;

    platform->Unplug(0);
    Tick(readTimerId); // read: the picked one fails
    EXPECT_EQ(Text(innerReadoutId), "Watting");
    const int thirdRead = Readings(2);
    Tick(retryTimerId);
    QCoreApplication::processEvents();
    window->WaitForSamplingPass();
    EXPECT_EQ(Readings(2), thirdRead + 1) << "read while the window found its own again";
    EXPECT_EQ(ProcessDeviceTable().Slot(2).cmdInterface.handle, third) << "not reopened";
    ASSERT_EQ(window->ComboGetCount(deviceListId), 2);
    EXPECT_EQ(window->ComboGetItemText(deviceListId, 0), "HID Device 02");
    EXPECT_EQ(window->ComboGetItemText(deviceListId, 1), "HID Device 03");
    EXPECT_EQ(window->ComboGetCurSel(deviceListId), 0) << "the first listed one";
    ASSERT_EQ(window->overviewWindow->Model().rowCount(), 2);
    EXPECT_EQ(Row(1).substr(0, 27), "HID Device 03|sim-3|22.00 C");

    Tick(readTimerId);
    Tick(readTimerId);
    EXPECT_EQ(Text(innerReadoutId), "21.00 C");
    EXPECT_EQ(Readings(2), thirdRead + 2);
    ASSERT_EQ(window->overviewWindow->Model().rowCount(), 2);
    EXPECT_EQ(Cell(0, OverviewColumn::port), "sim-2");
    EXPECT_EQ(Cell(0, OverviewColumn::device), "HID Device 02");
    EXPECT_EQ(Cell(1, OverviewColumn::port), "sim-3");
}

// Each refresh lists the thermometers by slot: one plugged in can be picked
// at once, and the selection stays on the thermometer the window reads.
TEST_F(FleetOverviewWindowTest, TheDeviceListFollowsTheThermometersBySlot) {
    const auto thermometers = StartOnThree();
    const auto pick = [this](int entry) {
        window->deviceList->setCurrentIndex(entry);
        window->OnSelchangeDevice();
        window->WaitForSamplingPass();
        Tick(readTimerId);
        Tick(readTimerId); // read
    };
    const auto listed = [this] {
        std::string names;
        for (int entry = 0; entry < window->ComboGetCount(deviceListId); ++entry) {
            names += window->ComboGetItemText(deviceListId, entry) + "|";
        }
        return names + window->deviceList->currentText().toStdString();
    };
    pick(1);
    ASSERT_EQ(Text(innerReadoutId), "21.00 C");

    platform->Unplug(0);
    Tick(readTimerId); // hand-off
    Tick(readTimerId); // read: the first one fails
    Tick(retryTimerId);
    EXPECT_EQ(listed(), "HID Device 02|HID Device 03|HID Device 02");
    pick(1);
    EXPECT_EQ(Text(innerReadoutId), "22.00 C") << "the entry names its slot";

    const int added = platform->AddThermometer(ParseSimulatedReadings("30"));
    Tick(readTimerId); // hand-off
    Tick(retryTimerId);
    EXPECT_EQ(Readings(added), 1);
    EXPECT_EQ(listed(), "HID Device 01|HID Device 02|HID Device 03|HID Device 03");
    const std::size_t picks = platform->Commands(2).size();
    Tick(readTimerId); // read
    EXPECT_EQ(platform->Commands(2).size(), picks + 1) << "only read, not picked again";
    EXPECT_EQ(Text(innerReadoutId), "22.00 C");
    pick(0);
    EXPECT_EQ(Text(innerReadoutId), "30.00 C");
}

} // namespace
} // namespace kelvo
