/*
 * Tests CommandRunner, which runs alarm commands one after another, kills any that run past its
 * time limit, and reports how each one ended as a line through a callback. Lines gathers those
 * lines under a mutex, because they arrive on the runner's threads. The fixture gives each test a
 * temporary directory and a shell script that records its arguments and the chosen environment.
 * The cases cover argument and environment passing, start failures, exit and signal reports,
 * killing a hung command together with its child, dropping the oldest entry when the queue
 * overflows, and what is reported when the runner is destroyed.
 */
#include "platform/process/CommandRunner.h"
#include "tests/platform/ini/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::TemporaryDirectory;

// Collects the runner's lines, which arrive on its threads.
class Lines {
public:
    CommandRunner::Report Sink() {
        // The callback captures this, so a Lines must outlive any runner that is given its Sink.
        return [this](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        };
    }
    std::vector<std::string> Taken() {
        std::lock_guard lock(mutex);
        return lines;
    }

private:
    std::mutex mutex;
    std::vector<std::string> lines;
};

class CommandRunnerTest : public ::testing::Test {
protected:
    // A program that writes its arguments, one a line, and then the KELVO_
    // variables it got, into the file named by RECORD_TO.
    std::string Recorder() {
        // The script truncates RECORD_TO with the arguments and then appends the six KELVO_
        // variables. sort fixes their order so the expected text is stable, and RECORD_TO itself
        // is not recorded.
        const std::filesystem::path script = directory / "record";
        TemporaryDirectory::WriteFile(
            script, "#!/bin/sh\n"
                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done "
                    "> \"$RECORD_TO\"\n"
                    "env | grep -E '^KELVO_(STATE|VALUE|UNIT|LOWER|UPPER|DEVICE)=' | sort >> "
                    "\"$RECORD_TO\"\n");
        // 0700 makes the script executable, so it can be run directly as the first argument.
        chmod(script.c_str(), 0700);
        return script.string();
    }

    TemporaryDirectory directory;
    Lines lines;
};

TEST_F(CommandRunnerTest, PassesArgumentsAsTheyAreAndSetsTheEnvironment) {
    // What the caller's environment holds is overridden, not doubled.
    setenv("KELVO_STATE", "stale", 1);
    const std::filesystem::path record = directory / "out";
    {
        // The runner sits in its own block, so it is destroyed before the record is read.
        CommandRunner runner(10s, lines.Sink());
        // A semicolon, a dollar sign and a space come back verbatim, which shows that no shell
        // reinterprets the arguments.
        runner.Run({Recorder(), "x;rm -rf y", "$HOME", "a b"},
                   {{"KELVO_STATE", "alarm"}, {"KELVO_VALUE", "31.25"}, {"RECORD_TO", record}},
                   "record");
        ASSERT_TRUE(runner.WaitUntilIdle(10s));
    }
    // The variable is removed so that later tests do not inherit it.
    unsetenv("KELVO_STATE");
    EXPECT_EQ(TemporaryDirectory::ReadFile(record), "x;rm -rf y\n$HOME\na b\n"
                                                    "KELVO_STATE=alarm\nKELVO_VALUE=31.25\n");
    EXPECT_EQ(lines.Taken(), std::vector<std::string>{"alarm command \"record\" ended with exit "
                                                      "status 0"});
}

TEST_F(CommandRunnerTest, TellsHowEachProgramEnded) {
    CommandRunner runner(10s, lines.Sink());
    // One missing absolute path and one bare name looked up on PATH: each is reported with the
    // strerror text for ENOENT.
    runner.Run({"/nonexistent/kelvo-alarm"}, {}, "missing");
    runner.Run({"kelvo-no-such-program-on-path"}, {}, "not on PATH");
    runner.Run({"/bin/sh", "-c", "exit 3"}, {}, "three");
    // The shell sends SIGTERM to itself, so the report gives signal 15 and its name.
    runner.Run({"/bin/sh", "-c", "kill -TERM $$"}, {}, "terminated");
    ASSERT_TRUE(runner.WaitUntilIdle(10s));
    // One after another, in the order asked for.
    EXPECT_EQ(lines.Taken(),
              (std::vector<std::string>{
                  "alarm command \"missing\" could not be started: No such file or directory",
                  "alarm command \"not on PATH\" could not be started: No such file or directory",
                  "alarm command \"three\" ended with exit status 3",
                  "alarm command \"terminated\" was ended by signal 15 (Terminated)",
              }));
}

TEST_F(CommandRunnerTest, KillsAProgramThatHangsWithWhatItStarted) {
    const std::filesystem::path childFile = directory / "child";
    CommandRunner runner(300ms, lines.Sink());
    // With sh -c, the first argument after the script becomes $0, so the background sleep's pid is
    // written to childFile. wait then keeps the shell alive past the 300 ms limit.
    runner.Run({"/bin/sh", "-c", "sleep 30 & echo $! > \"$0\"; wait", childFile.string()}, {},
               "hangs");
    ASSERT_TRUE(runner.WaitUntilIdle(10s));
    EXPECT_EQ(lines.Taken(),
              std::vector<std::string>{"alarm command \"hangs\" ran longer than 300 ms and was "
                                       "killed"});
    const pid_t child = std::atoi(TemporaryDirectory::ReadFile(childFile).c_str());
    ASSERT_GT(child, 0);
    // The child is gone, or a zombie about to be reaped by init.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::string state;
    do {
        const std::string status =
            TemporaryDirectory::ReadFile("/proc/" + std::to_string(child) + "/stat");
        // In /proc/<pid>/stat the state is the single character after the ") " that ends the
        // command name. rfind is used because the name itself may contain ')'. An empty read is
        // taken to mean there is no such process.
        state = status.empty() ? "gone" : status.substr(status.rfind(')') + 2, 1);
        std::this_thread::sleep_for(5ms);
    } while (state != "gone" && state != "Z" && std::chrono::steady_clock::now() < deadline);
    EXPECT_TRUE(state == "gone" || state == "Z") << state;
}

TEST_F(CommandRunnerTest, ABurstBeyondTheQueueGivesUpTheOldestSoTheLastRunTellsTheLatest) {
    const std::filesystem::path gate = directory / "gate";
    const std::filesystem::path record = directory / "states";
    CommandRunner runner(10s, lines.Sink());
    // The first holds the runner until the burst is queued.
    const std::filesystem::path started = directory / "started";
    // Here gate is $0 and started is $1: the command marks that it has started and then polls
    // until the gate file exists.
    runner.Run({"/bin/sh", "-c", "touch \"$1\"; while [ ! -e \"$0\" ]; do sleep 0.01; done",
                gate.string(), started.string()},
               {}, "gate");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The test waits until the gate command is running, so that every burst entry goes into the
    // queue.
    while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    // The burst is one more than the queue holds, so exactly event 0 is dropped. The "16 newer
    // ones" below are events 1 to queueLimit.
    const std::size_t burst = CommandRunner::queueLimit + 1;
    for (std::size_t event = 0; event < burst; ++event) {
        runner.Run(
            {"/bin/sh", "-c", "echo \"$KELVO_STATE $KELVO_VALUE\" >> \"$0\"", record.string()},
            {{"KELVO_STATE", event % 2 == 0 ? "alarm" : "clear"},
             {"KELVO_VALUE", std::to_string(event)}},
            "event " + std::to_string(event));
    }
    // Creating the gate file releases the first command and lets the queue drain.
    TemporaryDirectory::WriteFile(gate, "");
    ASSERT_TRUE(runner.WaitUntilIdle(20s));

    std::string expected;
    // The expected lines start at event 1, because event 0 was given up.
    for (std::size_t event = 1; event < burst; ++event) {
        expected += (event % 2 == 0 ? "alarm " : "clear ") + std::to_string(event) + "\n";
    }
    EXPECT_EQ(TemporaryDirectory::ReadFile(record), expected);
    const std::vector<std::string> told = lines.Taken();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), "alarm command \"event 0\" for an older event is not run: 16 newer "
                            "ones are waiting");
}

TEST_F(CommandRunnerTest, LeavesAProgramStillRunningWhenItEnds) {
    const std::filesystem::path started = directory / "started";
    {
        CommandRunner runner(10s, lines.Sink());
        // The slow command marks that it has started and then sleeps 1 s, while "next" waits
        // behind it in the queue.
        runner.Run({"/bin/sh", "-c", "touch \"$0\"; sleep 1", started.string()}, {}, "slow");
        runner.Run({"/bin/true"}, {}, "next");
        // The first must be running before the runner ends, or nothing is left to tell.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
    }
    // The runner is destroyed while "slow" is still sleeping. It neither waits for it nor runs
    // "next", and it reports both.
    EXPECT_EQ(lines.Taken(),
              (std::vector<std::string>{
                  "alarm command \"slow\" is still running as the monitor ends; it is left to "
                  "finish",
                  "1 alarm command(s) still waiting are not run: the monitor ends"}));
}

} // namespace
} // namespace kelvo
