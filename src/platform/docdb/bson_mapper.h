#pragma once
// Custom mappings between C++ types and BSON values: a to-document function and a
// from-document function per type. The process-wide mapper (Global()) is the one
// databases use unless they are given their own; registering a type again replaces
// its mapping.
//
//   BsonMapper::Global().RegisterType<Vector3>(
//       [](const Vector3& v) { return BsonValue(BsonDocument{{"x", v.x}, {"y", v.y}, {"z", v.z}}); },
//       [](const BsonValue& b) { return Vector3(...); });
//   BsonValue stored = BsonMapper::Global().Serialize(Vector3(1, 2, 3));
//
// Types BsonValue holds directly (numbers, texts, documents, ...) need no mapping; a
// mapping registered for one of them wins. The mapper may be used from any thread; the
// mapping functions run outside its lock, so they may use the mapper themselves.

#include <functional>
#include <memory>
#include <shared_mutex>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "platform/docdb/bson_value.h"

namespace Norq::Platform::DocDb {

class BsonMapper {
public:
    template <class T>
    using Serializer = std::function<BsonValue(const T&)>;
    template <class T>
    using Deserializer = std::function<T(const BsonValue&)>;

    BsonMapper();
    ~BsonMapper();
    BsonMapper(const BsonMapper&) = delete;
    BsonMapper& operator=(const BsonMapper&) = delete;

    static BsonMapper& Global();

    // Empty functions are an ArgumentNullException.
    template <class T>
    void RegisterType(Serializer<T> serialize, Deserializer<T> deserialize) {
        static_assert(std::is_same_v<T, std::remove_cvref_t<T>>, "register the plain type");
        if (!serialize) ThrowNull("serialize");
        if (!deserialize) ThrowNull("deserialize");
        auto entry = std::make_shared<Entry>();
        entry->serialize = [f = std::move(serialize)](const void* v) { return f(*static_cast<const T*>(v)); };
        entry->deserialize = std::make_shared<Deserializer<T>>(std::move(deserialize));
        Put(typeid(T), std::move(entry));
    }
    template <class T>
    bool IsRegistered() const {
        return Get(typeid(T)) != nullptr;
    }
    template <class T>
    void Unregister() {
        Put(typeid(T), nullptr);
    }
    // Drops every custom mapping.
    void Clear();

    // NotSupportedException for a type with no mapping that BsonValue does not hold.
    template <class T>
    BsonValue Serialize(const T& value) const {
        if (auto entry = Get(typeid(T))) return entry->serialize(&value);
        if constexpr (std::is_constructible_v<BsonValue, const T&>) {
            return BsonValue(value);
        } else {
            ThrowUnmapped();
        }
    }
    template <class T>
    T Deserialize(const BsonValue& value) const {
        if (auto entry = Get(typeid(T))) return (*std::static_pointer_cast<Deserializer<T>>(entry->deserialize))(value);
        if constexpr (std::is_same_v<T, BsonValue>) {
            return value;
        } else if constexpr (std::is_same_v<T, BsonDocument>) {
            return value.AsDocument();
        } else if constexpr (std::is_same_v<T, bool>) {
            return value.AsBoolean();
        } else if constexpr (std::is_same_v<T, int32_t>) {
            return value.AsInt32();
        } else if constexpr (std::is_same_v<T, int64_t>) {
            return value.AsInt64();
        } else if constexpr (std::is_same_v<T, double>) {
            return value.AsDouble();
        } else if constexpr (std::is_same_v<T, float>) {
            return static_cast<float>(value.AsDouble());
        } else if constexpr (std::is_same_v<T, std::string>) {
            return value.AsString();
        } else if constexpr (std::is_same_v<T, BsonArray>) {
            return value.AsArray();
        } else if constexpr (std::is_same_v<T, BsonBinary>) {
            return value.AsBinary();
        } else if constexpr (std::is_same_v<T, ObjectId>) {
            return value.AsObjectId();
        } else if constexpr (std::is_same_v<T, BsonDateTime>) {
            return value.AsDateTime();
        } else {
            ThrowUnmapped();
        }
    }
    // Serialize, which must give a document (what a collection stores); ArgumentException
    // otherwise.
    template <class T>
    BsonDocument ToDocument(const T& value) const {
        BsonValue v = Serialize(value);
        if (v.Type() != BsonType::Document) ThrowNotDocument(v.Type());
        return std::move(v.AsDocument());
    }
    template <class T>
    T ToObject(const BsonDocument& document) const {
        if constexpr (std::is_same_v<T, BsonDocument>) {
            if (!Get(typeid(T))) return document;
        }
        return Deserialize<T>(BsonValue(document));
    }

private:
    struct Entry {
        std::function<BsonValue(const void*)> serialize;
        std::shared_ptr<void> deserialize;  // Deserializer<T>
    };
    std::shared_ptr<const Entry> Get(const std::type_index& type) const;
    void Put(const std::type_index& type, std::shared_ptr<const Entry> entry);
    [[noreturn]] static void ThrowNull(const char* param);
    [[noreturn]] static void ThrowUnmapped();
    [[noreturn]] static void ThrowNotDocument(BsonType type);

    mutable std::shared_mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<const Entry>> entries_;
};

}  // namespace Norq::Platform::DocDb
