#pragma once
// The KCP-over-UDP datagrams. Every datagram starts with its type byte; integers are
// little-endian, without padding:
//
//   handshake request  [1][0][client id]                 6 bytes, client to server
//   handshake reply    [1][1][server id][client id]     10 bytes, server to client
//   data               [4][receiver's id][KCP packet]   5 + n bytes, n <= 1195
//   disconnect         [8][receiver's id][error code]    9 bytes
//
// A receiver clears bit 1 of the type byte before it looks at it (3 is a handshake,
// 6 data, 10 a disconnect). The KCP conversation of a connection is the server's
// channel id on both sides.

#include <cstdint>
#include <string_view>

namespace Tessel::Transport {

enum class KcpProtocolType : uint8_t {
    Handshake = 1,
    Unreliable = 2,  // never sent
    Data = 4,
    Disconnect = 8,
};
std::string_view ToText(KcpProtocolType type);

// The transport's own error codes, next to the socket error numbers it also reports
// (995 a Data datagram could not be sent, 10040 the core's send queue is full, 10052
// an empty message arrived, 10060 the handshake was never answered).
class SocketError2 {
public:
    static constexpr int32_t PacketParserError = 20000;
    static constexpr int32_t SessionSendOrReceiveTimeout = 20001;  // not raised by the transport
    static constexpr int32_t AcceptTimeout = 20002;
    static constexpr int32_t RemoteDisconnected = 20003;
    // Carried in the Disconnect answering Data for an id the receiver does not have.
    static constexpr int32_t KcpNotFoundChannel = 20004;
};

inline constexpr int32_t kErrorOperationAborted = 995;
inline constexpr int32_t kErrorMessageSize = 10040;
inline constexpr int32_t kErrorNetworkReset = 10052;
inline constexpr int32_t kErrorTimedOut = 10060;

// Datagram lengths: each type is checked against its length before it is read.
inline constexpr size_t kHandshakeRequestSize = 6;
inline constexpr size_t kHandshakeReplySize = 10;
inline constexpr size_t kDataHeaderSize = 5;
inline constexpr size_t kDisconnectSize = 9;
inline constexpr size_t kMaxDatagramSize = 1200;
inline constexpr uint32_t kKcpMtu = kMaxDatagramSize - kDataHeaderSize;

}  // namespace Tessel::Transport
