#pragma once
// ObjectPoolManger (spelled so): the container service that holds object pools by
// pooled class and reference key, and makes a pool on the first push of a class.
// The reference key is any object compared by its own equality; an empty key given
// to PopObject/PushObject means the empty string ("no key").

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "toolbox/pool/object_pool.h"

namespace Norq::Game {

class ObjectPoolManger : public virtual System::Object {
    NORQ_OBJECT(ObjectPoolManger)
public:
    ObjectPoolManger();
    ~ObjectPoolManger() override;

    // A new pool, not registered.
    template <class T>
    static std::shared_ptr<ObjectPool<T>> CreatePool(typename ObjectPool<T>::CreateFunc onCreate,
                                                     int32_t poolDefaultSize, int32_t maxSize) {
        return std::make_shared<ObjectPool<T>>(std::move(onCreate), poolDefaultSize, maxSize);
    }

    // Registers the pool under its ObjectType and the key; a key already present keeps
    // its pool. An empty key is an argument-null error.
    void SetPool(std::shared_ptr<IObjectPool> objectPool, const System::ObjectPtr& referenceKey);

    // Empty, and no pool made, when T has no pool under the key.
    template <class T>
    std::shared_ptr<T> PopObject(const System::ObjectPtr& referenceKey = nullptr) {
        IObjectPool* pool = Find(System::TypeOf<T>(), KeyOrNone(referenceKey));
        return pool ? pool->Pop<T>() : nullptr;
    }

    // Makes the pool of T under the key on first use (no create function, room for 25,
    // limit 1000).
    template <class T>
    void PushObject(const std::shared_ptr<T>& obj, const System::ObjectPtr& referenceKey = nullptr) {
        const System::ObjectPtr& key = KeyOrNone(referenceKey);
        IObjectPool* pool = Find(System::TypeOf<T>(), key);
        if (!pool) {
            auto created = CreatePool<T>(nullptr, kDefaultSize, kMaxSize);
            pool = created.get();
            SetPool(std::move(created), key);
        }
        pool->Push<T>(obj);
    }

    // The number of pools (reference keys) of T.
    template <class T>
    int32_t GetLength() const {
        return GetLength(System::TypeOf<T>());
    }
    int32_t GetLength(const System::Type* type) const;

    // An empty key is an argument-null error here (it is not taken for "no key").
    template <class T>
    bool IsContainsThePool(const System::ObjectPtr& referenceKey) const {
        return IsContainsThePool(System::TypeOf<T>(), referenceKey);
    }
    bool IsContainsThePool(const System::Type* type, const System::ObjectPtr& referenceKey) const;

    // Clears every pool of the class in key order, then forgets them.
    void Dispose(const System::Type* type);
    template <class T>
    void Dispose() {
        Dispose(System::TypeOf<T>());
    }

    static constexpr int32_t kDefaultSize = 25;
    static constexpr int32_t kMaxSize = 1000;

private:
    struct KeyHash {
        size_t operator()(const System::ObjectPtr& key) const;
    };
    struct KeyEqual {
        bool operator()(const System::ObjectPtr& a, const System::ObjectPtr& b) const;
    };
    // The pools of one class, in registration order.
    struct ClassPools {
        std::vector<std::pair<System::ObjectPtr, std::shared_ptr<IObjectPool>>> ordered;
        std::unordered_map<System::ObjectPtr, IObjectPool*, KeyHash, KeyEqual> byKey;
    };

    static const System::ObjectPtr& KeyOrNone(const System::ObjectPtr& key);
    IObjectPool* Find(const System::Type* type, const System::ObjectPtr& key) const;

    std::unordered_map<const System::Type*, ClassPools> _mainPool;
    System::Liveness liveness_;
};

}  // namespace Norq::Game
