/*
 * Checks FleetPass, which reads every listed thermometer except an optionally skipped slot all at
 * once. It also checks FleetMonitor's ReadAlongside, which reads the window's own thermometer in
 * the same round. MeetingPause shows that the exchanges overlap: each pause waits for the expected
 * count, so reads taken one after another would only ever reach a most of one.
 */
#include "monitor/fleet/FleetPass.h"
#include "monitor/core/MonitorMetrics.h"
#include "monitor/device/SimulatedHidPlatform.h"
#include "monitor/fleet/FleetMonitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kelvo {
namespace {

using namespace std::chrono_literals;

// A pause that returns only once `expected` pauses are under way at the same
// time (or, when they never are, after a deadline), and notes the most that
// ever were: exchanges taken one after another would never meet here.
class MeetingPause {
public:
    explicit MeetingPause(int expected) : expected(expected) {}

    // Counts this pause in and wakes the other waiters so they see the new most. It then waits
    // until the most reaches expected or 5 seconds pass. Because most only grows, every pause
    // after the meeting returns at once.
    void operator()(std::chrono::milliseconds) {
        std::unique_lock lock(mutex);
        ++waiting;
        most = std::max(most, waiting);
        changed.notify_all();
        changed.wait_for(lock, 5s, [this] { return most >= expected; });
        --waiting;
    }
    int Most() {
        std::lock_guard lock(mutex);
        return most;
    }

private:
    const int expected;
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    int most = 0;
};

TEST(FleetPassTest, ReadsEveryOtherListedThermometerAtOnceWithItsListTextAndPort) {
    auto simulated = std::make_shared<SimulatedHidPlatform>();
    for (const char* readings : {"10", "20", "-5.5", "err"}) {
        simulated->AddThermometer(ParseSimulatedReadings(readings));
    }
    DeviceTable table(simulated);
    ASSERT_EQ(table.HidEnumerateDevices(), 4);
    // MeetingPause holds a mutex and cannot be copied, so the lambda captures a shared pointer and
    // every copy of it meets at the same object.
    auto pause = std::make_shared<MeetingPause>(3);
    FleetPass pass(table, [pause](std::chrono::milliseconds wait) { (*pause)(wait); });

    // Slot 1 is skipped as the window's own. The other three each pause once, so all three have to
    // be waiting together.
    const std::vector<FleetReading> readings = pass.ReadAll(1);
    EXPECT_EQ(pause->Most(), 3) << "the three exchanges did not run at the same time";
    ASSERT_EQ(readings.size(), 3u);
    // Results come in slot order, each with its device's list text and port. The err reading
    // arrives as -100.0, the sensor error value.
    const FleetReading expected[] = {{0, "HID Device 01", "sim-1", 10.0},
                                     {2, "HID Device 03", "sim-3", -5.5},
                                     {3, "HID Device 04", "sim-4", -100.0}};
    for (std::size_t number = 0; number < 3; ++number) {
        SCOPED_TRACE(number);
        EXPECT_EQ(readings[number].index, expected[number].index);
        EXPECT_EQ(readings[number].device, expected[number].device);
        EXPECT_EQ(readings[number].port, expected[number].port);
        EXPECT_EQ(readings[number].celsius, expected[number].celsius);
    }
    EXPECT_THAT(simulated->Commands(1), ::testing::IsEmpty()) << "the window's own is left alone";
}

TEST(FleetPassTest, AThermometerPulledOutFailsAloneAndIsNotListedAfterTheNextEnumeration) {
    // Three thermometers, each reading 21.
    auto simulated = std::make_shared<SimulatedHidPlatform>(3, ParseSimulatedReadings("21"));
    DeviceTable table(simulated);
    ASSERT_EQ(table.HidEnumerateDevices(), 3);
    FleetPass pass(table, [](std::chrono::milliseconds) {});
    simulated->Unplug(1);
    // With no slot skipped all three are read, and only the unplugged one reports a failed write.
    std::vector<FleetReading> readings = pass.ReadAll();
    ASSERT_EQ(readings.size(), 3u);
    EXPECT_EQ(readings[0].celsius, 21.0);
    EXPECT_EQ(readings[1].celsius, TEMP_WRITE_FAILED);
    EXPECT_EQ(readings[2].celsius, 21.0);

    // Enumerating again drops the unplugged thermometer, so sim-3 moves up to index 1.
    ASSERT_EQ(table.HidEnumerateDevices(), 2);
    readings = pass.ReadAll();
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[1].port, "sim-3");
    EXPECT_EQ(readings[1].celsius, 21.0);
}

TEST(FleetMonitorTest, TheWindowsReadingAndTheOthersShareOnePauseAndAllReachTheMetrics) {
    auto simulated = std::make_shared<SimulatedHidPlatform>();
    for (const char* readings : {"10", "20", "30"}) {
        simulated->AddThermometer(ParseSimulatedReadings(readings));
    }
    DeviceTable table(simulated);
    ASSERT_EQ(table.HidEnumerateDevices(), 3);
    // Slot 2 is the window's own and is read by the protocol with the same pause. The three pauses
    // can only meet if the window's read overlaps the fleet's two reads.
    table.HidSelectDevice(2);
    auto pause = std::make_shared<MeetingPause>(3);
    const ThermometerProtocol::Pause meeting = [pause](std::chrono::milliseconds wait) {
        (*pause)(wait);
    };
    MonitorMetrics metrics("1.0");
    FleetMonitor fleet(table, meeting, metrics.Registry());
    MonitorState state;
    ThermometerProtocol window(table, state, nullptr, meeting);

    const double own = fleet.ReadAlongside([&] { return window.ReadTemperature(true); });
    EXPECT_EQ(own, 30.0);
    EXPECT_EQ(pause->Most(), 3) << "the window's reading and the others' did not overlap";
    // ShowPass takes the window's reading for slot 2. So all three temperatures reach the metrics,
    // though the fleet read only two of them and slot 2 got one command.
    fleet.ShowPass(state, {2, "HID Device 03", "sim-3", own}, 0);
    const std::string text = metrics.ExpositionText();
    for (const char* series : {"{device=\"HID Device 01\",port=\"sim-1\",probe=\"inner\"} 10\n",
                               "{device=\"HID Device 02\",port=\"sim-2\",probe=\"inner\"} 20\n",
                               "{device=\"HID Device 03\",port=\"sim-3\",probe=\"inner\"} 30\n"}) {
        EXPECT_THAT(text, ::testing::HasSubstr(series));
    }
    EXPECT_EQ(simulated->Commands(2).size(), 1u) << "the selected one is read once, by the window";
}

} // namespace
} // namespace kelvo
