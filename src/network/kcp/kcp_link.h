#pragma once
// The KCP link spoken with the game server: one UDP datagram is a channel byte and
// either KCP segments (reliable) or one message content (unreliable). The reliable
// stream carries link messages: a kind byte and, for data, one frame.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace System {
class SocketException;
}

namespace Norq::Network::Kcp {

enum class KcpChannel : uint8_t { Reliable = 1, Unreliable = 2 };

// Kind byte of a link message on the reliable channel.
enum class KcpHeader : uint8_t { Handshake = 1, Ping = 2, Data = 3, Disconnect = 4 };

enum class KcpState : uint8_t { Handshaking, Authenticated, Ended };

// Link error codes as the transports report them.
enum class ErrorCode : uint8_t {
    DnsResolve = 0,
    Timeout = 1,
    Congestion = 2,
    InvalidReceive = 3,
    InvalidSend = 4,
    ConnectionClosed = 5,
    Unexpected = 6,
};

std::string_view ToText(ErrorCode code);
std::string_view ToText(KcpHeader kind);
std::string_view ToText(KcpState state);
// The name of a link error code, or its decimal number when it has none.
std::string ErrorCodeName(int32_t code);
// The text of a link ended by a socket error (ConnectionClosed): "{name}: Disconnecting
// because {error}. This is fine."
std::string ConnectionClosedText(std::string_view name, const System::SocketException& error);

inline constexpr uint32_t kDatagramSize = 1200;         // largest datagram, channel byte included
inline constexpr uint32_t kKcpMtu = kDatagramSize - 1;  // KCP packets behind the channel byte
inline constexpr uint32_t kMaxSegmentData = kKcpMtu - 24;
inline constexpr uint32_t kUnreliableMaxMessageSize = kKcpMtu;
inline constexpr uint32_t kPingInterval = 1000;
inline constexpr uint32_t kQueueDisconnectThreshold = 10000;
inline constexpr uint32_t kDefaultTimeout = 10000;
inline constexpr uint32_t kConversation = 0;

// Largest content of a reliable data message for a receive window (the kind byte
// takes one byte of the largest KCP message).
constexpr uint32_t ReliableMaxMessageSize(uint32_t receiveWindow) {
    uint32_t fragments = receiveWindow < 255 ? receiveWindow : 255;
    return fragments <= 1 ? 0 : (fragments - 1) * kMaxSegmentData - 1;
}
static_assert(ReliableMaxMessageSize(4096) == 298449);

// Settings of one connection; the defaults are the client's.
struct KcpConfig {
    bool NoDelay = true;
    uint32_t Interval = 10;  // ms, held to 10..5000
    int FastResend = 2;
    bool CongestionWindow = false;
    uint32_t SendWindowSize = 4096;
    uint32_t ReceiveWindowSize = 4096;
    uint32_t Timeout = kDefaultTimeout;  // ms without any complete message
    uint32_t MaxRetransmit = 40;         // transmissions of one segment: dead link
    bool MaximizeSendReceiveBuffersToOSLimit = true;
};

// Milliseconds of a monotonic clock. Protocol timers never use the wall clock.
using KcpClock = std::function<uint64_t()>;
KcpClock SteadyClock();

// Where the library's own log lines go: the engine log unless set otherwise.
struct KcpLog {
    using Handler = std::function<void(std::string_view)>;
    static void Info(std::string_view line);
    static void Warning(std::string_view line);
    static void Error(std::string_view line);
    static void SetHandlers(Handler info, Handler warning, Handler error);
    static void Reset();
};

}  // namespace Norq::Network::Kcp
