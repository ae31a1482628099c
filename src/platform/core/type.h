#pragma once
// Run-time type information: the one type handle of the system.
//
// A type is a `const System::Type*`: records are created once, never freed, and
// compared by address (nullptr is "no type"). C++ has no reflection, so each class
// registers a record with a small builder in its .cpp (see type_builder.h); the
// records of constructed generics, arrays and nullables are interned once
// process-wide. Lookup of a C++ type's record: TypeOf<T>().

#include <cstdint>
#include <functional>
#include <memory>
#include <concepts>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/flags.h"
#include "platform/core/object.h"

namespace System {

namespace Reflection {
class Assembly;
}
namespace detail {
class TypeRecordBuilder;
}

enum class TypeKind : uint8_t {
    Class,
    Interface,
    ValueType,  // structs and the built-in value types
    Enum,
    Array,
    GenericParameter,
};

// Special constraints of a generic parameter (flags).
enum class GenericParameterAttributes : uint8_t {
    None = 0,
    ReferenceTypeConstraint = 1,
    NotNullableValueTypeConstraint = 2,
    DefaultConstructorConstraint = 4,
};
NORQ_FLAGS(GenericParameterAttributes)

enum class BindingFlags : uint32_t {
    Default = 0,
    Instance = 4,
    Static = 8,
    Public = 16,
    NonPublic = 32,
};
NORQ_FLAGS(BindingFlags)

using ArgumentList = std::vector<ObjectPtr>;

struct ParameterInfo {
    const Type* ParameterType = nullptr;
    std::string Name;
    bool HasDefaultValue = false;
    ObjectPtr DefaultValue;  // empty for a declared default of null
};

// A public instance constructor.
class ConstructorInfo {
public:
    using Invoker = std::function<ObjectPtr(const ArgumentList&)>;
    ConstructorInfo(const Type* declaringType, std::vector<ParameterInfo> parameters, Invoker invoker);

    const Type* DeclaringType() const { return declaringType_; }
    const std::vector<ParameterInfo>& GetParameters() const { return parameters_; }
    // Builds an instance; the argument count must match (argument error otherwise).
    ObjectPtr Invoke(const ArgumentList& arguments) const;
    // "Void .ctor(Norq.Game.IUIManager, System.Int32)"
    std::string ToString() const;

private:
    const Type* declaringType_;
    std::vector<ParameterInfo> parameters_;
    Invoker invoker_;
};

class MethodInfo {
public:
    // Target is empty for a static method.
    using Invoker = std::function<ObjectPtr(const ObjectPtr& target, const ArgumentList&)>;
    MethodInfo(const Type* declaringType, std::string name, BindingFlags flags, std::vector<ParameterInfo> parameters,
               Invoker invoker);

    const Type* DeclaringType() const { return declaringType_; }
    const std::string& Name() const { return name_; }
    bool IsStatic() const { return HasFlag(flags_, BindingFlags::Static); }
    bool IsPublic() const { return HasFlag(flags_, BindingFlags::Public); }
    const std::vector<ParameterInfo>& GetParameters() const { return parameters_; }
    ObjectPtr Invoke(const ObjectPtr& target, const ArgumentList& arguments) const;

private:
    const Type* declaringType_;
    std::string name_;
    BindingFlags flags_;
    std::vector<ParameterInfo> parameters_;
    Invoker invoker_;
};

class Type final : public virtual Object {
public:
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    const Type* GetType() const override;
    std::string ToString() const override { return fullName_; }
    int32_t GetHashCode() const override { return hash_; }

    // Short name with the generic arity mark ("NorqEvent`1"), "Int32[]" for arrays.
    const std::string& Name() const { return name_; }
    const std::string& Namespace() const { return namespace_; }
    // "Norq.Game.NorqEvent`1", "Outer+Inner", "Norq.Game.NorqEvent`1[System.Int32]",
    // "System.String[]", "System.Int32[,]". A generic parameter has no full name ("").
    const std::string& FullName() const { return fullName_; }
    const Type* DeclaringType() const { return declaringType_; }
    const Type* BaseType() const { return baseType_; }
    // Every interface the type implements, directly or through bases and interfaces.
    const std::vector<const Type*>& GetInterfaces() const { return allInterfaces_; }
    Reflection::Assembly* Assembly() const { return assembly_; }

    TypeKind Kind() const { return kind_; }
    bool IsClass() const { return kind_ == TypeKind::Class || kind_ == TypeKind::Array; }
    bool IsInterface() const { return kind_ == TypeKind::Interface; }
    bool IsValueType() const { return kind_ == TypeKind::ValueType || kind_ == TypeKind::Enum; }
    bool IsEnum() const { return kind_ == TypeKind::Enum; }
    bool IsArray() const { return kind_ == TypeKind::Array; }
    bool IsAbstract() const { return abstract_; }
    bool IsSealed() const { return sealed_; }
    bool IsNested() const { return declaringType_ != nullptr; }
    bool IsPrimitive() const { return primitive_; }

    // Generics. A definition's arguments are its generic parameters.
    bool IsGenericType() const { return genericDefinition_ != nullptr || !genericArguments_.empty(); }
    bool IsGenericTypeDefinition() const { return isDefinition_; }
    bool IsConstructedGenericType() const { return genericDefinition_ != nullptr; }
    bool IsGenericParameter() const { return kind_ == TypeKind::GenericParameter; }
    bool ContainsGenericParameters() const;
    // The definition of a generic type (itself for a definition); invalid-operation otherwise.
    const Type* GetGenericTypeDefinition() const;
    const std::vector<const Type*>& GetGenericArguments() const { return genericArguments_; }
    // Closes a definition over arguments; argument error on a wrong count or a violated
    // constraint, invalid-operation when this is not a definition.
    const Type* MakeGenericType(const std::vector<const Type*>& arguments) const;

    // Generic parameters.
    int GenericParameterPosition() const { return genericPosition_; }
    GenericParameterAttributes GetGenericParameterAttributes() const { return genericAttributes_; }
    const std::vector<const Type*>& GetGenericParameterConstraints() const { return genericConstraints_; }
    // Member-access requirement declared on a generic parameter (0 when none).
    int32_t DynamicallyAccessedMemberTypes() const { return memberAccess_; }

    // Arrays.
    const Type* GetElementType() const { return elementType_; }
    int GetArrayRank() const { return rank_; }
    const Type* MakeArrayType(int rank = 1) const;

    // Nullable wrapper (System.Nullable`1[T]).
    bool IsNullable() const;
    const Type* GetEnumUnderlyingType() const { return enumUnderlying_; }

    // True when a value of type `c` can be stored in a variable of this type.
    bool IsAssignableFrom(const Type* c) const;
    bool IsInstanceOfType(const Object* o) const;
    bool IsSubclassOf(const Type* c) const;

    // Public instance constructors, in registration order.
    const std::vector<const ConstructorInfo*>& GetConstructors() const { return constructorViews_; }
    const ConstructorInfo* GetConstructor(const std::vector<const Type*>& parameterTypes) const;
    // Builds an instance with the public parameterless constructor; empty when there is none.
    ObjectPtr CreateInstance() const;
    // The boxed zero value of a value type (0, false, the enumeration's 0, a
    // value-initialised struct); empty for reference types, nullables and value types
    // without a C++ type of their own.
    ObjectPtr GetDefaultValue() const { return zero_ ? zero_() : nullptr; }

    // Marks declared on the type itself (not inherited), filtered by kind (all with nullptr).
    std::vector<ObjectPtr> GetCustomAttributes(const Type* attributeType = nullptr) const;
    bool IsDefined(const Type* attributeType) const;
    template <class A>
    std::shared_ptr<A> GetCustomAttribute() const;

    // Methods by name; ambiguity error when several match.
    const MethodInfo* GetMethod(std::string_view name, BindingFlags flags = BindingFlags::Public |
                                                                             BindingFlags::Static |
                                                                             BindingFlags::Instance) const;
    const std::vector<std::unique_ptr<MethodInfo>>& GetMethods() const { return methods_; }

    // Runs the static initialiser once per process (nothing when there is none).
    void RunClassConstructor() const;

    // The interned helper types.
    static const Type* EnumerableOf(const Type* item);  // IEnumerable`1[item]
    static const Type* NullableOf(const Type* value);   // Nullable`1[value]
    static const Type* EnumerableDefinition();
    static const Type* NullableDefinition();
    // First registered type of that full name, over the host and then the loaded modules.
    static const Type* GetType(std::string_view fullName);

private:
    friend class detail::TypeRecordBuilder;
    friend class TypeAccess;
    Type();

    std::string name_, namespace_, fullName_;
    TypeKind kind_ = TypeKind::Class;
    bool abstract_ = false, sealed_ = false, primitive_ = false, isDefinition_ = false, built_ = false;
    int32_t hash_ = 0;
    const Type* declaringType_ = nullptr;
    const Type* baseType_ = nullptr;
    std::vector<const Type*> interfaces_;     // as declared
    std::vector<const Type*> allInterfaces_;  // closure
    const Type* genericDefinition_ = nullptr;
    std::vector<const Type*> genericArguments_;
    int genericPosition_ = -1;
    GenericParameterAttributes genericAttributes_ = GenericParameterAttributes::None;
    std::vector<const Type*> genericConstraints_;
    int32_t memberAccess_ = 0;
    const Type* elementType_ = nullptr;
    int rank_ = 0;
    const Type* enumUnderlying_ = nullptr;
    ObjectPtr (*zero_)() = nullptr;
    std::vector<std::unique_ptr<ConstructorInfo>> constructors_;
    std::vector<const ConstructorInfo*> constructorViews_;
    std::vector<ObjectPtr> marks_;
    std::vector<std::unique_ptr<MethodInfo>> methods_;
    std::function<void()> staticInit_;
    mutable std::once_flag staticOnce_;
    Reflection::Assembly* assembly_ = nullptr;
};

// Specialised for the built-in types (type.cpp) and by generic class templates.
template <class T>
struct TypeTraits;

namespace detail {
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

const Type* LookupCppType(const std::type_info& info);  // raises when unregistered
const Type* FindCppType(const std::type_info& info);    // nullptr when unregistered

template <class U>
concept HasStaticType = requires {
    typename U::NorqSelf;
    { U::StaticType() } -> std::same_as<const Type*>;
} && std::is_same_v<typename U::NorqSelf, U>;
}  // namespace detail

// The record of a C++ type. shared_ptr<T> maps to T, std::vector<shared_ptr<T>> to
// IEnumerable<T> (how constructors declare a sequence of services), std::optional<T>
// to Nullable<T>.
template <class T>
const Type* TypeOf() {
    using U = std::remove_cvref_t<T>;
    if constexpr (detail::IsSharedPtr<U>::value) {
        return TypeOf<typename U::element_type>();
    } else if constexpr (detail::IsVector<U>::value) {
        return Type::EnumerableOf(TypeOf<typename U::value_type>());
    } else if constexpr (detail::IsOptional<U>::value) {
        return Type::NullableOf(TypeOf<typename U::value_type>());
    } else if constexpr (detail::HasStaticType<U>) {
        return U::StaticType();
    } else if constexpr (requires { TypeTraits<U>::Get(); }) {
        return TypeTraits<U>::Get();
    } else {
        return detail::LookupCppType(typeid(U));
    }
}

// Built-in records (C# names in System).
#define NORQ_BUILTIN_TRAIT(T)              \
    template <>                            \
    struct TypeTraits<T> {                 \
        static const Type* Get();          \
    };
NORQ_BUILTIN_TRAIT(void)
NORQ_BUILTIN_TRAIT(bool)
NORQ_BUILTIN_TRAIT(uint8_t)
NORQ_BUILTIN_TRAIT(int8_t)
NORQ_BUILTIN_TRAIT(char16_t)
NORQ_BUILTIN_TRAIT(double)
NORQ_BUILTIN_TRAIT(float)
NORQ_BUILTIN_TRAIT(int16_t)
NORQ_BUILTIN_TRAIT(uint16_t)
NORQ_BUILTIN_TRAIT(int32_t)
NORQ_BUILTIN_TRAIT(uint32_t)
NORQ_BUILTIN_TRAIT(long)
NORQ_BUILTIN_TRAIT(unsigned long)
NORQ_BUILTIN_TRAIT(long long)
NORQ_BUILTIN_TRAIT(unsigned long long)
NORQ_BUILTIN_TRAIT(std::string)
NORQ_BUILTIN_TRAIT(Object)
NORQ_BUILTIN_TRAIT(Type)
#undef NORQ_BUILTIN_TRAIT

// Records without a C++ type of their own.
namespace Types {
const Type* Decimal();
const Type* ValueType();  // base of value types
const Type* Enum();       // base of enumerations
}  // namespace Types

template <class A>
std::shared_ptr<A> Type::GetCustomAttribute() const {
    for (const auto& mark : marks_) {
        if (auto a = std::dynamic_pointer_cast<A>(mark)) return a;
    }
    return nullptr;
}

}  // namespace System
