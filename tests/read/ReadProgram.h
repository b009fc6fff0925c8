#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kelvo::test {

// A program run as a child with its standard output and error kept apart,
// in an environment of only PATH, TZ=UTC, the sanitizers' options and
// `variables`. A child still running when the object goes is killed.
class ReadProgram {
public:
    static constexpr std::chrono::seconds deadline{30};

    ReadProgram(const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& variables = {});
    ~ReadProgram();
    ReadProgram(const ReadProgram&) = delete;
    ReadProgram& operator=(const ReadProgram&) = delete;

    bool Started() const { return pid > 0; }
    // True once the standard output holds `lines` whole lines.
    bool WaitForLines(int lines);
    void Signal(int signalNumber) const;
    // The exit code, 128 + the signal that ended it, or -1 when it had to be
    // killed at the deadline.
    int Wait();
    std::string Out() const;
    std::string Err() const;

    // The arguments that run `arguments` with the folders `sys` and `dev`
    // mounted over /sys and /dev in a mount namespace of its own, so that the
    // program meets a fake tree where it looks for thermometers.
    static std::vector<std::string> InFakeTree(const std::filesystem::path& sys,
                                               const std::filesystem::path& dev,
                                               std::vector<std::string> arguments);
    // Whether InFakeTree can work here (root, and mount namespaces allowed).
    static bool FakeTreesWork();

private:
    std::filesystem::path folder;
    pid_t pid = -1;
    int exitCode = -1;
    bool ended = false;
};

} // namespace kelvo::test
