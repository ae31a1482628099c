#include "platform/core/stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/core/exceptions.h"

namespace System::IO {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("norq_stream_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// The behaviour every seekable, writable stream shares, run over both kinds.
class StreamContract : public ::testing::TestWithParam<std::string> {
protected:
    std::shared_ptr<Stream> Make() {
        if (GetParam() == "memory") return std::make_shared<MemoryStream>();
        return std::make_shared<FileStream>(folder / "contract.bin", FileMode::Create);
    }
    TempFolder folder;
};

TEST_P(StreamContract, WriteSeekAndReadBack) {
    auto s = Make();
    s->Write(Bytes("hello world"));
    EXPECT_EQ(s->Length(), 11);
    EXPECT_EQ(s->Position(), 11);
    EXPECT_EQ(s->Seek(-5, SeekOrigin::End), 6);
    std::vector<uint8_t> five(5);
    EXPECT_EQ(s->Read(five), 5u);
    EXPECT_EQ(five, Bytes("world"));
    EXPECT_EQ(s->Read(five), 0u);
    EXPECT_EQ(s->ReadByte(), -1);

    s->SetPosition(0);
    s->WriteByte('J');
    EXPECT_EQ(s->Seek(0, SeekOrigin::Current), 1);
    s->SetPosition(0);
    EXPECT_EQ(s->ReadToEnd(), Bytes("Jello world"));
}

TEST_P(StreamContract, WritingPastTheEndFillsTheGapWithZeros) {
    auto s = Make();
    s->Write(Bytes("ab"));
    s->SetLength(1);  // shrink: position follows
    EXPECT_EQ(s->Position(), 1);
    s->Seek(2, SeekOrigin::Current);
    s->Write(Bytes("z"));
    s->SetPosition(0);
    EXPECT_EQ(s->ReadToEnd(), (std::vector<uint8_t>{'a', 0, 0, 'z'}));

    s->SetLength(6);  // grow: zeros
    s->SetPosition(0);
    EXPECT_EQ(s->ReadToEnd(), (std::vector<uint8_t>{'a', 0, 0, 'z', 0, 0}));
}

TEST_P(StreamContract, RefusesBadArgumentsAndEverythingAfterDispose) {
    auto s = Make();
    EXPECT_THROW(s->Seek(-1, SeekOrigin::Begin), IOException);
    EXPECT_THROW(s->SetPosition(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(s->SetLength(-1), ArgumentOutOfRangeException);
    std::vector<uint8_t> one(1);
    EXPECT_THROW(s->ReadExactly(one), EndOfStreamException);

    s->Close();
    s->Dispose();  // a second close does nothing
    EXPECT_FALSE(s->CanRead());
    EXPECT_FALSE(s->CanWrite());
    EXPECT_THROW(s->Write(Bytes("x")), ObjectDisposedException);
    EXPECT_THROW(s->Read(one), ObjectDisposedException);
    EXPECT_THROW(s->Length(), ObjectDisposedException);
    EXPECT_THROW(s->Seek(0, SeekOrigin::Begin), ObjectDisposedException);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamContract, ::testing::Values("memory", "file"));

TEST(MemoryStreamTest, OverGivenBytesIsFixedInSizeAndMayBeReadOnly) {
    MemoryStream fixed(Bytes("abcd"));
    EXPECT_EQ(fixed.Length(), 4);
    fixed.Seek(2, SeekOrigin::Begin);
    fixed.Write(Bytes("XY"));
    EXPECT_EQ(fixed.ToArray(), Bytes("abXY"));
    EXPECT_THROW(fixed.Write(Bytes("!")), NotSupportedException);
    EXPECT_THROW(fixed.SetCapacity(64), NotSupportedException);

    MemoryStream readOnly(Bytes("abcd"), false);
    EXPECT_FALSE(readOnly.CanWrite());
    EXPECT_THROW(readOnly.WriteByte('x'), NotSupportedException);
    EXPECT_THROW(readOnly.SetLength(1), NotSupportedException);
    EXPECT_EQ(readOnly.ReadToEnd(), Bytes("abcd"));
}

TEST(MemoryStreamTest, GrowsAndKeepsItsBytesAfterDispose) {
    MemoryStream s;
    std::vector<uint8_t> big(100000, 7);
    s.Write(big);
    EXPECT_GE(s.Capacity(), 100000);
    EXPECT_EQ(s.GetBuffer().size(), 100000u);
    s.Dispose();
    EXPECT_EQ(s.ToArray(), big);
}

TEST(FileStreamTest, ModesOpenCreateOrRefuse) {
    TempFolder folder;
    const auto path = folder / "modes.bin";
    EXPECT_THROW(FileStream(path, FileMode::Open), IOException);
    EXPECT_THROW(FileStream(path, FileMode::Truncate), IOException);
    {
        FileStream created(path, FileMode::CreateNew);
        created.Write(Bytes("12345"));
        created.Flush(true);
    }
    EXPECT_THROW(FileStream(path, FileMode::CreateNew), IOException);
    EXPECT_EQ(FileStream(path, FileMode::Open, FileAccess::Read).Length(), 5);
    EXPECT_EQ(FileStream(path, FileMode::OpenOrCreate).Length(), 5);
    EXPECT_EQ(FileStream(path, FileMode::Truncate).Length(), 0);
    EXPECT_EQ(FileStream(path, FileMode::Create).Length(), 0);
    EXPECT_THROW(FileStream(path, FileMode::Create, FileAccess::Read), ArgumentException);
    EXPECT_THROW(FileStream(folder / "", FileMode::Open), IOException);
}

TEST(FileStreamTest, AccessLimitsReadsAndWrites) {
    TempFolder folder;
    const auto path = folder / "access.bin";
    FileStream(path, FileMode::Create).Write(Bytes("data"));

    FileStream reader(path, FileMode::Open, FileAccess::Read);
    EXPECT_FALSE(reader.CanWrite());
    EXPECT_THROW(reader.Write(Bytes("x")), NotSupportedException);
    EXPECT_THROW(reader.SetLength(0), NotSupportedException);

    FileStream writer(path, FileMode::Open, FileAccess::Write);
    std::vector<uint8_t> buffer(4);
    EXPECT_THROW(writer.Read(buffer), NotSupportedException);
}

TEST(FileStreamTest, AppendKeepsWhatWasThere) {
    TempFolder folder;
    const auto path = folder / "log.txt";
    FileStream(path, FileMode::Create).Write(Bytes("one;"));
    {
        FileStream append(path, FileMode::Append);
        EXPECT_EQ(append.Position(), 4);
        append.Write(Bytes("two;"));
        EXPECT_THROW(append.Seek(0, SeekOrigin::Begin), IOException);
        EXPECT_EQ(append.Position(), 8);
        EXPECT_THROW(append.SetLength(2), IOException);
    }
    EXPECT_EQ(FileStream(path, FileMode::Open).ReadToEnd(), Bytes("one;two;"));
    EXPECT_THROW(FileStream(path, FileMode::Append, FileAccess::ReadWrite), ArgumentException);
}

TEST(StreamExtensionTest, WritesLittleEndianOneByteAtATime) {
    struct Case {
        const char* name;
        void (*write)(Stream&);
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"bool", [](Stream& s) { StreamExtension::WriteBoolean(s, true); }, {1}},
        {"ushort", [](Stream& s) { StreamExtension::WriteUShort(s, 0x1234); }, {0x34, 0x12}},
        {"short", [](Stream& s) { StreamExtension::WriteShort(s, -2); }, {0xFE, 0xFF}},
        {"int", [](Stream& s) { StreamExtension::WriteInt(s, -1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"uint", [](Stream& s) { StreamExtension::WriteUint(s, 0x01020304u); }, {4, 3, 2, 1}},
        {"long", [](Stream& s) { StreamExtension::WriteLong(s, -256); }, {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"ulong", [](Stream& s) { StreamExtension::WriteUlong(s, 0x0102030405060708ull); }, {8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        MemoryStream s;
        c.write(s);
        EXPECT_EQ(s.ToArray(), c.bytes) << c.name;
    }
    // The stream's own error passes through.
    MemoryStream full(std::vector<uint8_t>(1), true);
    EXPECT_THROW(StreamExtension::WriteUShort(full, 1), NotSupportedException);
}

}  // namespace
}  // namespace System::IO
