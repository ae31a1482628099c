/*
 * Covers the accesses that do not fit the segment, and the widths put together one byte at a time.
 * The multi-byte methods go back through WriteByte or ReadByte, so bytes that still fit are
 * handled and the cursor stops at the first that does not.
 */
#include "network/stream/data_stream.h"

#include "platform/core/exceptions.h"

namespace Tessel {

void DataStream::WriteByteSlow(uint8_t value) {
    if (position_ < 0 || static_cast<size_t>(position_) >= segment_.size()) {
        throw System::ArgumentOutOfRangeException("index");
    }
    segment_[static_cast<size_t>(position_)] = value;
    ++position_;
}

void DataStream::WriteUShort(uint16_t value) {
    WriteByte(static_cast<uint8_t>(value));
    WriteByte(static_cast<uint8_t>(value >> 8));
}

// With two bytes left, the two low bytes are stored and the cursor moves by 2 before the third
// write throws.
void DataStream::WriteUIntSlow(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) WriteByte(static_cast<uint8_t>(value >> shift));
}

uint8_t DataStream::ReadByteSlow() {
    // Widened to 64 bits so that a cursor at the int32_t maximum cannot overflow; a negative
    // cursor passes here and is caught below.
    if (static_cast<int64_t>(position_) + 1 > static_cast<int64_t>(segment_.size())) {
        throw System::EndOfStreamException("ReadByte out of range:Tessel.DataStream");
    }
    if (position_ < 0) throw System::ArgumentOutOfRangeException("index");
    return segment_[static_cast<size_t>(position_++)];
}

uint16_t DataStream::ReadUShort() {
    // Read in its own statement because the operands of | have no fixed evaluation order. Bytes
    // 0x34, 0x12 give 0x1234.
    const uint8_t low = ReadByte();
    return static_cast<uint16_t>(low | (ReadByte() << 8));
}

uint32_t DataStream::ReadUIntSlow() {
    uint32_t v = 0;
    for (int shift = 0; shift < 32; shift += 8) v |= static_cast<uint32_t>(ReadByte()) << shift;
    return v;
}

uint64_t DataStream::ReadULong() {
    uint64_t v = 0;
    // The cast must come before the shift: a promoted int cannot be shifted by 32 or more.
    for (int shift = 0; shift < 64; shift += 8) v |= static_cast<uint64_t>(ReadByte()) << shift;
    return v;
}

std::span<uint8_t> DataStream::ToArraySegment() const {
    // A negative cursor would reach before the segment: refused like one past its end.
    if (position_ < 0 || static_cast<size_t>(position_) > segment_.size()) {
        throw System::ArgumentOutOfRangeException("count");
    }
    // A cursor exactly at the end gives an empty span.
    return segment_.subspan(static_cast<size_t>(position_));
}

}  // namespace Tessel
