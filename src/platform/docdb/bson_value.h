#pragma once
// BSON values as owning C++ values: documents (members in order, names unique),
// arrays, texts, numbers and the few special kinds a game stores. Encoding and decoding
// go through libbson (bson_value.cpp); this header does not include it.
//
//   BsonDocument player{{"name", "小明"}, {"level", 3}, {"coins", int64_t{120}}};
//   player.Set("level", 4);
//   int32_t level = player["level"].AsInt32();       // a missing member reads as null
//   std::vector<uint8_t> bytes = player.ToBson();
//   BsonDocument back = BsonDocument::FromBson(bytes);
//
// Reading a value as the wrong kind is an InvalidCastException.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Norq::Platform::DocDb {

enum class BsonType : uint8_t { Null, Boolean, Int32, Int64, Double, String, Document, Array, Binary, ObjectId, DateTime };
// The kind's name ("Int32", "Document", ...), for messages.
const char* ToText(BsonType type);

// Limits every document obeys, written or read: BSON's usual 16 MiB, and a nesting
// depth the decoders can follow without running out of stack.
inline constexpr size_t kMaxDocumentSize = 16 * 1024 * 1024;
inline constexpr int kMaxDocumentDepth = 100;

// BSON's 12-byte object id.
struct ObjectId {
    std::array<uint8_t, 12> bytes{};

    // A new id from libbson's process context (time, process-random part, counter).
    static ObjectId NewObjectId();
    // 24 hex digits; false for anything else.
    static bool TryParse(std::string_view hex, ObjectId& out);
    // 24 lower-case hex digits.
    std::string ToString() const;
    auto operator<=>(const ObjectId&) const = default;
};

struct BsonBinary {
    uint8_t subtype = 0;  // 0: generic bytes
    std::vector<uint8_t> bytes;
    bool operator==(const BsonBinary&) const = default;
};

// BSON's date-time: milliseconds since 1970-01-01 00:00 UTC.
struct BsonDateTime {
    int64_t millisecondsSinceEpoch = 0;
    auto operator<=>(const BsonDateTime&) const = default;
};

class BsonValue;
struct BsonElement;

class BsonDocument {
public:
    using const_iterator = std::vector<BsonElement>::const_iterator;

    BsonDocument();
    BsonDocument(std::initializer_list<BsonElement> elements);  // a repeated name keeps the last value
    // Members in order; a repeated name keeps its last value, at the place of its first.
    static BsonDocument FromElements(std::vector<BsonElement> elements);
    BsonDocument(const BsonDocument&);
    BsonDocument(BsonDocument&&) noexcept;
    BsonDocument& operator=(const BsonDocument&);
    BsonDocument& operator=(BsonDocument&&) noexcept;
    ~BsonDocument();

    size_t Count() const;
    bool Empty() const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    // The member's value, or nullptr.
    const BsonValue* Find(std::string_view name) const;
    BsonValue* Find(std::string_view name);
    // The member's value, or a null value when there is none.
    const BsonValue& operator[](std::string_view name) const;
    // Replaces the member's value where it stands, or appends the member.
    void Set(std::string name, BsonValue value);
    // The same, and moves the member to the front (where stores keep "_id").
    void SetFirst(std::string name, BsonValue value);
    bool Remove(std::string_view name);

    const_iterator begin() const;
    const_iterator end() const;

    // The same members with equal values in the same order.
    bool operator==(const BsonDocument& other) const;

    // BSON bytes. ArgumentException for a name holding a NUL, text that is not UTF-8,
    // nesting deeper than kMaxDocumentDepth or a result over kMaxDocumentSize.
    std::vector<uint8_t> ToBson() const;
    // FormatException for bytes that are not one whole valid document (libbson's
    // validation, UTF-8 text, the depth and size limits, and only the kinds above).
    static BsonDocument FromBson(std::span<const uint8_t> bytes);

private:
    std::vector<BsonElement> elements_;
};

using BsonArray = std::vector<BsonValue>;

class BsonValue {
public:
    BsonValue() = default;  // null
    BsonValue(std::nullptr_t) {}
    BsonValue(bool v) : value_(v) {}
    BsonValue(int32_t v) : value_(v) {}
    BsonValue(int64_t v) : value_(v) {}
    BsonValue(long long v) : value_(static_cast<int64_t>(v)) {}
    BsonValue(double v) : value_(v) {}
    BsonValue(float v) : value_(static_cast<double>(v)) {}  // widened exactly
    BsonValue(std::string v) : value_(std::move(v)) {}
    BsonValue(std::string_view v) : value_(std::string(v)) {}
    BsonValue(const char* v) : value_(std::string(v)) {}
    BsonValue(BsonDocument v) : value_(std::move(v)) {}
    BsonValue(BsonArray v) : value_(std::move(v)) {}
    BsonValue(BsonBinary v) : value_(std::move(v)) {}
    BsonValue(ObjectId v) : value_(v) {}
    BsonValue(BsonDateTime v) : value_(v) {}

    BsonType Type() const { return static_cast<BsonType>(value_.index()); }
    bool IsNull() const { return Type() == BsonType::Null; }
    bool IsNumber() const {
        const BsonType t = Type();
        return t == BsonType::Int32 || t == BsonType::Int64 || t == BsonType::Double;
    }

    bool AsBoolean() const;
    int32_t AsInt32() const;
    // Int32 or Int64.
    int64_t AsInt64() const;
    // Any number kind.
    double AsDouble() const;
    const std::string& AsString() const;
    const BsonDocument& AsDocument() const;
    BsonDocument& AsDocument();
    const BsonArray& AsArray() const;
    BsonArray& AsArray();
    const BsonBinary& AsBinary() const;
    const ObjectId& AsObjectId() const;
    BsonDateTime AsDateTime() const;

    // Same kind and equal value (a NaN equals nothing).
    bool operator==(const BsonValue& other) const { return value_ == other.value_; }

private:
    // In BsonType order.
    std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, BsonDocument, BsonArray, BsonBinary,
                 ObjectId, BsonDateTime>
        value_;
};

struct BsonElement {
    std::string name;
    BsonValue value;
};

// Here, where BsonElement is complete (the vector's members need it).
inline size_t BsonDocument::Count() const { return elements_.size(); }
inline bool BsonDocument::Empty() const { return elements_.empty(); }

}  // namespace Norq::Platform::DocDb
