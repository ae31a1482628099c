#pragma once
// The root of the object model. Every class and interface of the system derives
// from System::Object virtually, so one Object sub-object exists per instance and
// any interface pointer can be cast to any other with dynamic_pointer_cast.
// Ownership is std::shared_ptr; "empty" is a null pointer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace System {

class Type;

// Place first in the body of a registered class (it leaves the section private):
// gives TypeOf<Cls>() and GetType() a direct answer. The record itself is made in the
// class's .cpp with NORQ_TYPE (type_builder.h).
#define NORQ_OBJECT(Cls)                                                              \
public:                                                                               \
    using NorqSelf = Cls;                                                             \
    static const ::System::Type* StaticType();                                        \
    const ::System::Type* GetType() const override {                                  \
        return typeid(*this) == typeid(Cls) ? StaticType() : ::System::Object::GetType(); \
    }                                                                                 \
                                                                                      \
private:

// The same for interfaces (abstract classes use NORQ_OBJECT).
#define NORQ_INTERFACE(Cls)                        \
public:                                            \
    using NorqSelf = Cls;                          \
    using NorqInterfaceSelf = Cls;                 \
    static const ::System::Type* StaticType();     \
                                                   \
private:

class Object : public std::enable_shared_from_this<Object> {
public:
    // Tells a delegate entry bound to an object whether the object still lives. Shared
    // by the object and its bound entries; the object's destructor clears it.
    class LifeToken {
    public:
        bool Alive() const noexcept { return alive_.load(std::memory_order_acquire); }
        void Retain() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
        void Release() noexcept {
            if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
        }

    private:
        friend class Object;
        void Kill() noexcept { alive_.store(false, std::memory_order_release); }
        std::atomic<uint32_t> refs_{1};
        std::atomic<bool> alive_{true};
    };

    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object();

    // The token of this object's life, made on first use (by Delegate::Bind): it reads
    // dead once the object is destroyed, so an entry bound to it is never called after.
    LifeToken* DelegateLifeToken() const;

    // The run-time type. Classes declared with NORQ_OBJECT answer directly; any
    // other registered class is found by its C++ type.
    virtual const Type* GetType() const;
    // Full name of the run-time type unless overridden.
    virtual std::string ToString() const;
    // Identity unless overridden.
    virtual bool Equals(const Object* other) const;
    virtual int32_t GetHashCode() const;

private:
    // A copy of an object is another object: the slot is never copied.
    struct LifeSlot {
        LifeSlot() noexcept = default;
        LifeSlot(const LifeSlot&) noexcept {}
        LifeSlot& operator=(const LifeSlot&) noexcept { return *this; }
        std::atomic<LifeToken*> token{nullptr};
    };
    mutable LifeSlot life_;
};

using ObjectPtr = std::shared_ptr<Object>;

// shared_ptr to `self` as its own static type; `self` must be owned by a shared_ptr.
template <class T>
std::shared_ptr<T> SharedFrom(T* self) {
    return std::shared_ptr<T>(self->shared_from_this(), self);
}

// Object::Equals(a, b) of C#: both empty, or a.Equals(b).
bool ObjectEquals(const Object* a, const Object* b);

// Text of any object, "" for an empty one (C#'s string conversion of null).
std::string ToText(const Object* o);
inline std::string ToText(const ObjectPtr& o) { return ToText(o.get()); }

}  // namespace System
