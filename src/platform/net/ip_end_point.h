#pragma once
// IPv4 addresses and endpoints as values (C#'s IPAddress and IPEndPoint compare by
// value too): usable as map keys, printed in dotted form.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace System::Net {

class IPAddress {
public:
    static const IPAddress Any;        // 0.0.0.0
    static const IPAddress Loopback;   // 127.0.0.1
    static const IPAddress Broadcast;  // 255.255.255.255

    constexpr IPAddress() = default;
    constexpr IPAddress(uint8_t a, uint8_t b, uint8_t c, uint8_t d) : bytes_{a, b, c, d} {}
    explicit constexpr IPAddress(std::array<uint8_t, 4> bytes) : bytes_(bytes) {}

    // Four decimal numbers 0..255 joined by dots ("127.0.0.1"); nothing else is
    // accepted (no shortened, octal or hexadecimal forms, no blanks).
    static bool TryParse(std::string_view text, IPAddress& address);
    // FormatException "An invalid IP address was specified." when TryParse refuses.
    static IPAddress Parse(std::string_view text);

    // Network order: the first byte is the first number of the dotted text.
    constexpr std::array<uint8_t, 4> GetAddressBytes() const { return bytes_; }
    std::string ToString() const;

    // One word compare: every datagram's sender is compared and looked up.
    constexpr bool operator==(const IPAddress& o) const {
        return std::bit_cast<uint32_t>(bytes_) == std::bit_cast<uint32_t>(o.bytes_);
    }
    int32_t GetHashCode() const;

private:
    std::array<uint8_t, 4> bytes_{};
};

class IPEndPoint {
public:
    static constexpr int32_t MinPort = 0;
    static constexpr int32_t MaxPort = 0xFFFF;

    // ArgumentOutOfRangeException ("port") for a port outside 0..65535.
    IPEndPoint(IPAddress address, int32_t port);

    const IPAddress& Address() const { return address_; }
    void SetAddress(IPAddress address) { address_ = address; }
    int32_t Port() const { return port_; }
    void SetPort(int32_t port);

    // "127.0.0.1:4000".
    std::string ToString() const;

    bool operator==(const IPEndPoint& o) const { return port_ == o.port_ && address_ == o.address_; }
    int32_t GetHashCode() const;

private:
    IPAddress address_;
    int32_t port_ = 0;
};

}  // namespace System::Net

template <>
struct std::hash<System::Net::IPAddress> {
    size_t operator()(const System::Net::IPAddress& a) const noexcept {
        return static_cast<size_t>(static_cast<uint32_t>(a.GetHashCode()));
    }
};
template <>
struct std::hash<System::Net::IPEndPoint> {
    size_t operator()(const System::Net::IPEndPoint& e) const noexcept {
        return static_cast<size_t>(static_cast<uint32_t>(e.GetHashCode()));
    }
};
