// The monitor as a process among peers that accept and never answer: a
// session bus that is stopped, and clients that hold the metrics port's
// connections open. It goes on reading, serves the scrapes and ends when told.
#include "tests/platform/ini/TemporaryDirectory.h"
#include "tests/platform/notify/PrivateSessionBus.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/PollUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kelvo::test::ChildProcess;
using kelvo::testing::TemporaryDirectory;
using ::testing::HasSubstr;

using kelvo::test::MonitorSanitizerOptions;
using kelvo::test::PollUntil;

// Each peer is made unresponsive before or just after the monitor starts. The test then waits for
// the alarm hook, a scrape and the bus-failure log line, in that order, before it times the
// SIGTERM shutdown.
TEST(WedgedPeers, AFrozenBusAndIdleScrapersNeitherStopTheReadingsNorTheEnd) {
    TemporaryDirectory folder;
    kelvo::test::PrivateSessionBus bus(folder / "notifications");
    // The monitor is pointed at this address below; without a private bus the test cannot proceed.
    ASSERT_NE(bus.Address(), "") << "no private bus";
    // Frozen before the monitor starts, the bus never answers any call the monitor makes on it.
    bus.Freeze();
    // The chart file is placed in the monitor's folder so that the start-up finds it there.
    std::filesystem::copy_file(PLOTRA_PATH, folder / "Plotra5.ocx");
    const std::filesystem::path hook = folder / "hook";
    const std::filesystem::path states = folder / "states";
    // Each run appends KELVO_STATE to the states file, one line per run, so the file records the
    // order of alarm-command runs.
    TemporaryDirectory::WriteFile(hook, "#!/bin/sh\necho \"$KELVO_STATE\" >> \"" + states.string() +
                                            "\"\n");
    // The owner's execute bit lets the monitor run the script directly as its alarm command.
    chmod(hook.c_str(), 0700);
    const int port = kelvo::test::FreeLoopbackPort();
    ASSERT_GT(port, 0);
    // With the band at 10 to 20 and readings of 25 then 15, the first reading is outside (alarm)
    // and the next is back inside (clear).
    TemporaryDirectory::WriteFile(
        folder / "Config.ini",
        "[ConfigInfo]\nReadInterval=1\nAutoOrManual=1\nSoundAlarmInner=1\n"
        "SoundAlarmInnerLower=10\nSoundAlarmInnerUpper=20\n[Extensions]\nDesktopNotify=1\n"
        "BackInBandNotice=1\nAlarmCommand=" +
            hook.string() + "\nMetricsListen=127.0.0.1:" + std::to_string(port) + "\n");
    // HOME and KELVO_REGISTRY point inside the folder, so the monitor's files stay there; its
    // output goes to monitor.log, quoted in failure messages.
    ChildProcess monitor({KELVOMON_PATH}, folder.Path(),
                         {{"QT_QPA_PLATFORM", "offscreen"},
                          {"KELVOMON_SIMULATE", "1"},
                          {"KELVOMON_SIM_TEMPS", "25,15"},
                          {"DBUS_SESSION_BUS_ADDRESS", bus.Address()},
                          {"KELVO_REGISTRY", (folder / "registry.ini").string()},
                          {"HOME", folder.Path().string()},
                          {"TSAN_OPTIONS", MonitorSanitizerOptions()}},
                         folder / "monitor.log");
    ASSERT_TRUE(monitor.Started());
    // The listener must answer once before the idle connections are opened against it.
    ASSERT_TRUE(
        PollUntil([&] { return kelvo::test::HttpGet(port, "/metrics", 1s).has_value(); }, 30s))
        << TemporaryDirectory::ReadFile(folder / "monitor.log");
    std::vector<std::unique_ptr<kelvo::test::HeldConnection>> held;
    // Two connections send nothing, one sends a request line with no blank line to end its
    // headers, and one sends a part of the method; the held vector keeps all four open until the
    // test ends.
    for (const std::string text : {"", "", "GET /metrics HTTP/1.1\r\n", "GE"}) {
        held.push_back(std::make_unique<kelvo::test::HeldConnection>(port, text));
        ASSERT_TRUE(held.back()->Connected());
    }

    // The alarm's notification waits on the bus; the readings, the alarm
    // command and its "clear" do not (a notification used to hold the window
    // for the bus's 25 s).
    EXPECT_TRUE(PollUntil(
        [&] { return TemporaryDirectory::ReadFile(states).starts_with("alarm\nclear\n"); }, 15s))
        << TemporaryDirectory::ReadFile(states)
        << TemporaryDirectory::ReadFile(folder / "monitor.log");
    // Made while all four connections are held, this scrape succeeds only if the server answers it
    // alongside them.
    const auto scrape = kelvo::test::HttpGet(port, "/metrics", 3s);
    ASSERT_TRUE(scrape) << "the held connections lock the scrape out";
    EXPECT_THAT(scrape->body, HasSubstr("kelvo_temperature_celsius{"));
    EXPECT_TRUE(PollUntil(
        [&] {
            return TemporaryDirectory::ReadFile(folder / "monitor.log")
                       .find("desktop notifications are not shown: no session bus to use (the "
                             "bus did not answer within 5 s)") != std::string::npos;
        },
        15s))
        << TemporaryDirectory::ReadFile(folder / "monitor.log");

    // Timed from the signal; the 10 s bound is below any wait for the frozen bus or the idle
    // clients to answer.
    const auto told = std::chrono::steady_clock::now();
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.WaitForExit(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - told, 10s)
        << "the end waits for the peers that do not answer";
    // The written configuration already enabled DesktopNotify, so finding it again shows that the
    // extension settings are kept in the file saved at the end.
    EXPECT_THAT(TemporaryDirectory::ReadFile(folder / "Config.ini"), HasSubstr("DesktopNotify=1"))
        << "saved as a closed window saves";
}

} // namespace
