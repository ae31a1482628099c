/*
 * Pins how a cursor over a caller's bytes encodes, decodes and fails. Each test wraps a local
 * buffer, so writes show up directly in that buffer and the cursor is checked apart from the data.
 * Multi-byte access goes byte by byte, so a failure partway leaves the earlier bytes consumed or
 * written.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "network/stream/data_stream.h"
#include "platform/core/exceptions.h"

namespace {

using Tessel::DataStream;

TEST(DataStreamTest, WritesAreLittleEndianFixedWidth) {
    std::array<uint8_t, 11> bytes{};
    DataStream s(bytes);
    s.WriteByte(0xAB);
    s.WriteUShort(0x1234);
    s.WriteUInt(258);
    // Two's complement: -2 is 0xFFFFFFFE, so FE goes out first. The widths 1 + 2 + 4 + 4 fill the
    // 11 bytes exactly.
    s.WriteInt(-2);
    EXPECT_EQ(s.Position(), 11);
    const std::array<uint8_t, 11> expected = {0xAB, 0x34, 0x12, 0x02, 0x01, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytes, expected);
}

TEST(DataStreamTest, ReadsAreLittleEndianInEverySignedness) {
    std::vector<uint8_t> bytes = {0x02, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    DataStream s(bytes);
    EXPECT_EQ(s.ReadUInt(), 258u);
    DataStream copy = s;  // the cursor is copied, the bytes shared
    EXPECT_EQ(s.ReadShort(), -1);
    // The same two FF bytes at offset 4 give -1 signed and 65535 unsigned; this read moves only
    // the copy, to 6.
    EXPECT_EQ(copy.ReadUShort(), 65535);
    EXPECT_EQ(s.ReadInt(), -1);
    EXPECT_EQ(s.ReadULong(), 0x1122334455667788ull);
    EXPECT_EQ(s.ReadLong(), -2);
    EXPECT_EQ(s.ReadByte(), 0x7F);
    EXPECT_EQ(copy.Position(), 6);

    DataStream t(bytes);
    t.SetPosition(4);
    EXPECT_EQ(t.ReadUInt(), 0xFFFFFFFFu);
}

TEST(DataStreamTest, ReadPastTheEndIsEndOfStreamAndKeepsWhatWasConsumed) {
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    DataStream s(bytes);
    EXPECT_EQ(s.ReadUInt(), 0x04030201u);
    try {
        s.ReadUShort();
        FAIL() << "no error";
    } catch (const System::EndOfStreamException& e) {
        EXPECT_EQ(e.Message(), "ReadByte out of range:Tessel.DataStream");
    }
    EXPECT_EQ(s.Position(), 5);  // the first byte was read, the second was missing

    // From 3 only the bytes 4 and 5 remain, so the four-byte read takes both before it throws.
    s.SetPosition(3);
    EXPECT_THROW(s.ReadUInt(), System::EndOfStreamException);
    EXPECT_EQ(s.Position(), 5);
}

TEST(DataStreamTest, OutOfRangePositionsAreArgumentErrors) {
    std::vector<uint8_t> bytes(4);
    DataStream s(bytes);
    // Setting a position is not checked, even at -1 or past the end; the error comes from the next
    // use.
    s.SetPosition(4);
    EXPECT_THROW(s.WriteByte(1), System::ArgumentOutOfRangeException);
    s.SetPosition(3);
    EXPECT_THROW(s.WriteUShort(0xFFFF), System::ArgumentOutOfRangeException);
    EXPECT_EQ(bytes[3], 0xFF);  // the low byte went in before the high one failed
    s.SetPosition(-1);
    EXPECT_THROW(s.WriteByte(1), System::ArgumentOutOfRangeException);
    EXPECT_THROW(s.ReadByte(), System::ArgumentOutOfRangeException);
    EXPECT_THROW(s.ToArraySegment(), System::ArgumentOutOfRangeException);
    s.SetPosition(5);
    EXPECT_THROW(s.ToArraySegment(), System::ArgumentOutOfRangeException);
    // At or past the end a read reports end of stream, while a negative position is an argument
    // error. The largest int must not overflow in that check.
    s.SetPosition(INT32_MAX);
    EXPECT_THROW(s.ReadByte(), System::EndOfStreamException);
}

TEST(DataStreamTest, ToArraySegmentIsTheRestOfTheSegmentFromPosition) {
    std::vector<uint8_t> buffer(30);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i);
    DataStream s(std::span<uint8_t>(buffer).subspan(5, 20));  // a segment with an offset
    s.ReadByte();
    s.ReadUInt();
    // Five bytes were read from a segment starting at buffer index 5, so the rest is indexes 10 to
    // 24.
    auto rest = s.ToArraySegment();
    ASSERT_EQ(rest.size(), 15u);
    EXPECT_EQ(rest.front(), 10);
    EXPECT_EQ(rest.back(), 24);
    EXPECT_EQ(s.Position(), 5);
    s.SetPosition(0);
    EXPECT_EQ(s.ToArraySegment().size(), 20u);
    // A position equal to the length gives an empty rest; one further throws.
    s.SetPosition(20);
    EXPECT_TRUE(s.ToArraySegment().empty());
}

}  // namespace
