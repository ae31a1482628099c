#pragma once
// Little-endian read/write cursor over a byte segment: the datagram headers of the
// KCP-over-UDP transport. Bare fixed-width integers, no prefixes or alignment.
// A value type: copies share the bytes and carry their own cursor.

#include <cstddef>
#include <cstdint>
#include <span>

namespace Tessel {

class DataStream {
public:
    explicit DataStream(std::span<uint8_t> segment) : segment_(segment) {}

    // Setting does not check the value; reads and writes do.
    int32_t Position() const { return position_; }
    void SetPosition(int32_t position) { position_ = position; }

    // Every datagram goes through these: the in-range case is inline, the rest (and
    // its errors) is out of line.
    void WriteByte(uint8_t value) {
        if (Fits(1)) {
            segment_[static_cast<size_t>(position_++)] = value;
        } else {
            WriteByteSlow(value);
        }
    }
    void WriteUShort(uint16_t value);
    void WriteUInt(uint32_t value) {
        if (Fits(4)) {
            uint8_t* p = segment_.data() + position_;
            p[0] = static_cast<uint8_t>(value);
            p[1] = static_cast<uint8_t>(value >> 8);
            p[2] = static_cast<uint8_t>(value >> 16);
            p[3] = static_cast<uint8_t>(value >> 24);
            position_ += 4;
        } else {
            WriteUIntSlow(value);
        }
    }
    void WriteInt(int32_t value) { WriteUInt(static_cast<uint32_t>(value)); }

    // End-of-stream error "ReadByte out of range:Tessel.DataStream" past the end; a
    // multi-byte read fails at its first missing byte, keeping what it consumed.
    uint8_t ReadByte() { return Fits(1) ? segment_[static_cast<size_t>(position_++)] : ReadByteSlow(); }
    uint16_t ReadUShort();
    int16_t ReadShort() { return static_cast<int16_t>(ReadUShort()); }
    uint32_t ReadUInt() {
        if (!Fits(4)) return ReadUIntSlow();
        const uint8_t* p = segment_.data() + position_;
        position_ += 4;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    int32_t ReadInt() { return static_cast<int32_t>(ReadUInt()); }
    uint64_t ReadULong();
    int64_t ReadLong() { return static_cast<int64_t>(ReadULong()); }

    // The bytes from Position to the segment's end; the cursor does not move.
    std::span<uint8_t> ToArraySegment() const;

private:
    bool Fits(size_t count) const {
        return position_ >= 0 && static_cast<size_t>(position_) + count <= segment_.size();
    }
    void WriteByteSlow(uint8_t value);
    void WriteUIntSlow(uint32_t value);
    uint8_t ReadByteSlow();
    uint32_t ReadUIntSlow();

    std::span<uint8_t> segment_;
    int32_t position_ = 0;
};

}  // namespace Tessel
