/*
 * Wraps one non-blocking IPv4 datagram socket around a file descriptor, with -1 for closed. Open
 * comes first, then Bind for a fixed local end or Connect for a fixed remote one. Failed system
 * calls become exceptions through one errno translation, except for conditions that only mean "not
 * now".
 */
#include "network/kcp/udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/core/exceptions.h"

namespace Norq::Network::Kcp {
namespace {

// errno to the Windows Sockets numbers that socket errors carry on every platform.
int32_t SocketErrorNumber(int error) {
    switch (error) {
        case EINTR: return 10004;
        case EBADF: return 10009;
        case EACCES: return 10013;
        case EFAULT: return 10014;
        case EINVAL: return 10022;
        case EMFILE: return 10024;
        // EAGAIN has no label of its own: on Linux it has the same value, and a duplicate label
        // would not compile.
        case EWOULDBLOCK: return 10035;
        case EMSGSIZE: return 10040;
        case EADDRINUSE: return 10048;
        case EADDRNOTAVAIL: return 10049;
        case ENETDOWN: return 10050;
        case ENETUNREACH: return 10051;
        case ECONNABORTED: return 10053;
        case ECONNRESET: return 10054;
        case ENOBUFS: return 10055;
        case ENOTCONN: return 10057;
        case ETIMEDOUT: return 10060;
        case ECONNREFUSED: return 10061;
        case EHOSTUNREACH: return 10065;
        // An errno without a mapping passes through unchanged: EPIPE, 32 on Linux, stays 32.
        default: return error;
    }
}

// An interrupted call counts as well: Receive then reports nothing waiting and Send gives the
// datagram up.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

void ThrowSocketError(int error) { throw System::SocketException(SocketErrorNumber(error), std::strerror(error)); }

std::string AddressText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

UdpSocket::~UdpSocket() { Close(); }

std::optional<sockaddr_in> UdpSocket::Resolve(const std::string& host, uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    sockaddr_in address{};
    // The AF_INET hint makes each result a sockaddr_in, so this copy fits. Only the first result
    // is used, and it must be copied before the list is freed.
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    address.sin_port = htons(port);
    return address;
}

void UdpSocket::Open() {
    // Reopening releases the previous descriptor instead of leaking it.
    Close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) ThrowSocketError(errno);
}

void UdpSocket::Bind(const sockaddr_in& address) {
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ThrowSocketError(errno);
}

// Sends no packet; it only fixes the remote end. Send may then be called without an address, and a
// refusal from the remote host can surface in a later call as 10061.
void UdpSocket::Connect(const sockaddr_in& address) {
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ThrowSocketError(errno);
}

// Best effort: the results are ignored. Linux doubles the requested value, and 1073741823 doubled
// still fits an int.
void UdpSocket::MaximizeBuffers() {
    // The kernel caps a request at its own limit.
    int size = INT_MAX / 2;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

bool UdpSocket::Receive(std::span<uint8_t> buffer, size_t& size, sockaddr_in* from) {
    sockaddr_in source{};
    socklen_t length = sizeof source;
    // MSG_TRUNC makes the call return the full length: 2000 bytes arriving for a 1500-byte buffer
    // give 2000, with 1500 written. A result of 0 is an empty datagram, not an end of stream.
    ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&source), &length);
    if (n < 0) {
        if (WouldBlock(errno)) return false;
        ThrowSocketError(errno);
    }
    size = static_cast<size_t>(n);
    if (from) *from = source;
    return true;
}

void UdpSocket::Send(std::span<const uint8_t> datagram, const sockaddr_in* to) {
    // Without `to` the socket must already be connected.
    ssize_t n = to ? ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(to), sizeof *to)
                   : ::send(fd_, datagram.data(), datagram.size(), 0);
    if (n < 0 && !WouldBlock(errno) && errno != ENOBUFS) ThrowSocketError(errno);
}

void UdpSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Gives 0 when closed or not yet bound; after binding to port 0 it gives the port the system
// chose.
uint16_t UdpSocket::LocalPort() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

}  // namespace Norq::Network::Kcp
