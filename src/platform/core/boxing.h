#pragma once
// Boxed values and arrays: the few places that hold a number, a text or a list as
// an object (constructor arguments, constants, enumerables of services).

#include <functional>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type.h"

namespace System {

template <class T>
class Boxed final : public virtual Object {
public:
    using NorqBoxed = T;
    explicit Boxed(T value) : Value(std::move(value)) {}
    const Type* GetType() const override { return TypeOf<T>(); }
    std::string ToString() const override {
        if constexpr (std::is_enum_v<T>) {
            return ToText(static_cast<std::underlying_type_t<T>>(Value));
        } else if constexpr (requires(const T& v) { ToText(v); }) {
            return ToText(Value);
        } else {
            return GetType()->FullName();
        }
    }
    bool Equals(const Object* other) const override {
        auto* b = dynamic_cast<const Boxed<T>*>(other);
        if constexpr (requires(const T& a) { a == a; }) {
            return b != nullptr && b->Value == Value;
        } else {
            return b == this;
        }
    }
    int32_t GetHashCode() const override {
        if constexpr (requires(const T& v) { std::hash<T>{}(v); }) {
            return static_cast<int32_t>(std::hash<T>{}(Value));
        } else {
            return Object::GetHashCode();
        }
    }

    T Value;
};

// An array object: items of one element type (the container's enumerables).
class Array final : public virtual Object {
public:
    using NorqSelf = Array;
    static const Type* StaticType();  // System.Array
    Array(const Type* elementType, std::vector<ObjectPtr> items);
    const Type* GetType() const override;  // the element's array type

    const Type* ElementType() const { return elementType_; }
    size_t Length() const { return items_.size(); }
    const ObjectPtr& operator[](size_t i) const;
    const std::vector<ObjectPtr>& Items() const { return items_; }

    template <class U>
    std::vector<std::shared_ptr<U>> As() const;

private:
    const Type* elementType_;
    std::vector<ObjectPtr> items_;
};

namespace detail {
[[noreturn]] void ThrowInvalidCast();
[[noreturn]] void ThrowNullReference();
// `object` as its base `target` (empty when it has none): the answer of `cast` (a
// dynamic_cast), remembered per object layout, since a cross-cast through the
// virtual Object base is a slow search (cast.cpp).
void* CastFromObject(Object* object, const std::type_info& target, void* (*cast)(Object*));

// dynamic_pointer_cast<E> from an object, through the remembered answers.
template <class E>
std::shared_ptr<E> CastObject(ObjectPtr o) {
    if (!o) return nullptr;
    void* p = CastFromObject(o.get(), typeid(E), [](Object* x) -> void* {
        return const_cast<void*>(static_cast<const void*>(dynamic_cast<E*>(x)));
    });
    if (p == nullptr) return nullptr;
    return std::shared_ptr<E>(std::move(o), static_cast<E*>(p));
}
}  // namespace detail

template <class T>
ObjectPtr Box(T value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (detail::IsSharedPtr<U>::value) {
        return std::shared_ptr<Object>(std::move(value));
    } else if constexpr (std::is_same_v<U, const Type*> || std::is_same_v<U, Type*>) {
        // Records live for the whole run: share without ownership.
        return value ? ObjectPtr(ObjectPtr(), const_cast<Type*>(value)) : nullptr;
    } else if constexpr (std::is_convertible_v<U, std::string_view> && !std::is_same_v<U, std::nullptr_t>) {
        return std::make_shared<Boxed<std::string>>(std::string(std::string_view(value)));
    } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
        return nullptr;
    } else if constexpr (detail::IsOptional<U>::value) {
        return value ? Box(*value) : nullptr;
    } else {
        return std::make_shared<Boxed<U>>(std::move(value));
    }
}

// Reads an object back as T: casts pointers (empty stays empty), unboxes values
// (an empty object is a null-reference error), an invalid-cast error otherwise.
template <class T>
T Unbox(const ObjectPtr& o) {
    using U = std::remove_cvref_t<T>;
    if constexpr (detail::IsSharedPtr<U>::value) {
        using E = typename U::element_type;
        if (!o) return nullptr;
        if constexpr (std::is_same_v<E, Object>) {
            return o;
        } else {
            auto p = detail::CastObject<E>(o);
            if (!p) detail::ThrowInvalidCast();
            return p;
        }
    } else if constexpr (std::is_same_v<U, const Type*>) {
        if (!o) return nullptr;
        auto* t = dynamic_cast<const Type*>(o.get());
        if (!t) detail::ThrowInvalidCast();
        return t;
    } else if constexpr (detail::IsOptional<U>::value) {
        if (!o) return std::nullopt;
        return Unbox<typename U::value_type>(o);
    } else if constexpr (detail::IsVector<U>::value) {
        static_assert(detail::IsSharedPtr<typename U::value_type>::value, "a sequence holds objects");
        if (!o) return {};
        auto* a = dynamic_cast<const Array*>(o.get());
        if (!a) detail::ThrowInvalidCast();
        return a->template As<typename U::value_type::element_type>();
    } else {
        if (!o) detail::ThrowNullReference();
        if (auto* b = dynamic_cast<const Boxed<U>*>(o.get())) return b->Value;
        if constexpr (std::is_enum_v<U>) {
            using Under = std::underlying_type_t<U>;
            if (auto* b = dynamic_cast<const Boxed<Under>*>(o.get())) return static_cast<U>(b->Value);
        }
        detail::ThrowInvalidCast();
    }
}

template <class U>
std::vector<std::shared_ptr<U>> Array::As() const {
    std::vector<std::shared_ptr<U>> out;
    out.reserve(items_.size());
    for (const auto& item : items_) out.push_back(Unbox<std::shared_ptr<U>>(item));
    return out;
}

}  // namespace System
