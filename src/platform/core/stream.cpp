/*
 * Implements byte streams over memory and over POSIX file descriptors, with little-endian writers
 * on top. The base class builds its byte, exact-read, read-to-end and copy operations from Read
 * and Write, taking a Read result of 0 as the end of the stream. The memory stream treats
 * buffer_.size() as its capacity and length_ as the count of valid bytes, while the file stream
 * leaves its position to the kernel's descriptor. After disposal, reads, writes and seeks on
 * either kind throw ObjectDisposedException.
 */
#include "platform/core/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

NORQ_TYPE(System::IO::Stream) { b.Interfaces<System::IDisposable>(); }
NORQ_TYPE(System::IO::MemoryStream) { b.Base<System::IO::Stream>().Ctor<>(); }
NORQ_TYPE(System::IO::FileStream) { b.Base<System::IO::Stream>(); }

namespace System::IO {

namespace {
[[noreturn]] void ThrowDisposed(const char* name) {
    throw ObjectDisposedException(std::string("Cannot access a closed Stream.\nObject name: '") + name + "'.");
}
[[noreturn]] void ThrowNegative(const char* param) {
    throw ArgumentOutOfRangeException(param, "Non-negative number required.");
}
}  // namespace

// ---------------------------------------------------------------------------
// Stream

Stream::Stream() = default;
Stream::~Stream() = default;

int32_t Stream::ReadByte() {
    uint8_t b = 0;
    // The wider result keeps the end apart from data: byte 0xFF comes back as 255, the end as -1.
    return Read(std::span<uint8_t>(&b, 1)) == 1 ? b : -1;
}

void Stream::WriteByte(uint8_t value) { Write(std::span<const uint8_t>(&value, 1)); }

// Read may deliver less than asked, so the span shrinks by each result until it is empty. If the
// stream ends first, the bytes already read stay in the caller's buffer.
void Stream::ReadExactly(std::span<uint8_t> buffer) {
    while (!buffer.empty()) {
        const size_t n = Read(buffer);
        if (n == 0) throw EndOfStreamException();
        buffer = buffer.subspan(n);
    }
}

std::vector<uint8_t> Stream::ReadToEnd() {
    std::vector<uint8_t> out;
    // The remaining length only sizes the reservation; the loop below still reads until Read
    // returns 0, so a stream that cannot seek works too.
    if (CanSeek()) {
        const int64_t left = Length() - Position();
        if (left > 0) out.reserve(static_cast<size_t>(left));
    }
    uint8_t chunk[16384];
    while (const size_t n = Read(chunk)) out.insert(out.end(), chunk, chunk + n);
    return out;
}

void Stream::CopyTo(Stream& destination, size_t bufferSize) {
    // A zero-sized chunk would make Read return 0 at once, which the loop would take for the end
    // of the stream and copy nothing.
    if (bufferSize == 0) throw ArgumentOutOfRangeException("bufferSize", "Positive number required.");
    std::vector<uint8_t> chunk(bufferSize);
    while (const size_t n = Read(chunk)) destination.Write(std::span<const uint8_t>(chunk.data(), n));
}

void Stream::Dispose() {
    // The flag is set before the virtual call, so a repeated or nested Dispose() does nothing,
    // even if the first one threw.
    if (std::exchange(disposeCalled_, true)) return;
    Dispose(true);
}
void Stream::Dispose(bool) {}

// ---------------------------------------------------------------------------
// MemoryStream

MemoryStream::MemoryStream() = default;
MemoryStream::MemoryStream(size_t capacity) : buffer_(capacity) {}
// Wraps given bytes at a fixed size: they can be overwritten if writable, but the stream cannot
// grow past them. length_ is read from buffer_ after the move, so buffer_ must stay declared
// before length_.
MemoryStream::MemoryStream(std::vector<uint8_t> bytes, bool writable)
    : buffer_(std::move(bytes)), length_(static_cast<int64_t>(buffer_.size())), expandable_(false), writable_(writable) {}
MemoryStream::~MemoryStream() = default;

void MemoryStream::CheckOpen() const {
    if (!open_) ThrowDisposed("MemoryStream");
}
void MemoryStream::CheckWritable() const {
    CheckOpen();
    if (!writable_) throw NotSupportedException("Stream does not support writing.");
}

int64_t MemoryStream::Length() const {
    CheckOpen();
    return length_;
}
int64_t MemoryStream::Position() const {
    CheckOpen();
    return position_;
}
void MemoryStream::SetPosition(int64_t value) {
    CheckOpen();
    if (value < 0) ThrowNegative("value");
    // A position past the end is allowed: reads there return 0, and a non-empty write fills the
    // gap with zeros.
    position_ = value;
}

size_t MemoryStream::Read(std::span<uint8_t> buffer) {
    CheckOpen();
    // This check must precede the subtraction below, because with the position past the end the
    // difference would be negative and turn into a huge size_t.
    if (position_ >= length_) return 0;
    const size_t n = std::min(buffer.size(), static_cast<size_t>(length_ - position_));
    std::memcpy(buffer.data(), buffer_.data() + position_, n);
    position_ += static_cast<int64_t>(n);
    return n;
}

int32_t MemoryStream::ReadByte() {
    CheckOpen();
    if (position_ >= length_) return -1;
    return buffer_[static_cast<size_t>(position_++)];
}

void MemoryStream::EnsureCapacity(int64_t length) {
    if (length <= static_cast<int64_t>(buffer_.size())) return;
    if (!expandable_) throw NotSupportedException("Memory stream is not expandable.");
    // Takes the largest of the need, double the old size and 256, so repeated small writes seldom
    // reallocate. Needing 257 bytes with 256 held gives 512; needing 2000 gives 2000.
    const size_t grown = std::max<size_t>({static_cast<size_t>(length), buffer_.size() * 2, 256});
    buffer_.resize(grown);
}

// Overwrites from the position and extends the length when the end moves past it. With length 10
// and position 15, writing 2 bytes zeroes bytes 10 to 14 and leaves length and position at 17. An
// empty write changes nothing, even past the end.
void MemoryStream::Write(std::span<const uint8_t> buffer) {
    CheckWritable();
    if (buffer.empty()) return;
    // Compares against the room left instead of adding first, since position_ plus the size could
    // overflow int64_t. position_ is never negative, so the subtraction itself cannot.
    if (static_cast<uint64_t>(buffer.size()) > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - position_))
        throw IOException("Stream was too long.");
    const int64_t end = position_ + static_cast<int64_t>(buffer.size());
    // Growth comes before any change to position_ or length_, so a refused or failed growth leaves
    // both as they were.
    EnsureCapacity(end);
    // Bytes between the old end and a position beyond it read as zeros.
    if (position_ > length_) std::fill(buffer_.begin() + length_, buffer_.begin() + position_, uint8_t{0});
    std::memcpy(buffer_.data() + position_, buffer.data(), buffer.size());
    position_ = end;
    length_ = std::max(length_, end);
}

void MemoryStream::WriteByte(uint8_t value) {
    CheckWritable();
    // Only a byte inside the current length is stored directly. At or past the end, Write has to
    // grow the buffer, zero the gap and move length_.
    if (position_ >= length_ || position_ >= static_cast<int64_t>(buffer_.size())) {
        Write(std::span<const uint8_t>(&value, 1));
        return;
    }
    buffer_[static_cast<size_t>(position_++)] = value;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    CheckOpen();
    int64_t base = 0;
    switch (origin) {
        case SeekOrigin::Begin: base = 0; break;
        case SeekOrigin::Current: base = position_; break;
        case SeekOrigin::End: base = length_; break;
        default: throw ArgumentException("Invalid seek origin.", "origin");
    }
    // The base is never negative, so adding a negative offset cannot overflow; a positive one is
    // checked by subtraction. With length 10, Seek(-3, End) gives 7, while Seek(-11, End) gives -1
    // and is refused with the position unchanged.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset))
        throw IOException("An attempt was made to move the position before the beginning of the stream.");
    position_ = base + offset;
    return position_;
}

void MemoryStream::SetLength(int64_t value) {
    CheckWritable();
    if (value < 0) ThrowNegative("value");
    EnsureCapacity(value);
    // Shrinking leaves the old bytes in buffer_, so growth must clear them. Cutting 8 bytes to 3
    // and then setting 8 again makes bytes 3 to 7 zero.
    if (value > length_) std::fill(buffer_.begin() + length_, buffer_.begin() + value, uint8_t{0});
    length_ = value;
    position_ = std::min(position_, value);
}

int64_t MemoryStream::Capacity() const {
    CheckOpen();
    return static_cast<int64_t>(buffer_.size());
}

void MemoryStream::SetCapacity(int64_t value) {
    CheckOpen();
    // length_ is never negative, so this also refuses negative values.
    if (value < length_) throw ArgumentOutOfRangeException("value", "capacity was less than the current size.");
    if (value == static_cast<int64_t>(buffer_.size())) return;
    if (!expandable_) throw NotSupportedException("Memory stream is not expandable.");
    buffer_.resize(static_cast<size_t>(value));
}

// Copies the valid bytes only, not the spare capacity, regardless of the position. There is no
// open check, so the contents can still be taken after Dispose.
std::vector<uint8_t> MemoryStream::ToArray() const {
    return std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + length_);
}

// A view into buffer_, not a copy: it is invalid once a write, SetLength or SetCapacity
// reallocates the buffer, or the stream is destroyed.
std::span<const uint8_t> MemoryStream::GetBuffer() const {
    return std::span<const uint8_t>(buffer_.data(), static_cast<size_t>(length_));
}

// The buffer is kept, which is what lets ToArray and GetBuffer work afterwards.
void MemoryStream::Dispose(bool) { open_ = false; }

// ---------------------------------------------------------------------------
// FileStream

FileStream::FileStream(const std::filesystem::path& path, FileMode mode)
    : FileStream(path, mode, mode == FileMode::Append ? FileAccess::Write : FileAccess::ReadWrite) {}

FileStream::FileStream(const std::filesystem::path& path, FileMode mode, FileAccess access)
    : name_(path.string()), access_(access) {
    const int32_t a = static_cast<int32_t>(access);
    // The value is used as bits: 1 reads, 2 writes, 3 does both. Others are refused before the
    // open flags are derived from it.
    if (a < 1 || a > 3) throw ArgumentOutOfRangeException("access");
    const bool writes = (a & 2) != 0;
    int flags = O_CLOEXEC;
    flags |= a == 3 ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    switch (mode) {
        case FileMode::CreateNew: flags |= O_CREAT | O_EXCL; break;
        case FileMode::Create: flags |= O_CREAT | O_TRUNC; break;
        case FileMode::Open: break;
        case FileMode::OpenOrCreate: flags |= O_CREAT; break;
        case FileMode::Truncate: flags |= O_TRUNC; break;
        case FileMode::Append: flags |= O_CREAT; break;
        default: throw ArgumentOutOfRangeException("mode");
    }
    // Modes that change the file need write access, as in C#.
    const bool changes = mode == FileMode::CreateNew || mode == FileMode::Create || mode == FileMode::Truncate ||
                         mode == FileMode::Append;
    // Both access checks run before open(), because O_CREAT or O_TRUNC would already have created
    // or emptied the file by the time a later check failed.
    if (changes && !writes)
        throw ArgumentException("Combining FileMode: " + std::to_string(static_cast<int32_t>(mode)) +
                                " with FileAccess: Read is invalid.", "access");
    if (mode == FileMode::Append && a != 2)
        throw ArgumentException("Append access can be requested only in write-only mode.", "mode");
    do {
        fd_ = ::open(name_.c_str(), flags, 0644);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        // errno is saved first, since building the message may change it.
        const int e = errno;
        throw IOException("Could not open file '" + name_ + "': " + std::generic_category().message(e));
    }
    struct stat st {};
    // open() accepts a directory for reading, so it has to be ruled out here. The descriptor is
    // closed by hand because the destructor does not run when this constructor throws.
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(std::exchange(fd_, -1));
        throw IOException("Could not open file '" + name_ + "': it is a directory");
    }
    // Remembers where the old data ends; Seek and SetLength then refuse to go below this offset.
    if (mode == FileMode::Append) appendStart_ = Seek(0, SeekOrigin::End);
}

FileStream::~FileStream() {
    // Closes a stream that was never disposed. A close error is dropped here, as a destructor must
    // not throw; call Dispose to hear of it.
    if (fd_ >= 0) ::close(fd_);
}

void FileStream::CheckOpen() const {
    if (fd_ < 0) ThrowDisposed("FileStream");
}

// Must be called straight after the failing system call, while errno still belongs to it.
void FileStream::ThrowIo(const char* what) const {
    const int e = errno;
    throw IOException(std::string(what) + " '" + name_ + "': " + std::generic_category().message(e));
}

int64_t FileStream::Length() const {
    CheckOpen();
    struct stat st {};
    if (::fstat(fd_, &st) != 0) ThrowIo("Cannot read the length of");
    return st.st_size;
}

int64_t FileStream::Position() const {
    CheckOpen();
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) ThrowIo("Cannot read the position in");
    return at;
}

void FileStream::SetPosition(int64_t value) {
    if (value < 0) ThrowNegative("value");
    Seek(value, SeekOrigin::Begin);
}

size_t FileStream::Read(std::span<uint8_t> buffer) {
    CheckOpen();
    if (!CanRead()) throw NotSupportedException("Stream does not support reading.");
    size_t total = 0;
    // Repeats after short reads, so a result smaller than the buffer means that the end of the
    // file was reached.
    while (total < buffer.size()) {
        const ssize_t n = ::read(fd_, buffer.data() + total, buffer.size() - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowIo("Cannot read");
        }
        if (n == 0) break;
        total += static_cast<size_t>(n);
    }
    return total;
}

void FileStream::Write(std::span<const uint8_t> buffer) {
    CheckOpen();
    if (!CanWrite()) throw NotSupportedException("Stream does not support writing.");
    size_t done = 0;
    // write() may take only part of the data; the loop resumes at the first byte not yet written.
    while (done < buffer.size()) {
        const ssize_t n = ::write(fd_, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowIo("Cannot write");
        }
        done += static_cast<size_t>(n);
    }
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
    CheckOpen();
    int whence = SEEK_SET;
    switch (origin) {
        case SeekOrigin::Begin: whence = SEEK_SET; break;
        case SeekOrigin::Current: whence = SEEK_CUR; break;
        case SeekOrigin::End: whence = SEEK_END; break;
        default: throw ArgumentException("Invalid seek origin.", "origin");
    }
    // Kept so that a move refused below can be undone. In a file that held 100 bytes when opened
    // for append, Seek(-10, End) lands on 90 at first, then returns to the old position and
    // throws.
    const off_t before = ::lseek(fd_, 0, SEEK_CUR);
    const off_t at = ::lseek(fd_, offset, whence);
    if (at < 0) {
        if (errno == EINVAL)
            throw IOException("An attempt was made to move the position before the beginning of the stream.");
        ThrowIo("Cannot seek in");
    }
    if (appendStart_ >= 0 && at < appendStart_) {
        ::lseek(fd_, before, SEEK_SET);
        throw IOException(
            "Unable seek backward to overwrite data that previously existed in a file opened in Append mode.");
    }
    return at;
}

void FileStream::SetLength(int64_t value) {
    CheckOpen();
    if (value < 0) ThrowNegative("value");
    if (!CanWrite()) throw NotSupportedException("Stream does not support writing.");
    if (appendStart_ >= 0 && value < appendStart_)
        throw IOException("Unable to truncate data that previously existed in a file opened in Append mode.");
    int rc;
    do {
        rc = ::ftruncate(fd_, value);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) ThrowIo("Cannot set the length of");
    // ftruncate does not move the file position. With the position at 80, cutting the file to 50
    // bytes moves it to 50.
    if (Position() > value) Seek(0, SeekOrigin::End);
}

void FileStream::Flush(bool flushToDisk) {
    CheckOpen();
    // Write hands its data straight to the kernel, so there is no buffer here to empty; without
    // flushToDisk only the open check happens.
    if (flushToDisk && CanWrite() && ::fsync(fd_) != 0) ThrowIo("Cannot flush");
}

void FileStream::Dispose(bool) {
    if (fd_ < 0) return;
    // fd_ is cleared before closing, so neither a second call nor the destructor closes the same
    // number again, which might by then belong to another file. EINTR is not retried for the same
    // reason: Linux has already released the descriptor.
    const int fd = std::exchange(fd_, -1);
    // Closing is the last chance to hear of a failed write.
    if (::close(fd) != 0 && errno != EINTR) {
        const int e = errno;
        throw IOException("Cannot close '" + name_ + "': " + std::generic_category().message(e));
    }
}

// ---------------------------------------------------------------------------
// StreamExtension

namespace {
// Sends the lowest byte first: 0x12345678 goes out as 78 56 34 12. U should be unsigned, so that
// the shift brings in zeros; the signed writers below cast first.
template <class U>
void WriteLittleEndian(Stream& stream, U value) {
    for (size_t i = 0; i < sizeof(U); ++i) {
        stream.WriteByte(static_cast<uint8_t>(value & 0xFF));
        value = static_cast<U>(value >> 8);
    }
}
}  // namespace

void StreamExtension::WriteBoolean(Stream& stream, bool value) { stream.WriteByte(value ? 1 : 0); }
void StreamExtension::WriteShort(Stream& stream, int16_t value) { WriteLittleEndian(stream, static_cast<uint16_t>(value)); }
void StreamExtension::WriteUShort(Stream& stream, uint16_t value) { WriteLittleEndian(stream, value); }
// The cast keeps the two's complement bits: -2 becomes 0xFFFFFFFE and is written as FE FF FF FF.
void StreamExtension::WriteInt(Stream& stream, int32_t value) { WriteLittleEndian(stream, static_cast<uint32_t>(value)); }
void StreamExtension::WriteUint(Stream& stream, uint32_t value) { WriteLittleEndian(stream, value); }
void StreamExtension::WriteLong(Stream& stream, int64_t value) { WriteLittleEndian(stream, static_cast<uint64_t>(value)); }
void StreamExtension::WriteUlong(Stream& stream, uint64_t value) { WriteLittleEndian(stream, value); }

}  // namespace System::IO
