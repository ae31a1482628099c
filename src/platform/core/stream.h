#pragma once
// Byte streams (C#'s System.IO): the asset store's converters wrap them, the document
// database opens on them.
//
// A Stream reads, writes, seeks and changes its length as far as its Can* answers
// say (NotSupportedException otherwise); after Dispose (or Close) every operation
// raises ObjectDisposedException. A subclass releases what it holds in
// Dispose(bool), which runs once (on the first Dispose); it names `using
// Stream::Dispose;` so that the public Dispose() stays visible beside its override.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/core/system.h"

namespace System::IO {

enum class SeekOrigin : int32_t { Begin = 0, Current = 1, End = 2 };

class Stream : public virtual IDisposable {
    NORQ_OBJECT(Stream)
public:
    ~Stream() override;

    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanWrite() const = 0;

    virtual int64_t Length() const = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t value) = 0;

    // Up to buffer.size() bytes; fewer only at the end, 0 once there.
    virtual size_t Read(std::span<uint8_t> buffer) = 0;
    // The next byte, or -1 at the end.
    virtual int32_t ReadByte();
    virtual void Write(std::span<const uint8_t> buffer) = 0;
    virtual void WriteByte(uint8_t value);
    // The new position.
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual void SetLength(int64_t value) = 0;
    virtual void Flush() = 0;

    // Exactly buffer.size() bytes; EndOfStreamException when the stream ends first.
    void ReadExactly(std::span<uint8_t> buffer);
    // Everything from the position to the end.
    std::vector<uint8_t> ReadToEnd();
    void CopyTo(Stream& destination, size_t bufferSize = 81920);

    // The same as Dispose().
    void Close() { Dispose(); }
    void Dispose() final;

protected:
    Stream();
    // Runs once, from the first Dispose().
    virtual void Dispose(bool disposing);

private:
    bool disposeCalled_ = false;
};

// In-memory bytes: growable when made empty, fixed in size over given bytes.
class MemoryStream final : public Stream {
    NORQ_OBJECT(MemoryStream)
public:
    using Stream::Dispose;

    MemoryStream();
    explicit MemoryStream(size_t capacity);
    // Over `bytes` (moved in, not copied): length and capacity are their size, the
    // stream does not grow, and writes are refused unless `writable`.
    explicit MemoryStream(std::vector<uint8_t> bytes, bool writable = true);
    ~MemoryStream() override;

    bool CanRead() const override { return open_; }
    bool CanSeek() const override { return open_; }
    bool CanWrite() const override { return open_ && writable_; }
    int64_t Length() const override;
    int64_t Position() const override;
    void SetPosition(int64_t value) override;
    size_t Read(std::span<uint8_t> buffer) override;
    int32_t ReadByte() override;
    void Write(std::span<const uint8_t> buffer) override;
    void WriteByte(uint8_t value) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void SetLength(int64_t value) override;
    void Flush() override {}

    int64_t Capacity() const;
    void SetCapacity(int64_t value);
    // A copy of the bytes up to Length (also after Dispose, as in C#).
    std::vector<uint8_t> ToArray() const;
    // The bytes up to Length, valid until the next write.
    std::span<const uint8_t> GetBuffer() const;

protected:
    void Dispose(bool disposing) override;

private:
    void CheckOpen() const;
    void CheckWritable() const;
    // Makes room for `length` bytes (growable streams only).
    void EnsureCapacity(int64_t length);

    std::vector<uint8_t> buffer_;  // its size is the capacity
    int64_t length_ = 0;
    int64_t position_ = 0;
    bool expandable_ = true;
    bool writable_ = true;
    bool open_ = true;
};

enum class FileMode : int32_t { CreateNew = 1, Create = 2, Open = 3, OpenOrCreate = 4, Truncate = 5, Append = 6 };
enum class FileAccess : int32_t { Read = 1, Write = 2, ReadWrite = 3 };

// A file on disk, unbuffered: each read and write is one call to the system.
class FileStream final : public Stream {
    NORQ_OBJECT(FileStream)
public:
    using Stream::Dispose;

    // Read and write access, write only for Append. IOException when the file cannot be
    // opened (missing for Open and Truncate, present for CreateNew).
    FileStream(const std::filesystem::path& path, FileMode mode);
    FileStream(const std::filesystem::path& path, FileMode mode, FileAccess access);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    const std::string& Name() const { return name_; }

    bool CanRead() const override { return fd_ >= 0 && (static_cast<int32_t>(access_) & 1) != 0; }
    bool CanSeek() const override { return fd_ >= 0; }
    bool CanWrite() const override { return fd_ >= 0 && (static_cast<int32_t>(access_) & 2) != 0; }
    int64_t Length() const override;
    int64_t Position() const override;
    void SetPosition(int64_t value) override;
    size_t Read(std::span<uint8_t> buffer) override;
    void Write(std::span<const uint8_t> buffer) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void SetLength(int64_t value) override;
    // Nothing is buffered here; Flush(true) also asks the system to put the data on disk.
    void Flush() override { Flush(false); }
    void Flush(bool flushToDisk);

protected:
    void Dispose(bool disposing) override;

private:
    void CheckOpen() const;
    [[noreturn]] void ThrowIo(const char* what) const;

    std::string name_;
    FileAccess access_;
    int fd_ = -1;
    int64_t appendStart_ = -1;  // Append: nothing before it may be overwritten
};

// Little-endian writers over a stream's single-byte write, lowest byte first.
class StreamExtension {
public:
    static void WriteBoolean(Stream& stream, bool value);
    static void WriteShort(Stream& stream, int16_t value);
    static void WriteUShort(Stream& stream, uint16_t value);
    static void WriteInt(Stream& stream, int32_t value);
    static void WriteUint(Stream& stream, uint32_t value);
    static void WriteLong(Stream& stream, int64_t value);
    static void WriteUlong(Stream& stream, uint64_t value);
};

}  // namespace System::IO
