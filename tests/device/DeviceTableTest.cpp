/*
 * Tests DeviceTable on a SimulatedHidPlatform wrapped in a RecordingPlatform, which the tests read
 * back for transfers, call counts, open handles and bad closes. Each test adds simulated
 * thermometers, often unplugs, replugs or fails them, lists them with HidEnumerateDevices or
 * HidRefreshDevices, and then checks the slots, the selection and the bytes that reached the
 * platform. The framing tests rebuild the expected reports from the header layout and the report
 * length, so a change to either shows as a payload mismatch.
 */
#include "monitor/device/DeviceTable.h"
#include "monitor/device/SimulatedHidPlatform.h"
#include "monitor/device/TransferHeader.h"
#include "tests/device/RecordingPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace kelvo {
namespace {

using test::RecordingPlatform;
using Transfer = RecordingPlatform::Transfer;

class DeviceTableTest : public ::testing::Test {
protected:
    // Declaration order matters: recording wraps simulated and table is built on recording, so
    // every platform call the table makes passes the recorder before it reaches the simulation.
    std::shared_ptr<SimulatedHidPlatform> simulated = std::make_shared<SimulatedHidPlatform>();
    std::shared_ptr<RecordingPlatform> recording = std::make_shared<RecordingPlatform>(simulated);
    DeviceTable table{recording};

    // Every payload byte of the output reports recorded so far, in order.
    std::vector<std::uint8_t> Payload() const {
        std::vector<std::uint8_t> payload;
        // Feature requests are skipped, so only what was written to the thermometers counts.
        for (const Transfer& transfer : recording->Transfers()) {
            if (transfer.kind == Transfer::Kind::outputReport) {
                // Byte 0 of each output report is the report ID (FramingTest checks it is 0), so
                // only the bytes after it are payload.
                payload.insert(payload.end(), transfer.bytes.begin() + 1, transfer.bytes.end());
            }
        }
        return payload;
    }
};

// With nothing listed, every transfer must fail with 0 before it calls the platform, whether the
// index is negative, at either end of the slots or one past them.
TEST_F(DeviceTableTest, WithoutThermometersEveryTransferFailsWithoutTouchingThePlatform) {
    EXPECT_EQ(table.HidEnumerateDevices(), 0);
    for (int index = 0; index < DeviceTable::slotCount; ++index) {
        EXPECT_EQ(table.Slot(index).parentInstance, noDeviceInstance);
        EXPECT_FALSE(table.Slot(index).inUse);
    }
    // Taken after enumeration, so that only calls made by the transfers below would change the
    // count.
    const int callsAfterEnumeration = recording->CallCount();
    std::uint8_t buffer[256] = {};
    for (const int selected : {-1, 0, 31, 32}) {
        // Selection hands back the index it was given, even one that addresses no slot.
        EXPECT_EQ(table.HidSelectDevice(selected), selected);
        EXPECT_EQ(table.HidWriteSelected(buffer, 0, 256), 0);
        EXPECT_EQ(table.HidReadSelected(buffer, 0, 256), 0);
        EXPECT_EQ(table.HidWriteDevice(selected, buffer, 0, 256), 0);
        EXPECT_EQ(table.HidReadDevice(selected, buffer, 0, 256), 0);
        EXPECT_EQ(table.HidIsDeviceReady(selected), 0);
    }
    EXPECT_EQ(recording->CallCount(), callsAfterEnumeration);
}

// The parameter is true when the thermometer lists its command interface before its other one.
class InterfaceOrderTest : public DeviceTableTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InterfaceOrderTest, OneThermometerTakesOneSlotThroughItsCommandInterface) {
    simulated->AddThermometer();
    simulated->SetCommandInterfaceFirst(0, GetParam());
    EXPECT_EQ(table.HidEnumerateDevices(), 1);
    const DeviceSlot slot = table.Slot(0);
    EXPECT_TRUE(slot.inUse);
    EXPECT_NE(slot.parentInstance, noDeviceInstance);
    EXPECT_TRUE(slot.cmdInterface.isOpen);
    EXPECT_EQ(slot.cmdInterface.caps.usage, commandUsage);
    EXPECT_EQ(slot.cmdInterface.devicePath, "simulated:0:command");
    EXPECT_EQ(slot.cmdInterface.outputReport.size(), 9u);
    EXPECT_EQ(table.Slot(1).parentInstance, noDeviceInstance);
    EXPECT_EQ(table.DeviceCount(), 1);
    // The other interface is either skipped unopened or opened, refused and
    // closed again; only the command interface stays open.
    EXPECT_EQ(recording->OpenHandles().size(), 1u);
    // Command first: only the command interface is opened. Command last: the other interface is
    // opened first, refused and closed, which gives 2 opens and 1 open handle.
    EXPECT_EQ(recording->OpenCount(), GetParam() ? 1 : 2);
    EXPECT_THAT(recording->BadCloses(), ::testing::IsEmpty());
}

// Names the two instances after the interface order, so a failure says which order broke.
INSTANTIATE_TEST_SUITE_P(CommandFirstOrLast, InterfaceOrderTest, ::testing::Bool(),
                         [](const auto& info) {
                             return info.param ? "CommandFirst" : "CommandLast";
                         });

// Slots follow the order in which thermometers are listed, not the order of a thermometer's own
// interfaces; thermometer 1 lists its command interface last and still takes slot 1.
TEST_F(DeviceTableTest, ThermometersTakeSlotsInListingOrderAndDeviceNumbersAddressThem) {
    simulated->AddThermometer();
    simulated->AddThermometer();
    simulated->SetCommandInterfaceFirst(1, false);
    ASSERT_EQ(table.HidEnumerateDevices(), 2);
    EXPECT_EQ(table.Slot(0).cmdInterface.devicePath, "simulated:0:command");
    EXPECT_EQ(table.Slot(1).cmdInterface.devicePath, "simulated:1:command");
    EXPECT_NE(table.Slot(0).parentInstance, table.Slot(1).parentInstance);

    const std::uint8_t c[1] = {'C'};
    const std::uint8_t d[1] = {'D'};
    // A write returns 1 on success; 'C' goes to device 0 and 'D' to device 1.
    EXPECT_EQ(table.HidWriteDevice(0, c, 0, 1), 1);
    EXPECT_EQ(table.HidWriteDevice(1, d, 0, 1), 1);
    table.HidSelectDevice(1);
    // After selecting 1, a selected write must reach the same thermometer as HidWriteDevice(1), so
    // thermometer 1 receives 'D' and then 'C'.
    EXPECT_EQ(table.HidWriteSelected(c, 0, 1), 1);
    EXPECT_THAT(simulated->Commands(0), ::testing::ElementsAre('C'));
    EXPECT_THAT(simulated->Commands(1), ::testing::ElementsAre('D', 'C'));
}

TEST_F(DeviceTableTest, AThirtyThirdThermometerFindsNoSlot) {
    // 33 thermometers for 32 filled slots: the last one must be turned away.
    for (int number = 0; number < 33; ++number) {
        simulated->AddThermometer();
    }
    EXPECT_EQ(table.HidEnumerateDevices(), 32);
    EXPECT_EQ(table.Slot(31).cmdInterface.devicePath, "simulated:31:command");
    // One open per filled slot: the 33rd thermometer is never opened.
    EXPECT_EQ(recording->OpenCount(), 32);
}

TEST_F(DeviceTableTest, ReEnumerationClosesEveryOldHandleExactlyOnce) {
    simulated->AddThermometer();
    simulated->AddThermometer();
    // A command interface listed last adds an open that is refused, so the closing of a refused
    // handle is checked as well.
    simulated->SetCommandInterfaceFirst(0, false); // one refused open as well
    ASSERT_EQ(table.HidEnumerateDevices(), 2);
    // The handles of the first listing; none of them may still be open after the second.
    const std::set<HidHandle> first = recording->OpenHandles();
    ASSERT_EQ(first.size(), 2u);

    table.HidSelectDevice(1);
    ASSERT_EQ(table.HidEnumerateDevices(), 2);
    const std::set<HidHandle> second = recording->OpenHandles();
    EXPECT_EQ(second.size(), 2u);
    for (const HidHandle handle : first) {
        EXPECT_EQ(second.count(handle), 0u);
    }
    EXPECT_EQ(table.SelectedIndex(), 1); // enumeration leaves the selection alone

    // Dropping the platform must close every handle, and enumeration must then find nothing.
    table.SetPlatform(nullptr);
    EXPECT_THAT(recording->OpenHandles(), ::testing::IsEmpty());
    EXPECT_THAT(recording->BadCloses(), ::testing::IsEmpty());
    EXPECT_EQ(table.HidEnumerateDevices(), 0);
}

// Read while they are listed again: the ones still there keep their slot
// and handle, a pulled-out one (or one whose transfers failed) frees its
// slot, and a new one takes the first free slot.
TEST_F(DeviceTableTest, ARefreshTouchesOnlyTheThermometersThatCameOrWent) {
    // Four thermometers fill slots 0 to 3, and slot 2 is selected so the test can check that a
    // refresh leaves the selection and its handle alone.
    for (int number = 0; number < 4; ++number) {
        simulated->AddThermometer();
    }
    ASSERT_EQ(table.HidEnumerateDevices(), 4);
    table.HidSelectDevice(2);
    const HidHandle kept = table.Slot(2).cmdInterface.handle;

    simulated->Unplug(1);
    // A refresh returns the slots it filled; an unplug alone fills none, and the freed slot
    // reports an empty port.
    EXPECT_THAT(table.HidRefreshDevices(), ::testing::IsEmpty());
    EXPECT_EQ(table.DeviceCount(), 3);
    EXPECT_EQ(table.DevicePort(1), "");
    EXPECT_EQ(table.Slot(2).cmdInterface.handle, kept);
    EXPECT_EQ(table.SelectedIndex(), 2);

    const int fifth = simulated->AddThermometer();
    // The new thermometer takes slot 1, the first free one. Its port is "sim-" plus its number
    // plus one: number 4 gives "sim-5".
    EXPECT_THAT(table.HidRefreshDevices(), ::testing::ElementsAre(1));
    EXPECT_EQ(table.DevicePort(1), "sim-" + std::to_string(fifth + 1));
    EXPECT_EQ(table.DeviceCount(), 4);

    // Pulled out and back between two refreshes: its old handle is dead, and
    // only its failed transfers tell.
    simulated->Unplug(3);
    simulated->Replug(3);
    const HidHandle dead = table.Slot(3).cmdInterface.handle;
    // Slot 3 is named as the one whose transfers failed: it is reopened in the same slot with a
    // new handle and its port "sim-4".
    EXPECT_THAT(table.HidRefreshDevices({3}), ::testing::ElementsAre(3));
    EXPECT_NE(table.Slot(3).cmdInterface.handle, dead);
    EXPECT_EQ(table.DevicePort(3), "sim-4");
    EXPECT_EQ(table.Slot(2).cmdInterface.handle, kept);
    // Four open handles after the reopen, so the dead handle was closed and not leaked.
    EXPECT_EQ(recording->OpenHandles().size(), 4u);
    EXPECT_THAT(recording->BadCloses(), ::testing::IsEmpty());

    // The selected one pulled out: its slot stays empty, so that the window
    // finds it gone instead of reading a newcomer in its place.
    simulated->Unplug(2);
    simulated->AddThermometer();
    // Slot 2 is free but selected, so the newcomer takes slot 4 and slot 2 stays empty.
    EXPECT_THAT(table.HidRefreshDevices(), ::testing::ElementsAre(4));
    EXPECT_EQ(table.DevicePort(2), "");
    EXPECT_EQ(table.HidIsDeviceReady(2), 0);
}

// One framing case: the report length, the bytes written and how many reports that takes.
struct FramingCase {
    std::uint16_t reportLength;
    int length;
    std::size_t reports; // header included
};

class FramingTest : public DeviceTableTest, public ::testing::WithParamInterface<FramingCase> {};

// Expected counts: with 9-byte reports each carries 8 payload bytes, so the 8-byte header takes 1
// report and 256 data bytes take 32, giving 33. With 2-byte reports the header takes 8 and 3 data
// bytes take 3, giving 11. With 5-byte reports the header takes 2 and 300 bytes take 75, giving
// 77.
TEST_P(FramingTest, AWriteFillsWholeReportsWithTheHeaderThenTheDataThenZeros) {
    const FramingCase framing = GetParam();
    simulated->AddThermometer();
    simulated->SetOutputReportLength(0, framing.reportLength);
    ASSERT_EQ(table.HidEnumerateDevices(), 1);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(framing.length));
    for (std::size_t index = 0; index < data.size(); ++index) {
        // Data bytes count up from 1, so an out-of-place byte or a gap is visible in the payload.
        data[index] = static_cast<std::uint8_t>(index + 1);
    }
    // 0x42 is passed as the third argument, and the expected header carries it in its fifth byte.
    ASSERT_EQ(table.HidWriteDevice(0, data.data(), 0x42, framing.length), 1);

    const auto transfers = recording->Transfers();
    ASSERT_EQ(transfers.size(), framing.reports);
    for (const Transfer& transfer : transfers) {
        EXPECT_EQ(transfer.bytes.size(), framing.reportLength);
        // Every report, the header's included, is a full report that opens with report ID 0.
        EXPECT_EQ(transfer.bytes[0], 0); // report ID
    }
    // The header has a report of its own, and so does the data.
    const std::size_t payloadPerReport = framing.reportLength - 1u;
    // Ceiling division: how many payload-sized reports the 8-byte header fills.
    const std::size_t headerReports = (8 + payloadPerReport - 1) / payloadPerReport;
    std::vector<std::uint8_t> expected{
        0x0A, 0x0B, 0x0C, 0x0D, 0x42, static_cast<std::uint8_t>(framing.length & 0xFF), 2, 0};
    // The header's last report is padded with zeros before the data starts in a fresh report.
    expected.resize(headerReports * payloadPerReport, 0);
    expected.insert(expected.end(), data.begin(), data.end());
    // The last data report is padded with zeros up to whole reports.
    expected.resize(framing.reports * payloadPerReport, 0);
    EXPECT_EQ(Payload(), expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, FramingTest,
                         ::testing::Values(FramingCase{9, 256, 33}, FramingCase{9, 0, 1},
                                           FramingCase{9, 10, 3}, FramingCase{65, 256, 5},
                                           FramingCase{2, 3, 11}, FramingCase{5, 300, 77}),
                         [](const auto& info) {
                             return "Report" + std::to_string(info.param.reportLength) + "Write" +
                                    std::to_string(info.param.length);
                         });

TEST_F(DeviceTableTest, AReadSendsItsHeaderAndRequestsOneFeatureReportOfLengthPlusOne) {
    // The thermometer is given a reading, so the read below has an answer to return.
    simulated->AddThermometer(ParseSimulatedReadings("25.0625"));
    ASSERT_EQ(table.HidEnumerateDevices(), 1);
    const std::uint8_t command[1] = {'T'};
    ASSERT_EQ(table.HidWriteDevice(0, command, 0, 1), 1);
    // Forgets the write's transfers, so only the read's own are counted.
    recording->ClearTransfers();

    std::vector<std::uint8_t> answer(256, 0xEE);
    ASSERT_EQ(table.HidReadDevice(0, answer.data(), 0, 256), 1);
    const auto transfers = recording->Transfers();
    ASSERT_EQ(transfers.size(), 2u);
    // The read first sends its 8-byte header in a single 9-byte report with report ID 0, length
    // byte 0 for 256 and 1 where a write has 2.
    EXPECT_EQ(transfers[0].bytes,
              (std::vector<std::uint8_t>{0, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 1, 0}));
    EXPECT_EQ(transfers[1].kind, Transfer::Kind::featureRequest);
    // The feature request is one byte longer than the 256 asked for, which leaves room for the
    // report ID.
    ASSERT_EQ(transfers[1].bytes.size(), 257u);
    std::vector<std::uint8_t> expected(256, 0);
    expected[0] = 0x19;
    expected[1] = 0x10;
    // Not one 0xEE is left: the answer is written over all 256 bytes of the caller's buffer.
    EXPECT_EQ(answer, expected);
}

TEST_F(DeviceTableTest, AReportTooShortForPayloadFailsTheTransferBeforeSendingAnything) {
    // A report of 0 or 1 bytes has no room for payload once the report ID is taken, so every
    // transfer has to fail without a single platform call.
    for (const std::uint16_t reportLength : {0, 1}) {
        SCOPED_TRACE(reportLength);
        // Each pass gets a fresh platform that starts with one thermometer (enumeration finds 1),
        // installed through SetPlatform so the table drops its old handles.
        simulated = std::make_shared<SimulatedHidPlatform>(1);
        simulated->SetOutputReportLength(0, reportLength);
        recording = std::make_shared<RecordingPlatform>(simulated);
        table.SetPlatform(recording);
        ASSERT_EQ(table.HidEnumerateDevices(), 1);
        const int calls = recording->CallCount();
        std::uint8_t buffer[256] = {};
        EXPECT_EQ(table.HidWriteDevice(0, buffer, 0, 256), 0);
        // Even a zero-length write fails, since its header still needs a payload byte.
        EXPECT_EQ(table.HidWriteDevice(0, buffer, 0, 0), 0);
        EXPECT_EQ(table.HidReadDevice(0, buffer, 0, 256), 0);
        EXPECT_EQ(recording->CallCount(), calls);
    }
}

TEST_F(DeviceTableTest, FailedTransfersReportFailureAndLeaveTheCallersBufferAlone) {
    simulated->AddThermometer();
    ASSERT_EQ(table.HidEnumerateDevices(), 1);
    table.HidSelectDevice(0);
    std::vector<std::uint8_t> buffer(256, 0xAA);
    const std::uint8_t command[256] = {'T'};
    ASSERT_EQ(table.HidWriteSelected(command, 0, 256), 1);

    // A failed feature read must return 0 and leave the 0xAA bytes untouched.
    simulated->SetFailFeatureReads(0, true);
    EXPECT_EQ(table.HidReadSelected(buffer.data(), 0, 256), 0);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(256, 0xAA));
    // A negative length fails as well.
    EXPECT_EQ(table.HidReadSelected(buffer.data(), 0, -1), 0);

    simulated->SetFailWrites(0, true);
    // Once writes fail, a read fails too, since its header can no longer be sent.
    EXPECT_EQ(table.HidWriteSelected(command, 0, 256), 0);
    EXPECT_EQ(table.HidReadSelected(buffer.data(), 0, 256), 0);

    // An unplugged thermometer keeps its slot until the next enumeration,
    // but its transfers fail.
    simulated->SetFailWrites(0, false);
    simulated->SetFailFeatureReads(0, false);
    simulated->Unplug(0);
    // The slot still counts as ready until enumeration notices the unplug; only its transfers
    // fail.
    EXPECT_EQ(table.HidIsDeviceReady(0), 1);
    EXPECT_EQ(table.HidWriteSelected(command, 0, 256), 0);
    EXPECT_EQ(table.HidEnumerateDevices(), 0);
    EXPECT_EQ(table.HidIsDeviceReady(0), 0);
}

// A worker thread keeps writing to and reading from the selected thermometer while the main thread
// unplugs, replugs, re-enumerates and reselects. Passing needs no crash, a clean join, and every
// handle closed once, with no bad close.
TEST_F(DeviceTableTest, TransfersOnOneThreadAndEnumerationOnAnotherDoNotRace) {
    simulated->AddThermometer();
    simulated->AddThermometer();
    ASSERT_EQ(table.HidEnumerateDevices(), 2);
    table.HidSelectDevice(0);
    // Atomic, since the worker reads it while the main thread sets it.
    std::atomic<bool> stop = false;
    std::thread worker([&] {
        const std::uint8_t command[256] = {'T'};
        std::uint8_t answer[256];
        while (!stop) {
            if (table.HidWriteSelected(command, 0, 256) == 1) {
                // A read is tried only after its write succeeded, as ThermometerProtocol pairs
                // them.
                table.HidReadSelected(answer, 0, 256);
            }
        }
    });
    for (int round = 0; round < 200; ++round) {
        // round % 2 alternates between the two thermometers.
        simulated->Unplug(round % 2);
        table.HidEnumerateDevices();
        simulated->Replug(round % 2);
        table.HidEnumerateDevices();
        // round % 3 - 1 cycles through -1, 0 and 1, so the worker also meets an invalid selection.
        table.HidSelectDevice(round % 3 - 1);
    }
    stop = true;
    worker.join();
    // Closes every handle before the recorder is checked.
    table.SetPlatform(nullptr);
    EXPECT_THAT(recording->OpenHandles(), ::testing::IsEmpty());
    EXPECT_THAT(recording->BadCloses(), ::testing::IsEmpty());
}

} // namespace
} // namespace kelvo
