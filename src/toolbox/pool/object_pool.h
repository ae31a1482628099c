#pragma once
// Object pools: a stack of idle objects of one class, reused most recent first.
// Objects that implement IPoolObjectDispose are told when they are fetched, recycled
// and discarded; other objects go through the pool's optional callbacks. A hook or
// callback may destroy the pool (its owner disposes the pools of the class): the
// operation then stops at once. Main thread only; nothing is locked.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/exceptions.h"
#include "platform/core/liveness.h"
#include "platform/core/type.h"
#include "platform/core/type_builder.h"

namespace Norq::Game {

// Hooks of objects that take part in pooling themselves. An object its owner creates
// and later pushes must start with IsActivation true.
class IPoolObjectDispose : public virtual System::Object {
    NORQ_INTERFACE(IPoolObjectDispose)
public:
    virtual std::string Name() const = 0;
    // True while the object is out of the pool.
    virtual bool IsActivation() const = 0;
    virtual void SetIsActivation(bool value) = 0;
    virtual void OnFetch() = 0;
    virtual void OnRecycle() = 0;
    virtual void OnDispose() = 0;
};

// A pool of one class, seen without its type argument.
class IObjectPool : public virtual System::Object {
    NORQ_INTERFACE(IObjectPool)
public:
    // The pooled class.
    virtual const System::Type* ObjectType() const = 0;
    // Untyped Pop and Push; Pop<T1>/Push<T1> are the typed faces.
    virtual System::ObjectPtr PopObject() = 0;
    virtual void PushObject(const System::ObjectPtr& obj) = 0;
    virtual void Clear() = 0;
    // Times the pool produced an object because it held none; never falls.
    virtual int32_t CountAllLength() const = 0;
    // CountAllLength - CountInactiveLength (below 0 when objects came from elsewhere).
    virtual int32_t CountActiveLength() const = 0;
    // Idle objects on the stack.
    virtual int32_t CountInactiveLength() const = 0;

    // The popped object as T1, empty when it is not one.
    template <class T1>
    std::shared_ptr<T1> Pop() {
        return std::dynamic_pointer_cast<T1>(PopObject());
    }
    template <class T1>
    void Push(const std::shared_ptr<T1>& obj) {
        PushObject(obj);
    }
};

namespace detail {
[[noreturn]] void ThrowAlreadyReleased(const System::Object& obj);
}  // namespace detail

template <class T>
class ObjectPool : public IObjectPool {
    static_assert(std::is_base_of_v<System::Object, T>, "pooled objects are objects");
    NORQ_GENERIC_OBJECT(ObjectPool)
public:
    using Pointer = std::shared_ptr<T>;
    using CreateFunc = System::Func<Pointer>;
    using ObjectAction = System::Action<Pointer>;

    ObjectPool(CreateFunc onCreate, int32_t poolDefaultSize, int32_t maxSize)
        : ObjectPool(std::move(onCreate), nullptr, nullptr, nullptr, poolDefaultSize, maxSize) {}
    ObjectPool(CreateFunc onCreate, ObjectAction onPop, ObjectAction onPush, ObjectAction onDestroy,
               int32_t poolDefaultSize, int32_t maxSize)
        : _onCreateFunc(std::move(onCreate)),
          _actionOnPop(std::move(onPop)),
          _actionOnPush(std::move(onPush)),
          _actionOnDestroy(std::move(onDestroy)),
          _maxSize(maxSize) {
        if (poolDefaultSize < 0) throw System::ArgumentOutOfRangeException("capacity");
        _pool.reserve(static_cast<size_t>(poolDefaultSize));
    }

    const System::Type* ObjectType() const override { return System::TypeOf<T>(); }

    int32_t CountAllLength() const override { return countAllLength_; }
    void SetCountAllLength(int32_t value) { countAllLength_ = value; }
    int32_t CountActiveLength() const override { return countAllLength_ - CountInactiveLength(); }
    int32_t CountInactiveLength() const override { return static_cast<int32_t>(_pool.size()); }

    // The top idle object, or a new one (empty without a create function) when none is idle.
    template <class T1 = T>
    std::shared_ptr<T1> Pop() {
        Pointer obj = Take();
        if constexpr (std::is_same_v<T1, T>) {
            return obj;
        } else {
            return std::dynamic_pointer_cast<T1>(obj);
        }
    }

    template <class T1>
    void Push(const std::shared_ptr<T1>& obj) {
        if constexpr (std::is_convertible_v<std::shared_ptr<T1>, Pointer>) {
            Put(obj);
        } else {
            PushObject(obj);
        }
    }

    System::ObjectPtr PopObject() override { return Take(); }
    void PushObject(const System::ObjectPtr& obj) override {
        Pointer typed = std::dynamic_pointer_cast<T>(obj);
        if (obj && !typed) throw System::InvalidCastException();
        Put(typed);
    }

    // Discards every idle object, top first; CountAllLength keeps its value.
    void Clear() override {
        System::Liveness::Watch watch(liveness_);
        while (!_pool.empty()) {
            Pointer obj = std::move(_pool.back());
            _pool.pop_back();
            Discard(obj);
            if (watch.Destroyed()) return;
        }
    }

    static void NorqBuild(System::TypeBuilder<ObjectPool>& b) { b.template Interfaces<IObjectPool>(); }

private:
    static IPoolObjectDispose* Hooks(const Pointer& obj) {
        if constexpr (std::is_base_of_v<IPoolObjectDispose, T>) {
            return obj.get();
        } else {
            return dynamic_cast<IPoolObjectDispose*>(obj.get());
        }
    }

    // After each call out only locals are touched, unless the pool still exists.
    Pointer Take() {
        System::Liveness::Watch watch(liveness_);
        Pointer obj;
        if (_pool.empty()) {
            ++countAllLength_;
            if (_onCreateFunc) {
                obj = _onCreateFunc();
                if (watch.Destroyed()) return obj;
            }
        } else {
            obj = std::move(_pool.back());
            _pool.pop_back();
        }
        if (IPoolObjectDispose* hooks = Hooks(obj)) {
            hooks->OnFetch();
            hooks->SetIsActivation(true);
        } else if (_actionOnPop) {
            _actionOnPop(obj);
        }
        return obj;
    }

    void Put(const Pointer& pushed) {
        const Pointer obj = pushed;  // held: `pushed` may refer to what a hook frees
        System::Liveness::Watch watch(liveness_);
        IPoolObjectDispose* hooks = Hooks(obj);
        if (hooks) {
            if (!hooks->IsActivation()) detail::ThrowAlreadyReleased(*obj);
            hooks->OnRecycle();
            hooks->SetIsActivation(false);
            if (watch.Destroyed()) return;
        } else {
            for (const Pointer& idle : _pool) {
                if (idle == obj) return;
            }
            if (_actionOnPush) {
                _actionOnPush(obj);
                if (watch.Destroyed()) return;
            }
        }
        // The limit bounds the idle objects: a bound on the produced count would stop
        // pooling for good once the pool had produced more than the limit.
        if (CountInactiveLength() >= _maxSize) {
            Discard(obj);
            return;
        }
        _pool.push_back(obj);
        if (_actionOnPush) _actionOnPush(obj);
    }

    void Discard(const Pointer& obj) {
        if (IPoolObjectDispose* hooks = Hooks(obj)) {
            hooks->OnDispose();
        } else if (_actionOnDestroy) {
            _actionOnDestroy(obj);
        }
    }

    int32_t countAllLength_ = 0;
    std::vector<Pointer> _pool;  // top is back()
    CreateFunc _onCreateFunc;
    ObjectAction _actionOnPop;
    ObjectAction _actionOnPush;
    ObjectAction _actionOnDestroy;
    int32_t _maxSize;
    System::Liveness liveness_;
};
const System::Type* ObjectPoolDefinition();

}  // namespace Norq::Game

NORQ_GENERIC_TYPE(Norq::Game::ObjectPool, Norq::Game::ObjectPoolDefinition)
