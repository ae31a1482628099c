/*
 * Checks the store's byte format and what opening makes of streams that were cut, damaged or half
 * written. WriteHistory makes a small store and notes where each record ends and what the
 * collections held there; many tests cut or alter those bytes, open the result and compare it with
 * the noted state. Two outcomes are told apart: a torn tail is dropped and the earlier records are
 * kept, while damage throws and leaves the bytes alone. Other tests cover streams that fail, a
 * writer process killed in mid-write, and records built by hand with right checksums.
 */
#include <bson/bson.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/docdb/document_database.h"
#include "platform/log/engine_log.h"
#include "store_fixture.h"

using namespace Norq::Platform::DocDb;
using DocDbTests::FlakyStream;
using DocDbTests::StreamOf;
using System::IO::MemoryStream;

namespace {

using State = std::vector<std::vector<BsonDocument>>;  // per collection "a", "b"

// Index 0 holds collection a and index 1 collection b, in insertion order. Asking for a collection
// that has no documents writes nothing, so this can be taken at any moment without moving the end
// of the store.
State StateOf(DocumentDatabase& db) {
    return {db.GetCollection("a").FindAll(), db.GetCollection("b").FindAll()};
}

// A small store written change by change: its bytes, where each record ends and the
// state after each change (index 0: before any).
struct History {
    std::vector<uint8_t> bytes;
    std::vector<int64_t> ends;  // ends[0] is the header's end
    // states[i] is what a store cut at ends[i] holds. Both lists have seven entries here, one
    // before the six changes and one after each.
    std::vector<State> states;
};

History WriteHistory() {
    auto stream = std::make_shared<MemoryStream>();
    DocumentDatabase db(stream);
    History h;
    h.ends.push_back(stream->Length());
    h.states.push_back(StateOf(db));
    auto a = db.GetCollection("a");
    auto b = db.GetCollection("b");
    // Each change appends one record, and the tests rely on the last one adding the third document
    // to a. The store must not compact during these changes, or the earlier offsets would no
    // longer match the bytes.
    const std::vector<std::function<void()>> changes = {
        [&] { a.Insert(BsonDocument{{"_id", 1}, {"name", "小明"}, {"pos", BsonDocument{{"x", 1.5}}}}); },
        [&] { b.Insert(BsonDocument{{"_id", "k"}, {"list", BsonArray{1, 2, 3}}}); },
        [&] { a.Insert(BsonDocument{{"_id", 2}, {"name", "小红"}}); },
        [&] { a.Update(BsonDocument{{"_id", 1}, {"name", "小明"}, {"level", 2}}); },
        [&] { b.Delete(BsonValue("k")); },
        [&] { a.Upsert(BsonDocument{{"_id", int64_t{3}}, {"bin", BsonBinary{0, {9, 8, 7}}}}); },
    };
    for (const auto& change : changes) {
        change();
        h.ends.push_back(stream->Length());
        h.states.push_back(StateOf(db));
    }
    h.bytes = stream->ToArray();
    return h;
}

TEST(DocDbStore, RoundTripAcrossReopen) {
    const History h = WriteHistory();
    auto stream = StreamOf(h.bytes);
    {
        DocumentDatabase db(stream);
        EXPECT_EQ(StateOf(db), h.states.back());
        EXPECT_EQ(db.GetCollectionNames(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(db.GetCollection("a").Count(), 3);
        EXPECT_EQ(db.GetCollection("b").Count(), 0);
        // Appending after a reopen goes on where the store ends.
        db.GetCollection("c").Insert(BsonDocument{{"_id", "later"}});
    }
    DocumentDatabase again(stream);
    EXPECT_EQ(StateOf(again), h.states.back());
    EXPECT_TRUE(again.GetCollection("c").FindById(BsonValue("later")));
}

TEST(DocDbStore, AnEmptyStreamBecomesANewDatabase) {
    auto stream = std::make_shared<MemoryStream>();
    DocumentDatabase db(stream);
    const std::vector<uint8_t> bytes = stream->ToArray();
    // Opening alone writes the header: the four letters, then four more bytes. Opening again must
    // not add a second one.
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "NQDB");
    EXPECT_EQ(db.GetCollectionNames(), std::vector<std::string>{});
    DocumentDatabase reopened(stream);
    EXPECT_EQ(stream->Length(), 8);
}

TEST(DocDbStore, BytesWithoutTheStoreHeaderFailAndStayAsTheyWere) {
    std::vector<uint8_t> otherVersion = WriteHistory().bytes;
    otherVersion[4] = 2;
    const std::vector<std::vector<uint8_t>> cases = {
        {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
        {'N', 'Q', 'D', 'X', 1, 0, 0, 0},
        {'N', 'Q', 'X'},  // shorter than a header, and no prefix of one
        {'N', 'Q', 'D', 'B', 2},
        otherVersion,
    };
    // The five-byte case differs from a header cut short: its last byte cannot belong to a header
    // this store writes, so it is refused, while a true prefix is taken as an empty store.
    for (const auto& bytes : cases) {
        SCOPED_TRACE(std::string(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 4)));
        auto stream = StreamOf(bytes);
        EXPECT_THROW(DocumentDatabase db(stream), System::IOException);
        EXPECT_EQ(stream->ToArray(), bytes);
    }
}

TEST(DocDbStore, ACutAtEveryByteKeepsTheRecordsBeforeItAndLaterWritesSurvive) {
    const History h = WriteHistory();
    // Cuts 0 to 7 fall inside the header: no change is whole, and the open brings the stream to
    // the 8 bytes of a new store. A cut exactly at ends[2] keeps two changes, one byte less keeps
    // one.
    for (size_t cut = 0; cut < h.bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        size_t whole = 0;  // changes whose records end at or before the cut
        while (whole + 1 < h.ends.size() && h.ends[whole + 1] <= static_cast<int64_t>(cut)) ++whole;
        auto stream = StreamOf(std::span<const uint8_t>(h.bytes.data(), cut));
        {
            DocumentDatabase db(stream);
            ASSERT_EQ(StateOf(db), h.states[whole]);
            // The torn tail is gone before anything is appended.
            EXPECT_EQ(stream->Length(), h.ends[whole]);
            db.GetCollection("a").Insert(BsonDocument{{"_id", 99}, {"after", "cut"}});
        }
        // If the torn bytes were still there, the new record would stand behind them and this
        // second open would fail or lose it.
        DocumentDatabase reopened(stream);
        State expected = h.states[whole];
        expected[0].push_back(BsonDocument{{"_id", 99}, {"after", "cut"}});
        EXPECT_EQ(StateOf(reopened), expected);
    }
}

TEST(DocDbStore, AFlippedByteBeforeTheLastRecordFailsTheOpenAndChangesNothing) {
    const History h = WriteHistory();
    // Start of the last record. The loop stops there because damage in the last record is treated
    // as a torn tail instead.
    const int64_t lastStart = h.ends[h.ends.size() - 2];
    for (int64_t at = 0; at < lastStart; ++at) {
        SCOPED_TRACE("byte " + std::to_string(at));
        std::vector<uint8_t> bytes = h.bytes;
        // The mask changes four bits, so the byte is sure to differ. The loop covers header,
        // lengths, checksums and bodies; a sound record after the flip shows it is no unfinished
        // write, and dropping what follows would lose data.
        bytes[static_cast<size_t>(at)] ^= 0x5A;
        auto stream = StreamOf(bytes);
        EXPECT_THROW(DocumentDatabase db(stream), System::IOException);
        EXPECT_EQ(stream->ToArray(), bytes);
    }
}

TEST(DocDbStore, TheDamageErrorNamesTheRecordsOffset) {
    const History h = WriteHistory();
    std::vector<uint8_t> bytes = h.bytes;
    const int64_t second = h.ends[1];
    // Four bytes into the body, as length and checksum take eight. The message has to give the
    // record's start, not the position of the changed byte.
    bytes[static_cast<size_t>(second + 12)] ^= 0x01;  // inside the second record's body
    auto stream = StreamOf(bytes);
    try {
        DocumentDatabase db(stream);
        FAIL() << "opened";
    } catch (const System::IOException& e) {
        EXPECT_NE(std::string(e.Message()).find("offset " + std::to_string(second)), std::string::npos) << e.Message();
    }
}

TEST(DocDbStore, ADamagedLastRecordIsATornTail) {
    const History h = WriteHistory();
    const int64_t lastStart = h.ends[h.ends.size() - 2];
    // Its checksum and body; a damaged length field may also read as damage.
    for (int64_t at = lastStart + 4; at < static_cast<int64_t>(h.bytes.size()); ++at) {
        SCOPED_TRACE("byte " + std::to_string(at));
        std::vector<uint8_t> bytes = h.bytes;
        bytes[static_cast<size_t>(at)] ^= 0x5A;
        auto stream = StreamOf(bytes);
        DocumentDatabase db(stream);
        EXPECT_EQ(StateOf(db), h.states[h.states.size() - 2]);
        EXPECT_EQ(stream->Length(), lastStart);
    }
}

TEST(DocDbStore, ZeroBytesToTheEndAreATornTail) {
    const History h = WriteHistory();
    const int64_t lastStart = h.ends[h.ends.size() - 2];
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t changes;
    };
    std::vector<uint8_t> zeros = h.bytes;
    zeros.resize(zeros.size() + 300);
    // The last record's body never written, and space after it.
    std::vector<uint8_t> unwritten = h.bytes;
    // Length and checksum stay and the body turns to zero, so the checksum fails with bytes still
    // following the record. Taken as an ordinary bad record this would be damage; the zeros
    // reaching the end make it a tail that was never written.
    std::fill(unwritten.begin() + lastStart + 8, unwritten.end(), 0);
    unwritten.resize(unwritten.size() + 40);
    const Case cases[] = {
        {"zeros after the last record", zeros, h.states.size() - 1},
        {"last body and more zeros", unwritten, h.states.size() - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stream = StreamOf(c.bytes);
        DocumentDatabase db(stream);
        EXPECT_EQ(StateOf(db), h.states[c.changes]);
        EXPECT_EQ(stream->Length(), h.ends[c.changes]);
    }
}

TEST(DocDbStore, ADroppedTailIsLoggedWithItsOffsetAndSize) {
    const History h = WriteHistory();
    const int64_t lastStart = h.ends[h.ends.size() - 2];
    const int64_t end = h.ends.back();
    std::vector<uint8_t> flipped = h.bytes;
    flipped.back() ^= 0x5A;
    std::vector<uint8_t> zeros = h.bytes;
    zeros.resize(zeros.size() + 300);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool writable;
    };
    const std::string last = std::to_string(lastStart);
    const std::string lastSize = std::to_string(end - lastStart);
    const std::string kept = "; the records before them are kept";
    // Paired by index with the expected messages; an empty message means no warning. With the last
    // three bytes cut off, the tail is the last record's size less 3, counted from where that
    // record starts.
    const Case cases[] = {
        {"whole", h.bytes, true},
        {"last record's checksum", flipped, true},
        {"cut inside the last record", std::vector<uint8_t>(h.bytes.begin(), h.bytes.end() - 3), true},
        {"zeros after the last record", zeros, true},
        {"read-only", std::vector<uint8_t>(h.bytes.begin(), h.bytes.end() - 3), false},
        {"header cut short", std::vector<uint8_t>(h.bytes.begin(), h.bytes.begin() + 5), true},
    };
    const std::string expected[] = {
        "",
        "The document store drops the " + lastSize + " bytes from offset " + last +
            " to its end (the last record's checksum fails)" + kept + ".",
        "The document store drops the " + std::to_string(end - 3 - lastStart) + " bytes from offset " + last +
            " to its end (a record running past the end)" + kept + ".",
        "The document store drops the 300 bytes from offset " + std::to_string(end) +
            " to its end (zero bytes, never written)" + kept + ".",
        "The document store drops the " + std::to_string(end - 3 - lastStart) + " bytes from offset " + last +
            " to its end (a record running past the end)" + kept + ", the bytes stay in the read-only stream.",
        "The document store drops the 5 bytes from offset 0 to its end (a store header cut short)" + kept + ".",
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The capture must begin before the open, because the warning is logged from the
        // constructor.
        Norq::Platform::ScopedLogCapture capture;
        std::shared_ptr<MemoryStream> stream =
            cases[i].writable ? StreamOf(cases[i].bytes) : std::make_shared<MemoryStream>(cases[i].bytes, false);
        DocumentDatabase db(stream);
        std::vector<std::string> warnings;
        for (const auto& line : capture.Sink().Lines()) {
            if (line.channel == Norq::Platform::LogChannel::Warning) warnings.push_back(line.text);
        }
        if (expected[i].empty()) {
            EXPECT_TRUE(warnings.empty());
        } else {
            EXPECT_EQ(warnings, std::vector<std::string>{expected[i]});
        }
    }
}

TEST(DocDbStore, ALengthRunningPastTheEndThatDisagreesWithTheRecordIsDamage) {
    const History h = WriteHistory();
    std::vector<uint8_t> bytes = h.bytes;
    const size_t second = static_cast<size_t>(h.ends[1]);
    // Long enough to run past the end, short of the cap.
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    // The record starts at second, so second + 8 + length lies past the end of the stream. That
    // alone must not count as a torn tail: the store would then drop the sound records that
    // follow.
    for (int i = 0; i < 4; ++i) bytes[second + i] = static_cast<uint8_t>(length >> (8 * i));
    auto stream = StreamOf(bytes);
    EXPECT_THROW(DocumentDatabase db(stream), System::IOException);
    EXPECT_EQ(stream->ToArray(), bytes);
}

TEST(DocDbStore, AReadOnlyStreamOpensAsItIsAndRefusesChanges) {
    const History h = WriteHistory();
    std::vector<uint8_t> torn(h.bytes.begin(), h.bytes.end() - 3);
    auto stream = std::make_shared<MemoryStream>(torn, false);
    DocumentDatabase db(stream);
    EXPECT_EQ(StateOf(db), h.states[h.states.size() - 2]);
    EXPECT_THROW(db.GetCollection("a").Insert(BsonDocument{{"_id", 50}}), System::NotSupportedException);
    // Documents 1 and 2: the third was in the torn record, and the refused insert must not stay
    // behind in the collection.
    EXPECT_EQ(db.GetCollection("a").Count(), 2);
    EXPECT_EQ(stream->ToArray(), torn);
}

TEST(DocDbStore, AFailedWriteChangesNothing) {
    auto stream = std::make_shared<FlakyStream>();
    DocumentDatabase db(stream);
    auto a = db.GetCollection("a");
    a.Insert(BsonDocument{{"_id", 1}});
    const std::vector<uint8_t> before = stream->Bytes();

    // The next write puts half of its bytes and then throws, so the store has to cut the stream
    // back before the exception reaches the caller.
    stream->failWrites = 1;
    EXPECT_THROW(a.Insert(BsonDocument{{"_id", 2}, {"text", std::string(100, 'x')}}), System::IOException);
    EXPECT_EQ(stream->Bytes(), before);  // the half record is cut off again
    EXPECT_EQ(a.Count(), 1);
    EXPECT_FALSE(a.FindById(BsonValue(2)));
    stream->failWrites = 1;
    EXPECT_THROW(a.Update(BsonDocument{{"_id", 1}, {"v", 2}}), System::IOException);
    // The old document is still served, so the index may not move to the new record until the
    // write has succeeded.
    EXPECT_EQ(*a.FindById(BsonValue(1)), (BsonDocument{{"_id", 1}}));
    stream->failWrites = 1;
    EXPECT_THROW(a.Delete(BsonValue(1)), System::IOException);
    EXPECT_EQ(a.Count(), 1);

    // The cut fails too: it is made before the next append.
    stream->failWrites = 1;
    // The half record now stays in the stream, which the unequal bytes confirm. The insert of 4
    // has to remove it first; otherwise the half record would stand in front of 4 and spoil the
    // reopen, which expects 1 and 4 and no 3.
    stream->failSetLength = 1;
    EXPECT_THROW(a.Insert(BsonDocument{{"_id", 3}}), System::IOException);
    EXPECT_NE(stream->Bytes(), before);
    a.Insert(BsonDocument{{"_id", 4}});

    auto copy = StreamOf(stream->Bytes());
    DocumentDatabase reopened(copy);
    EXPECT_EQ(reopened.GetCollection("a").FindAll(), (std::vector<BsonDocument>{{{"_id", 1}}, {{"_id", 4}}}));
}

TEST(DocDbStore, TheStreamMustReadAndSeek) {
    auto stream = std::make_shared<FlakyStream>();
    stream->seekable = false;
    EXPECT_THROW(DocumentDatabase db(stream), System::ArgumentException);
    EXPECT_THROW(DocumentDatabase db(nullptr), System::ArgumentNullException);
}

// A writer killed at any instant: every change it reported done is there, and at most
// the one it was making is missing.
TEST(DocDbStore, AWriterKilledWithSigkillLosesAtMostItsLastRecord) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("norq_docdb_kill_" + std::to_string(::getpid()) + ".store");
    std::filesystem::remove(path);
    // The child sends each id through this pipe after Insert has returned, so an id read here
    // stands for a change reported as done.
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on each path, so it never returns into the test runner or
    // runs the parent's exit handlers.
    if (child == 0) {
        ::close(acks[0]);
        try {
            auto file = std::make_shared<System::IO::FileStream>(path, System::IO::FileMode::OpenOrCreate);
            DocumentDatabase db(file);
            auto c = db.GetCollection("log");
            for (int32_t i = 0; i < 1'000'000; ++i) {
                // Records of changing size, some large, so the kill may land inside one.
                c.Insert(BsonDocument{{"_id", i}, {"pad", std::string(i % 7 == 0 ? 70000 : 40 + i % 300, 'p')}});
                if (::write(acks[1], &i, sizeof i) != sizeof i) ::_exit(2);
            }
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    ::close(acks[1]);
    // -1 stands for no id read yet. The parent has closed its own copy of the write end, so once
    // the child is gone the reads end instead of blocking.
    int32_t last = -1;
    int32_t got = 0;
    while (last < 300 && ::read(acks[0], &got, sizeof got) == sizeof got) last = got;
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // Waiting first means that no more ids can arrive; the loop after it then drains those sent
    // between the last read and the kill.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
    while (::read(acks[0], &got, sizeof got) == sizeof got) last = got;
    ::close(acks[0]);

    {
        auto file = std::make_shared<System::IO::FileStream>(path, System::IO::FileMode::Open);
        DocumentDatabase db(file);
        const auto docs = db.GetCollection("log").FindAll();
        // Ids 0 to last were reported, which is last + 1 documents. One more is allowed, because
        // the kill may come after a record is complete but before its id is sent: with last = 412,
        // 413 or 414 documents are right.
        ASSERT_GE(static_cast<int64_t>(docs.size()), last + 1);
        ASSERT_LE(static_cast<int64_t>(docs.size()), last + 2);
        for (size_t i = 0; i < docs.size(); ++i) ASSERT_EQ(docs[i]["_id"].AsInt32(), static_cast<int32_t>(i));
        // And it takes changes again.
        db.GetCollection("log").Insert(BsonDocument{{"_id", -1}});
    }
    auto file = std::make_shared<System::IO::FileStream>(path, System::IO::FileMode::Open);
    DocumentDatabase db(file);
    EXPECT_TRUE(db.GetCollection("log").FindById(BsonValue(-1)));
    file->Dispose();
    std::filesystem::remove(path);
}

}  // namespace

namespace {

// The checksum field of every record is zlib's crc32 of its length field and body: the
// stored format other builds read.
TEST(DocDbStore, EachRecordsChecksumIsZlibsCrc32OfItsLengthAndBody) {
    const History h = WriteHistory();
    ASSERT_GT(h.ends.size(), 2u);
    for (size_t r = 0; r + 1 < h.ends.size(); ++r) {
        SCOPED_TRACE("record " + std::to_string(r));
        // Decoded by hand here instead of through the store, so a change made alike in writing and
        // reading would still fail. Record r runs from ends[r] to ends[r + 1]: four length bytes,
        // four checksum bytes and the body, with no gap to the next.
        const uint8_t* rec = h.bytes.data() + h.ends[r];
        const uint32_t length = rec[0] | rec[1] << 8 | rec[2] << 16 | uint32_t{rec[3]} << 24;
        ASSERT_EQ(h.ends[r] + 8 + static_cast<int64_t>(length), h.ends[r + 1]);
        const uint32_t stored = rec[4] | rec[5] << 8 | rec[6] << 16 | uint32_t{rec[7]} << 24;
        EXPECT_EQ(stored, crc32(crc32(0L, rec, 4), rec + 8, length));
    }
}

}  // namespace

namespace {

// Each level puts one document named d in its parent, down to an empty one. The child writes into
// the parent's buffer, so the parent must not be touched until the matching end call.
void AppendNested(bson_t* parent, int levels) {
    if (levels == 0) return;
    bson_t child;
    bson_append_document_begin(parent, "d", 1, &child);
    AppendNested(&child, levels - 1);
    bson_append_document_end(parent, &child);
}

std::vector<uint8_t> BsonBytes(const bson_t* b) {
    const uint8_t* data = bson_get_data(b);
    return std::vector<uint8_t>(data, data + b->len);
}

// One record with a correct checksum around whatever body it is given.
std::vector<uint8_t> SealedRecord(uint8_t op, const std::string& name, const std::vector<uint8_t>& payload) {
    // The body is the kind, one byte for the name's length, the name and the document. A name over
    // 255 bytes would not fit that byte; the callers pass one or two bytes.
    std::vector<uint8_t> body{op, static_cast<uint8_t>(name.size())};
    body.insert(body.end(), name.begin(), name.end());
    body.insert(body.end(), payload.begin(), payload.end());
    std::vector<uint8_t> record(8);
    const uint32_t length = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) record[i] = static_cast<uint8_t>(length >> (8 * i));
    // Covers the length bytes already in the record, so they have to be filled in before this.
    const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, record.data(), 4), body.data(), length));
    for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

// A checksum guards against torn writes, not against crafted bytes: a record whose
// checksum is right is still checked whole, and refused as damage wherever it stands.
TEST(DocDbStore, ARecordWithARightChecksumAndBadContentsIsDamage) {
    const std::vector<uint8_t> good = BsonDocument{{"_id", 7}, {"name", "小明"}}.ToBson();
    auto crafted = [](auto&& fill) {
        bson_t b = BSON_INITIALIZER;
        fill(&b);
        std::vector<uint8_t> bytes = BsonBytes(&b);
        bson_destroy(&b);
        return bytes;
    };
    std::vector<uint8_t> overrun = good;
    // The first byte is the low one of the document's length: 31 becomes 32, with no carry into
    // the next byte.
    overrun[0] = static_cast<uint8_t>(overrun[0] + 1);  // the document claims a byte it lacks
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);  // a byte after the document
    std::vector<uint8_t> deep = crafted([](bson_t* b) {
        BSON_APPEND_INT32(b, "_id", 1);
        AppendNested(b, kMaxDocumentDepth + 1);
    });
    struct Case {
        const char* what;
        uint8_t op;
        std::string name;
        std::vector<uint8_t> payload;
    };
    const Case cases[] = {
        {"an unknown record kind", 3, "a", good},
        {"a collection name that is not UTF-8", 1, "\xC3\x28", good},
        {"a document longer than its record", 1, "a", overrun},
        {"a byte after the document", 1, "a", trailing},
        {"a document without an _id", 1, "a", BsonDocument{{"name", "x"}}.ToBson()},
        {"an _id that cannot be an id", 1, "a", BsonDocument{{"_id", 1.5}}.ToBson()},
        {"a text that is not UTF-8", 1, "a",
         crafted([](bson_t* b) {
             // An _id goes in first, so the refusal must come from the text. ED A0 80 would encode
             // the surrogate U+D800, which UTF-8 does not allow.
             BSON_APPEND_INT32(b, "_id", 1);
             bson_append_utf8(b, "t", 1, "\xED\xA0\x80", 3);
         })},
        {"a name that is not UTF-8", 1, "a",
         crafted([](bson_t* b) {
             BSON_APPEND_INT32(b, "_id", 1);
             bson_append_int32(b, "\xC0\xAF", 2, 1);
         })},
        {"a kind the store does not hold", 1, "a",
         crafted([](bson_t* b) {
             BSON_APPEND_INT32(b, "_id", 1);
             BSON_APPEND_REGEX(b, "r", "^a", "i");
         })},
        {"nesting too deep", 1, "a", deep},
        {"a delete of an unindexable id", 2, "a", BsonDocument{{"_id", true}}.ToBson()},
    };
    const History h = WriteHistory();
    const std::vector<uint8_t> after = SealedRecord(1, "a", BsonDocument{{"_id", 100}}.ToBson());
    for (const Case& c : cases) {
        // In last place a bad record could pass for a torn tail; its right checksum shows that it
        // was written whole, so the open must throw there too.
        for (const bool last : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (last ? ", the last record" : ", before another"));
            std::vector<uint8_t> bytes = h.bytes;
            const std::vector<uint8_t> bad = SealedRecord(c.op, c.name, c.payload);
            bytes.insert(bytes.end(), bad.begin(), bad.end());
            if (!last) bytes.insert(bytes.end(), after.begin(), after.end());
            auto stream = StreamOf(bytes);
            try {
                DocumentDatabase db(stream);
                ADD_FAILURE() << "opened";
            } catch (const System::IOException& e) {
                EXPECT_NE(std::string(e.Message()).find("offset " + std::to_string(h.bytes.size())), std::string::npos)
                    << e.Message();
            }
            EXPECT_EQ(stream->ToArray(), bytes);
        }
    }
    // The same frame around a sound document opens.
    std::vector<uint8_t> bytes = h.bytes;
    // The counterpart to the refusals: the same builder with a sound document opens, so the cases
    // above fail for their contents and not for the frame.
    const std::vector<uint8_t> sound = SealedRecord(1, "a", good);
    bytes.insert(bytes.end(), sound.begin(), sound.end());
    auto stream = StreamOf(bytes);
    DocumentDatabase db(stream);
    EXPECT_EQ(db.GetCollection("a").FindById(BsonValue(7)), (BsonDocument{{"_id", 7}, {"name", "小明"}}));
}

}  // namespace
