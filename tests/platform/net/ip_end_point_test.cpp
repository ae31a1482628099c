/*
 * Checks that IPv4 addresses and end points convert to text and back, refuse malformed text and
 * out-of-range ports without changing the target, and compare and hash by value.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/core/exceptions.h"
#include "platform/net/ip_end_point.h"

using System::Net::IPAddress;
using System::Net::IPEndPoint;

namespace {

TEST(IPAddress, ParsesDottedDecimalAndPrintsItBack) {
    for (const char* text : {"127.0.0.1", "0.0.0.0", "255.255.255.255", "10.0.200.9", "192.168.1.100"}) {
        EXPECT_EQ(IPAddress::Parse(text).ToString(), text);
    }
    auto bytes = IPAddress::Parse("192.168.1.100").GetAddressBytes();
    EXPECT_EQ(bytes, (std::array<uint8_t, 4>{192, 168, 1, 100}));
    EXPECT_EQ(IPAddress::Loopback, IPAddress(127, 0, 0, 1));
    EXPECT_EQ(IPAddress::Any.ToString(), "0.0.0.0");
}

TEST(IPAddress, RefusesEverythingButFourDecimalNumbers) {
    // The list covers missing and extra parts, numbers above 255, a leading zero, signs, blanks,
    // hexadecimal, host names, IPv6 and an attached port.
    for (const char* text : {"", "127.0.0", "127.0.0.1.", "127.0.0.1.5", "256.0.0.1", "1.2.3.1000", "01.2.3.4",
                             "1..3.4", " 1.2.3.4", "1.2.3.4 ", "0x7f.0.0.1", "-1.0.0.0", "+1.0.0.0", "localhost",
                             "::1", "1.2.3.4:80"}) {
        // Starts from an address that none of the texts spell, so a partly written result would
        // show after a refusal.
        IPAddress out(9, 9, 9, 9);
        EXPECT_FALSE(IPAddress::TryParse(text, out)) << text;
        EXPECT_EQ(out, IPAddress(9, 9, 9, 9)) << "unchanged on refusal: " << text;
        EXPECT_THROW(IPAddress::Parse(text), System::FormatException) << text;
    }
}

TEST(IPEndPoint, KeepsAddressAndPortAndRefusesPortsOutsideSixteenBits) {
    IPEndPoint endPoint(IPAddress::Loopback, 4000);
    EXPECT_EQ(endPoint.ToString(), "127.0.0.1:4000");
    EXPECT_EQ(endPoint.Port(), 4000);
    EXPECT_EQ(IPEndPoint(IPAddress::Any, 65535).Port(), 65535);
    EXPECT_THROW(IPEndPoint(IPAddress::Any, 65536), System::ArgumentOutOfRangeException);
    EXPECT_THROW(IPEndPoint(IPAddress::Any, -1), System::ArgumentOutOfRangeException);
    // The setter has to check before it stores: the port is still 4000 after the exception.
    EXPECT_THROW(endPoint.SetPort(70000), System::ArgumentOutOfRangeException);
    EXPECT_EQ(endPoint.Port(), 4000);
}

TEST(IPEndPoint, ComparesAndHashesByValue) {
    std::unordered_set<IPEndPoint> seen;
    seen.insert(IPEndPoint(IPAddress::Loopback, 4000));
    seen.insert(IPEndPoint(IPAddress::Parse("127.0.0.1"), 4000));
    seen.insert(IPEndPoint(IPAddress::Loopback, 4001));
    seen.insert(IPEndPoint(IPAddress(127, 0, 0, 2), 4000));
    // Four insertions leave three entries, because the first two are equal although one address
    // was parsed from text. Entries differing only in port or only in address stay apart.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen.contains(IPEndPoint(IPAddress(127, 0, 0, 1), 4001)));
}

}  // namespace
