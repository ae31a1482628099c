#pragma once
// Pumps the host's frame work until a condition holds, bounded by real time (the
// servers the code talks to run on real sockets).

#include <chrono>
#include <thread>

#include "platform/http/http_client.h"

namespace Norq::Testing {

template <class Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Platform::HttpClient::Poll();
        if (done()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One frame's pump.
inline void PumpOnce() { Platform::HttpClient::Poll(); }

}  // namespace Norq::Testing
