/*
 * Keeps the collections in memory and the stream as a log of their changes. Opening runs
 * Store::Replay, which fetches records through Reader, checks them and hands each to ApplyRecord.
 * Later changes come through a DocumentCollection: it checks the id, encodes the document, has
 * Store::Append write and flush a record, and only then changes the CollectionState. Lookups are
 * answered from memory without touching the stream. The database and its collection handles share
 * one Store, whose `end` and `tailDirty` say where the next record goes and whether leftover bytes
 * must be cut first.
 */
#include "platform/docdb/document_database.h"

#include <bson/bson.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/docdb/bson_codec.h"
#include "platform/docdb/collection_state.h"
#include "platform/log/engine_log.h"

NORQ_TYPE(Norq::Platform::DocDb::DocumentDatabase) {}

namespace Norq::Platform::DocDb {

namespace {

constexpr uint8_t kMagic[4] = {'N', 'Q', 'D', 'B'};
constexpr size_t kHeaderSize = 8;  // magic, u32 format version
constexpr size_t kRecordHeaderSize = 8;  // u32 body length, u32 CRC-32 of the length and the body
constexpr uint8_t kOpPut = 1;     // payload: the whole document
constexpr uint8_t kOpDelete = 2;  // payload: {"_id": id}
// The name's length is stored in a single byte of the body, so 255 is the largest it can express.
constexpr size_t kMaxNameSize = 255;
// Body: op, name length, name, payload (a BSON document, at least 5 bytes).
constexpr uint32_t kMinBodySize = 2 + 1 + 5;
constexpr uint32_t kMaxBodySize = 2 + kMaxNameSize + kMaxDocumentSize;
// The least Reader fetches at a time, unless the stream ends sooner.
constexpr size_t kReadChunk = 256 * 1024;

// Put together byte by byte, so the stored order is little-endian whatever the machine, and p
// needs no alignment.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The inverse of ReadU32: 300 is stored as 2C 01 00 00.
void PutU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

std::array<uint8_t, kHeaderSize> Header() {
    std::array<uint8_t, kHeaderSize> h{};
    std::memcpy(h.data(), kMagic, 4);
    PutU32(h.data() + 4, DocumentDatabase::kFormatVersion);
    return h;
}

// CRC-32 of a record's length field and body.
uint32_t RecordCrc(const uint8_t* lengthField, const uint8_t* body, uint32_t bodySize) {
    // The CRC field lies between the length and the body, so the checksum is chained over the two
    // pieces. Covering the length too means that a changed length fails the check even if the body
    // is intact.
    uLong crc = crc32(0L, lengthField, 4);
    crc = crc32(crc, body, bodySize);
    return static_cast<uint32_t>(crc);
}

[[noreturn]] void ThrowDamage(int64_t offset, const std::string& what) {
    throw System::IOException("The document store is damaged at offset " + std::to_string(offset) + ": " + what + ".");
}

// `length` is the length of the whole stream, not of the dropped part: offset 100 and length 130
// report 30 bytes. `cut` is false for a stream that cannot be written.
void WarnDropped(int64_t offset, int64_t length, const char* why, bool cut) {
    EngineLog::LogWarning("The document store drops the " + std::to_string(length - offset) + " bytes from offset " +
                          std::to_string(offset) + " to its end (" + why + "); the records before them are kept" +
                          (cut ? "." : ", the bytes stay in the read-only stream."));
}

// GetCollection and replay share this test, so a name accepted for writing is accepted again on
// reopening.
bool ValidName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxNameSize && detail::ValidUtf8(name, false);
}

// Sequential reads of a stream through one buffer that grows only to the largest
// record (whose size was checked against the bytes left and the cap first).
class Reader {
public:
    Reader(System::IO::Stream& stream, int64_t length) : stream_(stream), length_(length) {}

    // [offset, offset + n), which lies within the stream.
    const uint8_t* At(int64_t offset, size_t n) {
        // The pointer handed out is good only until the next call, which may slide the bytes or
        // grow the buffer.
        if (offset >= start_ && offset + static_cast<int64_t>(n) <= start_ + static_cast<int64_t>(size_))
            return buffer_.data() + (offset - start_);
        size_t keep = 0;
        // The tail already read moves to the front and only the rest is fetched. With [0, 262144)
        // buffered, a request for 500 bytes at 262000 keeps 144 bytes and, if the stream is long
        // enough, reads 262000 more from position 262144.
        if (offset >= start_ && offset < start_ + static_cast<int64_t>(size_)) {
            keep = static_cast<size_t>(start_ + static_cast<int64_t>(size_) - offset);
            std::memmove(buffer_.data(), buffer_.data() + (offset - start_), keep);
        }
        const size_t want = static_cast<size_t>(
            std::min<int64_t>(length_ - offset, static_cast<int64_t>(std::max(n, kReadChunk))));
        // The buffer grows but does not shrink, so size_, not buffer_.size(), tells how many of
        // its bytes are valid.
        if (buffer_.size() < want) buffer_.resize(want);
        try {
            stream_.SetPosition(offset + static_cast<int64_t>(keep));
            stream_.ReadExactly(std::span<uint8_t>(buffer_.data() + keep, want - keep));
        } catch (const System::EndOfStreamException&) {
            throw System::IOException("The document store's stream ended before its length.");
        }
        start_ = offset;
        size_ = want;
        return buffer_.data();
    }

    // Whether every byte from `offset` to the end is zero.
    bool ZeroToEnd(int64_t offset) {
        // Goes in steps of kReadChunk, so a long run of zeros does not grow the buffer. An offset
        // at the very end gives true.
        while (offset < length_) {
            const size_t n = static_cast<size_t>(std::min<int64_t>(length_ - offset, static_cast<int64_t>(kReadChunk)));
            const uint8_t* p = At(offset, n);
            if (std::any_of(p, p + n, [](uint8_t b) { return b != 0; })) return false;
            offset += static_cast<int64_t>(n);
        }
        return true;
    }

private:
    System::IO::Stream& stream_;
    int64_t length_;
    std::vector<uint8_t> buffer_;
    int64_t start_ = 0;
    size_t size_ = 0;
};

}  // namespace

namespace detail {

// The state behind a database and its handles, held by shared_ptr so that a handle can outlive the
// DocumentDatabase object.
struct Store {
    std::shared_ptr<System::IO::Stream> stream;
    const BsonMapper* mapper = nullptr;
    // Held by pointer, because byName and the handles keep raw pointers that must survive the
    // vector's growth. Entries are not removed while the Store lives.
    std::vector<std::unique_ptr<CollectionState>> collections;  // in order of appearance
    std::unordered_map<std::string, CollectionState*> byName;
    int64_t end = 0;         // just past the last whole record; 0 while no header is written
    bool tailDirty = false;  // bytes past `end` to cut before the next append
    // Append's buffer, kept between calls to spare an allocation per change.
    std::vector<uint8_t> record;

    // Finds or makes the collection. Making one writes nothing to the stream, so a collection that
    // has had no document is gone after reopening.
    CollectionState& Collection(std::string_view name) {
        if (auto it = byName.find(std::string(name)); it != byName.end()) return *it->second;
        auto state = std::make_unique<CollectionState>(std::string(name));
        CollectionState* raw = state.get();
        collections.push_back(std::move(state));
        byName.emplace(raw->Name(), raw);
        return *raw;
    }

    // One record, flushed; on failure the stream is cut back to `end` (or marked to be,
    // before the next append) and the error passes on.
    void Append(uint8_t op, const CollectionState& c, std::span<const uint8_t> payload) {
        // Leftover bytes must go first: a new record shorter than them would leave their remainder
        // behind it, and replay would read that as the next record. If the cut throws, the mark
        // stays and nothing has been written.
        if (tailDirty) {
            stream->SetLength(end);
            tailDirty = false;
        }
        const bool withHeader = end == 0;
        const std::string& name = c.Name();
        // Deleting an ObjectId from "players" has a payload of 4 + 1 + 4 + 12 + 1 = 22 bytes, so
        // the body is 2 + 7 + 22 = 31 and the record 39, or 47 with the store header in front.
        const size_t bodySize = 2 + name.size() + payload.size();
        record.resize((withHeader ? kHeaderSize : 0) + kRecordHeaderSize + bodySize);
        uint8_t* p = record.data();
        if (withHeader) {
            const auto h = Header();
            std::memcpy(p, h.data(), kHeaderSize);
            p += kHeaderSize;
        }
        uint8_t* body = p + kRecordHeaderSize;
        body[0] = op;
        body[1] = static_cast<uint8_t>(name.size());
        std::memcpy(body + 2, name.data(), name.size());
        std::memcpy(body + 2 + name.size(), payload.data(), payload.size());
        PutU32(p, static_cast<uint32_t>(bodySize));
        PutU32(p + 4, RecordCrc(p, body, static_cast<uint32_t>(bodySize)));
        try {
            stream->SetPosition(end);
            stream->Write(record);
            stream->Flush();
        } catch (...) {
            // Set before the cut is tried, so that it remains set if the cut throws as well.
            tailDirty = true;
            try {
                stream->SetLength(end);
                tailDirty = false;
            } catch (...) {
            }
            // The inner handler has ended by now, so this passes on the error of the write or
            // flush, not one from the cut.
            throw;
        }
        // Moves only after the flush has returned, so a failed change leaves `end` at the last
        // whole record.
        end += static_cast<int64_t>(record.size());
        // Gives back a buffer of more than 1 MiB, so that one large document does not hold its
        // memory for the life of the store.
        if (record.capacity() > 1024 * 1024) std::vector<uint8_t>().swap(record);
    }

    void Replay();
    void ApplyRecord(int64_t offset, const uint8_t* body, uint32_t bodySize, CollectionState*& last);
};

// Rebuilds the collections and sets `end`. Bad bytes either set `torn`, which ends the loop and
// drops the tail, or throw. The stream is not modified until the loop is over, so a throw for
// damage leaves it as it was.
void Store::Replay() {
    System::IO::Stream& s = *stream;
    const int64_t length = s.Length();
    const auto header = Header();
    if (length < static_cast<int64_t>(kHeaderSize)) {
        if (length > 0) {
            // A new store torn while its header was written: only a prefix of ours.
            std::array<uint8_t, kHeaderSize> got{};
            s.SetPosition(0);
            s.ReadExactly(std::span<uint8_t>(got.data(), static_cast<size_t>(length)));
            // Only as many bytes as exist are compared: "NQDB" followed by 01 00 passes as a torn
            // header, while six zero bytes do not.
            if (std::memcmp(got.data(), header.data(), static_cast<size_t>(length)) != 0)
                throw System::IOException("The stream does not hold a document store (no store header at offset 0).");
            WarnDropped(0, length, "a store header cut short", s.CanWrite());
        }
        if (s.CanWrite()) {
            if (length > 0) s.SetLength(0);
            s.SetPosition(0);
            s.Write(header);
            s.Flush();
            end = kHeaderSize;
        } else {
            // Without a header `end` stays 0, which makes Append put the header in front of its
            // first record.
            tailDirty = length > 0;
        }
        return;
    }

    Reader reader(s, length);
    const uint8_t* h = reader.At(0, kHeaderSize);
    if (std::memcmp(h, kMagic, 4) != 0)
        throw System::IOException("The stream does not hold a document store (no store header at offset 0).");
    const uint32_t version = ReadU32(h + 4);
    if (version != DocumentDatabase::kFormatVersion)
        throw System::IOException("The document store has format version " + std::to_string(version) +
                                  " (at offset 4); this build reads version " +
                                  std::to_string(DocumentDatabase::kFormatVersion) + ".");

    int64_t pos = kHeaderSize;
    CollectionState* last = nullptr;
    const char* torn = nullptr;  // why the bytes from `pos` on are dropped
    while (pos < length) {
        const int64_t left = length - pos;
        // One to seven leftover bytes cannot hold a length and a checksum, so they count as torn
        // whatever their values.
        if (left < static_cast<int64_t>(kRecordHeaderSize)) {
            torn = "a record header cut short";
            break;
        }
        const uint8_t* rh = reader.At(pos, kRecordHeaderSize);
        // Both fields are copied out now, because the next call to the reader may overwrite what
        // rh points to.
        const uint32_t bodySize = ReadU32(rh);
        const uint32_t crc = ReadU32(rh + 4);
        if (bodySize < kMinBodySize || bodySize > kMaxBodySize) {
            // A zero length is below the minimum, so unfilled space ends up here. It passes as a
            // tail only if nothing but zeros follows; a single other byte makes it damage.
            if (reader.ZeroToEnd(pos)) {
                torn = "zero bytes, never written";  // space allocated but not filled
                break;
            }
            ThrowDamage(pos, "a record length out of range");
        }
        const int64_t available = left - static_cast<int64_t>(kRecordHeaderSize);
        if (bodySize > available) {
            // Torn only if what is there agrees with the length; a damaged length that
            // happens to run past the end must not pass for a torn tail.
            const size_t n = static_cast<size_t>(std::min<int64_t>(available, 2 + kMaxNameSize + 4));
            // At most 261 bytes are looked at: the op, the name length, the longest name and the
            // four bytes after it.
            const uint8_t* b = reader.At(pos + static_cast<int64_t>(kRecordHeaderSize), n);
            bool agrees = true;
            if (n >= 1) agrees = b[0] == kOpPut || b[0] == kOpDelete;
            if (agrees && n >= 2) agrees = b[1] >= 1 && 2u + b[1] + 5u <= bodySize;
            // A BSON document begins with its own length, which must match what the record leaves
            // for it: a body of 31 with the name "players" must show 22 here. The test waits until
            // those four bytes are present.
            if (agrees && n >= 2 && n >= 2u + b[1] + 4u) agrees = ReadU32(b + 2 + b[1]) == bodySize - 2u - b[1];
            // Contents that disagree still count as torn if everything after the record header is
            // zero, that is, the body was not filled in.
            if (!agrees && !reader.ZeroToEnd(pos + static_cast<int64_t>(kRecordHeaderSize)))
                ThrowDamage(pos, "a record length that disagrees with its contents");
            torn = "a record running past the end";
            break;
        }
        const uint8_t* rec = reader.At(pos, kRecordHeaderSize + bodySize);
        const uint8_t* body = rec + kRecordHeaderSize;
        const int64_t next = pos + static_cast<int64_t>(kRecordHeaderSize) + bodySize;
        if (RecordCrc(rec, body, bodySize) != crc) {
            // A failed checksum is forgiven only when no data follows. With later non-zero bytes
            // this was not the last append, so dropping from here could lose whole records.
            if (next == length || reader.ZeroToEnd(next)) {
                torn = "the last record's checksum fails";
                break;
            }
            ThrowDamage(pos, "a record checksum mismatch");
        }
        // The body still lies in the reader's buffer; Put copies it, so the next read may
        // overwrite it.
        ApplyRecord(pos, body, bodySize, last);
        pos = next;
    }

    if (pos < length) {
        // Recovered, but an acknowledged change may be among the bytes: say so.
        WarnDropped(pos, length, torn, s.CanWrite());
        if (s.CanWrite()) {
            s.SetLength(pos);
            s.Flush();
        } else {
            tailDirty = true;
        }
    }
    // Holds for a read-only stream too, where the dropped bytes remain past `end` and tailDirty
    // marks them.
    end = pos;
}

// Checks one body whose checksum already matched and applies it. `last` carries the previous
// record's collection, so a run of records for one collection skips both the name check and the
// lookup.
void Store::ApplyRecord(int64_t offset, const uint8_t* body, uint32_t bodySize, CollectionState*& last) {
    const uint8_t op = body[0];
    if (op != kOpPut && op != kOpDelete) ThrowDamage(offset, "an unknown record kind");
    const size_t nameSize = body[1];
    // Leaves room for the smallest BSON document, 5 bytes: a name of 7 needs a body of at least
    // 14.
    if (nameSize == 0 || 2 + nameSize + 5 > bodySize) ThrowDamage(offset, "a malformed collection name");
    const std::string_view name(reinterpret_cast<const char*>(body + 2), nameSize);
    if (!last || last->Name() != name) {
        if (!ValidName(name)) ThrowDamage(offset, "a collection name that is not UTF-8");
        last = &Collection(name);
    }
    const std::span<const uint8_t> payload(body + 2 + nameSize, bodySize - 2 - nameSize);
    IdInfo id;
    if (const char* problem = CheckDocument(payload, &id)) ThrowDamage(offset, problem);
    if (!id.found) ThrowDamage(offset, "a document without an _id");
    if (!id.indexable) ThrowDamage(offset, "an _id of a kind that cannot be an id");
    // Inserts and updates are logged alike, and Put handles both. A delete for an id that is not
    // there passes silently, as Remove's result is ignored.
    if (op == kOpPut) {
        last->Put(id.key, payload);
    } else {
        last->Remove(id.key);
    }
}

}  // namespace detail

// ---------------------------------------------------------------------------
// DocumentDatabase

DocumentDatabase::DocumentDatabase(std::shared_ptr<System::IO::Stream> stream, const BsonMapper* mapper) {
    if (!stream) throw System::ArgumentNullException("stream");
    if (!stream->CanRead() || !stream->CanSeek())
        throw System::ArgumentException("The stream must read and seek.", "stream");
    // Replay works on a local store, and store_ takes it only once that has succeeded.
    auto store = std::make_shared<detail::Store>();
    store->stream = std::move(stream);
    store->mapper = mapper ? mapper : &BsonMapper::Global();
    store->Replay();
    store_ = std::move(store);
}

DocumentDatabase::~DocumentDatabase() = default;

DocumentCollection DocumentDatabase::GetCollection(const std::string& name) {
    if (!ValidName(name))
        throw System::ArgumentException("A collection name is 1 to 255 bytes of UTF-8 without NUL.", "name");
    // The handle's raw state pointer stays valid because the handle also shares ownership of the
    // Store that owns the state.
    return DocumentCollection(store_, &store_->Collection(name));
}

std::vector<std::string> DocumentDatabase::GetCollectionNames() const {
    std::vector<std::string> names;
    for (const auto& c : store_->collections) names.push_back(c->Name());
    return names;
}

const BsonMapper& DocumentDatabase::Mapper() const { return *store_->mapper; }

// ---------------------------------------------------------------------------
// DocumentCollection

DocumentCollection::DocumentCollection(std::shared_ptr<detail::Store> store, detail::CollectionState* state)
    : store_(std::move(store)), state_(state) {}

const std::string& DocumentCollection::Name() const { return state_->Name(); }

BsonValue DocumentCollection::Insert(BsonDocument document) {
    BsonValue id;
    if (const BsonValue* given = document.Find("_id")) {
        id = *given;
    } else {
        id = ObjectId::NewObjectId();
        // Set on the document as well, since replay refuses a record whose document has no _id.
        document.SetFirst("_id", id);
    }
    std::string key;
    if (!detail::IdKey(id, key))
        throw System::ArgumentException(std::string("An _id is an ObjectId, a text or a whole number, not ") +
                                            ToText(id.Type()) + ".",
                                        "document");
    if (state_->Contains(key))
        throw System::ArgumentException("The collection \"" + state_->Name() + "\" already holds the _id " +
                                            detail::IdText(id) + ".",
                                        "document");
    // Encoding comes before the log and memory are touched, so a document that cannot be encoded
    // changes neither.
    const std::vector<uint8_t> bytes = document.ToBson();
    // The log goes first: if Append throws, memory still matches the records kept in the stream.
    store_->Append(kOpPut, *state_, bytes);
    state_->Put(key, bytes);
    return id;
}

bool DocumentCollection::Update(const BsonDocument& document) {
    const BsonValue* id = document.Find("_id");
    if (!id) throw System::ArgumentException("The document has no _id.", "document");
    std::string key;
    // An id of an unusable kind cannot belong to a stored document, so it gives false here, where
    // Insert throws.
    if (!detail::IdKey(*id, key) || !state_->Contains(key)) return false;
    const std::vector<uint8_t> bytes = document.ToBson();
    store_->Append(kOpPut, *state_, bytes);
    state_->Put(key, bytes);
    return true;
}

bool DocumentCollection::Upsert(BsonDocument document) {
    if (const BsonValue* id = document.Find("_id")) {
        std::string key;
        if (detail::IdKey(*id, key) && state_->Contains(key)) {
            // The result can be ignored, as the key was found just above.
            Update(document);
            return false;
        }
    }
    // Reached without an _id, with a new one, or with one of an unusable kind, which Insert
    // rejects.
    Insert(std::move(document));
    return true;
}

bool DocumentCollection::Delete(const BsonValue& id) {
    std::string key;
    if (!detail::IdKey(id, key) || !state_->Contains(key)) return false;
    // The payload is a document holding just the _id, so replay can check it and read its key the
    // same way as for a put.
    const std::vector<uint8_t> bytes = BsonDocument{{"_id", id}}.ToBson();
    store_->Append(kOpDelete, *state_, bytes);
    state_->Remove(key);
    return true;
}

std::optional<BsonDocument> DocumentCollection::FindById(const BsonValue& id) const {
    std::string key;
    if (!detail::IdKey(id, key)) return std::nullopt;
    const std::span<const uint8_t> bytes = state_->Get(key);
    // A stored document is not empty, since BSON takes at least 5 bytes, so an empty span can only
    // mean there is none.
    if (bytes.empty()) return std::nullopt;
    return detail::DecodeChecked(bytes);
}

std::vector<BsonDocument> DocumentCollection::FindAll() const {
    std::vector<BsonDocument> out;
    const auto snapshot = state_->Take();
    out.reserve(snapshot.documents.size());
    for (const auto& bytes : snapshot.documents) out.push_back(detail::DecodeChecked(bytes));
    return out;
}

std::vector<BsonDocument> DocumentCollection::Find(const std::function<bool(const BsonDocument&)>& predicate) const {
    if (!predicate) throw System::ArgumentNullException("predicate");
    // Only locals after the predicate runs: it may change the collection or drop the
    // last handle to it.
    const auto snapshot = state_->Take();
    const auto keep = store_;
    std::vector<BsonDocument> out;
    for (const auto& bytes : snapshot.documents) {
        BsonDocument doc = detail::DecodeChecked(bytes);
        if (predicate(doc)) out.push_back(std::move(doc));
    }
    return out;
}

int64_t DocumentCollection::Count() const { return static_cast<int64_t>(state_->Count()); }

}  // namespace Norq::Platform::DocDb
