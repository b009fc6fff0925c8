/*
 * Runs kelvo-read's entry point RunKelvoRead in process against a SimulatedHidPlatform, and
 * captures its exit code, standard output and standard error through string streams. The fixture's
 * ReadEnvironment gives the program the shared platform, a pause that only counts calls and may
 * run a test's onPause hook, a fixed clock, a wait that returns true, and a last callback that
 * returns false, so no test really sleeps. The tests check the commands each simulated thermometer
 * received, which thermometer is chosen, the retry on empty answers, one-line failures with their
 * exit codes, listing, and watch mode across an unplug and replug.
 */
#include "read/KelvoRead.h"

#include "monitor/device/SimulatedHidPlatform.h"
#include "monitor/device/ThermometerProtocol.h"
#include "tests/support/UtcTimeZone.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace kelvo {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// exitCode stays -1 until Read fills it from RunKelvoRead.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// kelvo-read in this process on simulated thermometers, with no real pauses.
class KelvoReadTest : public ::testing::Test {
protected:
    // Fresh streams on each call keep one run's output out of the next run's Outcome.
    Outcome Read(const std::vector<std::string>& arguments) {
        std::ostringstream out;
        std::ostringstream err;
        Outcome run;
        run.exitCode = RunKelvoRead(arguments, environment, out, err);
        run.out = out.str();
        run.err = err.str();
        return run;
    }

    // Stores a calibration in thermometer `number` as the settings page does.
    void StoreCalibration(int number, std::uint8_t whole, std::uint8_t tenths) {
        // A DeviceTable and protocol of its own over the same platform, so the calibration stays
        // in the simulated thermometer and later Read calls see it; the pause lambda does nothing,
        // so no real waiting happens.
        DeviceTable table(platform);
        MonitorState state;
        ThermometerProtocol protocol(table, state, nullptr, [](std::chrono::milliseconds) {});
        table.HidEnumerateDevices();
        // `number` counts from 0, while --device counts from 1: StoreCalibration(1, ...) is what
        // --device 2 reads.
        table.HidSelectDevice(number);
        // As the tests expect, whole and tenths act as an offset of whole.tenths minus 20: 21 and
        // 5 give +1.5, so 23.5 reads 25.00, and 19 and 0 give -1, so 40 reads 39.00.
        ASSERT_TRUE(protocol.WriteConfiguration('X', whole, tenths, 20, 0));
    }

    test::UtcTimeZone utc;
    // The environment holds its own copy of this pointer, so replacing platform also needs
    // environment.platform set.
    std::shared_ptr<SimulatedHidPlatform> platform = std::make_shared<SimulatedHidPlatform>();
    int pauses = 0;
    std::function<void()> onPause;
    ReadEnvironment environment{
        platform,
        [this](std::chrono::milliseconds) {
            // Counts every pause the program asks for; the failure cases key their hooks on this
            // count.
            ++pauses;
            if (onPause) {
                onPause();
            }
        },
        [] { return std::time_t{1772978709}; },
        [](std::chrono::milliseconds) { return true; },
        [] { return false; },
    };
};

TEST_F(KelvoReadTest, ReadsTheFirstThermometerAsTheMonitorDoesWithItsStoredCalibration) {
    platform->AddThermometer(ParseSimulatedReadings("23.5"));
    platform->AddThermometer(ParseSimulatedReadings("40"));
    StoreCalibration(0, 21, 5);
    // Commands already sent by StoreCalibration are left out of the comparison below.
    const std::size_t before = platform->Commands(0).size();

    const Outcome run = Read({});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "25.00 C\n");
    EXPECT_EQ(run.err, "");
    const std::vector<std::uint8_t> commands = platform->Commands(0);
    EXPECT_THAT(std::vector<std::uint8_t>(commands.begin() + before, commands.end()),
                ElementsAre('C', 'D', 'R', 'T'));
    EXPECT_THAT(platform->Commands(1), ::testing::IsEmpty()) << "only the chosen one is read";

    // 23.5 C is 74.3 F, and the offset 1.5 is added in the unit shown, giving 75.8; celsius keeps
    // the calibrated 25. The time comes from the fixed clock and is shown in UTC because of utc.
    EXPECT_EQ(Read({"--fahrenheit", "--json"}).out,
              "{\"device\":\"HID Device 01\",\"port\":\"sim-1\",\"celsius\":25,\"value\":75.8,"
              "\"unit\":\"F\",\"time\":\"2026-03-08T14:05:09+00:00\"}\n");
}

TEST_F(KelvoReadTest, ChoosesAThermometerByNumberOrPortOrReadsEveryOne) {
    platform->AddThermometer(ParseSimulatedReadings("23.5"));
    platform->AddThermometer(ParseSimulatedReadings("40"));
    StoreCalibration(1, 19, 0);
    // Ports are named sim-N by the order of AddThermometer. --all prefixes each line with its
    // port, and with -w it gives one plugin line with performance data for each port.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--device", "2"}, "39.00 C\n"},
        {{"--port", "sim-2"}, "39.00 C\n"},
        {{"--device", "1"}, "23.50 C\n"},
        {{"--all"}, "sim-1 23.50 C\nsim-2 39.00 C\n"},
        {{"--all", "-w", "10:30"},
         "KELVO WARNING - sim-1 23.50 C, sim-2 39.00 C | temperature_sim-1=23.5;10:30 "
         "temperature_sim-2=39;10:30\n"},
    };
    for (const auto& [arguments, out] : cases) {
        const Outcome run = Read(arguments);
        // The first argument labels a failing case.
        EXPECT_EQ(run.out, out) << arguments.front();
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(KelvoReadTest, AnEmptyAnswerIsAskedOnceMoreAndTwoInARowAreZero) {
    // The first Read gets an empty answer twice and gives 0.00 C; the second gets the third empty
    // answer, asks once more, and gets -3.5: four T commands in all.
    platform->AddThermometer(ParseSimulatedReadings("empty,empty,empty,-3.5"));
    EXPECT_EQ(Read({}).out, "0.00 C\n");
    EXPECT_EQ(Read({}).out, "-3.50 C\n") << "one empty answer, then a temperature";
    const std::vector<std::uint8_t> commands = platform->Commands(0);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 'T'), 4);
}

TEST_F(KelvoReadTest, EachFailureIsOneLineWithItsReasonAndItsExitCode) {
    struct Case {
        std::string name;
        std::function<void()> setUp;
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;
        std::string err;
    };
    // In plugin mode a failure is UNKNOWN, with exit code 3, on standard output and with nothing
    // on standard error.
    const std::string plugin = "KELVO UNKNOWN - HID Device 01 (port sim-1): ";
    // Plain failures exit 1 on standard error and a bad option exits 2. A bad threshold range is
    // still written to standard error, but it exits 3 because plugin mode was asked for.
    const Case cases[] = {
        {"none", [] {}, {}, 1, "", "kelvo-read: no thermometer found\n"},
        {"none, plugin", [] {}, {"-c", "5:35"}, 3, "KELVO UNKNOWN - no thermometer found\n", ""},
        {"sensor",
         [this] { platform->AddThermometer(ParseSimulatedReadings("err")); },
         {},
         1,
         "",
         "kelvo-read: HID Device 01 (port sim-1): sensor error (the thermometer answers -100.0)\n"},
        {"sensor, plugin",
         [this] { platform->AddThermometer(ParseSimulatedReadings("err")); },
         {"-w", "10:30"},
         3,
         plugin + "sensor error (the thermometer answers -100.0)\n",
         ""},
        {"no configuration",
         [this] { platform->SetFailFeatureReads(platform->AddThermometer(), true); },
         {"-w", "10:30"},
         3,
         plugin + "its configuration (with its calibration) could not be read\n",
         ""},
        // The configuration is read, then the answers stop.
        {"no answer",
         [this] {
             platform->AddThermometer();
             onPause = [this] {
                 // The second pause is the one before the temperature's answer; the first belongs
                 // to the configuration read.
                 if (pauses == 2) {
                     platform->SetFailFeatureReads(0, true);
                 }
             };
         },
         {},
         1,
         "",
         "kelvo-read: HID Device 01 (port sim-1): no answer could be read\n"},
        // Pulled out in the pause before the temperature's answer (the
        // configuration's pause comes first).
        {"pulled out",
         [this] {
             platform->AddThermometer();
             onPause = [this] {
                 if (pauses == 2) {
                     platform->Unplug(0);
                 }
             };
         },
         {},
         1,
         "",
         "kelvo-read: HID Device 01 (port sim-1): pulled out during the reading\n"},
        {"no such number",
         [this] { platform->AddThermometer(); },
         {"--device", "3"},
         1,
         "",
         "kelvo-read: no thermometer HID Device 03: 1 found (see --list)\n"},
        {"no such port",
         [this] { platform->AddThermometer(); },
         {"--port", "1-1"},
         1,
         "",
         "kelvo-read: no thermometer at port 1-1 (see --list)\n"},
        {"usage",
         [] {},
         {"--bogus"},
         2,
         "",
         "kelvo-read: unknown option \"--bogus\" (see --help)\n"},
        {"usage, plugin",
         [] {},
         {"-w", "5:3"},
         3,
         "",
         "kelvo-read: -w wants a range such as 10:30, ~:35, 10: or @10:20, got \"5:3\"\n"},
    };
    for (const Case& c : cases) {
        // Each case starts on a new platform with the pause count and hook cleared, so no
        // thermometer or hook carries over from an earlier case.
        platform = std::make_shared<SimulatedHidPlatform>();
        environment.platform = platform;
        pauses = 0;
        onPause = nullptr;
        c.setUp();
        const Outcome run = Read(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.out, c.out) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
    }
}

TEST_F(KelvoReadTest, ListsEachThermometerWithItsPortAndTypeCheck) {
    platform->AddThermometer();
    // A type code of 'Y' gives the type warning; the third thermometer's failing feature reads
    // make its configuration unreadable.
    platform->SetTypeCode(platform->AddThermometer(), 'Y');
    platform->SetFailFeatureReads(platform->AddThermometer(), true);
    const Outcome run = Read({"--list"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "HID Device 01\tsim-1\tHidKelvo\n"
                       "HID Device 02\tsim-2\tThe device type maybe is not HidKelvo\n"
                       "HID Device 03\tsim-3\tconfiguration not readable\n");

    // A reading goes on after the warning, as the monitor's does.
    const Outcome second = Read({"--device", "2"});
    // The type warning goes to standard error, but the reading still succeeds with exit code 0.
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.err,
              "kelvo-read: HID Device 02 (port sim-2): The device type maybe is not HidKelvo\n");
}

TEST_F(KelvoReadTest, WatchingReadsOnThroughAThermometerPulledOutAndBackUntilStopped) {
    platform->AddThermometer(ParseSimulatedReadings("20,21,22"));
    int waits = 0;
    std::vector<std::chrono::milliseconds> asked;
    // Wait 1 unplugs, wait 3 replugs, and returning true at wait 5 ends the watch. The sequence
    // is: round 1 reads 20, round 2 finds it pulled out, round 3 finds none, round 4 reads 21,
    // round 5 reads 22.
    environment.waitOrStop = [&](std::chrono::milliseconds duration) {
        asked.push_back(duration);
        ++waits;
        if (waits == 1) {
            platform->Unplug(0);
        } else if (waits == 3) {
            platform->Replug(0);
        }
        return waits == 5;
    };
    const Outcome run = Read({"--watch", "2"});
    EXPECT_EQ(run.exitCode, 0);
    // Rounds: 20; pulled out; none found; found again, 21; 22.
    EXPECT_EQ(run.out, "20.00 C\n21.00 C\n22.00 C\n");
    EXPECT_EQ(run.err, "kelvo-read: HID Device 01 (port sim-1): pulled out during the reading\n"
                       "kelvo-read: no thermometer found; waiting for one\n");
    ASSERT_EQ(asked.size(), 5u);
    for (const auto duration : asked) {
        // The round's own time comes off the interval.
        EXPECT_LE(duration, std::chrono::milliseconds(2000));
        // Each wait asks for the 2 s interval less that round's own time, so it is at most 2000 ms
        // and, for these rounds, more than 1500 ms.
        EXPECT_GT(duration, std::chrono::milliseconds(1500));
    }
}

} // namespace
} // namespace kelvo
