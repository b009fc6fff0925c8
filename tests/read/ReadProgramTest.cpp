/*
 * End-to-end tests of the built kelvo-read binary at KELVO_READ_PATH, run through ReadProgram. The
 * first tests use simulated thermometers chosen by environment variables, with the device's own
 * pauses. The fixture tests run against hidraw nodes served by FakeHidrawServer in a fake /sys and
 * /dev, which InFakeTree mounts in a private mount namespace. They skip when that namespace cannot
 * be made or /dev/fuse is not usable.
 */
#include "tests/read/ReadProgram.h"
#include "tests/device/FakeHidrawServer.h"
#include "tests/device/HidrawTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <thread>
#include <unistd.h>

namespace kelvo {
namespace {

using test::FakeHidrawNode;
using test::FakeHidrawServer;
using test::HidrawTree;
using test::ReadProgram;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Two simulated thermometers, reading 23.5 and 40.
const std::map<std::string, std::string> twoSimulated = {
    {"KELVOMON_SIMULATE", "2"},
    {"KELVOMON_SIM_TEMPS", "23.5"},
    {"KELVOMON_SIM_TEMPS_2", "40"},
};

// The installed program's ways, with the device's own pauses.
TEST(ReadProgramTest, ReadsSimulatedThermometersAsJsonAndChecksThemAsAPlugin) {
    ReadProgram json({KELVO_READ_PATH, "--all", "--json", "--fahrenheit"}, twoSimulated);
    EXPECT_EQ(json.Wait(), 0);
    EXPECT_THAT(
        json.Out(),
        MatchesRegex("\\{\"device\":\"HID Device 01\",\"port\":\"sim-1\",\"celsius\":23.5,"
                     "\"value\":74.3,\"unit\":\"F\",\"time\":\"[-0-9]+T[:0-9]+\\+00:00\"\\}\n"
                     "\\{\"device\":\"HID Device 02\",\"port\":\"sim-2\",\"celsius\":40,"
                     "\"value\":104,\"unit\":\"F\",\"time\":\"[^\"]+\"\\}\n"));
    EXPECT_EQ(json.Err(), "");

    ReadProgram check({KELVO_READ_PATH, "--warning", "10:30", "--critical", "5:35"}, twoSimulated);
    EXPECT_EQ(check.Wait(), 0);
    // 23.5 is inside 10:30, so the check is OK with exit code 0.
    EXPECT_EQ(check.Out(), "KELVO OK - 23.50 C | temperature=23.5;10:30;5:35\n");
    ReadProgram second({KELVO_READ_PATH, "--device", "2", "-w", "10:30", "-c", "5:35"},
                       twoSimulated);
    // 40 is above the critical end 35, so the check is CRITICAL with exit code 2.
    EXPECT_EQ(second.Wait(), 2);
    EXPECT_EQ(second.Out(), "KELVO CRITICAL - 40.00 C | temperature=40;10:30;5:35\n");
}

TEST(ReadProgramTest, AnInterruptEndsAWatchCleanlyAfterWholeLines) {
    // A 0.2 s interval; SIGINT after two lines must still exit 0. The regex allows a third whole
    // line that was written before the signal, but never a partial one.
    ReadProgram watch({KELVO_READ_PATH, "--watch", "0.2"}, twoSimulated);
    ASSERT_TRUE(watch.WaitForLines(2));
    watch.Signal(SIGINT);
    EXPECT_EQ(watch.Wait(), 0);
    EXPECT_THAT(watch.Out(), MatchesRegex("(23\\.50 C\n){2,3}"));
    EXPECT_EQ(watch.Err(), "");
}

// Thermometers behind hidraw nodes of a fake tree, which the program finds at
// /sys and /dev in a mount namespace of its own.
class ReadProgramHidrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also stops the test body from running.
        if (!ReadProgram::FakeTreesWork()) {
            GTEST_SKIP() << "no mount namespace can be made here (it needs root), so the program "
                            "cannot be shown a fake /sys and /dev";
        }
        // Both nodes sit on port 1-1; Serve gives only hidraw1 the command descriptor and the
        // simulated thermometer, so the program must choose hidraw1.
        tree.AddNode("hidraw0", "1-1", 0, test::thermometerId);
        tree.AddNode("hidraw1", "1-1", 1, test::thermometerId);
    }

    void Serve() {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            GTEST_SKIP() << "/dev/fuse is missing or not usable here, so no fake hidraw node "
                            "can be served";
        }
        std::map<std::string, FakeHidrawNode> nodes;
        // hidraw0 has another descriptor and no thermometer behind it.
        nodes["hidraw0"] = {test::otherDescriptor, 0x1130, 0x660C, nullptr};
        nodes["hidraw1"] = {test::commandDescriptor, 0x1130, 0x660C, thermometer};
        server = std::make_unique<FakeHidrawServer>(tree.Dev(), std::move(nodes));
        ASSERT_EQ(server->Error(), "");
    }

    std::vector<std::string> KelvoRead(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), KELVO_READ_PATH);
        return ReadProgram::InFakeTree(tree.Sys(), tree.Dev(), std::move(arguments));
    }

    HidrawTree tree;
    std::shared_ptr<SimulatedThermometer> thermometer =
        std::make_shared<SimulatedThermometer>(ParseSimulatedReadings("21.5"));
    std::unique_ptr<FakeHidrawServer> server;
};

TEST_F(ReadProgramHidrawTest,
       ReadsWhileAnotherProgramReadsTheSameThermometerWithoutAMalformedFrame) {
    Serve();
    // GTEST_SKIP inside Serve only returns from Serve, so the test checks IsSkipped itself.
    if (IsSkipped()) {
        return;
    }
    constexpr int otherReads = 30;
    // A second client exchanges with the same node 30 times while the watch runs.
    ReadProgram other({EXCHANGE_CLIENT_PATH, tree.Sys().string(), tree.Dev().string(),
                       std::to_string(otherReads), "20"});
    // A 1 ms interval packs many exchanges alongside the other client's.
    ReadProgram watch(KelvoRead({"--watch", "0.001"}));
    ASSERT_TRUE(watch.WaitForLines(3)) << watch.Err();
    watch.Signal(SIGINT);
    EXPECT_EQ(watch.Wait(), 0);
    EXPECT_EQ(other.Wait(), 0) << "a reading of the other program failed";
    EXPECT_THAT(watch.Out(), MatchesRegex("(21\\.50 C\n){3,}"));
    EXPECT_EQ(watch.Err(), "");
    // No malformed frame on hidraw1 shows that the two programs' reports never mixed within a
    // frame.
    EXPECT_EQ(server->MalformedFrames("hidraw1"), 0);
}

TEST_F(ReadProgramHidrawTest, AThermometerPulledOutMidExchangeIsOneErrorLine) {
    Serve();
    if (IsSkipped()) {
        return;
    }
    ReadProgram read(KelvoRead({}));
    // Pulled out once the temperature command is in, before its answer.
    auto temperatureAsked = [this] {
        for (const auto& report : server->Writes("hidraw1")) {
            // The command letter is the second byte of each report written to the node.
            if (report.size() > 1 && report[1] == 'T') {
                return true;
            }
        }
        return false;
    };
    const auto end = std::chrono::steady_clock::now() + ReadProgram::deadline;
    // Polls every 5 ms until the T command is in, or until the deadline.
    while (!temperatureAsked() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Removing both nodes and marking hidraw1 gone makes the thermometer look pulled out before
    // its answer.
    tree.RemoveNode("hidraw0");
    tree.RemoveNode("hidraw1");
    server->SetGone("hidraw1", true);
    // The failure gives exit code 1, nothing on standard output and one line on standard error.
    EXPECT_EQ(read.Wait(), 1);
    EXPECT_EQ(read.Out(), "");
    EXPECT_EQ(read.Err(), "kelvo-read: HID Device 01 (port 1-1): pulled out during the reading\n");
}

TEST_F(ReadProgramHidrawTest, NoPermissionOnTheNodeNamesItAndTheUdevRule) {
    // Nodes only root may open, as before the udev rule; the program runs as
    // nobody, from a copy that nobody may run.
    for (const char* name : {"hidraw0", "hidraw1"}) {
        // Plain files that only their owner, root, may read and write stand in place of the nodes,
        // so an unprivileged user cannot open them.
        std::ofstream(tree.Dev() / name);
        std::filesystem::permissions(tree.Dev() / name, std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write);
    }
    const std::filesystem::path program = tree.Dev().parent_path() / "kelvo-read";
    std::filesystem::copy_file(KELVO_READ_PATH, program);
    // Adding execute for others on the parent folder lets the unprivileged user reach the copied
    // program inside it.
    std::filesystem::permissions(tree.Dev().parent_path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    // setpriv runs inside the namespace, after the mounts that need root, and drops to the
    // unprivileged user and group before running the program.
    ReadProgram read(
        ReadProgram::InFakeTree(tree.Sys(), tree.Dev(),
                                {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                 "--clear-groups", program.string()}));
    EXPECT_EQ(read.Wait(), 1);
    EXPECT_EQ(read.Out(), "");
    EXPECT_EQ(read.Err(), "kelvo-read: no permission to open the thermometer at /dev/hidraw0; the "
                          "udev rule gives access (install the package, or run "
                          "scripts/install-udev-rule as root), then replug the thermometer\n");

    // The same check as a plugin is UNKNOWN with the same reason.
    ReadProgram check(
        ReadProgram::InFakeTree(tree.Sys(), tree.Dev(),
                                {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                 "--clear-groups", program.string(), "-c", "35"}));
    // As a plugin the same failure is UNKNOWN, with exit code 3, on standard output.
    EXPECT_EQ(check.Wait(), 3);
    EXPECT_THAT(check.Out(), HasSubstr("KELVO UNKNOWN - no permission to open the thermometer at "
                                       "/dev/hidraw0; the udev rule gives access"));
}

} // namespace
} // namespace kelvo
