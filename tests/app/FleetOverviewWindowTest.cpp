// "Thermometers...": the overview of every thermometer, filled on each pass.
#include "tests/app/MonitorWindowFixture.h"
#include "tests/support/UtcTimeZone.h"

#include <QTableView>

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

} // namespace
} // namespace kelvo
