#pragma once
// A non-blocking IPv4 UDP socket. Errors are System::SocketException with the
// Windows Sockets number the platform's socket errors carry.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Norq::Network::Kcp {

class UdpSocket {
public:
    UdpSocket() = default;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket();

    // An IPv4 address of the host, or none.
    static std::optional<sockaddr_in> Resolve(const std::string& host, uint16_t port);

    void Open();
    void Bind(const sockaddr_in& address);
    // Only datagrams from `address` are received from now on; sends go there.
    void Connect(const sockaddr_in& address);
    // Raises both buffers as far as the system allows.
    void MaximizeBuffers();
    // Reads one waiting datagram into buffer; false when none waits. `size` is the
    // datagram's real size, which may exceed the buffer (the excess is lost).
    bool Receive(std::span<uint8_t> buffer, size_t& size, sockaddr_in* from = nullptr);
    // A full send buffer drops the datagram, as the network may.
    void Send(std::span<const uint8_t> datagram, const sockaddr_in* to = nullptr);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    uint16_t LocalPort() const;
    int Handle() const { return fd_; }

private:
    int fd_ = -1;
};

// The socket error for an errno value: [[noreturn]] raise.
[[noreturn]] void ThrowSocketError(int error);
std::string AddressText(const sockaddr_in& address);

}  // namespace Norq::Network::Kcp
