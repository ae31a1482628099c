/*
 * Carries datagrams over an IPv4 UDP socket, converting between IPEndPoint and the kernel's
 * sockaddr_in in both directions. Callers reach the class only through UdpSocketFactory, whose
 * returned function makes a separate socket, opened in the constructor, on each call. Binding,
 * receiving and closing go through the wrapped UdpSocket, while sending and buffer sizing make
 * system calls on its handle.
 */
#include "network/tessel/datagram_socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "network/kcp/udp_socket.h"

namespace Tessel::Transport {
namespace {

using Norq::Network::Kcp::UdpSocket;

sockaddr_in ToSockAddr(const IPEndPoint& e) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    const auto bytes = e.Address().GetAddressBytes();
    // The address bytes are already in network order and are copied unswapped; only the port needs
    // htons.
    std::memcpy(&a.sin_addr.s_addr, bytes.data(), bytes.size());
    a.sin_port = htons(static_cast<uint16_t>(e.Port()));
    return a;
}

class UdpDatagramSocket final : public IDatagramSocket {
public:
    UdpDatagramSocket() { socket_.Open(); }

    void Bind(const IPEndPoint& local) override { socket_.Bind(ToSockAddr(local)); }

    void SetBufferSizes(int bytes) override {
        // The kernel caps the request at its own limit; a refusal leaves the default.
        ::setsockopt(socket_.Handle(), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
        ::setsockopt(socket_.Handle(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }

    void SendTo(std::span<const uint8_t> head, std::span<const uint8_t> body, const IPEndPoint& to) override {
        sockaddr_in address = ToSockAddr(to);
        // The kernel joins both parts into one datagram, so a 5-byte head and a 100-byte body
        // leave as 105 bytes without a copy here. The const_cast is needed because iovec has no
        // const form; sendmsg only reads the bytes.
        iovec parts[2] = {{const_cast<uint8_t*>(head.data()), head.size()},
                          {const_cast<uint8_t*>(body.data()), body.size()}};
        msghdr message{};
        message.msg_name = &address;
        message.msg_namelen = sizeof address;
        message.msg_iov = parts;
        message.msg_iovlen = body.empty() ? 1 : 2;
        if (::sendmsg(socket_.Handle(), &message, 0) >= 0) return;
        // A full buffer drops the datagram, as the network may.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ENOBUFS) return;
        Norq::Network::Kcp::ThrowSocketError(errno);
    }

    bool ReceiveFrom(std::span<uint8_t> buffer, size_t& size, IPEndPoint& from) override {
        sockaddr_in source{};
        // When nothing waits, from keeps its earlier value.
        if (!socket_.Receive(buffer, size, &source)) return false;
        std::array<uint8_t, 4> bytes;
        std::memcpy(bytes.data(), &source.sin_addr.s_addr, bytes.size());
        from = IPEndPoint(IPAddress(bytes), ntohs(source.sin_port));
        return true;
    }

    void Close() override { socket_.Close(); }

    uint16_t LocalPort() const override { return socket_.LocalPort(); }

private:
    UdpSocket socket_;
};

}  // namespace

// Defined out of line, which gives the interface's vtable a single home.
IDatagramSocket::~IDatagramSocket() = default;

DatagramSocketFactory UdpSocketFactory() {
    return [] { return std::make_shared<UdpDatagramSocket>(); };
}

}  // namespace Tessel::Transport
