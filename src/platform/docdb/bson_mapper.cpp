#include "platform/docdb/bson_mapper.h"

#include <mutex>

#include "platform/core/exceptions.h"

namespace Norq::Platform::DocDb {

BsonMapper::BsonMapper() = default;
BsonMapper::~BsonMapper() = default;

BsonMapper& BsonMapper::Global() {
    // Never destroyed: a database closed at exit may still map.
    static auto* mapper = new BsonMapper;
    return *mapper;
}

void BsonMapper::Clear() {
    std::unordered_map<std::type_index, std::shared_ptr<const Entry>> old;
    {
        std::unique_lock lock(mutex_);
        old.swap(entries_);
    }
    // The mapping functions (and what they captured) go outside the lock.
}

std::shared_ptr<const BsonMapper::Entry> BsonMapper::Get(const std::type_index& type) const {
    std::shared_lock lock(mutex_);
    auto it = entries_.find(type);
    return it == entries_.end() ? nullptr : it->second;
}

void BsonMapper::Put(const std::type_index& type, std::shared_ptr<const Entry> entry) {
    std::unique_lock lock(mutex_);
    if (entry) {
        entries_[type].swap(entry);
    } else if (auto it = entries_.find(type); it != entries_.end()) {
        entry = std::move(it->second);
        entries_.erase(it);
    }
    lock.unlock();
    // `entry` now holds the replaced mapping, released outside the lock.
}

void BsonMapper::ThrowNull(const char* param) { throw System::ArgumentNullException(param); }

void BsonMapper::ThrowUnmapped() {
    throw System::NotSupportedException("No BSON mapping is registered for this type.");
}

void BsonMapper::ThrowNotDocument(BsonType type) {
    throw System::ArgumentException(std::string("The mapping gives a ") + ToText(type) + " value, not a document.",
                                    "value");
}

}  // namespace Norq::Platform::DocDb
