#pragma once
// 64-bit ids: the application id in the top 16 bits, plus the millisecond clock
// shifted by 16, plus a 16-bit counter. Main thread only.

#include <cstdint>

namespace Norq::Game {

struct IdGenerate {
    static void SetAppId(int64_t value);
    static int64_t GenerateId();
    // Tests: application id and counter back to 0.
    static void ResetForTests();
};

}  // namespace Norq::Game
