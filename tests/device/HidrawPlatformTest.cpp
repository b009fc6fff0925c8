/*
 * Tests HidrawPlatform in two ways. Listing runs against a fake sysfs and /dev tree from
 * HidrawTree. The end-to-end tests serve the nodes through FakeHidrawServer and drive DeviceTable,
 * ThermometerProtocol, FleetPass and FleetMonitor across them. The fixture builds the tree and the
 * server in SetUp and must close every handle before the server unmounts, which TearDown does in
 * that order. Simulated thermometers sit behind the command nodes only, so the other interfaces
 * stall any feature request.
 */
#include "monitor/device/HidrawPlatform.h"
#include "monitor/core/MonitorMetrics.h"
#include "monitor/device/ThermometerProtocol.h"
#include "monitor/fleet/FleetMonitor.h"
#include "monitor/fleet/FleetPass.h"
#include "tests/device/FakeHidrawServer.h"
#include "tests/device/HidrawTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::commandDescriptor;
using test::FakeHidrawNode;
using test::FakeHidrawServer;
using test::HidrawTree;
using test::keyboardDescriptor;
using test::keyboardId;
using test::otherDescriptor;
using test::thermometerId;

// Nodes are listed in numeric order (hidraw10 comes after hidraw3), the keyboard and the directory
// that is not a node are left out, and both interfaces of one USB device share a grandparent and a
// port.
TEST(HidrawPlatformTest, ListsThermometerNodesInNumberOrderAndPairsThemByTheirUsbDevice) {
    HidrawTree tree;
    tree.AddNode("hidraw10", "1-1.4", 0, thermometerId);
    tree.AddNode("hidraw2", "1-1", 1, thermometerId);
    tree.AddNode("hidraw1", "1-1", 0, thermometerId);
    tree.AddNode("hidraw3", "1-1.4", 1, thermometerId);
    tree.AddNode("hidraw5", "1-3", 0, keyboardId);
    fs::create_directory(tree.Sys() / "class" / "hidraw" / "notanode");
    HidrawPlatform platform(tree.Sys(), tree.Dev());

    std::vector<HidInterfaceEntry> interfaces;
    ASSERT_TRUE(platform.ListInterfaces(interfaces));
    ASSERT_EQ(interfaces.size(), 4u);
    const std::string dev = tree.Dev().string();
    EXPECT_EQ(interfaces[0].path, dev + "/hidraw1");
    EXPECT_EQ(interfaces[1].path, dev + "/hidraw2");
    EXPECT_EQ(interfaces[2].path, dev + "/hidraw3");
    EXPECT_EQ(interfaces[3].path, dev + "/hidraw10");
    EXPECT_EQ(interfaces[0].grandparent, interfaces[1].grandparent);
    EXPECT_EQ(interfaces[2].grandparent, interfaces[3].grandparent);
    EXPECT_NE(interfaces[0].grandparent, interfaces[2].grandparent);
    EXPECT_EQ(interfaces[0].port, "1-1");
    EXPECT_EQ(interfaces[3].port, "1-1.4");

    // A USB device keeps its identity from one listing to the next.
    std::vector<HidInterfaceEntry> again;
    tree.RemoveNode("hidraw1");
    ASSERT_TRUE(platform.ListInterfaces(again));
    ASSERT_EQ(again.size(), 3u);
    // After hidraw1 is removed, hidraw2 comes first and still has the grandparent it had before.
    EXPECT_EQ(again[0].grandparent, interfaces[1].grandparent);
}

// Plugged in again under new node names, a thermometer keeps its port while its path changes.
TEST(HidrawPlatformTest, AThermometerReplugedIntoTheSamePortKeepsItsPortUnderNewNodes) {
    HidrawTree tree;
    tree.AddNode("hidraw0", "3-2.1", 0, thermometerId);
    tree.AddNode("hidraw1", "3-2.1", 1, thermometerId);
    HidrawPlatform platform(tree.Sys(), tree.Dev());
    std::vector<HidInterfaceEntry> before;
    ASSERT_TRUE(platform.ListInterfaces(before));

    tree.RemoveNode("hidraw0");
    tree.RemoveNode("hidraw1");
    tree.AddNode("hidraw6", "3-2.1", 0, thermometerId);
    tree.AddNode("hidraw7", "3-2.1", 1, thermometerId);
    std::vector<HidInterfaceEntry> after;
    ASSERT_TRUE(platform.ListInterfaces(after));
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(before[1].port, "3-2.1");
    EXPECT_EQ(after[1].port, "3-2.1");
    EXPECT_NE(after[1].path, before[1].path);
}

TEST(HidrawPlatformTest, WithoutTheHidrawDriverThereIsNothingToFind) {
    HidrawTree tree;
    // Without class/hidraw there is nothing to list, and opening a node path gives
    // invalidHidHandle.
    fs::remove(tree.Sys() / "class" / "hidraw");
    DeviceTable table(std::make_shared<HidrawPlatform>(tree.Sys(), tree.Dev()));
    EXPECT_EQ(table.HidEnumerateDevices(), 0);
    HidrawPlatform platform(tree.Sys(), tree.Dev());
    EXPECT_EQ(platform.Open((tree.Dev() / "hidraw0").string()), invalidHidHandle);
}

class HidrawEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server needs /dev/fuse, so without it the end-to-end tests are skipped rather than
        // failed.
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            GTEST_SKIP() << "/dev/fuse is missing or not usable here, so no fake hidraw node "
                            "can be served; the hidraw back end is not tested end to end";
        }
        // Thermometer A lists its other interface first; B lists its command
        // interface last, after a keyboard's node.
        tree.AddNode("hidraw0", "1-1", 0, thermometerId);
        tree.AddNode("hidraw1", "1-1", 1, thermometerId);
        tree.AddNode("hidraw2", "1-3", 0, keyboardId);
        tree.AddNode("hidraw4", "1-2", 0, thermometerId);
        tree.AddNode("hidraw10", "1-2", 1, thermometerId);
        // A answers 25.0625; B answers -25 and then an error, which ReadTemperature reports as
        // -100.0.
        thermometerA = std::make_shared<SimulatedThermometer>(ParseSimulatedReadings("25.0625"));
        thermometerB = std::make_shared<SimulatedThermometer>(ParseSimulatedReadings("-25,err"));
        std::map<std::string, FakeHidrawNode> nodes;
        // The thermometer nodes share one vendor and product pair and the keyboard has its own;
        // only the command nodes have a device behind them.
        nodes["hidraw0"] = {otherDescriptor, 0x1130, 0x660C, nullptr};
        nodes["hidraw1"] = {commandDescriptor, 0x1130, 0x660C, thermometerA};
        nodes["hidraw2"] = {keyboardDescriptor, 0x046D, 0xC31C, nullptr};
        nodes["hidraw4"] = {otherDescriptor, 0x1130, 0x660C, nullptr};
        nodes["hidraw10"] = {commandDescriptor, 0x1130, 0x660C, thermometerB};
        // Served, but listed only once a test plugs a thermometer in under them.
        nodes["hidraw6"] = {otherDescriptor, 0x1130, 0x660C, nullptr};
        nodes["hidraw7"] = {commandDescriptor, 0x1130, 0x660C, thermometerA};
        // The server mounts on the tree's dev directory, so its files are the paths the platform
        // opens.
        server = std::make_unique<FakeHidrawServer>(tree.Dev(), std::move(nodes));
        ASSERT_EQ(server->Error(), "");
    }

    void TearDown() override {
        // Every handle must be closed before the server goes away.
        table.SetPlatform(nullptr);
        server.reset();
    }

    HidrawTree tree;
    std::shared_ptr<SimulatedThermometer> thermometerA;
    std::shared_ptr<SimulatedThermometer> thermometerB;
    std::unique_ptr<FakeHidrawServer> server;
    // Declared after tree, whose paths it needs; the protocol after it records messages and does
    // not sleep.
    DeviceTable table{std::make_shared<HidrawPlatform>(tree.Sys(), tree.Dev())};
    MonitorState state;
    std::vector<std::string> messages;
    ThermometerProtocol protocol{table, state,
                                 [this](const std::string& text) { messages.push_back(text); },
                                 [](std::chrono::milliseconds) {}};
};

TEST_F(HidrawEndToEndTest, FindsBothThermometersAndTalksToThemThroughTheDriverCalls) {
    ASSERT_EQ(table.HidEnumerateDevices(), 2);
    EXPECT_EQ(table.Slot(0).cmdInterface.devicePath, (tree.Dev() / "hidraw1").string());
    EXPECT_EQ(table.Slot(1).cmdInterface.devicePath, (tree.Dev() / "hidraw10").string());
    EXPECT_EQ(table.Slot(1).cmdInterface.caps.outputReportLength, 9);
    EXPECT_EQ(server->OpenFiles(), 2);
    // The keyboard is recognised without being opened, while the thermometer's other interface is
    // opened once and turned away.
    EXPECT_EQ(server->Opens("hidraw2"), 0) << "the keyboard's node is never opened";
    EXPECT_EQ(server->Opens("hidraw0"), 1) << "a thermometer's other interface is checked";

    table.HidSelectDevice(1);
    EXPECT_EQ(protocol.ReadTemperature(true), -25.0);
    EXPECT_EQ(protocol.ReadTemperature(true), -100.0);
    const auto writes = server->Writes("hidraw10");
    // Each ReadTemperature writes 34 reports of 9 bytes: a header and 32 data reports for the
    // 256-byte command, then the read's header, as writes[0], writes[1] and writes[33] show.
    ASSERT_EQ(writes.size(), 2 * 34u);
    EXPECT_EQ(writes[0], (std::vector<std::uint8_t>{0, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 2, 0}));
    EXPECT_EQ(writes[1], (std::vector<std::uint8_t>{0, 'T', 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(writes[33], (std::vector<std::uint8_t>{0, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 1, 0}));
    // One 257-byte feature request per reading, and none of them reach the other interface node.
    EXPECT_THAT(server->FeatureRequestLengths("hidraw10"), ::testing::ElementsAre(257, 257));
    EXPECT_THAT(server->Writes("hidraw4"), ::testing::IsEmpty());

    EXPECT_TRUE(protocol.WriteConfiguration('X', 21, 5, 18, 0));
    protocol.CheckDeviceType();
    // CheckDeviceType reads back the configuration just written and sets both calibrations, with
    // no message.
    EXPECT_EQ(state.innerCalibration, 1.5);
    EXPECT_EQ(state.outerCalibration, -2.0);
    EXPECT_THAT(messages, ::testing::IsEmpty());

    table.HidSelectDevice(0);
    EXPECT_EQ(protocol.ReadTemperature(true), 25.0625);
}

TEST_F(HidrawEndToEndTest, AnUnpluggedThermometerFailsItsTransfersAndIsNotFoundAgain) {
    ASSERT_EQ(table.HidEnumerateDevices(), 2);
    table.HidSelectDevice(0);
    // A gone node fails the write of the exchange; once it returns, the same slot reads again
    // without re-enumeration.
    server->SetGone("hidraw1", true);
    EXPECT_EQ(protocol.ReadTemperature(true), TEMP_WRITE_FAILED);
    server->SetGone("hidraw1", false);
    EXPECT_EQ(protocol.ReadTemperature(true), 25.0625);

    // Gone from both the tree and the server, A is not listed again and its handle is closed,
    // leaving one open file.
    tree.RemoveNode("hidraw0");
    tree.RemoveNode("hidraw1");
    server->SetGone("hidraw1", true);
    EXPECT_EQ(table.HidEnumerateDevices(), 1);
    EXPECT_EQ(table.Slot(0).cmdInterface.devicePath, (tree.Dev() / "hidraw10").string());
    EXPECT_EQ(server->OpenFiles(), 1);
    EXPECT_EQ(server->Opens("hidraw2"), 0);
}

// Two exchange_client processes read thermometer A at once, each pausing 20 ms before every
// answer. Zero malformed frames and exactly 24 feature requests show that the two programs never
// interleaved reports within one exchange.
TEST_F(HidrawEndToEndTest, TwoProgramsOnOneThermometerTakeTurnsWithoutAMalformedFrame) {
    constexpr int readsPerProgram = 12;
    std::vector<std::unique_ptr<test::ChildProcess>> programs;
    for (int program = 0; program < 2; ++program) {
        programs.push_back(std::make_unique<test::ChildProcess>(
            std::vector<std::string>{EXCHANGE_CLIENT_PATH, tree.Sys().string(), tree.Dev().string(),
                                     std::to_string(readsPerProgram), "20"},
            tree.Dev().parent_path(), test::ChildProcess::Variables{}));
        ASSERT_TRUE(programs.back()->Started());
    }
    for (const auto& program : programs) {
        EXPECT_EQ(program->WaitForExit(), 0) << "a reading failed";
    }
    EXPECT_EQ(server->MalformedFrames("hidraw1"), 0);
    EXPECT_EQ(server->FeatureRequestLengths("hidraw1").size(), 2u * readsPerProgram);
}

TEST_F(HidrawEndToEndTest, AThermometerHeldByAnotherProgramIsWaitedForOnlySoLong) {
    auto platform = std::make_shared<HidrawPlatform>(tree.Sys(), tree.Dev());
    // A 50 ms limit keeps the wait for a held node short.
    platform->SetExchangeWaitLimit(std::chrono::milliseconds(50));
    table.SetPlatform(platform);
    ASSERT_EQ(table.HidEnumerateDevices(), 2);
    table.HidSelectDevice(0);

    const std::string node = (tree.Dev() / "hidraw1").string();
    // O_CLOEXEC keeps the holder's descriptor out of any child process.
    const int holder = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // While another descriptor holds an exclusive flock on the node, the reading fails before
    // anything is written; once it is closed, the reading succeeds.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_EQ(protocol.ReadTemperature(true), TEMP_WRITE_FAILED);
    EXPECT_THAT(server->Writes("hidraw1"), ::testing::IsEmpty()) << "nothing sent while held";
    ::close(holder);
    EXPECT_EQ(protocol.ReadTemperature(true), 25.0625);
}

TEST_F(HidrawEndToEndTest, EveryThermometerIsReadByItsPortAndOnePulledOutLeavesTheOtherReading) {
    ASSERT_EQ(table.HidEnumerateDevices(), 2);
    // FleetPass reads every listed thermometer and reports each by its port.
    FleetPass pass(table, [](std::chrono::milliseconds) {});
    std::vector<FleetReading> readings = pass.ReadAll();
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].port, "1-1");
    EXPECT_EQ(readings[0].celsius, 25.0625);
    EXPECT_EQ(readings[1].port, "1-2");
    EXPECT_EQ(readings[1].celsius, -25.0);

    // Pulled out between two passes: its reading fails, the other's goes on,
    // and the next listing has only the other.
    tree.RemoveNode("hidraw0");
    tree.RemoveNode("hidraw1");
    server->SetGone("hidraw1", true);
    // Until the next enumeration both slots are still read: A fails its write and B gives its
    // second reading, the error -100.0.
    readings = pass.ReadAll();
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].celsius, TEMP_WRITE_FAILED);
    EXPECT_EQ(readings[1].celsius, -100.0);
    // After enumeration only B is left, now in slot 0, so it is named "HID Device 01".
    ASSERT_EQ(table.HidEnumerateDevices(), 1);
    readings = pass.ReadAll();
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].port, "1-2");
    EXPECT_EQ(readings[0].device, "HID Device 01");
    EXPECT_EQ(readings[0].celsius, -25.0);
    EXPECT_EQ(server->MalformedFrames("hidraw10"), 0);
}

// The offsets belong to the thermometer at a port, whatever its node: one
// plugged in again under new nodes keeps them while its bytes tell nothing,
// and another one that the kernel gives the same nodes starts from 0.0.
TEST_F(HidrawEndToEndTest, OffsetsFollowThePortAndNotTheNode) {
    struct Case {
        const char* port;
        const char* otherNode;
        const char* commandNode;
        double inner;
        double outer;
    };
    const Case cases[] = {
        {"1-1", "hidraw6", "hidraw7", 5.0, 2.5}, // the same one, plugged in again
        {"1-4", "hidraw0", "hidraw1", 0.0, 0.0}, // another one, in the nodes the first had
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.port);
        ASSERT_EQ(table.HidEnumerateDevices(), 2);
        // Either slot may hold port 1-1, so the slot is chosen by its port.
        table.HidSelectDevice(table.DevicePort(0) == "1-1" ? 0 : 1);
        ASSERT_EQ(table.Slot(table.SelectedIndex()).cmdInterface.devicePath,
                  (tree.Dev() / "hidraw1").string());
        ASSERT_TRUE(protocol.WriteConfiguration('X', 25, 0, 22, 5));
        protocol.CheckDeviceType();
        // The inner offset read back is 5.0, which the first case then expects to survive the
        // replug.
        ASSERT_EQ(state.innerCalibration, 5.0);

        tree.RemoveNode("hidraw0");
        tree.RemoveNode("hidraw1");
        tree.AddNode(test.otherNode, test.port, 0, thermometerId);
        tree.AddNode(test.commandNode, test.port, 1, thermometerId);
        ASSERT_EQ(table.HidEnumerateDevices(), 2);
        table.HidSelectDevice(table.DevicePort(0) == test.port ? 0 : 1);
        ASSERT_EQ(table.DevicePort(table.SelectedIndex()), test.port);
        ASSERT_EQ(table.Slot(table.SelectedIndex()).cmdInterface.devicePath,
                  (tree.Dev() / test.commandNode).string());
        // Its configuration read fails: only where it is plugged in tells
        // whose offsets they are.
        server->SetGone(test.commandNode, true);
        protocol.CheckDeviceType();
        server->SetGone(test.commandNode, false);
        EXPECT_EQ(state.innerCalibration, test.inner);
        EXPECT_EQ(state.outerCalibration, test.outer);

        // The first one back as it was, for the next case.
        tree.RemoveNode(test.otherNode);
        tree.RemoveNode(test.commandNode);
        // hidraw0 and hidraw1 return to port 1-1, so the next case starts as this one did.
        tree.AddNode("hidraw0", "1-1", 0, thermometerId);
        tree.AddNode("hidraw1", "1-1", 1, thermometerId);
    }
}

// Each transfer to a wedged thermometer fails after the time-out: the command
// goes nowhere, the check keeps the offsets, and nothing retries on its own.
// Three thermometers read pass by pass as the window reads them, one pulled
// out mid-run: it leaves at the next refresh, and the other two never miss
// a reading.
TEST_F(HidrawEndToEndTest, ThreeThermometersReadOnWhenOneIsPulledOutMidRun) {
    tree.AddNode("hidraw5", "1-4", 0, thermometerId);
    tree.AddNode("hidraw6", "1-4", 1, thermometerId);
    // The server is replaced with one that also serves C on hidraw5 and hidraw6; the table has
    // opened nothing yet, so no handle is left behind on the old mount.
    server.reset();
    auto thermometerC = std::make_shared<SimulatedThermometer>(ParseSimulatedReadings("30.5"));
    std::map<std::string, FakeHidrawNode> nodes;
    nodes["hidraw0"] = {otherDescriptor, 0x1130, 0x660C, nullptr};
    nodes["hidraw1"] = {commandDescriptor, 0x1130, 0x660C, thermometerA};
    nodes["hidraw2"] = {keyboardDescriptor, 0x046D, 0xC31C, nullptr};
    nodes["hidraw4"] = {otherDescriptor, 0x1130, 0x660C, nullptr};
    nodes["hidraw10"] = {commandDescriptor, 0x1130, 0x660C, thermometerB};
    nodes["hidraw5"] = {otherDescriptor, 0x1130, 0x660C, nullptr};
    nodes["hidraw6"] = {commandDescriptor, 0x1130, 0x660C, thermometerC};
    server = std::make_unique<FakeHidrawServer>(tree.Dev(), std::move(nodes));
    ASSERT_EQ(server->Error(), "");
    ASSERT_EQ(table.HidEnumerateDevices(), 3);
    table.HidSelectDevice(0);

    MonitorMetrics metrics("1.0");
    FleetMonitor fleet(
        table, [](std::chrono::milliseconds) {}, metrics.Registry());
    // Both of B's readings, "-25,err", count as read: a sensor error is an answer.
    std::map<std::string, int> answered;
    // Counts, per port, each reading that neither failed a write nor failed a read.
    fleet.AddReadingListener([&answered](const FleetReading& reading) {
        if (reading.celsius != TEMP_WRITE_FAILED && reading.celsius != TEMP_READ_FAILED) {
            ++answered[reading.port];
        }
    });
    std::vector<std::string> gone;
    fleet.AddGoneListener([&gone](const std::string& port) { gone.push_back(port); });
    // One pass as the window makes it: the selected thermometer is read through the protocol
    // alongside the fleet, the pass is shown, and the fleet refreshes.
    const auto pass = [&] {
        const double own = fleet.ReadAlongside([&] { return protocol.ReadTemperature(true); });
        fleet.ShowPass(state, {0, "HID Device 01", "1-1", own}, 0);
        fleet.Refresh();
        fleet.ShowRefresh(state, 0);
    };
    pass();
    pass();
    // After two passes the metrics carry C's reading of 30.5 under port 1-4.
    EXPECT_THAT(metrics.ExpositionText(),
                ::testing::HasSubstr("{device=\"HID Device 02\",port=\"1-4\",probe=\"inner\"} "
                                     "30.5\n"));

    tree.RemoveNode("hidraw5");
    tree.RemoveNode("hidraw6");
    // C is pulled out from the tree and the server between passes.
    server->SetGone("hidraw6", true);
    pass();
    pass();
    const std::vector<FleetOverviewRow> rows = fleet.OverviewRows();
    // Once the refresh drops C, only ports 1-1 and 1-2 remain in the overview, the table and the
    // metrics.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].port, "1-1");
    EXPECT_EQ(rows[1].port, "1-2");
    EXPECT_EQ(table.DeviceCount(), 2);
    EXPECT_THAT(metrics.ExpositionText(), ::testing::Not(::testing::HasSubstr("1-4")));
    // Four passes: 1-1 and 1-2 answer every time, C only in the two passes before it was pulled,
    // and it is reported gone once.
    EXPECT_EQ(answered["1-1"], 4);
    EXPECT_EQ(answered["1-2"], 4);
    EXPECT_EQ(answered["1-4"], 2);
    EXPECT_THAT(gone, ::testing::ElementsAre("1-4"));
    EXPECT_EQ(server->MalformedFrames("hidraw1"), 0);
    EXPECT_EQ(server->MalformedFrames("hidraw10"), 0);
}

TEST_F(HidrawEndToEndTest, AWedgedThermometerFailsEachTransferAfterTheTimeOutAndAnswersAgain) {
    ASSERT_EQ(table.HidEnumerateDevices(), 2);
    table.HidSelectDevice(0);
    // A first check while the thermometer answers; the calibration is then set by hand, to see
    // whether the failed check below keeps it.
    protocol.CheckDeviceType();
    state.innerCalibration = 1.5;
    // Each write and feature request now blocks for 100 ms and then fails with ETIMEDOUT.
    server->SetWedged("hidraw1", std::chrono::milliseconds(100));
    const auto writesBefore = server->Writes("hidraw1").size();
    EXPECT_EQ(protocol.ReadTemperature(true), TEMP_WRITE_FAILED);
    // The timed-out write is not recorded, so the count must not change.
    EXPECT_EQ(server->Writes("hidraw1").size(), writesBefore) << "a report got through";
    protocol.CheckDeviceType();
    // The failed check leaves 'R' followed by zeros as the configuration, keeps the calibration
    // and emits one deviceTypeMessage.
    EXPECT_EQ(state.deviceConfig, (std::array<std::uint8_t, 6>{'R', 0, 0, 0, 0, 0}));
    EXPECT_EQ(state.innerCalibration, 1.5);
    EXPECT_THAT(messages, ::testing::ElementsAre(deviceTypeMessage));

    // Zero unwedges the node, and the next reading succeeds without re-enumeration.
    server->SetWedged("hidraw1", std::chrono::milliseconds(0));
    EXPECT_EQ(protocol.ReadTemperature(true), 25.0625);
}

} // namespace
} // namespace kelvo
