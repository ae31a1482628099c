/*
 * Converts in-memory documents and values to BSON bytes and back through libbson, and gives typed
 * access to what they hold. Writing goes from ToBson through the mutually recursive Append
 * functions into one bson_t, whose bytes then pass the same CheckDocument walk as bytes being
 * read. Reading must go in the order CheckDocument, then DecodeChecked, because the decoders
 * ignore libbson's results and rely on the walk having refused bad input. Both directions count
 * the root document as level 1 against the same depth limit. Walk and IdKey build the index key of
 * an id separately, one from bytes and one from a value, so they have to change together.
 */
#include "platform/docdb/bson_value.h"

#include <bson/bson.h>

#include <cstring>
#include <unordered_map>

#include "platform/core/exceptions.h"
#include "platform/docdb/bson_codec.h"

namespace Norq::Platform::DocDb {

namespace {

using detail::IdInfo;

// Being noreturn lets the As... accessors end with this call and have no return after it.
[[noreturn]] void ThrowCast(BsonType actual, const char* wanted) {
    throw System::InvalidCastException(std::string("The BSON value is ") + ToText(actual) + ", not " + wanted + ".");
}

// Owns a bson_t built with bson_init.
struct OwnedBson {
    // Small documents live inside the bson_t itself and larger ones in a heap buffer it owns. A
    // copy of the struct would therefore free the same buffer twice, which is why copying is
    // deleted.
    bson_t b;
    OwnedBson() { bson_init(&b); }
    ~OwnedBson() { bson_destroy(&b); }
    OwnedBson(const OwnedBson&) = delete;
    OwnedBson& operator=(const OwnedBson&) = delete;
};

// ---------------------------------------------------------------------------
// Encoding

void AppendDocument(bson_t* out, const BsonDocument& doc, int depth);
void AppendArray(bson_t* out, const BsonArray& items, int depth);

// Also raised when a libbson append or begin call returns false, so the message names the size
// limit for those failures too.
[[noreturn]] void ThrowTooLarge() {
    throw System::ArgumentException("The document is larger than " + std::to_string(kMaxDocumentSize) + " bytes.",
                                    "document");
}

// Appends one named value to `out`, where `depth` is the level of the document that holds the
// value. At level kMaxDocumentDepth a number or text still fits but a document or array does not,
// which is the same bound Walk applies when reading.
void AppendValue(bson_t* out, const char* key, int keyLength, const BsonValue& v, int depth) {
    bool ok = true;
    switch (v.Type()) {
        case BsonType::Null: ok = bson_append_null(out, key, keyLength); break;
        case BsonType::Boolean: ok = bson_append_bool(out, key, keyLength, v.AsBoolean()); break;
        case BsonType::Int32: ok = bson_append_int32(out, key, keyLength, v.AsInt32()); break;
        case BsonType::Int64: ok = bson_append_int64(out, key, keyLength, v.AsInt64()); break;
        case BsonType::Double: ok = bson_append_double(out, key, keyLength, v.AsDouble()); break;
        case BsonType::String: {
            const std::string& s = v.AsString();
            // The size is compared before the cast: libbson takes an int length and reads a
            // negative one as "measure up to the NUL", so a huge size must not get that far.
            if (s.size() > kMaxDocumentSize) ThrowTooLarge();
            ok = bson_append_utf8(out, key, keyLength, s.data(), static_cast<int>(s.size()));
            break;
        }
        case BsonType::Document: {
            if (depth >= kMaxDocumentDepth)
                throw System::ArgumentException("The document nests deeper than " + std::to_string(kMaxDocumentDepth) +
                                                    " levels.",
                                                "document");
            // The begin call sets up `child` to write into the parent's buffer. Until the matching
            // end call closes it and updates the parent's length, nothing else may be appended to
            // `out`.
            bson_t child;
            if (!bson_append_document_begin(out, key, keyLength, &child)) ThrowTooLarge();
            AppendDocument(&child, v.AsDocument(), depth + 1);
            ok = bson_append_document_end(out, &child);
            break;
        }
        case BsonType::Array: {
            if (depth >= kMaxDocumentDepth)
                throw System::ArgumentException("The document nests deeper than " + std::to_string(kMaxDocumentDepth) +
                                                    " levels.",
                                                "document");
            bson_t child;
            if (!bson_append_array_begin(out, key, keyLength, &child)) ThrowTooLarge();
            AppendArray(&child, v.AsArray(), depth + 1);
            ok = bson_append_array_end(out, &child);
            break;
        }
        case BsonType::Binary: {
            const BsonBinary& bin = v.AsBinary();
            if (bin.bytes.size() > kMaxDocumentSize) ThrowTooLarge();
            ok = bson_append_binary(out, key, keyLength, static_cast<bson_subtype_t>(bin.subtype), bin.bytes.data(),
                                    static_cast<uint32_t>(bin.bytes.size()));
            break;
        }
        case BsonType::ObjectId: {
            bson_oid_t oid;
            std::memcpy(oid.bytes, v.AsObjectId().bytes.data(), 12);
            ok = bson_append_oid(out, key, keyLength, &oid);
            break;
        }
        case BsonType::DateTime:
            ok = bson_append_date_time(out, key, keyLength, v.AsDateTime().millisecondsSinceEpoch);
            break;
    }
    // `out->len` counts just the document being filled. A nested document is measured here as it
    // grows, and again as part of its parent once it has been closed, so growth stops soon after
    // the limit is passed.
    if (!ok || out->len > kMaxDocumentSize) ThrowTooLarge();
}

void AppendDocument(bson_t* out, const BsonDocument& doc, int depth) {
    for (const BsonElement& e : doc) {
        // BSON stores a name as a NUL-ended string with no length, so a NUL inside it would end
        // the name early and the rest would be read as the value.
        if (e.name.find('\0') != std::string::npos)
            throw System::ArgumentException("A member name holds a NUL character.", "document");
        if (e.name.size() > kMaxDocumentSize) ThrowTooLarge();
        AppendValue(out, e.name.data(), static_cast<int>(e.name.size()), e.value, depth);
    }
}

// BSON keeps an array as a document whose names are the decimal indexes, so the third item is
// written under "2".
void AppendArray(bson_t* out, const BsonArray& items, int depth) {
    // The largest uint32_t has 10 digits, so 11 bytes with the NUL would do.
    char buffer[16];
    for (size_t i = 0; i < items.size(); ++i) {
        const char* key = nullptr;
        // For small indexes libbson points `key` at its own constant strings and leaves `buffer`
        // untouched, so the append has to use `key` and never `buffer`.
        const size_t length = bson_uint32_to_string(static_cast<uint32_t>(i), &key, buffer, sizeof buffer);
        AppendValue(out, key, static_cast<int>(length), items[i], depth);
    }
}

// ---------------------------------------------------------------------------
// Checking untrusted bytes

bool InitStatic(bson_t* b, std::span<const uint8_t> bytes) {
    // The shortest BSON document is the empty one: a 4-byte length (05 00 00 00) and a closing 00.
    // bson_init_static compares that length with the size given and keeps a pointer to the bytes
    // without copying, so they must outlive `b`.
    return bytes.size() >= 5 && bytes.size() <= kMaxDocumentSize && bson_init_static(b, bytes.data(), bytes.size());
}

// Writes eight bytes, highest first: 258 becomes 00 00 00 00 00 00 01 02. Compared as bytes, keys
// of non-negative numbers sort by value, while -1 becomes eight FF bytes and sorts after them.
void AppendBigEndian(std::string& key, uint64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) key.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The one walk over untrusted bytes: depth, kinds, element bounds (libbson's
// iterator), names as libbson's own validation checks them (UTF-8 by its rule), and
// the UTF-8 of text values by the strict rule (libbson 1.23 lets some through). `id`
// is looked for at the top level only.
const char* Walk(const bson_t* doc, int depth, IdInfo* id) {
    // Refusing here bounds the recursion of this walk and also that of the decoders, which do not
    // count levels themselves.
    if (depth > kMaxDocumentDepth) return "the document nests too deep";
    bson_iter_t it;
    if (!bson_iter_init(&it, doc)) return "a malformed document";
    // bson_iter_next returns false both at the end and at a damaged element; the err_off test
    // after the loop tells the two apart.
    while (bson_iter_next(&it)) {
        const char* key = bson_iter_key(&it);
        const uint32_t keyLength = bson_iter_key_len(&it);
        // An empty name is accepted without validation. The last argument refuses a NUL in the
        // name.
        if (keyLength > 0 && !bson_utf8_validate(key, keyLength, false))
            return "a document that fails BSON validation";
        const bson_type_t type = bson_iter_type(&it);
        if (type == BSON_TYPE_UTF8) {
            uint32_t length = 0;
            const char* s = bson_iter_utf8(&it, &length);
            // A NUL is allowed here because BSON texts carry their length and do not end at the
            // first NUL.
            if (!detail::ValidUtf8(std::string_view(s, length), true)) return "a text that is not UTF-8";
        }
        switch (type) {
            case BSON_TYPE_DOCUMENT:
            case BSON_TYPE_ARRAY: {
                uint32_t length = 0;
                const uint8_t* data = nullptr;
                if (type == BSON_TYPE_DOCUMENT) {
                    bson_iter_document(&it, &length, &data);
                } else {
                    bson_iter_array(&it, &length, &data);
                }
                bson_t child;
                // `child` is a view of the same bytes and owns nothing, so it needs no
                // bson_destroy. This call also checks the nested length and the closing zero.
                if (!data || !bson_init_static(&child, data, length)) return "a malformed nested document";
                if (const char* problem = Walk(&child, depth + 1, nullptr)) return problem;
                break;
            }
            case BSON_TYPE_DOUBLE:
            case BSON_TYPE_UTF8:
            case BSON_TYPE_BINARY:
            case BSON_TYPE_OID:
            case BSON_TYPE_BOOL:
            case BSON_TYPE_DATE_TIME:
            case BSON_TYPE_NULL:
            case BSON_TYPE_INT32:
            case BSON_TYPE_INT64:
                break;
            // Kinds without a BsonType, such as regular expressions or Decimal128, end here.
            // DecodeValue depends on that, since it turns a kind it does not know into null.
            default:
                return "a value of an unsupported BSON kind";
        }
        if (id && !id->found && keyLength == 3 && std::memcmp(key, "_id", 3) == 0) {
            // Filled in while the walk is still going on, so a bad element further along can
            // refuse the document after `id` has been set. Callers may use `id` only when the
            // result is nullptr.
            id->found = true;
            id->key.clear();
            // The leading letter keeps kinds apart, so a 12-byte text cannot equal an object id
            // with the same bytes. Each key must match what IdKey builds for the same value, byte
            // for byte.
            switch (type) {
                case BSON_TYPE_OID:
                    id->indexable = true;
                    id->key.push_back('o');
                    id->key.append(reinterpret_cast<const char*>(bson_iter_oid(&it)->bytes), 12);
                    break;
                case BSON_TYPE_UTF8: {
                    uint32_t length = 0;
                    const char* s = bson_iter_utf8(&it, &length);
                    id->indexable = true;
                    id->key.push_back('s');
                    id->key.append(s, length);
                    break;
                }
                case BSON_TYPE_INT32:
                case BSON_TYPE_INT64: {
                    // Int32 is widened first, so 5 in either width gives 'i', seven zero bytes and
                    // 05.
                    const int64_t n = type == BSON_TYPE_INT32 ? bson_iter_int32(&it) : bson_iter_int64(&it);
                    id->indexable = true;
                    id->key.push_back('i');
                    AppendBigEndian(id->key, static_cast<uint64_t>(n));
                    break;
                }
                default:
                    // The id is reported as found but not indexable, and its key stays empty.
                    id->indexable = false;
                    break;
            }
        }
    }
    if (it.err_off != 0) return "a malformed element";
    return nullptr;
}

// ---------------------------------------------------------------------------
// Decoding checked bytes

BsonDocument DecodeDocument(bson_iter_t& it);
BsonArray DecodeArray(bson_iter_t& it);

// Decodes the element the iterator stands on without moving it on; nested values are read through
// a child iterator. Texts, ids and binaries are copied, so the result does not depend on the
// source bytes.
BsonValue DecodeValue(bson_iter_t& it) {
    switch (bson_iter_type(&it)) {
        case BSON_TYPE_DOUBLE: return BsonValue(bson_iter_double(&it));
        case BSON_TYPE_UTF8: {
            uint32_t length = 0;
            const char* s = bson_iter_utf8(&it, &length);
            return BsonValue(std::string(s, length));
        }
        case BSON_TYPE_DOCUMENT: {
            bson_iter_t child;
            // The result is not tested because Walk has already opened the same nested bytes
            // successfully.
            bson_iter_recurse(&it, &child);
            return BsonValue(DecodeDocument(child));
        }
        case BSON_TYPE_ARRAY: {
            bson_iter_t child;
            bson_iter_recurse(&it, &child);
            return BsonValue(DecodeArray(child));
        }
        case BSON_TYPE_BINARY: {
            bson_subtype_t subtype = BSON_SUBTYPE_BINARY;
            uint32_t length = 0;
            const uint8_t* data = nullptr;
            bson_iter_binary(&it, &subtype, &length, &data);
            BsonBinary bin;
            bin.subtype = static_cast<uint8_t>(subtype);
            if (data) bin.bytes.assign(data, data + length);
            return BsonValue(std::move(bin));
        }
        case BSON_TYPE_OID: {
            ObjectId oid;
            std::memcpy(oid.bytes.data(), bson_iter_oid(&it)->bytes, 12);
            return BsonValue(oid);
        }
        case BSON_TYPE_BOOL: return BsonValue(bson_iter_bool(&it));
        case BSON_TYPE_DATE_TIME: return BsonValue(BsonDateTime{bson_iter_date_time(&it)});
        case BSON_TYPE_INT32: return BsonValue(bson_iter_int32(&it));
        case BSON_TYPE_INT64: return BsonValue(bson_iter_int64(&it));
        default: return BsonValue();  // null (other kinds never pass CheckDocument)
    }
}

// Elements are gathered first so that FromElements can settle repeated names: the first position
// stays and the last value wins.
BsonDocument DecodeDocument(bson_iter_t& it) {
    std::vector<BsonElement> elements;
    while (bson_iter_next(&it)) {
        elements.push_back(BsonElement{std::string(bson_iter_key(&it), bson_iter_key_len(&it)), DecodeValue(it)});
    }
    return BsonDocument::FromElements(std::move(elements));
}

BsonArray DecodeArray(bson_iter_t& it) {
    // The stored names are ignored and only the order counts: items named "5" and "9" come back at
    // indexes 0 and 1.
    BsonArray items;
    while (bson_iter_next(&it)) items.push_back(DecodeValue(it));
    return items;
}

// One shared null that lives as long as the process, so operator[] can return a reference even for
// a missing name.
const BsonValue& NullValue() {
    static const BsonValue null;
    return null;
}

}  // namespace

const char* ToText(BsonType type) {
    switch (type) {
        case BsonType::Null: return "Null";
        case BsonType::Boolean: return "Boolean";
        case BsonType::Int32: return "Int32";
        case BsonType::Int64: return "Int64";
        case BsonType::Double: return "Double";
        case BsonType::String: return "String";
        case BsonType::Document: return "Document";
        case BsonType::Array: return "Array";
        case BsonType::Binary: return "Binary";
        case BsonType::ObjectId: return "ObjectId";
        case BsonType::DateTime: return "DateTime";
    }
    // Reached only by a number outside the enum. The switch has no default, so a compiler can warn
    // when a new kind is not listed.
    return "?";
}

// ---------------------------------------------------------------------------
// ObjectId

ObjectId ObjectId::NewObjectId() {
    bson_oid_t oid;
    // A null context makes libbson use its process-wide default one.
    bson_oid_init(&oid, nullptr);
    ObjectId id;
    std::memcpy(id.bytes.data(), oid.bytes, 12);
    return id;
}

// Takes exactly 24 hex digits, two for each of the 12 bytes, in either case. `out` is left
// unchanged on failure.
bool ObjectId::TryParse(std::string_view hex, ObjectId& out) {
    if (hex.size() != 24 || !bson_oid_is_valid(hex.data(), hex.size())) return false;
    // A string_view need not end in a NUL, and bson_oid_init_from_string reads a C string, hence
    // the copy.
    const std::string text(hex);
    bson_oid_t oid;
    bson_oid_init_from_string(&oid, text.c_str());
    std::memcpy(out.bytes.data(), oid.bytes, 12);
    return true;
}

std::string ObjectId::ToString() const {
    bson_oid_t oid;
    std::memcpy(oid.bytes, bytes.data(), 12);
    // 24 hex digits and the NUL that libbson writes.
    char text[25];
    bson_oid_to_string(&oid, text);
    return std::string(text, 24);
}

// ---------------------------------------------------------------------------
// BsonDocument

BsonDocument::BsonDocument() = default;
// Going through Set keeps names unique: {{"a", 1}, {"b", 2}, {"a", 3}} becomes a = 3, b = 2, in
// that order.
BsonDocument::BsonDocument(std::initializer_list<BsonElement> elements) {
    for (const BsonElement& e : elements) Set(e.name, e.value);
}
BsonDocument BsonDocument::FromElements(std::vector<BsonElement> elements) {
    BsonDocument doc;
    // Up to 16 elements, searching through Set costs at most 0 + 1 + ... + 15 = 120 name
    // comparisons, so no table is built.
    if (elements.size() <= 16) {
        for (BsonElement& e : elements) doc.Set(std::move(e.name), std::move(e.value));
        return doc;
    }
    // Large documents: one pass with a table of the names seen (no quadratic search).
    std::unordered_map<std::string_view, size_t> seen;
    seen.reserve(elements.size());
    std::vector<size_t> order;
    for (size_t i = 0; i < elements.size(); ++i) {
        // The keys of `seen` are views of the names inside `elements`. No name may be moved, and
        // the vector may not grow, while the table is still being searched.
        auto [at, inserted] = seen.try_emplace(elements[i].name, i);
        if (inserted) {
            order.push_back(i);
        } else {
            // A repeated name hands its value to the first element of that name and is left out of
            // `order`, the same outcome as Set.
            elements[at->second].value = std::move(elements[i].value);
        }
    }
    doc.elements_.reserve(order.size());
    // Moving the names out invalidates the views in `seen`, so this has to come after the last
    // lookup.
    for (size_t i : order) doc.elements_.push_back(std::move(elements[i]));
    return doc;
}

BsonDocument::BsonDocument(const BsonDocument&) = default;
BsonDocument::BsonDocument(BsonDocument&&) noexcept = default;
BsonDocument& BsonDocument::operator=(const BsonDocument&) = default;
BsonDocument& BsonDocument::operator=(BsonDocument&&) noexcept = default;
BsonDocument::~BsonDocument() = default;

// A linear search returning a pointer into the document, which adding or removing members can
// invalidate. A missing name gives nullptr, while a stored null gives a pointer to a Null value.
const BsonValue* BsonDocument::Find(std::string_view name) const {
    for (const BsonElement& e : elements_) {
        if (e.name == name) return &e.value;
    }
    return nullptr;
}

BsonValue* BsonDocument::Find(std::string_view name) {
    return const_cast<BsonValue*>(static_cast<const BsonDocument*>(this)->Find(name));
}

// A missing name and a stored null look the same here; use Find to tell them apart.
const BsonValue& BsonDocument::operator[](std::string_view name) const {
    const BsonValue* v = Find(name);
    return v ? *v : NullValue();
}

// An existing member keeps its place and changes only its value; a new one goes to the end.
void BsonDocument::Set(std::string name, BsonValue value) {
    if (BsonValue* v = Find(name)) {
        *v = std::move(value);
        return;
    }
    elements_.push_back(BsonElement{std::move(name), std::move(value)});
}

// The old member is removed before the insert so the name stays unique: {a, _id} with "_id" set
// first becomes {_id, a}. `name` is moved from only after Remove has read it.
void BsonDocument::SetFirst(std::string name, BsonValue value) {
    Remove(name);
    elements_.insert(elements_.begin(), BsonElement{std::move(name), std::move(value)});
}

// Stopping at the first match is enough because the constructors, Set and SetFirst keep names
// unique. The remaining members keep their order.
bool BsonDocument::Remove(std::string_view name) {
    for (auto it = elements_.begin(); it != elements_.end(); ++it) {
        if (it->name == name) {
            elements_.erase(it);
            return true;
        }
    }
    return false;
}

BsonDocument::const_iterator BsonDocument::begin() const { return elements_.begin(); }
BsonDocument::const_iterator BsonDocument::end() const { return elements_.end(); }

// Order counts: {a: 1, b: 2} and {b: 2, a: 1} are different documents, as their bytes would be.
bool BsonDocument::operator==(const BsonDocument& other) const {
    if (elements_.size() != other.elements_.size()) return false;
    for (size_t i = 0; i < elements_.size(); ++i) {
        if (elements_[i].name != other.elements_[i].name || !(elements_[i].value == other.elements_[i].value))
            return false;
    }
    return true;
}

std::vector<uint8_t> BsonDocument::ToBson() const {
    OwnedBson out;
    AppendDocument(&out.b, *this, 1);
    const uint8_t* data = bson_get_data(&out.b);
    std::span<const uint8_t> bytes(data, out.b.len);
    // Only what reads back is written: the same checks as bytes from a store.
    if (const char* problem = detail::CheckDocument(bytes, nullptr)) {
        // The append functions do not validate UTF-8, so a malformed text or name held in memory
        // is reported here, at the write.
        throw System::ArgumentException(std::string("The document cannot be stored: ") + problem + ".", "document");
    }
    // The bytes belong to `out`, which is destroyed on return, so the result is a copy.
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Bad bytes are a FormatException here, while a document that cannot be written is an
// ArgumentException in ToBson.
BsonDocument BsonDocument::FromBson(std::span<const uint8_t> bytes) {
    if (const char* problem = detail::CheckDocument(bytes, nullptr))
        throw System::FormatException(std::string("The bytes are not a valid BSON document: ") + problem + ".");
    return detail::DecodeChecked(bytes);
}

// ---------------------------------------------------------------------------
// BsonValue

bool BsonValue::AsBoolean() const {
    if (auto* v = std::get_if<bool>(&value_)) return *v;
    ThrowCast(Type(), "Boolean");
}
// Never narrows: an Int64 holding 5 is an InvalidCastException, not 5.
int32_t BsonValue::AsInt32() const {
    if (auto* v = std::get_if<int32_t>(&value_)) return *v;
    ThrowCast(Type(), "Int32");
}
// Also takes an Int32, which always fits. IdKey and IdText rely on this to treat both widths
// alike.
int64_t BsonValue::AsInt64() const {
    if (auto* v = std::get_if<int64_t>(&value_)) return *v;
    if (auto* v = std::get_if<int32_t>(&value_)) return *v;
    ThrowCast(Type(), "Int64");
}
double BsonValue::AsDouble() const {
    if (auto* v = std::get_if<double>(&value_)) return *v;
    if (auto* v = std::get_if<int32_t>(&value_)) return *v;
    // A double holds whole numbers exactly only up to 2^53; beyond that the value is rounded, so
    // 9007199254740993 gives 9007199254740992.
    if (auto* v = std::get_if<int64_t>(&value_)) return static_cast<double>(*v);
    ThrowCast(Type(), "Double");
}
const std::string& BsonValue::AsString() const {
    if (auto* v = std::get_if<std::string>(&value_)) return *v;
    ThrowCast(Type(), "String");
}
const BsonDocument& BsonValue::AsDocument() const {
    if (auto* v = std::get_if<BsonDocument>(&value_)) return *v;
    ThrowCast(Type(), "Document");
}
BsonDocument& BsonValue::AsDocument() {
    if (auto* v = std::get_if<BsonDocument>(&value_)) return *v;
    ThrowCast(Type(), "Document");
}
const BsonArray& BsonValue::AsArray() const {
    if (auto* v = std::get_if<BsonArray>(&value_)) return *v;
    ThrowCast(Type(), "Array");
}
BsonArray& BsonValue::AsArray() {
    if (auto* v = std::get_if<BsonArray>(&value_)) return *v;
    ThrowCast(Type(), "Array");
}
const BsonBinary& BsonValue::AsBinary() const {
    if (auto* v = std::get_if<BsonBinary>(&value_)) return *v;
    ThrowCast(Type(), "Binary");
}
const ObjectId& BsonValue::AsObjectId() const {
    if (auto* v = std::get_if<ObjectId>(&value_)) return *v;
    ThrowCast(Type(), "ObjectId");
}
BsonDateTime BsonValue::AsDateTime() const {
    if (auto* v = std::get_if<BsonDateTime>(&value_)) return *v;
    ThrowCast(Type(), "DateTime");
}

// ---------------------------------------------------------------------------
// Shared with the store

namespace detail {

bool ValidUtf8(std::string_view text, bool allowNul) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c == 0 && !allowNul) return false;
            ++i;
            continue;
        }
        // The lead byte gives the number of bytes that follow, the first bits of the code point,
        // and the smallest code point that needs this length. E2 82 AC has extra = 2 and builds
        // 0x2, 0x82, then 0x20AC, which passes 0x800. C0 80 builds 0, below 0x80, and is refused
        // as overlong.
        size_t extra = 0;
        uint32_t cp = 0;
        uint32_t least = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, least = 0x10000;
        } else {
            // A continuation byte with no lead (80 to BF), or F8 and above, which start no UTF-8
            // sequence.
            return false;
        }
        // The sequence needs extra + 1 bytes from `i`. With E2 82 at the very end, 2 <= 2 refuses
        // it before the loop could read past the text.
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and beyond U+10FFFF are not UTF-8.
        if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        i += extra + 1;
    }
    return true;
}

const char* CheckDocument(std::span<const uint8_t> bytes, IdInfo* id) {
    bson_t doc;
    if (!InitStatic(&doc, bytes)) return "a malformed document length";
    // Level 1 is the root, matching the depth ToBson starts with.
    return Walk(&doc, 1, id);
}

// Tests only the outer length and closing zero again. Kinds, depth and UTF-8 are not looked at, so
// CheckDocument must have accepted these very bytes.
BsonDocument DecodeChecked(std::span<const uint8_t> bytes) {
    bson_t doc;
    bson_iter_t it;
    if (!bson_init_static(&doc, bytes.data(), bytes.size()) || !bson_iter_init(&it, &doc))
        throw System::FormatException("The bytes are not a valid BSON document.");
    return DecodeDocument(it);
}

// Builds the same keys as Walk does from bytes: the text "ab" gives "sab". For a kind that cannot
// be an id, `key` is left empty.
bool IdKey(const BsonValue& id, std::string& key) {
    key.clear();
    switch (id.Type()) {
        case BsonType::ObjectId:
            key.push_back('o');
            key.append(reinterpret_cast<const char*>(id.AsObjectId().bytes.data()), 12);
            return true;
        case BsonType::String:
            key.push_back('s');
            key.append(id.AsString());
            return true;
        case BsonType::Int32:
        case BsonType::Int64:
            key.push_back('i');
            AppendBigEndian(key, static_cast<uint64_t>(id.AsInt64()));
            return true;
        default:
            return false;
    }
}

// The quotes tell the text "7" from the number 7 in a message. Quotes inside the text are not
// escaped, and a kind that cannot be an id gives only its name, such as Double.
std::string IdText(const BsonValue& id) {
    switch (id.Type()) {
        case BsonType::ObjectId: return "ObjectId(" + id.AsObjectId().ToString() + ")";
        case BsonType::String: {
            std::string text = "\"";
            text.append(id.AsString()).push_back('"');
            return text;
        }
        case BsonType::Int32:
        case BsonType::Int64: return std::to_string(id.AsInt64());
        default: return ToText(id.Type());
    }
}

}  // namespace detail

}  // namespace Norq::Platform::DocDb
