/*
 * Files pools in two levels, first by pooled class and then by a reference key compared through
 * the key object's own Equals and GetHashCode. Each class entry pairs a vector, which owns the
 * pools in registration order, with a hash map of raw pointers for lookup, so the two must change
 * together. PopObject and PushObject in the header reach a pool through KeyOrNone and Find, and a
 * push that finds none registers a new one through SetPool.
 */
#include "toolbox/pool/object_pool_manger.h"

namespace Norq::Game {

NORQ_TYPE(Norq::Game::ObjectPoolManger) {
    b.Ctor<>();
}

ObjectPoolManger::ObjectPoolManger() = default;
ObjectPoolManger::~ObjectPoolManger() = default;

// Going through uint32_t stops sign extension: a hash code of -1 becomes 4294967295. The key is
// dereferenced, so it must not be null.
size_t ObjectPoolManger::KeyHash::operator()(const System::ObjectPtr& key) const {
    return static_cast<size_t>(static_cast<uint32_t>(key->GetHashCode()));
}

bool ObjectPoolManger::KeyEqual::operator()(const System::ObjectPtr& a, const System::ObjectPtr& b) const {
    return a == b || a->Equals(b.get());
}

// Returns a reference to the argument or to the static, so the result must not outlive the
// argument.
const System::ObjectPtr& ObjectPoolManger::KeyOrNone(const System::ObjectPtr& key) {
    static const System::ObjectPtr none = System::Box(std::string());
    return key ? key : none;
}

IObjectPool* ObjectPoolManger::Find(const System::Type* type, const System::ObjectPtr& key) const {
    auto cls = _mainPool.find(type);
    if (cls == _mainPool.end()) return nullptr;
    auto pool = cls->second.byKey.find(key);
    return pool == cls->second.byKey.end() ? nullptr : pool->second;
}

void ObjectPoolManger::SetPool(std::shared_ptr<IObjectPool> objectPool, const System::ObjectPtr& referenceKey) {
    if (!referenceKey) throw System::ArgumentNullException("key");
    if (!objectPool) throw System::NullReferenceException();
    ClassPools& pools = _mainPool[objectPool->ObjectType()];
    if (pools.byKey.count(referenceKey)) return;
    // The raw pointer has to be taken before the next line moves objectPool away.
    pools.byKey.emplace(referenceKey, objectPool.get());
    pools.ordered.emplace_back(referenceKey, std::move(objectPool));
}

int32_t ObjectPoolManger::GetLength(const System::Type* type) const {
    auto cls = _mainPool.find(type);
    return cls == _mainPool.end() ? 0 : static_cast<int32_t>(cls->second.ordered.size());
}

bool ObjectPoolManger::IsContainsThePool(const System::Type* type, const System::ObjectPtr& referenceKey) const {
    if (!referenceKey) throw System::ArgumentNullException("key");
    return Find(type, referenceKey) != nullptr;
}

void ObjectPoolManger::Dispose(const System::Type* type) {
    auto cls = _mainPool.find(type);
    if (cls == _mainPool.end()) return;
    // A discard hook may push again; the pools being cleared stay alive meanwhile. It
    // may also destroy the manager: then nothing more is touched.
    auto pools = cls->second.ordered;
    System::Liveness::Watch watch(liveness_);
    for (auto& [key, pool] : pools) {
        pool->Clear();
        if (watch.Destroyed()) return;
    }
    // Erases by type, not through cls: a hook that pushed a new class may have rehashed the map
    // and invalidated the iterator.
    _mainPool.erase(type);
}

}  // namespace Norq::Game
