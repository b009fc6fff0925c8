/*
 * Runs a mosquitto process for tests. The constructor picks a free loopback port and writes
 * mosquitto.conf into the folder. Start launches the broker as a child process and polls the port
 * until it accepts, and Kill or the destructor ends it with SIGKILL. The port never changes for
 * the object's life, so a Start after Kill brings the broker back at the same address. A port of 0
 * marks a failed setup, which makes Start return false at once.
 */
#include "tests/mqtt/MosquittoBroker.h"

#include "tests/support/LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace kelvo::test {
namespace {

// A plain TCP connect to loopback; success means the broker has bound the port and listens. The
// socket is closed either way.
bool Accepts(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

} // namespace

MosquittoBroker::MosquittoBroker(const std::filesystem::path& folder, BrokerOptions options)
    : folder(folder), port(FreeLoopbackPort()) {
    std::ofstream configuration(folder / "mosquitto.conf");
    configuration << "listener " << port << " 127.0.0.1\n"
                  << "persistence false\n"
                  << "log_dest stderr\n";
    // As root, mosquitto would drop to its own user, who cannot read this
    // private folder.
    if (::geteuid() == 0) {
        configuration << "user root\n";
    }
    if (options.user.empty()) {
        configuration << "allow_anonymous true\n";
    } else {
        const std::filesystem::path passwords = folder / "passwords";
        const std::string command = "mosquitto_passwd -b -c '" + passwords.string() + "' '" +
                                    options.user + "' '" + options.password + "'";
        // If the password file cannot be made, port 0 makes Start fail at once instead of running
        // a broker nobody can log in to.
        if (std::system(command.c_str()) != 0) {
            port = 0;
        }
        configuration << "allow_anonymous false\npassword_file " << passwords.string() << "\n";
    }
    if (!options.key.empty()) {
        configuration << "certfile " << options.certificate.string() << "\n"
                      << "keyfile " << options.key.string() << "\n";
    }
}

MosquittoBroker::~MosquittoBroker() {
    Kill();
}

bool MosquittoBroker::Start() {
    if (port <= 0) {
        return false;
    }
    process = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/sbin/mosquitto", "-c", (folder / "mosquitto.conf").string()},
        folder, ChildProcess::Variables{}, folder / "mosquitto.log");
    // Polls every 20 ms for up to 20 s. A child that has already exited ends the wait early with
    // false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Accepts(port)) {
            return true;
        }
        if (!process->Running()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Does nothing when no process runs, so the destructor after an explicit Kill has no effect. The
// exit is waited for before reset, so a later Start finds the old process reaped.
void MosquittoBroker::Kill() {
    if (process) {
        process->Signal(SIGKILL);
        process->WaitForExit();
        process.reset();
    }
}

std::string MosquittoBroker::Log() const {
    std::ifstream file(folder / "mosquitto.log");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace kelvo::test
