#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kelvo::test {

// Asks `done` every `every` until it holds or the limit passes; its last
// answer, so that a check that comes true at the limit still counts.
inline bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                      std::chrono::milliseconds every = std::chrono::milliseconds(50)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(every);
    }
    return done();
}

} // namespace kelvo::test
