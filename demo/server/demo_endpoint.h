#pragma once
// Where the main job's in-process demo game server listens: the record's host address
// (loopback) and a fixed port below the ephemeral range, so the demo module knows it.

#include <cstdint>

namespace Norq::Demo {

inline constexpr uint16_t DemoServerPort = 20481;

}  // namespace Norq::Demo
