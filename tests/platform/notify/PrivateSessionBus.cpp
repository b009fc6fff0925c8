/*
 * Runs a private session bus and a notification server on it as child processes for the notifier
 * tests. The constructor spawns dbus-daemon, reads the bus address it prints on a pipe, and then
 * spawns the Python server with that address and the record path. Address is set only after the
 * server prints "ready", so it stays empty if either step fails. Freeze and Thaw stop and continue
 * the daemon with signals. The destructor thaws the daemon, closes the server's input and reaps
 * the server, and only then terminates and reaps the daemon.
 */
#include "tests/platform/notify/PrivateSessionBus.h"
#include "tests/support/ReadLineWithin.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

// Declared here so that posix_spawn hands the test's own environment to each child.
extern char** environ;

namespace kelvo::test {
namespace {

using namespace std::chrono_literals;

std::string ReadLine(int descriptor) {
    // The 30 s bound keeps a child that never prints from hanging the test; the constructor treats
    // an empty line as failure.
    return ReadLineWithin(descriptor, 30s);
}

// Starts the program with its output (and input, when asked) on pipes.
pid_t Start(std::vector<std::string> texts, int& output, int* input) {
    int out[2];
    int in[2] = {-1, -1};
    // O_CLOEXEC keeps every pipe end out of the children; dup2 clears that flag on the copy, so
    // each child keeps only its stdout (and stdin).
    if (pipe2(out, O_CLOEXEC) != 0 || (input != nullptr && pipe2(in, O_CLOEXEC) != 0)) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (input != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    }
    std::vector<char*> arguments;
    for (std::string& text : texts) {
        arguments.push_back(text.data());
    }
    arguments.push_back(nullptr);
    pid_t process = -1;
    // posix_spawn does not search PATH, so arguments[0] must be a full path.
    if (posix_spawn(&process, arguments[0], &actions, nullptr, arguments.data(), environ) != 0) {
        process = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its copy of the write end, so a read sees end of file once the child
    // exits.
    close(out[1]);
    output = out[0];
    if (input != nullptr) {
        // The parent keeps only the write end of the input, so the child's stdin ends when
        // serverInput is closed.
        close(in[0]);
        *input = in[1];
    }
    return process;
}

} // namespace

PrivateSessionBus::PrivateSessionBus(const std::filesystem::path& record) {
    int output = -1;
    daemon =
        Start({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"},
              output, nullptr);
    // If the spawn fails, address stays empty and the tests see "no private bus".
    if (daemon <= 0) {
        return;
    }
    const std::string bus = ReadLine(output);
    close(output);
    if (bus.empty()) {
        return;
    }
    // Debian's interpreter: the one with the dbus and gi modules.
    server = Start(
        {"/usr/bin/python3", KELVO_NOTIFY_TEST_DIR "/notification_server.py", bus, record.string()},
        output, &serverInput);
    // The server prints "ready" once it is serving on the bus; no address is published before
    // then.
    if (server > 0 && ReadLine(output) == "ready") {
        address = bus;
    }
    close(output);
}

void PrivateSessionBus::Freeze() {
    if (daemon > 0) {
        kill(daemon, SIGSTOP);
    }
}

void PrivateSessionBus::Thaw() {
    if (daemon > 0) {
        kill(daemon, SIGCONT);
    }
}

PrivateSessionBus::~PrivateSessionBus() {
    // The server ends with its input, once the bus lets it.
    Thaw();
    if (serverInput >= 0) {
        close(serverInput);
    }
    if (server > 0) {
        // This would block if the daemon were still stopped, which is why Thaw comes first.
        waitpid(server, nullptr, 0);
    }
    if (daemon > 0) {
        // The daemon ends last, after the server that uses it has gone.
        kill(daemon, SIGTERM);
        waitpid(daemon, nullptr, 0);
    }
}

} // namespace kelvo::test
