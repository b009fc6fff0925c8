/*
 * Runs a program as a child through posix_spawn, with its standard input from /dev/null and its
 * standard output and error written to files in a temporary folder of its own, which Out and Err
 * read back whole at any moment. Wait polls waitpid without blocking until the child ends or the
 * deadline passes, then records exitCode and ended, so a later Wait, Signal or the destructor does
 * not touch a reaped child. The destructor kills a child still running and removes the folder.
 * InFakeTree builds the unshare and mount wrapper, and FakeTreesWork checks that it can run.
 */
#include "tests/read/ReadProgram.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kelvo::test {
namespace {

// Reads the file from its start on every call, so the text seen grows as the child writes; a file
// that cannot be opened gives an empty string.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

ReadProgram::ReadProgram(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& variables) {
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a mutable string. On
    // failure, folder stays empty and pid stays -1, so Started is false.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-read-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    folder = pattern;
    // Only these variables, the sanitizers' options if set and `variables` reach the child; TZ=UTC
    // fixes the offset in printed times.
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "TZ=UTC"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    for (const auto& [name, value] : variables) {
        environment.push_back(name + "=" + value);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        // posix_spawn wants char* const[]; the strings in `arguments` outlive the call, so the
        // pointers stay valid.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        // envp points into `environment`, which must not change until posix_spawn has run.
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn does not search PATH, so the first argument must be a path to the program. If
    // the spawn fails, pid is set to -1 so Started, Signal and Wait treat the child as never
    // started.
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

ReadProgram::~ReadProgram() {
    // A child already reaped by Wait is not signalled or waited for again.
    if (pid > 0 && !ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing, including when folder is empty.
    std::filesystem::remove_all(folder, ignored);
}

bool ReadProgram::WaitForLines(int lines) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        const std::string text = Out();
        // Only newline-ended lines count, so a half-written last line does not.
        if (std::count(text.begin(), text.end(), '\n') >= lines) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void ReadProgram::Signal(int signalNumber) const {
    if (pid > 0 && !ended) {
        ::kill(pid, signalNumber);
    }
}

int ReadProgram::Wait() {
    // A second call returns the recorded code; waitpid on an already reaped pid would fail.
    if (pid <= 0 || ended) {
        return exitCode;
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so the loop polls every 10 ms.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ended = true;
            return exitCode = -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ended = true;
    // A child ended by a signal reports 128 plus its number: SIGKILL (9) gives 137.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitCode;
}

std::string ReadProgram::Out() const {
    return FileText(folder / "out");
}

std::string ReadProgram::Err() const {
    return FileText(folder / "err");
}

std::vector<std::string> ReadProgram::InFakeTree(const std::filesystem::path& sys,
                                                 const std::filesystem::path& dev,
                                                 std::vector<std::string> arguments) {
    // sh's $0 and $1 are the two folders; the program replaces the shell, so
    // a signal sent to the child reaches it.
    std::vector<std::string> wrapped = {
        "/usr/bin/unshare",
        "--mount",
        "--propagation",
        "private",
        "--",
        "/bin/sh",
        "-c",
        "mount --bind \"$0\" /sys && mount --bind \"$1\" /dev && shift && exec \"$@\"",
        sys.string(),
        dev.string()};
    wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
    return wrapped;
}

bool ReadProgram::FakeTreesWork() {
    // Mounting needs root, so a non-root run reports false without trying.
    if (::geteuid() != 0) {
        return false;
    }
    // Running /bin/true in a new mount namespace, and seeing it exit 0, shows that namespaces are
    // allowed here.
    ReadProgram probe(
        {"/usr/bin/unshare", "--mount", "--propagation", "private", "--", "/bin/true"});
    return probe.Wait() == 0;
}

} // namespace kelvo::test
