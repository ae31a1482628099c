#pragma once
// Little-endian read/write cursor over a byte segment: the datagram headers of the
// KCP-over-UDP transport. Bare fixed-width integers, no prefixes or alignment.
// A value type: copies share the bytes and carry their own cursor.

#include <cstdint>
#include <span>

namespace Tessel {

class DataStream {
public:
    explicit DataStream(std::span<uint8_t> segment) : segment_(segment) {}

    // Setting does not check the value; reads and writes do.
    int32_t Position() const { return position_; }
    void SetPosition(int32_t position) { position_ = position; }

    void WriteByte(uint8_t value);
    void WriteUShort(uint16_t value);
    void WriteUInt(uint32_t value);
    void WriteInt(int32_t value) { WriteUInt(static_cast<uint32_t>(value)); }

    // End-of-stream error "ReadByte out of range:Tessel.DataStream" past the end; a
    // multi-byte read fails at its first missing byte, keeping what it consumed.
    uint8_t ReadByte();
    uint16_t ReadUShort();
    int16_t ReadShort() { return static_cast<int16_t>(ReadUShort()); }
    uint32_t ReadUInt();
    int32_t ReadInt() { return static_cast<int32_t>(ReadUInt()); }
    uint64_t ReadULong();
    int64_t ReadLong() { return static_cast<int64_t>(ReadULong()); }

    // The bytes from Position to the segment's end; the cursor does not move.
    std::span<uint8_t> ToArraySegment() const;

private:
    std::span<uint8_t> segment_;
    int32_t position_ = 0;
};

}  // namespace Tessel
