#pragma once
// Where the main job's in-process demo game server listens: the record's host address
// (loopback) and, unless the main job was told otherwise, a fixed port below the
// ephemeral range. The main job publishes the port it bound in the process
// environment before any other thread runs, so the demo module connects to it.

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace Norq::Demo {

inline constexpr uint16_t DemoServerPort = 20481;
inline constexpr const char* DemoServerPortVariable = "NORQ_DEMO_SERVER_PORT";

// The port the main job's server listens on: the variable's value when it is a port
// number, else DemoServerPort.
inline uint16_t DemoServerPortInUse() {
    const char* text = std::getenv(DemoServerPortVariable);
    if (!text) return DemoServerPort;
    const std::string_view value(text);
    uint32_t port = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
    if (error != std::errc() || end != value.data() + value.size() || port == 0 || port > 65535) return DemoServerPort;
    return static_cast<uint16_t>(port);
}

}  // namespace Norq::Demo
