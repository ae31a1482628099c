#pragma once
// Streams for the store tests.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/stream.h"

namespace DocDbTests {

// A growable stream holding a copy of `bytes`, positioned at 0.
inline std::shared_ptr<System::IO::MemoryStream> StreamOf(std::span<const uint8_t> bytes) {
    auto s = std::make_shared<System::IO::MemoryStream>();
    s->Write(bytes);
    s->SetPosition(0);
    return s;
}

// A memory stream whose writes (and length changes) can be made to fail: a failing
// write puts half its bytes first, as a full disk does.
class FlakyStream final : public System::IO::Stream {
public:
    using Stream::Dispose;
    explicit FlakyStream(std::vector<uint8_t> bytes = {}) {
        inner_.Write(bytes);
        inner_.SetPosition(0);
    }
    int failWrites = 0;
    int failSetLength = 0;
    bool seekable = true;

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return seekable; }
    bool CanWrite() const override { return true; }
    int64_t Length() const override { return inner_.Length(); }
    int64_t Position() const override { return inner_.Position(); }
    void SetPosition(int64_t value) override { inner_.SetPosition(value); }
    size_t Read(std::span<uint8_t> buffer) override { return inner_.Read(buffer); }
    void Write(std::span<const uint8_t> buffer) override {
        if (failWrites > 0) {
            --failWrites;
            inner_.Write(buffer.first(buffer.size() / 2));
            throw System::IOException("No space left on device.");
        }
        inner_.Write(buffer);
    }
    int64_t Seek(int64_t offset, System::IO::SeekOrigin origin) override { return inner_.Seek(offset, origin); }
    void SetLength(int64_t value) override {
        if (failSetLength > 0) {
            --failSetLength;
            throw System::IOException("The device is not ready.");
        }
        inner_.SetLength(value);
    }
    void Flush() override {}
    std::vector<uint8_t> Bytes() const { return inner_.ToArray(); }

private:
    System::IO::MemoryStream inner_;
};

}  // namespace DocDbTests
