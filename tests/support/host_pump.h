#pragma once
// Runs host frames on the virtual frame driver until a condition holds, bounded by real
// time: the servers the code talks to run on real sockets, so each frame also waits a
// millisecond of real time for them.

#include <chrono>
#include <thread>

#include "platform/engine/frame_driver.h"

namespace Norq::Testing {

template <class Done>
bool PumpUntil(Platform::VirtualFrameDriver& driver, Done done,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        driver.Step();
        if (done()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace Norq::Testing
