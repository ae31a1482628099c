#pragma once
// An embedded document database on a byte stream: collections of BSON documents by
// name, each document keyed by its "_id". No query language: find by id, all, or by a
// predicate.
//
//   auto db = std::make_shared<DocumentDatabase>(stream);   // replays the store
//   DocumentCollection players = db->GetCollection("players");
//   BsonValue id = players.Insert(BsonDocument{{"name", "小明"}, {"level", 1}});  // an ObjectId is made
//   std::optional<BsonDocument> p = players.FindById(id);
//   auto high = players.Find([](const BsonDocument& d) { return d["level"].AsInt32() > 10; });
//
//   Collection<Player> typed = db->GetCollection<Player>("players");  // through the mapper
//
// The store is a record log of our own: a header ("NQDB", format version), then one
// record per change, [u32 length][u32 CRC-32][op][collection][BSON document or id].
// Opening replays every record. A torn tail (a record running past the end, the last
// record's checksum failing, or zero bytes to the end, as a crash while appending
// leaves) is dropped and the stream cut back to the last whole record, with a warning
// on the engine log naming the offset and the bytes dropped; any other bad
// record is damage: the constructor raises IOException naming its offset and the
// stream is left as it was. Each change appends one record and flushes the stream
// before it returns, so a process killed at any instant loses at most the change it
// was making. A change that fails to write changes nothing (the partial record is cut
// off again).
//
// The bytes of a store are untrusted: every length is checked against the bytes left
// and a fixed cap before anything is allocated, and every document passes libbson's
// validation. Single-threaded: one thread uses a database and its collections. The
// database never closes or disposes the stream; the caller keeps it open while the
// database is in use. Collections keep the database's state alive.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/stream.h"
#include "platform/core/system.h"
#include "platform/docdb/bson_mapper.h"
#include "platform/docdb/bson_value.h"

namespace Norq::Platform::DocDb {

namespace detail {
struct Store;
class CollectionState;
}  // namespace detail

// One collection of a database (a handle: copies name the same collection).
class DocumentCollection {
public:
    const std::string& Name() const;

    // Stores a new document; without an "_id" an ObjectId is made and put first. The
    // document's id. ArgumentException for an id of another kind than ObjectId, text or
    // whole number, for an id already in the collection, or for a document that cannot
    // be stored (see BsonDocument::ToBson).
    BsonValue Insert(BsonDocument document);
    // Replaces the document with the same "_id"; false when there is none.
    // ArgumentException for a document without an "_id".
    bool Update(const BsonDocument& document);
    // Insert or Update; true when it inserted.
    bool Upsert(BsonDocument document);
    // False when no document has the id.
    bool Delete(const BsonValue& id);

    // Int32 and Int64 ids of one value find the same document.
    std::optional<BsonDocument> FindById(const BsonValue& id) const;
    // In insertion order (an updated document keeps its place).
    std::vector<BsonDocument> FindAll() const;
    // Those for which the predicate holds, in insertion order. The predicate may change
    // the collection; the walk goes over the documents present when it began.
    std::vector<BsonDocument> Find(const std::function<bool(const BsonDocument&)>& predicate) const;
    int64_t Count() const;

private:
    friend class DocumentDatabase;
    DocumentCollection(std::shared_ptr<detail::Store> store, detail::CollectionState* state);
    std::shared_ptr<detail::Store> store_;
    detail::CollectionState* state_;
};

// A collection of T, converted through the database's mapper.
template <class T>
class Collection {
public:
    Collection(DocumentCollection documents, const BsonMapper& mapper) : documents_(std::move(documents)), mapper_(&mapper) {}

    const std::string& Name() const { return documents_.Name(); }
    BsonValue Insert(const T& value) { return documents_.Insert(mapper_->ToDocument(value)); }
    bool Update(const T& value) { return documents_.Update(mapper_->ToDocument(value)); }
    bool Upsert(const T& value) { return documents_.Upsert(mapper_->ToDocument(value)); }
    bool Delete(const BsonValue& id) { return documents_.Delete(id); }
    std::optional<T> FindById(const BsonValue& id) const {
        auto doc = documents_.FindById(id);
        if (!doc) return std::nullopt;
        return mapper_->template ToObject<T>(*doc);
    }
    std::vector<T> FindAll() const { return Convert(documents_.FindAll()); }
    std::vector<T> Find(const std::function<bool(const T&)>& predicate) const {
        std::vector<T> out;
        for (const BsonDocument& doc : documents_.FindAll()) {
            T value = mapper_->template ToObject<T>(doc);
            if (predicate(value)) out.push_back(std::move(value));
        }
        return out;
    }
    int64_t Count() const { return documents_.Count(); }
    const DocumentCollection& Documents() const { return documents_; }

private:
    std::vector<T> Convert(const std::vector<BsonDocument>& docs) const {
        std::vector<T> out;
        out.reserve(docs.size());
        for (const BsonDocument& doc : docs) out.push_back(mapper_->template ToObject<T>(doc));
        return out;
    }
    DocumentCollection documents_;
    const BsonMapper* mapper_;
};

class DocumentDatabase : public virtual System::Object {
    NORQ_OBJECT(DocumentDatabase)
public:
    // The store format version this build writes and reads.
    static constexpr uint32_t kFormatVersion = 1;

    // Opens the store held by `stream`, which must read and seek (and write, for
    // changes). An empty stream is a new database (its header is written when the stream
    // writes). IOException for damage or a stream without the store header; then the
    // stream is unchanged. `mapper` (kept, not owned) defaults to BsonMapper::Global().
    explicit DocumentDatabase(std::shared_ptr<System::IO::Stream> stream, const BsonMapper* mapper = nullptr);
    ~DocumentDatabase() override;

    // Made on first use. ArgumentException for a name that is empty, longer than 255
    // bytes, not UTF-8 or holds a NUL.
    DocumentCollection GetCollection(const std::string& name);
    template <class T>
    Collection<T> GetCollection(const std::string& name) {
        return Collection<T>(GetCollection(name), Mapper());
    }
    // Names of the collections made or read so far, in the order they appeared.
    std::vector<std::string> GetCollectionNames() const;

    const BsonMapper& Mapper() const;

private:
    std::shared_ptr<detail::Store> store_;
};

}  // namespace Norq::Platform::DocDb
