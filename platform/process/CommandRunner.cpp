/*
 * Runs external commands one at a time on a worker thread that Run starts on first use, taking
 * them from a bounded queue that drops its oldest job when full. Each command gets this process's
 * environment with its own names set over it, stdin from /dev/null and a process group of its own.
 * WatchProcess waits through a pidfd, or by polling, until the command exits, the time limit
 * passes, or the destructor raises the eventfd. Past the limit the whole group is killed; at
 * shutdown a running command is left alone, and queued ones are dropped with a report.
 */
#include "platform/process/CommandRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

extern char** environ;

namespace kelvo {
namespace {

using Clock = std::chrono::steady_clock;

void WriteToStandardError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// This process's environment with the given names set over it.
std::vector<std::string> MergedEnvironment(const CommandRunner::Environment& environment) {
    std::set<std::string> replaced;
    for (const auto& [name, value] : environment) {
        replaced.insert(name);
    }
    std::vector<std::string> merged;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // An environ of "PATH=/bin" and "A=1" with {A: "2"} gives "PATH=/bin" and "A=2"; an entry
        // with no '=' is matched by its whole text.
        if (replaced.count(text.substr(0, text.find('='))) == 0) {
            merged.push_back(text);
        }
    }
    for (const auto& [name, value] : environment) {
        merged.push_back(name + "=" + value);
    }
    return merged;
}

// The pointers point into the given strings' buffers, so `texts` must outlive them unchanged; the
// trailing null ends the list as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

std::string Ending(int status) {
    if (WIFEXITED(status)) {
        return "ended with exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    return "ended";
}

// 5000 ms reads "5 s" and 1500 ms reads "1500 ms".
std::string Seconds(std::chrono::milliseconds span) {
    const auto count = span.count();
    return count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
}

} // namespace

CommandRunner::CommandRunner(std::chrono::milliseconds limit, Report report)
    : limit(limit), report(report ? std::move(report) : Report(WriteToStandardError)),
      stopSignal(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CommandRunner::~CommandRunner() {
    std::size_t dropped = 0;
    {
        std::lock_guard guard(lock);
        stopping = true;
        dropped = queue.size();
        queue.clear();
    }
    changed.notify_all();
    if (stopSignal >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(stopSignal, &one, sizeof one);
    }
    if (worker.joinable()) {
        worker.join();
    }
    if (dropped > 0) {
        report(std::to_string(dropped) + " alarm command(s) still waiting are not run: the "
                                         "monitor ends");
    }
    if (stopSignal >= 0) {
        close(stopSignal);
    }
}

void CommandRunner::Run(const std::vector<std::string>& arguments, const Environment& environment,
                        const std::string& what) {
    // There is no argv[0] to start, so an empty command is dropped without a report.
    if (arguments.empty()) {
        return;
    }
    std::optional<std::string> givenUp;
    {
        std::lock_guard guard(lock);
        // At the limit the oldest job gives way; its name is reported after the lock is released,
        // so the report callback never runs under it.
        if (queue.size() >= queueLimit) {
            givenUp = queue.front().what;
            queue.pop_front();
        }
        queue.push_back({arguments, environment, what});
        if (!worker.joinable()) {
            worker = std::thread([this] { Serve(); });
        }
    }
    changed.notify_all();
    if (givenUp) {
        report("alarm command \"" + *givenUp + "\" for an older event is not run: " +
               std::to_string(queueLimit) + " newer ones are waiting");
    }
}

void CommandRunner::Serve() {
    std::unique_lock guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return stopping || !queue.empty(); });
        if (stopping) {
            return;
        }
        const Job job = std::move(queue.front());
        queue.pop_front();
        // busy covers the time the job is out of the queue, so WaitUntilIdle does not see an idle
        // runner while a command still runs; the notify below wakes it.
        busy = true;
        guard.unlock();
        RunOne(job);
        guard.lock();
        busy = false;
        changed.notify_all();
    }
}

void CommandRunner::RunOne(const Job& job) {
    std::vector<std::string> argumentTexts = job.arguments;
    std::vector<std::string> environmentTexts = MergedEnvironment(job.environment);
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<char*> envp = Pointers(environmentTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that a kill reaches what it started; signals as a
    // fresh program expects them, whatever this process blocks or ignores.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 makes the child the leader of a new group whose id is its pid, which is what
    // kill(-process) in WatchProcess relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    pid_t process = -1;
    // posix_spawnp looks argv[0] up in PATH and returns an error number instead of setting errno,
    // which is why strerror takes `failure`.
    const int failure =
        posix_spawnp(&process, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        report("alarm command \"" + job.what +
               "\" could not be started: " + std::strerror(failure));
        return;
    }
    WatchProcess(process, job.what);
}

void CommandRunner::WatchProcess(pid_t process, const std::string& what) {
    // A pidfd becomes readable when the process exits; when it is -1, only the stop descriptor is
    // polled.
    const int processSignal = static_cast<int>(syscall(SYS_pidfd_open, process, 0));
    const auto deadline = Clock::now() + limit;
    bool ended = false;
    bool stopped = false;
    while (!ended && !stopped) {
        // Rounded up, so a deadline 0.4 ms away still waits 1 ms instead of ending the loop at
        // once.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            break;
        }
        // Without a process descriptor (an old kernel) the wait looks again
        // every 20 ms.
        pollfd entries[2] = {{stopSignal, POLLIN, 0}, {processSignal, POLLIN, 0}};
        const int timeout = processSignal >= 0 ? static_cast<int>(std::min<long long>(left, 60000))
                                               : static_cast<int>(std::min<long long>(left, 20));
        const int ready = poll(entries, processSignal >= 0 ? 2 : 1, timeout);
        // Any poll failure other than an interrupted call leaves the loop as if the limit had
        // passed, and so ends in the kill below.
        if (ready < 0 && errno != EINTR) {
            break;
        }
        stopped = (entries[0].revents & POLLIN) != 0;
        int status = 0;
        // The process is reaped without blocking on each wake-up, whichever descriptor fired, so a
        // stop that comes as the command exits still reports its ending.
        const pid_t reaped = waitpid(process, &status, WNOHANG);
        if (reaped == process) {
            ended = true;
            report("alarm command \"" + what + "\" " + Ending(status));
        }
    }
    if (!ended && stopped) {
        report("alarm command \"" + what +
               "\" is still running as the monitor ends; it is left "
               "to finish");
    } else if (!ended) {
        // The negative pid sends SIGKILL to the whole group, and the blocking waitpid then reaps
        // the child so that no zombie stays.
        kill(-process, SIGKILL);
        int status = 0;
        while (waitpid(process, &status, 0) < 0 && errno == EINTR) {
        }
        report("alarm command \"" + what + "\" ran longer than " + Seconds(limit) +
               " and was killed");
    }
    if (processSignal >= 0) {
        close(processSignal);
    }
}

bool CommandRunner::WaitUntilIdle(std::chrono::milliseconds most) {
    std::unique_lock guard(lock);
    // True when the queue emptied and no job was running within `most`; false on timeout.
    return changed.wait_for(guard, most, [this] { return queue.empty() && !busy; });
}

} // namespace kelvo
