#pragma once
// What the KCP-over-UDP service needs of a socket: send a datagram to an address,
// take one waiting datagram with its real size and its sender without waiting. The
// real one is an IPv4 UDP socket; tests, the fuzz target and the benchmark hand in
// the sockets of an in-memory wire (memory_wire.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/net/ip_end_point.h"

namespace Tessel::Transport {

using System::Net::IPAddress;
using System::Net::IPEndPoint;

class IDatagramSocket {
public:
    virtual ~IDatagramSocket();
    // Raises System::SocketException when the address cannot be taken.
    virtual void Bind(const IPEndPoint& local) = 0;
    virtual void SetBufferSizes(int bytes) = 0;
    // One datagram of `head` followed by `body` (a header before bytes that are not
    // copied first). An unbound socket is bound to an ephemeral port by its first send.
    // Raises System::SocketException when the datagram is refused.
    virtual void SendTo(std::span<const uint8_t> head, std::span<const uint8_t> body, const IPEndPoint& to) = 0;
    void SendTo(std::span<const uint8_t> datagram, const IPEndPoint& to) { SendTo(datagram, {}, to); }
    // One waiting datagram into buffer; false when none waits. `size` is the datagram's
    // real size, which may exceed the buffer (the excess is lost).
    virtual bool ReceiveFrom(std::span<uint8_t> buffer, size_t& size, IPEndPoint& from) = 0;
    virtual void Close() = 0;
    // 0 while unbound.
    virtual uint16_t LocalPort() const = 0;
};

// Makes a new, open, unbound socket.
using DatagramSocketFactory = std::function<std::shared_ptr<IDatagramSocket>()>;
DatagramSocketFactory UdpSocketFactory();

}  // namespace Tessel::Transport
