/*
 * Tests the simulated HID back end: parsing of the reading list, the two-byte temperature encoding
 * checked against the protocol's decoder, and the environment variables that make
 * CreateHidPlatform return a simulation. It also covers the simulated platform's plug, unplug,
 * port and framing behaviour. Most cases drive the simulation through a DeviceTable and a
 * ThermometerProtocol whose pause does nothing, so readings return at once. Tests that set
 * environment variables use EnvironmentTest, whose TearDown clears them for later tests.
 */
#include "monitor/device/HidPlatformFactory.h"
#include "monitor/device/HidrawPlatform.h"
#include "monitor/device/SimulatedHidPlatform.h"
#include "monitor/device/ThermometerProtocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace kelvo {
namespace {

using Kind = SimulatedReading::Kind;

TEST(SimulatedReadingsTest, ParsesValuesErrorsAndEmptyAnswersAndDropsTheRest) {
    // Items are trimmed, and unusable ones are dropped rather than kept as errors. "bogus", the
    // empty item, "1e400" (beyond double range) and "7x" (trailing text) vanish, leaving five
    // readings in input order.
    EXPECT_THAT(ParseSimulatedReadings(" 21.5,err, empty ,bogus,-3,,1e400,7x,wedge"),
                ::testing::ElementsAre(
                    SimulatedReading{Kind::celsius, 21.5}, SimulatedReading{Kind::sensorError, 0.0},
                    SimulatedReading{Kind::empty, 0.0}, SimulatedReading{Kind::celsius, -3.0},
                    SimulatedReading{Kind::wedge, 0.0}));
    // An empty string gives no readings, not one empty reading.
    EXPECT_THAT(ParseSimulatedReadings(""), ::testing::IsEmpty());
}

TEST(SimulatedReadingsTest, EncodingIsTheInverseOfDecodingForEveryWord) {
    // Stepping by 0x10 walks the 4096 words whose low four bits are zero, so encoding each decoded
    // value must give back the same two bytes.
    for (int word = 0; word < 0x10000; word += 0x10) {
        CommandBuffer answer{};
        answer[0] = static_cast<std::uint8_t>(word >> 8);
        answer[1] = static_cast<std::uint8_t>(word & 0xFF);
        const auto bytes = EncodeTemperature(ThermometerProtocol::DecodeTemperature(answer));
        ASSERT_EQ(bytes[0], answer[0]) << word;
        ASSERT_EQ(bytes[1], answer[1]) << word;
    }
    // Out of range and between steps: held to the range, rounded to a step.
    EXPECT_EQ(EncodeTemperature(500.0), (std::array<std::uint8_t, 2>{0x7F, 0xF0}));
    // -500 is held to the bottom of the range, -128 as 0x8000, just as 500 is held to 127.9375 as
    // 0x7FF0.
    EXPECT_EQ(EncodeTemperature(-500.0), (std::array<std::uint8_t, 2>{0x80, 0x00}));
    // 25.03 is 0.03 above 25.0 but 0.0325 below 25.0625, so the nearest sixteenth is 25.0.
    EXPECT_EQ(EncodeTemperature(25.03), (std::array<std::uint8_t, 2>{0x19, 0x00}));
}

class EnvironmentTest : public ::testing::Test {
protected:
    // Clears every variable these tests may set, so a failed assertion cannot leave simulation
    // switched on for the tests that follow.
    void TearDown() override {
        unsetenv("KELVOMON_SIMULATE");
        unsetenv("KELVOMON_SIM_TEMPS");
        unsetenv("KELVOMON_SIM_TEMPS_2");
        unsetenv("KELVOMON_SIM_TEMPS_3");
    }
};

TEST_F(EnvironmentTest, SimulateAsksForThatManyThermometersWithTheGivenTemperatures) {
    setenv("KELVOMON_SIMULATE", "3", 1);
    setenv("KELVOMON_SIM_TEMPS", "21.5,err,empty", 1);
    DeviceTable table(CreateHidPlatform());
    ASSERT_EQ(table.HidEnumerateDevices(), 3);
    table.HidSelectDevice(2);
    MonitorState state;
    std::vector<std::string> messages;
    ThermometerProtocol protocol(
        table, state, [&](const std::string& text) { messages.push_back(text); },
        [](std::chrono::milliseconds) {});
    protocol.CheckDeviceType();
    EXPECT_THAT(messages, ::testing::IsEmpty());
    // The simulator's default configuration reads back as type 'X' with 20/0 for both offsets,
    // which draws no warning.
    EXPECT_EQ(state.deviceConfig, (std::array<std::uint8_t, 6>{0, 'X', 20, 0, 20, 0}));
    // The list plays in order and then starts over: err reads as -100.0, empty as TEMP_NO_DATA,
    // and the fourth read is 21.5 again.
    const double expected[] = {21.5, -100.0, TEMP_NO_DATA, 21.5};
    for (const double value : expected) {
        EXPECT_EQ(protocol.ReadTemperature(true), value);
    }
}

TEST_F(EnvironmentTest, EachThermometerCanHaveItsOwnTemperatures) {
    setenv("KELVOMON_SIMULATE", "3", 1);
    setenv("KELVOMON_SIM_TEMPS", "21.5", 1);
    setenv("KELVOMON_SIM_TEMPS_2", "4,5,err", 1);
    setenv("KELVOMON_SIM_TEMPS_3", "", 1); // empty counts as not set
    DeviceTable table(CreateHidPlatform());
    ASSERT_EQ(table.HidEnumerateDevices(), 3);
    MonitorState state;
    ThermometerProtocol protocol(table, state, nullptr, [](std::chrono::milliseconds) {});
    // The first and third thermometers read from KELVOMON_SIM_TEMPS, since _3 is empty. The second
    // reads its own list, which wraps after err back to 4.0.
    const std::vector<std::vector<double>> expected{
        {21.5, 21.5}, {4.0, 5.0, -100.0, 4.0}, {21.5, 21.5}};
    for (int thermometer = 0; thermometer < 3; ++thermometer) {
        table.HidSelectDevice(thermometer);
        for (const double value : expected[thermometer]) {
            EXPECT_EQ(protocol.ReadTemperature(true), value) << "thermometer " << thermometer;
        }
    }
}

TEST_F(EnvironmentTest, WithoutAUsableCountTheRealDevicesAreUsed) {
    // A count must be a positive integer with nothing after it; an empty, zero, negative, worded
    // or suffixed value falls back to hidraw.
    for (const char* value : {"", "0", "-2", "two", "3x"}) {
        setenv("KELVOMON_SIMULATE", value, 1);
        // The temporary from CreateHidPlatform lives to the end of the full expression, so get()
        // stays valid while dynamic_cast runs.
        EXPECT_NE(dynamic_cast<HidrawPlatform*>(CreateHidPlatform().get()), nullptr) << value;
    }
    unsetenv("KELVOMON_SIMULATE");
    EXPECT_NE(dynamic_cast<HidrawPlatform*>(CreateHidPlatform().get()), nullptr);
}

TEST(SimulatedHidPlatformTest, DefaultTemperaturesDriftSlowlyAroundRoomTemperature) {
    auto simulated = std::make_shared<SimulatedHidPlatform>(1);
    DeviceTable table(simulated);
    ASSERT_EQ(table.HidEnumerateDevices(), 1);
    table.HidSelectDevice(0);
    MonitorState state;
    ThermometerProtocol protocol(table, state, nullptr, [](std::chrono::milliseconds) {});
    double previous = protocol.ReadTemperature(true);
    double lowest = previous;
    double highest = previous;
    // 121 readings in all: each step may move at most 0.25 degrees, yet the whole span must exceed
    // 5 degrees while staying within about 19 to 25.
    for (int reading = 0; reading < 120; ++reading) {
        const double value = protocol.ReadTemperature(true);
        EXPECT_LE(std::abs(value - previous), 0.25);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        previous = value;
    }
    EXPECT_GE(lowest, 18.9);
    EXPECT_LE(highest, 25.1);
    EXPECT_GT(highest - lowest, 5.0);
}

TEST(SimulatedHidPlatformTest, UnpluggingLosesTheDeviceAndReplugingFindsItAgain) {
    auto simulated = std::make_shared<SimulatedHidPlatform>(1, ParseSimulatedReadings("30"));
    DeviceTable table(simulated);
    ASSERT_EQ(table.HidEnumerateDevices(), 1);
    table.HidSelectDevice(0);
    MonitorState state;
    ThermometerProtocol protocol(table, state, nullptr, [](std::chrono::milliseconds) {});
    EXPECT_EQ(protocol.ReadTemperature(true), 30.0);

    simulated->Unplug(0);
    // The read fails at the write even before the next enumeration, since the open handle no
    // longer reaches a device.
    EXPECT_EQ(protocol.ReadTemperature(true), TEMP_WRITE_FAILED);
    EXPECT_EQ(table.HidEnumerateDevices(), 0);
    simulated->Replug(0);
    EXPECT_EQ(protocol.ReadTemperature(true), TEMP_WRITE_FAILED); // not enumerated yet
    EXPECT_EQ(table.HidEnumerateDevices(), 1);
    EXPECT_EQ(protocol.ReadTemperature(true), 30.0);
    // Only one handle is open after the replug, so the stale handle was closed rather than left
    // open.
    EXPECT_EQ(simulated->OpenHandleCount(), 1);
}

TEST(SimulatedHidPlatformTest, APinnedTableListsOnlyTheThermometerAtItsPortAndSaysWhenItIsGone) {
    auto simulated = std::make_shared<SimulatedHidPlatform>();
    // Added in order, these three get ports sim-1, sim-2 and sim-3; the 20 read below confirms
    // that the pinned one is the second.
    for (const char* reading : {"10", "20", "30"}) {
        simulated->AddThermometer(ParseSimulatedReadings(reading));
    }
    DeviceTable table(simulated);
    std::vector<std::string> notices;
    // Pinning before the first enumeration limits the listing to that port; the callback receives
    // the notices while that port is empty.
    table.PinPort("sim-2", [&](const std::string& text) { notices.push_back(text); });
    ASSERT_EQ(table.HidEnumerateDevices(), 1);
    EXPECT_EQ(table.DevicePort(0), "sim-2");
    EXPECT_EQ(simulated->OpenHandleCount(), 1) << "the others are not even opened";
    table.HidSelectDevice(0);
    MonitorState state;
    ThermometerProtocol protocol(table, state, nullptr, [](std::chrono::milliseconds) {});
    EXPECT_EQ(protocol.ReadTemperature(true), 20.0);

    // Told once while it stays away, and again after it came back and went.
    simulated->Unplug(1);
    EXPECT_EQ(table.HidEnumerateDevices(), 0);
    // A second empty enumeration, with the thermometer still away, adds no notice.
    EXPECT_EQ(table.HidEnumerateDevices(), 0);
    simulated->Replug(1);
    EXPECT_EQ(table.HidEnumerateDevices(), 1);
    simulated->Unplug(1);
    EXPECT_EQ(table.HidEnumerateDevices(), 0);
    EXPECT_THAT(notices, ::testing::ElementsAre(
                             "no thermometer at USB port sim-2 ([Extensions] Thermometer); "
                             "waiting for one there",
                             ::testing::HasSubstr("sim-2")));

    // An empty port with a null callback removes the pin; sim-2 is still unplugged, so only sim-1
    // and sim-3 are listed.
    table.PinPort("", nullptr);
    EXPECT_EQ(table.HidEnumerateDevices(), 2);
}

TEST(SimulatedThermometerTest, ATransferBrokenOffDoesNotConfuseTheNextOne) {
    SimulatedThermometer device(ParseSimulatedReadings("12.5"));
    const std::vector<std::uint8_t> writeHeader{0, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 2, 0};
    const std::vector<std::uint8_t> readHeader{0, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 1, 0};
    const std::vector<std::uint8_t> t{0, 'T', 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> zeros(9, 0);
    std::vector<std::uint8_t> answer(257, 0);

    // A feature request before any read header fails and, as the count below shows, is counted as
    // a malformed frame.
    EXPECT_FALSE(device.AnswerFeatureReport(answer)); // nothing requested yet
    // The first write stops after its first data report.
    ASSERT_TRUE(device.ReceiveOutputReport(writeHeader));
    ASSERT_TRUE(device.ReceiveOutputReport(t));
    // A new write header after only one data report abandons the open write; that write is counted
    // as malformed and its 'T' never runs.
    ASSERT_TRUE(device.ReceiveOutputReport(writeHeader));
    ASSERT_TRUE(device.ReceiveOutputReport(t));
    // The complete write: the command report plus 31 zero reports, 32 data reports after the
    // header.
    for (int report = 1; report < 32; ++report) {
        ASSERT_TRUE(device.ReceiveOutputReport(zeros));
    }
    ASSERT_TRUE(device.ReceiveOutputReport(readHeader));
    ASSERT_TRUE(device.AnswerFeatureReport(answer));
    // 12.5 times 16 is 200, 0x0C8 in the upper twelve bits, so the answer bytes are 0x0C and 0x80.
    EXPECT_EQ(answer[1], 0x0C);
    EXPECT_EQ(answer[2], 0x80);
    EXPECT_THAT(device.Commands(), ::testing::ElementsAre('T'));
    // This report is refused outright, and the count that follows shows a refused report is not
    // counted as malformed.
    EXPECT_FALSE(device.ReceiveOutputReport(std::vector<std::uint8_t>{1, 0x0A}));
    // The stray request and the broken-off write; then a report that opens
    // no transfer.
    EXPECT_EQ(device.MalformedFrames(), 2);
    ASSERT_TRUE(device.ReceiveOutputReport(zeros));
    EXPECT_EQ(device.MalformedFrames(), 3);
}

TEST(SimulatedHidPlatformTest, EachThermometerKeepsItsPortWhateverSlotItTakes) {
    auto simulated = std::make_shared<SimulatedHidPlatform>(2);
    DeviceTable table(simulated);
    ASSERT_EQ(table.HidEnumerateDevices(), 2);
    EXPECT_EQ(table.DevicePort(0), "sim-1");
    EXPECT_EQ(table.DevicePort(1), "sim-2");
    simulated->Unplug(0);
    // The remaining thermometer moves to slot 0 yet keeps its port sim-2; a slot past the listed
    // count gives an empty port.
    ASSERT_EQ(table.HidEnumerateDevices(), 1);
    EXPECT_EQ(table.DevicePort(0), "sim-2");
    EXPECT_EQ(table.DevicePort(1), "");
}

} // namespace
} // namespace kelvo
