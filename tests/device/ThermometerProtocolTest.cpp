/*
 * Tests ThermometerProtocol against the simulated platform wrapped in RecordingPlatform, so each
 * case can check both the value a call returns and the exact reports that crossed the platform.
 * The fixture builds the chain simulated, recording, DeviceTable, protocol. Its message and pause
 * callbacks append to vectors the tests inspect, and no pause really waits unless a test supplies
 * one that sleeps. Further cases cover temperature decoding, the sentinels for failed steps, and
 * the calibration taken during the device check. Others run exchanges from several threads or
 * while the selection or the device changes.
 */
#include "monitor/device/ThermometerProtocol.h"
#include "monitor/device/SimulatedHidPlatform.h"
#include "tests/device/RecordingPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test::RecordingPlatform;
using Transfer = RecordingPlatform::Transfer;

// Builds an answer buffer with only its first two bytes set, the two the decoder reads.
CommandBuffer Answer(std::uint8_t b0, std::uint8_t b1) {
    CommandBuffer answer{};
    answer[0] = b0;
    answer[1] = b1;
    return answer;
}

TEST(DecodeTemperatureTest, TurnsTheUpperTwelveBitsIntoSixteenthsOfADegree) {
    struct Case {
        std::uint8_t b0;
        std::uint8_t b1;
        double celsius;
    };
    // The upper twelve bits are a signed count of sixteenths. 0x19 0x10 gives 0x191 = 401, and
    // 401/16 = 25.0625. The low nibble is dropped, so 0x19 0x0F is still 25.0, and 0xFF 0xF0 is
    // -1, hence -0.0625.
    const Case cases[] = {
        {0x19, 0x00, 25.0},    {0x19, 0x10, 25.0625}, {0x19, 0x0F, 25.0},   {0x00, 0x10, 0.0625},
        {0xFF, 0xF0, -0.0625}, {0xE7, 0x00, -25.0},   {0x9C, 0x00, -100.0}, {0x7F, 0xF0, 127.9375},
        {0x80, 0x00, -128.0},  {0x00, 0x08, 0.0},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(example.b0) << ' ' << int(example.b1));
        EXPECT_EQ(ThermometerProtocol::DecodeTemperature(Answer(example.b0, example.b1)),
                  example.celsius);
    }
}

// A command interface that takes every report and answers every feature
// request with two fixed bytes.
class FixedAnswerPlatform : public HidPlatform {
public:
    // The answer bytes; tests change them between reads, and each read returns the current pair.
    std::uint8_t b0 = 0;
    std::uint8_t b1 = 0;

    bool ListInterfaces(std::vector<HidInterfaceEntry>& interfaces) override {
        interfaces = {{"fixed", 7, "1-1"}};
        return true;
    }
    // Every open succeeds with the same handle and Close does nothing, so no handle bookkeeping is
    // exercised through this platform.
    HidHandle Open(const std::string&) override { return 1; }
    void Close(HidHandle) override {}
    bool GetAttributes(HidHandle, HidAttributes& attributes) override {
        attributes = {thermometerVendorId, thermometerProductId, 0};
        return true;
    }
    bool GetCaps(HidHandle, HidCaps& caps) override {
        caps = {commandUsage, commandUsagePage, 9};
        return true;
    }
    bool WriteOutputReport(HidHandle, std::span<const std::uint8_t>) override { return true; }
    // Byte 0 is left alone and the answer goes into bytes 1 and 2, where the recorded feature
    // requests carry it.
    bool GetFeatureReport(HidHandle, std::span<std::uint8_t> report) override {
        report[1] = b0;
        report[2] = b1;
        return true;
    }
    std::unique_ptr<ExchangeGuard> LockExchange(const std::string&) override {
        return std::make_unique<ExchangeGuard>();
    }
};

class ThermometerProtocolTest : public ::testing::Test {
protected:
    // Members are initialized in declaration order; protocol holds table and state and captures
    // this, so it must stay declared after them.
    std::shared_ptr<SimulatedHidPlatform> simulated = std::make_shared<SimulatedHidPlatform>();
    std::shared_ptr<RecordingPlatform> recording = std::make_shared<RecordingPlatform>(simulated);
    DeviceTable table{recording};
    MonitorState state;
    std::vector<std::string> messages;
    std::vector<std::chrono::milliseconds> pauses;
    ThermometerProtocol protocol{
        table, state, [this](const std::string& text) { messages.push_back(text); },
        [this](std::chrono::milliseconds pause) { pauses.push_back(pause); }};

    // Asserts that exactly one device is listed, so a test calls it once, on a simulator with no
    // thermometers yet. A failed assertion returns only from this helper, not from the test.
    void Attach(std::vector<SimulatedReading> readings = {}) {
        simulated->AddThermometer(std::move(readings));
        ASSERT_EQ(table.HidEnumerateDevices(), 1);
        table.HidSelectDevice(0);
    }
};

TEST_F(ThermometerProtocolTest, TheTemperatureExchangeOnTheWire) {
    Attach(ParseSimulatedReadings("-25"));
    EXPECT_EQ(protocol.ReadTemperature(true), -25.0);
    // Exactly one 500 ms pause, between sending the command and asking for the answer.
    EXPECT_THAT(pauses, ::testing::ElementsAre(500ms));

    const auto transfers = recording->Transfers();
    // 35 transfers: the write header, the command report, 31 zero reports (indices 2 to 32), the
    // read header, and one 257-byte feature request.
    ASSERT_EQ(transfers.size(), 35u);
    const std::vector<std::uint8_t> writeHeader{0x00, 0x0A, 0x0B, 0x0C, 0x0D,
                                                0x00, 0x00, 0x02, 0x00};
    const std::vector<std::uint8_t> command{0x00, 0x54, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> zeros(9, 0);
    const std::vector<std::uint8_t> readHeader{0x00, 0x0A, 0x0B, 0x0C, 0x0D,
                                               0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(transfers[0].bytes, writeHeader);
    EXPECT_EQ(transfers[1].bytes, command);
    for (std::size_t index = 2; index <= 32; ++index) {
        EXPECT_EQ(transfers[index].bytes, zeros) << index;
    }
    EXPECT_EQ(transfers[33].bytes, readHeader);
    EXPECT_EQ(transfers[34].kind, Transfer::Kind::featureRequest);
    ASSERT_EQ(transfers[34].bytes.size(), 257u);
    // -25 times 16 is -400, whose twelve-bit form 0xE70 splits into 0xE7 and 0x00.
    EXPECT_EQ(transfers[34].bytes[1], 0xE7);
    EXPECT_EQ(transfers[34].bytes[2], 0x00);
}

TEST_F(ThermometerProtocolTest, ReadingsAndSentinels) {
    auto fixed = std::make_shared<FixedAnswerPlatform>();
    // Swapped in before any enumeration, so nothing is selected for the first read.
    table.SetPlatform(fixed);
    EXPECT_EQ(protocol.ReadTemperature(true), TEMP_WRITE_FAILED); // nothing selected
    // With no device selected, the read fails before any pause.
    EXPECT_THAT(pauses, ::testing::IsEmpty());

    ASSERT_EQ(table.HidEnumerateDevices(), 1);
    table.HidSelectDevice(0);
    // An all-zero answer is TEMP_NO_DATA, yet 0x00 0x08 decodes to 0.0; the two differ only in the
    // low nibble the decoder drops.
    const std::pair<std::array<std::uint8_t, 2>, double> answers[] = {
        {{0x00, 0x00}, TEMP_NO_DATA}, {{0x00, 0x08}, 0.0},    {{0x9C, 0x00}, -100.0},
        {{0x19, 0x10}, 25.0625},      {{0x80, 0x00}, -128.0},
    };
    for (const auto& [bytes, expected] : answers) {
        fixed->b0 = bytes[0];
        fixed->b1 = bytes[1];
        EXPECT_EQ(protocol.ReadTemperature(false), expected);
    }
}

TEST_F(ThermometerProtocolTest, AFailedAnswerReadCostsThePauseAndGivesReadFailed) {
    Attach();
    simulated->SetFailFeatureReads(0, true);
    EXPECT_EQ(protocol.ReadTemperature(true), TEMP_READ_FAILED);
    EXPECT_THAT(pauses, ::testing::ElementsAre(500ms));
    // A failed write ends the read before the pause, so the pause count stays at one.
    simulated->SetFailWrites(0, true);
    EXPECT_EQ(protocol.ReadTemperature(true), TEMP_WRITE_FAILED);
    EXPECT_EQ(pauses.size(), 1u);
}

TEST_F(ThermometerProtocolTest, SelectionAndConfigurationCommandsReachTheDevice) {
    // Before any device is attached the command has nowhere to go and reports failure.
    EXPECT_FALSE(protocol.SendSelectionCommand(true));
    Attach();
    EXPECT_TRUE(protocol.SendSelectionCommand(true));
    EXPECT_TRUE(protocol.SendSelectionCommand(false));
    EXPECT_TRUE(protocol.WriteConfiguration('X', 21, 5, 9, 5));
    std::array<std::uint8_t, 6> bytes{};
    EXPECT_TRUE(
        protocol.ReadConfiguration(bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]));
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 6>{0, 'X', 21, 5, 9, 5}));
    // Each call reaches the device as one command letter, in call order.
    EXPECT_THAT(simulated->Commands(0), ::testing::ElementsAre('C', 'D', 'W', 'R'));

    simulated->SetFailWrites(0, true);
    EXPECT_FALSE(protocol.WriteConfiguration('X', 20, 0, 20, 0));
}

TEST_F(ThermometerProtocolTest, TheDeviceCheckTakesCalibrationsOnlyFromPlausibleBytes) {
    struct Case {
        std::uint8_t whole;
        std::uint8_t tenths;
        double calibration; // as read, when taken
        double tolerance;   // 0 where the sum is exact
        bool taken;
    };
    // Calibration is whole + tenths/10 - 20. The boundary cases show whole values of 10 and 29
    // with a one-digit tenths being taken. Whole values of 9 and 30, and tenths of 10 or 255,
    // leave the preset offsets untouched.
    const Case cases[] = {
        {20, 0, 0.0, 0.0, true},   {10, 0, -10.0, 0.0, true},
        {29, 9, 9.9, 1e-12, true}, // 29 + 0.9 - 20 in double precision
        {9, 5, 0.0, 0.0, false},   // -10.5 as the settings page writes it
        {30, 0, 0.0, 0.0, false},  {29, 255, 0.0, 0.0, false}, // tenths are one digit: no +34.5
        {20, 10, 0.0, 0.0, false},
    };
    Attach();
    for (const Case& example : cases) {
        SCOPED_TRACE(::testing::Message() << int(example.whole) << '/' << int(example.tenths));
        // Preset each round, so a rejected case shows up as these values surviving unchanged.
        state.innerCalibration = 1.25;
        state.outerCalibration = -2.5;
        ASSERT_TRUE(protocol.WriteConfiguration('X', example.whole, example.tenths, example.whole,
                                                example.tenths));
        protocol.CheckDeviceType();
        EXPECT_EQ(state.deviceConfig,
                  (std::array<std::uint8_t, 6>{0, 'X', example.whole, example.tenths, example.whole,
                                               example.tenths}));
        EXPECT_NEAR(state.innerCalibration, example.taken ? example.calibration : 1.25,
                    example.tolerance);
        EXPECT_NEAR(state.outerCalibration, example.taken ? example.calibration : -2.5,
                    example.tolerance);
    }
    EXPECT_THAT(messages, ::testing::IsEmpty());
}

TEST_F(ThermometerProtocolTest, AnotherTypeCodeOrAFailedReadWarnsOncePerCheck) {
    protocol.CheckDeviceType(); // nothing listed: nothing happens
    EXPECT_THAT(messages, ::testing::IsEmpty());
    EXPECT_THAT(pauses, ::testing::IsEmpty());

    Attach();
    // A type code of 'Y' draws the warning, yet the bytes read are still stored.
    simulated->SetTypeCode(0, 'Y');
    protocol.CheckDeviceType();
    EXPECT_THAT(messages, ::testing::ElementsAre("The device type maybe is not HidKelvo"));
    EXPECT_EQ(state.deviceConfig[1], 'Y');
    EXPECT_EQ(state.innerCalibration, 0.0);

    messages.clear();
    // Preset so the check below can show that a failed read leaves the offsets alone.
    state.innerCalibration = 3.5;
    simulated->SetFailFeatureReads(0, true);
    protocol.CheckDeviceType();
    EXPECT_THAT(messages, ::testing::ElementsAre("The device type maybe is not HidKelvo"));
    // On a failed read the stored configuration becomes 'R' followed by zeros, not the device's
    // bytes.
    EXPECT_EQ(state.deviceConfig, (std::array<std::uint8_t, 6>{'R', 0, 0, 0, 0, 0}));
    EXPECT_EQ(state.innerCalibration, 3.5);
}

// The offsets are the thermometer's own: another one starts from 0.0, and
// one whose bytes hold none keeps 0.0, not the first one's offsets.
TEST_F(ThermometerProtocolTest, AnotherThermometerStartsFromZeroOffsetsTheSameKeepsItsOwn) {
    simulated->AddThermometer();
    simulated->AddThermometer();
    ASSERT_EQ(table.HidEnumerateDevices(), 2);
    table.HidSelectDevice(0);
    // 25/0 and 22/5 give 25 - 20 = 5.0 and 22.5 - 20 = 2.5.
    ASSERT_TRUE(protocol.WriteConfiguration('X', 25, 0, 22, 5));
    protocol.CheckDeviceType();
    EXPECT_EQ(state.innerCalibration, 5.0);
    EXPECT_EQ(state.outerCalibration, 2.5);

    table.HidSelectDevice(1);
    ASSERT_TRUE(protocol.WriteConfiguration('X', 0, 0, 0, 0)); // holds no offsets
    protocol.CheckDeviceType();
    EXPECT_EQ(state.innerCalibration, 0.0) << "the first thermometer's offset carried over";
    EXPECT_EQ(state.outerCalibration, 0.0);

    // The same thermometer again, now answering nothing: its offsets stay.
    state.innerCalibration = 1.5;
    simulated->SetFailFeatureReads(1, true);
    protocol.CheckDeviceType();
    EXPECT_EQ(state.innerCalibration, 1.5);
    // CheckedThermometer still names sim-2, the thermometer whose offsets were kept.
    EXPECT_EQ(protocol.CheckedThermometer(), "sim-2");
}

TEST_F(ThermometerProtocolTest, ReadingOnAWorkerWhileTheDeviceComesAndGoes) {
    Attach(ParseSimulatedReadings("21.5"));
    std::atomic<bool> stop = false;
    std::atomic<int> readings = 0;
    std::thread worker([&] {
        // Its own protocol object on the worker, sharing table and state with the main thread's
        // enumerations.
        ThermometerProtocol workerProtocol(table, state, nullptr, [](std::chrono::milliseconds) {});
        while (!stop) {
            const double value = workerProtocol.ReadTemperature(true);
            // While the device comes and goes, a read may fail at either step but must never yield
            // another temperature.
            EXPECT_TRUE(value == 21.5 || value == TEMP_WRITE_FAILED || value == TEMP_READ_FAILED)
                << value;
            readings += value == 21.5 ? 1 : 0;
        }
    });
    // Each round ends replugged and enumerated, so after the loop the worker can succeed.
    for (int round = 0; round < 100; ++round) {
        simulated->Unplug(0);
        table.HidEnumerateDevices();
        simulated->Replug(0);
        table.HidEnumerateDevices();
    }
    // The worker reads on until it has read once with the device in place;
    // a fault that keeps every read failing ends at the deadline instead.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (readings == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    stop = true;
    worker.join();
    EXPECT_GT(readings, 0) << "no reading succeeded while the device was in place";
}

TEST_F(ThermometerProtocolTest, TwoThreadsTakeTurnsForWholeExchanges) {
    // Both read with a real pause, the window in which another command could
    // slip in. The device answers 1, 2, 3, ... once each: every answer must
    // reach the one who asked for it, none twice and none lost.
    constexpr int readsPerThread = 15;
    std::string readings;
    for (int value = 1; value <= 2 * readsPerThread; ++value) {
        readings += std::to_string(value) + ",";
    }
    Attach(ParseSimulatedReadings(readings));
    std::vector<double> values[2];
    // Each thread has its own MonitorState and protocol; only the table and the simulated device
    // are shared.
    auto reader = [this](std::vector<double>& read) {
        MonitorState own;
        ThermometerProtocol threadProtocol(table, own, nullptr, [](std::chrono::milliseconds) {
            std::this_thread::sleep_for(2ms);
        });
        for (int count = 0; count < readsPerThread; ++count) {
            read.push_back(threadProtocol.ReadTemperature(true));
        }
    };
    std::thread first(reader, std::ref(values[0]));
    std::thread second(reader, std::ref(values[1]));
    first.join();
    second.join();
    std::vector<double> all = values[0];
    all.insert(all.end(), values[1].begin(), values[1].end());
    // Sorted, the 30 values must be exactly 1 to 30; a lost or duplicated answer would break the
    // match.
    std::sort(all.begin(), all.end());
    std::vector<double> expected;
    for (int value = 1; value <= 2 * readsPerThread; ++value) {
        expected.push_back(value);
    }
    EXPECT_EQ(all, expected);
    // Reports from two exchanges mixed together would show up as malformed frames.
    EXPECT_EQ(simulated->MalformedFrames(0), 0);
}

TEST_F(ThermometerProtocolTest, AnExchangeStaysWithTheThermometerItBeganOn) {
    simulated->AddThermometer(ParseSimulatedReadings("30"));
    simulated->AddThermometer(ParseSimulatedReadings("40"));
    ASSERT_EQ(table.HidEnumerateDevices(), 2);
    table.HidSelectDevice(0);
    ThermometerProtocol switching(table, state, nullptr,
                                  [this](std::chrono::milliseconds) { table.HidSelectDevice(1); });
    EXPECT_EQ(switching.ReadTemperature(true), 30.0);
    // The answer still comes from thermometer 0, and thermometer 1 saw no partial exchange.
    EXPECT_EQ(simulated->MalformedFrames(1), 0);
    // The selection change does take effect for the next exchange.
    EXPECT_EQ(protocol.ReadTemperature(true), 40.0);
}

} // namespace
} // namespace kelvo
