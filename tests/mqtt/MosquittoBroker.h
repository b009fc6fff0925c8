#pragma once

#include "tests/support/ChildProcess.h"

#include <filesystem>
#include <memory>
#include <string>

namespace kelvo::test {

// How the test broker listens: in clear for anyone, with a password file, or
// over TLS with a certificate of the tests' own authority.
struct BrokerOptions {
    std::string user; // with a password: anonymous clients are refused
    std::string password;
    std::filesystem::path certificate; // with a key: TLS
    std::filesystem::path key;
};

// Debian's mosquitto on a free loopback port, with a private configuration in
// `folder`; nothing is kept between its starts (no persistence), as after a
// broker's crash without a store.
class MosquittoBroker {
public:
    MosquittoBroker(const std::filesystem::path& folder, BrokerOptions options = {});
    ~MosquittoBroker();

    // Starts it on its port (the same port each time); true once it accepts
    // connections.
    bool Start();
    // Ends it at once, as a crash would.
    void Kill();

    int Port() const { return port; }
    std::string Log() const;

private:
    std::filesystem::path folder;
    int port = 0;
    std::unique_ptr<ChildProcess> process;
};

} // namespace kelvo::test
