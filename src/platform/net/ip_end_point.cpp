/*
 * Converts IPv4 addresses and endpoints to and from text, checks ports and computes hashes.
 * TryParse gathers the bytes aside and writes its result only once the whole text has passed;
 * Parse turns its refusal into an exception. The endpoint's constructor stores its port through
 * SetPort, so the same range check covers both. An endpoint's text and hash build on those of its
 * address.
 */
#include "platform/net/ip_end_point.h"

#include "platform/core/exceptions.h"

namespace System::Net {

const IPAddress IPAddress::Any{0, 0, 0, 0};
const IPAddress IPAddress::Loopback{127, 0, 0, 1};
const IPAddress IPAddress::Broadcast{255, 255, 255, 255};

bool IPAddress::TryParse(std::string_view text, IPAddress& address) {
    std::array<uint8_t, 4> bytes{};
    size_t pos = 0;
    for (size_t part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
        const size_t start = pos;
        unsigned value = 0;
        // The cap of three digits keeps the value at 999 or less, so it cannot overflow. In "1234"
        // the scan stops before the 4, which then fails the dot test or, in the last part, the end
        // test.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
        }
        const size_t digits = pos - start;
        // A leading zero reads as octal on some platforms: refuse rather than guess.
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
        bytes[part] = static_cast<uint8_t>(value);
    }
    if (pos != text.size()) return false;
    address = IPAddress(bytes);
    return true;
}

IPAddress IPAddress::Parse(std::string_view text) {
    IPAddress address;
    if (!TryParse(text, address)) throw FormatException("An invalid IP address was specified.");
    return address;
}

std::string IPAddress::ToString() const {
    std::string text;
    text.reserve(15);
    for (size_t i = 0; i < bytes_.size(); ++i) {
        if (i > 0) text += '.';
        text += std::to_string(bytes_[i]);
    }
    return text;
}

int32_t IPAddress::GetHashCode() const {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes_[0]) | static_cast<uint32_t>(bytes_[1]) << 8 |
                                static_cast<uint32_t>(bytes_[2]) << 16 | static_cast<uint32_t>(bytes_[3]) << 24);
}

IPEndPoint::IPEndPoint(IPAddress address, int32_t port) : address_(address) { SetPort(port); }

void IPEndPoint::SetPort(int32_t port) {
    if (port < MinPort || port > MaxPort) throw ArgumentOutOfRangeException("port");
    port_ = port;
}

std::string IPEndPoint::ToString() const { return address_.ToString() + ":" + std::to_string(port_); }

int32_t IPEndPoint::GetHashCode() const {
    return static_cast<int32_t>(static_cast<uint32_t>(address_.GetHashCode()) ^ static_cast<uint32_t>(port_));
}

}  // namespace System::Net
