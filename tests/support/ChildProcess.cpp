/*
 * Starts a program with fork and execve, builds its environment from the caller's with per-name
 * overrides or removals, and sends its output either to a log file or to a pair of pipes the test
 * reads back. The parent keeps the child's pid and, once waitpid has collected it, a cached exit
 * code. Reaped is the only caller of waitpid, and Running, WaitForExit and Stop all go through it.
 * StartHeadlessMonitor prepares a scratch folder and starts the monitor with a log, so its output
 * is read from the file rather than with WaitForLine.
 */
#include "tests/support/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kelvo::test {

using namespace std::chrono_literals;

ChildProcess::ChildProcess(std::vector<std::string> arguments, const std::filesystem::path& folder,
                           const Variables& variables, const std::filesystem::path& log,
                           bool folderGone) {
    std::vector<std::string> environment;
    // Keeps each inherited entry whose name is not in variables. An entry without '=' is matched
    // by its whole text, since find returns npos and substr then takes everything.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (!variables.contains(text.substr(0, text.find('=')))) {
            environment.push_back(text);
        }
    }
    // An override with no value only removes the inherited entry, e.g. {"HOME", nullopt} leaves
    // HOME unset.
    for (const auto& [name, value] : variables) {
        if (value) {
            environment.push_back(name + "=" + *value);
        }
    }
    // Everything the child needs is made before the fork.
    std::vector<char*> argv;
    // The pointers point into arguments and environment, locals that live until the constructor
    // returns, so they stay valid across fork and execve.
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    int logFile = -1;
    int outputEnds[2] = {-1, -1};
    int inputEnds[2] = {-1, -1};
    // Every descriptor is opened with O_CLOEXEC. dup2 clears that flag on the standard descriptors
    // it makes, so only those survive execve, and the spare pipe ends and the log descriptor close
    // in the child by themselves. On failure pid stays -1 and Started is false.
    if (!log.empty()) {
        logFile = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (logFile < 0) {
            return;
        }
    } else if (::pipe2(outputEnds, O_CLOEXEC) != 0 || ::pipe2(inputEnds, O_CLOEXEC) != 0) {
        return;
    }
    pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const bool redirected = logFile >= 0 ? ::dup2(logFile, STDOUT_FILENO) >= 0 &&
                                                   ::dup2(logFile, STDERR_FILENO) >= 0
                                             : ::dup2(outputEnds[1], STDOUT_FILENO) >= 0 &&
                                                   ::dup2(inputEnds[0], STDIN_FILENO) >= 0;
        // Exit code 127 marks a child that could not enter its folder, remove it, redirect or
        // execute, and WaitForExit then reports 127. With folderGone the child keeps a working
        // directory that no longer exists.
        if (::chdir(folder.c_str()) != 0 || (folderGone && ::rmdir(folder.c_str()) != 0) ||
            !redirected) {
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent drops its copies of the child's ends. Reading outputPipe then sees end of file
    // once the child exits, and the child sees end of file on its input once CloseInput runs.
    if (logFile >= 0) {
        ::close(logFile);
    } else {
        ::close(outputEnds[1]);
        ::close(inputEnds[0]);
        outputPipe = outputEnds[0];
        inputPipe = inputEnds[1];
    }
}

ChildProcess::~ChildProcess() {
    // Stop reaps the child before the descriptors go, so no zombie outlives the object.
    Stop();
    CloseInput();
    if (outputPipe >= 0) {
        ::close(outputPipe);
    }
}

bool ChildProcess::Reaped(int options) {
    // Once collected, the pid cannot be waited for again, so the cached result answers every later
    // call.
    if (ended) {
        return true;
    }
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, options) != pid) {
        return false;
    }
    ended = true;
    // A child ended by a signal gets 128 plus its number, e.g. SIGTERM (15) gives 143 and SIGKILL
    // (9) gives 137.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

bool ChildProcess::Running() {
    return Started() && !Reaped(WNOHANG);
}

bool ChildProcess::WaitUntilCatching(int signalNumber) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    while (std::chrono::steady_clock::now() < end) {
        // SigCgt lists caught signals as a hex mask with bit n-1 for signal n, e.g. SIGTERM (15)
        // is bit 14, 0x4000; stoull skips the whitespace after the colon. The file is reopened
        // every 10 ms until the deadline.
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) == 0 &&
                (std::stoull(line.substr(7), nullptr, 16) & (1ULL << (signalNumber - 1)))) {
                return true;
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

bool ChildProcess::WaitForLine(const std::string& wanted) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    for (;;) {
        // Lines before the wanted one are consumed and lost, and a match returns with later lines
        // still buffered, so successive calls see the output in order. A trailing partial line
        // waits for its newline.
        for (std::size_t newline; (newline = output.find('\n')) != std::string::npos;) {
            const std::string line = output.substr(0, newline);
            output.erase(0, newline + 1);
            if (line == wanted) {
                return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd ready{outputPipe, POLLIN, 0};
        // A child run with a log has no pipe and fails here at once. A deadline already passed
        // also fails without polling.
        if (outputPipe < 0 || left.count() <= 0 ||
            ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char buffer[256];
        const ssize_t count = ::read(outputPipe, buffer, sizeof buffer);
        // Zero means the child closed its output, so the line can no longer come.
        if (count <= 0) {
            return false;
        }
        output.append(buffer, static_cast<std::size_t>(count));
    }
}

void ChildProcess::Signal(int signalNumber) const {
    // Once reaped, the pid can belong to another process, so no signal is sent after that.
    if (Started() && !ended) {
        ::kill(pid, signalNumber);
    }
}

void ChildProcess::CloseInput() {
    if (inputPipe >= 0) {
        ::close(inputPipe);
        // Resetting makes the call idempotent, so the destructor can call it again.
        inputPipe = -1;
    }
}

int ChildProcess::WaitForExit() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    while (std::chrono::steady_clock::now() < end) {
        // A child that never started returns the initial -1.
        if (!Started() || Reaped(WNOHANG)) {
            return exitCode;
        }
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

int ChildProcess::Stop() {
    if (!Started() || Reaped(WNOHANG)) {
        return exitCode;
    }
    ::kill(pid, SIGTERM);
    // If the child outlasts the deadline after SIGTERM, it is killed and waited for without
    // WNOHANG so that it is reaped. exitCode then holds 137, but -1 is returned.
    if (const int code = WaitForExit(); code != -1 || ended) {
        return code;
    }
    ::kill(pid, SIGKILL);
    Reaped(0);
    return -1;
}

std::string MonitorSanitizerOptions() {
    const char* inherited = std::getenv("TSAN_OPTIONS");
    // An unset TSAN_OPTIONS counts as empty, giving " ignore_noninstrumented_modules=1".
    return std::string(inherited == nullptr ? "" : inherited) + " ignore_noninstrumented_modules=1";
}

std::unique_ptr<ChildProcess> StartHeadlessMonitor(const std::string& program,
                                                   const std::filesystem::path& chartLibrary,
                                                   const std::filesystem::path& scratch,
                                                   const std::string& config,
                                                   ChildProcess::Variables variables) {
    const std::filesystem::path folder = scratch / "monitor";
    std::filesystem::create_directories(folder);
    // copy_file without options throws if the destination exists, so each scratch folder can start
    // one monitor.
    std::filesystem::copy_file(chartLibrary, folder / "Plotra5.ocx");
    std::ofstream(folder / "Config.ini", std::ios::binary) << config;
    // map::insert keeps existing keys, so a caller's own value for any of these four names wins
    // over the one here.
    variables.insert({{"QT_QPA_PLATFORM", "offscreen"},
                      {"KELVO_REGISTRY", (scratch / "registry.ini").string()},
                      {"HOME", scratch.string()},
                      {"TSAN_OPTIONS", MonitorSanitizerOptions()}});
    // Passing a log means no pipes, so WaitForLine on this child returns false at once; its output
    // has to be read from monitor.log.
    return std::make_unique<ChildProcess>(std::vector<std::string>{program}, folder, variables,
                                          scratch / "monitor.log");
}

} // namespace kelvo::test
