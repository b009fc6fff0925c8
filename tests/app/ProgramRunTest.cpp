// The monitor as a process: started offscreen in a folder of its own, told to stop.
#include "monitor/core/MonitorMetrics.h"
#include "tests/platform/ini/TemporaryDirectory.h"
#include "tests/platform/sound/AlsaCapture.h"
#include "tests/platform/sound/WaveBytes.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kelvo::test::ChildProcess;
using kelvo::testing::TemporaryDirectory;

constexpr auto deadline = std::chrono::seconds(ChildProcess::deadlineSeconds);

// The monitor (or the scripted one) as a user starts it: offscreen, and with
// no simulated readings but those the test names, so that the caller's
// cannot steer it.
ChildProcess::Variables AsAUserStartsIt(ChildProcess::Variables variables) {
    variables.emplace("QT_QPA_PLATFORM", "offscreen");
    variables.emplace("KELVOMON_SIM_TEMPS", std::nullopt);
    return variables;
}

// What closing the window writes with a thermometer listed.
bool SavedAsOnClose(const std::filesystem::path& folder) {
    const std::string text = TemporaryDirectory::ReadFile(folder / "Config.ini");
    return text.starts_with("[ConfigInfo]\n") && text.find("\nTSCT=0\n") != std::string::npos;
}

class SignalRun : public ::testing::TestWithParam<int> {};

TEST_P(SignalRun, EndsTheMonitorWithExitCodeZeroAfterSavingAsClosingDoes) {
    TemporaryDirectory folder;
    ChildProcess monitor({KELVOMON_PATH}, folder.Path(),
                         AsAUserStartsIt({{"KELVOMON_SIMULATE", "1"}}));
    ASSERT_TRUE(monitor.Started());
    ASSERT_TRUE(monitor.WaitUntilCatching(GetParam())) << "the monitor did not start";
    monitor.Signal(GetParam());
    EXPECT_EQ(monitor.WaitForExit(), 0);
    EXPECT_TRUE(SavedAsOnClose(folder.Path()));
}

INSTANTIATE_TEST_SUITE_P(TerminationSignals, SignalRun, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

class ModalRun : public ::testing::TestWithParam<const char*> {};

TEST_P(ModalRun, ATerminationEndsTheOpenBoxAndTheMonitorAfterSavingAsClosingDoes) {
    TemporaryDirectory folder;
    ChildProcess monitor(
        {SCRIPTED_MONITOR_PATH}, folder.Path(),
        AsAUserStartsIt({{"KELVOMON_SIMULATE", "1"}, {"KELVO_SCRIPT", GetParam()}}));
    ASSERT_TRUE(monitor.Started());
    ASSERT_TRUE(monitor.WaitForLine("open")) << "the box did not open";
    monitor.Signal(SIGTERM);
    EXPECT_TRUE(monitor.WaitForLine("ended")) << "the box held the monitor";
    monitor.CloseInput();
    EXPECT_EQ(monitor.WaitForExit(), 0);
    EXPECT_TRUE(SavedAsOnClose(folder.Path()));
}

INSTANTIATE_TEST_SUITE_P(Boxes, ModalRun, ::testing::Values("about", "message", "folder"),
                         [](const auto& info) { return std::string(info.param); });

TEST(ProgramRun, FurtherSignalsChangeNothingOnceTheCloseIsUnderWay) {
    TemporaryDirectory folder;
    ChildProcess monitor({SCRIPTED_MONITOR_PATH}, folder.Path(),
                         AsAUserStartsIt({{"KELVOMON_SIMULATE", "1"}}));
    ASSERT_TRUE(monitor.Started());
    ASSERT_TRUE(monitor.WaitUntilCatching(SIGTERM));
    monitor.Signal(SIGTERM);
    ASSERT_TRUE(monitor.WaitForLine("ended"));
    monitor.Signal(SIGTERM);
    monitor.Signal(SIGHUP);
    monitor.CloseInput();
    EXPECT_EQ(monitor.WaitForExit(), 0);
    EXPECT_TRUE(SavedAsOnClose(folder.Path()));
}

// The program plays its alarms through its sound module, loaded at the first
// one: the alarm is heard as the program is installed and started.
TEST(ProgramRun, SoundsTheAlarmThroughItsSoundModule) {
    TemporaryDirectory folder;
    const kelvo::testing::AlsaCapture capture(folder.Path());
    const std::vector<std::int16_t> tone{0, 1200, 2400, -2400, -1200, 0, 32767, -32768};
    std::filesystem::create_directory(folder / "wav");
    TemporaryDirectory::WriteFile(folder / "wav" / "Tone.wav",
                                  kelvo::testing::WaveFile(1, 8000, tone));
    TemporaryDirectory::WriteFile(folder / "Config.ini",
                                  "[ConfigInfo]\r\nAutoOrManual=1\r\nReadInterval=1\r\n"
                                  "SoundAlarmInner=1\r\nSoundAlarmInnerFile=Tone.wav\r\n"
                                  "SoundAlarmInnerLower=0\r\nSoundAlarmInnerUpper=10\r\n");
    ChildProcess monitor(
        {KELVOMON_PATH}, folder.Path(),
        AsAUserStartsIt({{"KELVOMON_SIMULATE", "1"}, {"KELVOMON_SIM_TEMPS", "20"}}));
    ASSERT_TRUE(monitor.Started());
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!capture.Played() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(capture.Played()) << "no alarm was heard";
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.WaitForExit(), 0);
    EXPECT_TRUE(capture.Samples() == kelvo::testing::SampleBytes(tone)) << "not the wave's samples";
}

// No desktop at all, and no platform asked for: the monitor runs headless
// instead of failing to connect to a display.
TEST(ProgramRun, WithoutAnyDisplayTheMonitorRunsHeadless) {
    TemporaryDirectory folder;
    ChildProcess monitor({KELVOMON_PATH}, folder.Path(),
                         {{"QT_QPA_PLATFORM", std::nullopt},
                          {"DISPLAY", std::nullopt},
                          {"WAYLAND_DISPLAY", std::nullopt},
                          {"KELVOMON_SIM_TEMPS", std::nullopt},
                          {"KELVOMON_SIMULATE", "1"}});
    ASSERT_TRUE(monitor.Started());
    ASSERT_TRUE(monitor.WaitUntilCatching(SIGTERM)) << "the monitor did not start";
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.WaitForExit(), 0);
    EXPECT_TRUE(SavedAsOnClose(folder.Path()));
}

// A thermometer that stops answering holds each transfer for the kernel's
// 5-second time-out. Told to end, the monitor saves and ends without waiting
// for it: within 2 s, here checked with room for a busy machine, well below
// the wait for the transfer.
TEST(ProgramRun, ATerminationEndsTheMonitorWhileAWedgedThermometerHoldsItsWorker) {
    TemporaryDirectory folder;
    TemporaryDirectory::WriteFile(folder / "Config.ini", "[ConfigInfo]\nReadInterval=1\n");
    ChildProcess monitor(
        {KELVOMON_PATH}, folder.Path(),
        AsAUserStartsIt({{"KELVOMON_SIMULATE", "1"}, {"KELVOMON_SIM_TEMPS", "wedge"}}));
    ASSERT_TRUE(monitor.Started());
    ASSERT_TRUE(monitor.WaitUntilCatching(SIGTERM)) << "the monitor did not start";
    // The first temperature command, about 2 s after the start, wedges it.
    std::this_thread::sleep_for(3500ms);
    ASSERT_TRUE(monitor.Running());
    const auto signalled = std::chrono::steady_clock::now();
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.WaitForExit(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 3s);
    EXPECT_TRUE(SavedAsOnClose(folder.Path()));
}

// The same while the calibration's write waits for the wedged thermometer:
// the write holds a worker, never the window that the termination reaches.
TEST(ProgramRun, ATerminationEndsTheMonitorWhileACalibrationWaitsForAWedgedThermometer) {
    TemporaryDirectory folder;
    ChildProcess monitor(
        {SCRIPTED_MONITOR_PATH}, folder.Path(),
        AsAUserStartsIt({{"KELVOMON_SIMULATE", "1"}, {"KELVO_SCRIPT", "calibrate"}}));
    ASSERT_TRUE(monitor.Started());
    ASSERT_TRUE(monitor.WaitForLine("calibrating")) << "the start-up did not check it";
    // Past the half-second wait before the write, well into the write.
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(monitor.Running());
    const auto signalled = std::chrono::steady_clock::now();
    monitor.Signal(SIGTERM);
    monitor.CloseInput();
    EXPECT_EQ(monitor.WaitForExit(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 3s);
    EXPECT_TRUE(SavedAsOnClose(folder.Path()));
}

TEST(ProgramRun, HeadlessWithoutTheChartTheStartUpWritesWhyAndEndsAtOnceWithExitCodeOne) {
    // No registry can be found and no chart file either. Headless, nobody
    // could answer the start-up's boxes: they are lines on standard error,
    // and the end is a failure that a service manager sees.
    TemporaryDirectory folder;
    std::filesystem::create_directory(folder / "gone");
    ChildProcess monitor({KELVOMON_PATH}, folder / "gone",
                         AsAUserStartsIt({{"HOME", std::nullopt},
                                          {"XDG_DATA_HOME", std::nullopt},
                                          {"KELVO_REGISTRY", std::nullopt},
                                          {"KELVOMON_SIMULATE", "1"}}),
                         folder / "monitor.log", true);
    ASSERT_TRUE(monitor.Started());
    EXPECT_EQ(monitor.WaitForExit(), 1);
    const std::string log = TemporaryDirectory::ReadFile(folder / "monitor.log");
    EXPECT_NE(log.find("Could not find the file :\n"), std::string::npos) << log;
    EXPECT_NE(log.find("kelvomon: could not load Active X control!\n"), std::string::npos) << log;
}

// Asked for its help or version, the monitor answers and ends, with no
// display to open and nothing written in its folder.
TEST(ProgramRun, AnswersHelpAndVersionWithoutADisplay) {
    for (const auto& [option, expected] :
         {std::pair<std::string, std::string>{"--version", std::string("kelvomon ") +
                                                               kelvo::MonitorVersion() + "\n"},
          std::pair<std::string, std::string>{"--help",
                                              "Usage: kelvomon [--help | --version]\n"}}) {
        TemporaryDirectory folder;
        const std::filesystem::path log = folder / "output";
        std::filesystem::create_directory(folder / "run");
        ChildProcess monitor({KELVOMON_PATH, option}, folder / "run",
                             {{"DISPLAY", std::nullopt},
                              {"WAYLAND_DISPLAY", std::nullopt},
                              {"QT_QPA_PLATFORM", std::nullopt}},
                             log);
        ASSERT_TRUE(monitor.Started());
        EXPECT_EQ(monitor.WaitForExit(), 0) << option;
        EXPECT_TRUE(TemporaryDirectory::ReadFile(log).starts_with(expected))
            << option << ": " << TemporaryDirectory::ReadFile(log);
        EXPECT_TRUE(std::filesystem::is_empty(folder / "run")) << option;
    }
}

} // namespace
