#pragma once
// Registering type records. Each class registers once, in its .cpp:
//
//   // header                                  // .cpp
//   class LoaderHelper : public ILoaderHelper {  NORQ_TYPE(Norq::Game::LoaderHelper) {
//       NORQ_OBJECT(LoaderHelper)                    b.Interfaces<ILoaderHelper>()
//   public: ...                                       .Ctor<std::shared_ptr<IUIManager>>({Param("uiManager")})
//   };                                                .Mark<ServiceAttribute>();
//                                                }
//
// The name comes from the qualified C++ name ("Norq::Game::LoaderHelper" gives
// namespace "Norq.Game", name "LoaderHelper"); Nested<Outer>() or Named() change it.
// Records are made when the library or module that holds them is loaded, so a
// module's types are listed in definition order. A builder must not ask for the
// record it is building.
//
// Types without NORQ_OBJECT/NORQ_INTERFACE (enumerations, plain structs, generated
// classes) are declared in a header with NORQ_DECLARE_TYPE(Cls) at global scope and
// registered with NORQ_TYPE_EXTERN(Cls) { ... } in a .cpp.
//
// Generic class templates: the open definition is registered by name with
// NORQ_GENERIC_DEFINITION, and NORQ_GENERIC_TYPE(Template, DefinitionFunc) in the
// header interns each constructed type on first use; the template's optional
// `static void NorqBuild(System::TypeBuilder<Self>& b)` fills the constructed record
// (constructors, base, interfaces), since C++ cannot instantiate at run time.

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/boxing.h"
#include "platform/core/type.h"

namespace System {

struct ParamSpec {
    std::string name;
    bool hasDefault = false;
    ObjectPtr value;
};
inline ParamSpec Param(std::string name) { return ParamSpec{std::move(name), false, nullptr}; }
template <class V>
ParamSpec Param(std::string name, V defaultValue) {
    return ParamSpec{std::move(name), true, Box(std::move(defaultValue))};
}
// A declared default of null (or of the type's zero value for value types).
inline ParamSpec ParamDefaultNull(std::string name) { return ParamSpec{std::move(name), true, nullptr}; }

namespace detail {

// Untyped access to a record under construction (type.cpp).
class TypeRecordBuilder {
public:
    explicit TypeRecordBuilder(Type* t) : t_(t) {}
    void SetNames(std::string ns, std::string name);
    void SetDeclaringType(const Type* outer);
    void SetBase(const Type* base);
    void AddInterface(const Type* iface);
    void SetKind(TypeKind kind);
    void SetAbstract(bool v);
    void SetSealed(bool v);
    void SetEnumUnderlying(const Type* t);
    void AddConstructor(std::vector<ParameterInfo> parameters, ConstructorInfo::Invoker invoker);
    void AddMark(ObjectPtr mark);
    void SetStaticInit(std::function<void()> init);
    void AddMethod(std::string name, BindingFlags flags, std::vector<ParameterInfo> parameters,
                   MethodInfo::Invoker invoker);
    void AddGenericParameter(std::string name, GenericParameterAttributes attributes,
                             std::vector<const Type*> constraints, int32_t memberAccess);
    Type* Record() const { return t_; }

private:
    Type* t_;
};

using BuildTrampoline = void (*)(TypeRecordBuilder&);

struct TypeShape {
    TypeKind kind;
    bool isAbstract;
    bool isSealed;
    const Type* enumUnderlying;
    ObjectPtr (*zero)() = nullptr;  // the boxed zero value of a value type
};

const Type* RegisterTypeRecord(const char* cppName, const std::type_info& cpp, TypeShape shape,
                               BuildTrampoline build);
const Type* RegisterGenericDefinition(const char* cppName, BuildTrampoline build);
const Type* InternConstructed(const Type* definition, const std::vector<const Type*>& arguments,
                              const std::type_info* cpp, BuildTrampoline build);

template <class T, class... Args, size_t... I>
ObjectPtr InvokeConstructor(const ArgumentList& a, std::index_sequence<I...>) {
    return ObjectPtr(std::make_shared<T>(Unbox<std::remove_cvref_t<Args>>(a[I])...));
}

template <class T>
constexpr bool IsInterfaceClass() {
    if constexpr (requires { typename T::NorqInterfaceSelf; }) {
        return std::is_same_v<typename T::NorqInterfaceSelf, T>;
    } else {
        return false;
    }
}

template <class T>
TypeShape ShapeOf() {
    TypeShape s{TypeKind::Class, std::is_abstract_v<T>, std::is_final_v<T>, nullptr, nullptr};
    if constexpr (std::is_enum_v<T>) {
        s.kind = TypeKind::Enum;
        s.isSealed = true;
        s.enumUnderlying = TypeOf<std::underlying_type_t<T>>();
    } else if constexpr (IsInterfaceClass<T>()) {
        s.kind = TypeKind::Interface;
        s.isAbstract = true;
    } else if constexpr (!std::is_base_of_v<Object, T>) {
        s.kind = TypeKind::ValueType;
        s.isSealed = true;
    }
    if constexpr ((std::is_enum_v<T> || !std::is_base_of_v<Object, T>) && std::is_default_constructible_v<T>) {
        s.zero = []() -> ObjectPtr { return Box(T{}); };
    }
    return s;
}
}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(detail::TypeRecordBuilder& r) : r_(r) {}

    template <class B>
    TypeBuilder& Base() {
        r_.SetBase(TypeOf<B>());
        return *this;
    }
    template <class... I>
    TypeBuilder& Interfaces() {
        (r_.AddInterface(TypeOf<I>()), ...);
        return *this;
    }
    template <class O>
    TypeBuilder& Nested() {
        r_.SetDeclaringType(TypeOf<O>());
        return *this;
    }
    TypeBuilder& Named(std::string ns, std::string name) {
        r_.SetNames(std::move(ns), std::move(name));
        return *this;
    }
    TypeBuilder& Sealed() {
        r_.SetSealed(true);
        return *this;
    }
    // A class (reference type) whose C++ type does not derive from Object, such as a
    // generated message class; without it such a type is recorded as a value type.
    TypeBuilder& Class() {
        r_.SetKind(TypeKind::Class);
        r_.SetSealed(std::is_final_v<T>);
        return *this;
    }
    // A public constructor taking Args (shared_ptr<I> for a service of type I).
    template <class... Args>
    TypeBuilder& Ctor(std::initializer_list<ParamSpec> params = {}) {
        static_assert(!std::is_abstract_v<T>, "abstract classes have no public constructor to invoke");
        std::vector<ParameterInfo> infos;
        const Type* types[] = {TypeOf<Args>()..., nullptr};
        auto given = params.begin();
        for (size_t i = 0; i < sizeof...(Args); ++i) {
            ParameterInfo p;
            p.ParameterType = types[i];
            if (given != params.end()) {
                p.Name = given->name;
                p.HasDefaultValue = given->hasDefault;
                p.DefaultValue = given->value;
                ++given;
            }
            infos.push_back(std::move(p));
        }
        r_.AddConstructor(std::move(infos), [](const ArgumentList& a) {
            return detail::InvokeConstructor<T, Args...>(a, std::index_sequence_for<Args...>{});
        });
        return *this;
    }
    // A mark (C# attribute) declared on this type.
    TypeBuilder& Mark(ObjectPtr mark) {
        r_.AddMark(std::move(mark));
        return *this;
    }
    template <class A, class... X>
    TypeBuilder& Mark(X&&... args) {
        r_.AddMark(std::make_shared<A>(std::forward<X>(args)...));
        return *this;
    }
    TypeBuilder& StaticInit(std::function<void()> init) {
        r_.SetStaticInit(std::move(init));
        return *this;
    }
    // A static method without parameters (entry points of a hot-update module).
    TypeBuilder& StaticMethod(std::string name, std::function<void()> fn, bool isPublic = true) {
        r_.AddMethod(std::move(name), BindingFlags::Static | (isPublic ? BindingFlags::Public : BindingFlags::NonPublic),
                     {}, [fn = std::move(fn)](const ObjectPtr&, const ArgumentList&) -> ObjectPtr {
                         fn();
                         return nullptr;
                     });
        return *this;
    }
    TypeBuilder& Method(std::string name, BindingFlags flags, std::vector<ParameterInfo> parameters,
                        MethodInfo::Invoker invoker) {
        r_.AddMethod(std::move(name), flags, std::move(parameters), std::move(invoker));
        return *this;
    }

private:
    detail::TypeRecordBuilder& r_;
};

// Builder of an open generic definition.
class DefinitionBuilder {
public:
    explicit DefinitionBuilder(detail::TypeRecordBuilder& r) : r_(r) {}
    DefinitionBuilder& GenericParam(std::string name,
                                    GenericParameterAttributes attributes = GenericParameterAttributes::None,
                                    std::vector<const Type*> constraints = {}, int32_t memberAccess = 0) {
        r_.AddGenericParameter(std::move(name), attributes, std::move(constraints), memberAccess);
        return *this;
    }
    DefinitionBuilder& Interface() {
        r_.SetKind(TypeKind::Interface);
        r_.SetAbstract(true);
        return *this;
    }
    DefinitionBuilder& ValueType() {
        r_.SetKind(TypeKind::ValueType);
        r_.SetSealed(true);
        return *this;
    }
    DefinitionBuilder& Abstract() {
        r_.SetAbstract(true);
        return *this;
    }
    DefinitionBuilder& Base(const Type* base) {
        r_.SetBase(base);
        return *this;
    }
    DefinitionBuilder& Nested(const Type* outer) {
        r_.SetDeclaringType(outer);
        return *this;
    }
    DefinitionBuilder& Mark(ObjectPtr mark) {
        r_.AddMark(std::move(mark));
        return *this;
    }
    template <class A, class... X>
    DefinitionBuilder& Mark(X&&... args) {
        r_.AddMark(std::make_shared<A>(std::forward<X>(args)...));
        return *this;
    }

private:
    detail::TypeRecordBuilder& r_;
};

namespace detail {
template <class T, void (*F)(TypeBuilder<T>&)>
const Type* RegisterType(const char* cppName) {
    return RegisterTypeRecord(cppName, typeid(T), ShapeOf<T>(), [](TypeRecordBuilder& r) {
        TypeBuilder<T> b(r);
        F(b);
    });
}
template <void (*F)(DefinitionBuilder&)>
const Type* RegisterDefinition(const char* cppName) {
    return RegisterGenericDefinition(cppName, [](TypeRecordBuilder& r) {
        DefinitionBuilder b(r);
        F(b);
    });
}
template <class C>
const Type* Constructed(const Type* definition, const std::vector<const Type*>& arguments) {
    BuildTrampoline build = nullptr;
    if constexpr (requires(TypeBuilder<C>& b) { C::NorqBuild(b); }) {
        build = [](TypeRecordBuilder& r) {
            TypeBuilder<C> b(r);
            C::NorqBuild(b);
        };
    }
    return InternConstructed(definition, arguments, &typeid(C), build);
}
}  // namespace detail

}  // namespace System

#define NORQ_CONCAT_INNER(a, b) a##b
#define NORQ_CONCAT(a, b) NORQ_CONCAT_INNER(a, b)

#define NORQ_TYPE_IMPL(Cls, Fn)                                                                       \
    static void Fn(::System::TypeBuilder<Cls>&);                                                      \
    const ::System::Type* Cls::StaticType() {                                                         \
        static const ::System::Type* const record = ::System::detail::RegisterType<Cls, &Fn>(#Cls);   \
        return record;                                                                                \
    }                                                                                                 \
    [[maybe_unused]] static const ::System::Type* const NORQ_CONCAT(Fn, _eager) = Cls::StaticType(); \
    static void Fn([[maybe_unused]] ::System::TypeBuilder<Cls>& b)

// Registers a class declared with NORQ_OBJECT or NORQ_INTERFACE; the body uses `b`.
#define NORQ_TYPE(Cls) NORQ_TYPE_IMPL(Cls, NORQ_CONCAT(NorqTypeBuild_, __COUNTER__))

// Declares (in a header, at global scope) a type registered with NORQ_TYPE_EXTERN.
#define NORQ_DECLARE_TYPE(Cls)                   \
    template <>                                  \
    struct System::TypeTraits<Cls> {             \
        static const ::System::Type* Get();      \
    };

#define NORQ_TYPE_EXTERN_IMPL(Cls, Fn)                                                                          \
    static void Fn(::System::TypeBuilder<Cls>&);                                                                \
    const ::System::Type* System::TypeTraits<Cls>::Get() {                                                      \
        static const ::System::Type* const record = ::System::detail::RegisterType<Cls, &Fn>(#Cls);            \
        return record;                                                                                          \
    }                                                                                                           \
    [[maybe_unused]] static const ::System::Type* const NORQ_CONCAT(Fn, _eager) = ::System::TypeTraits<Cls>::Get(); \
    static void Fn([[maybe_unused]] ::System::TypeBuilder<Cls>& b)

#define NORQ_TYPE_EXTERN(Cls) NORQ_TYPE_EXTERN_IMPL(Cls, NORQ_CONCAT(NorqTypeBuild_, __COUNTER__))

#define NORQ_GENERIC_DEFINITION_IMPL(Func, CppName, Fn)                                                        \
    static void Fn(::System::DefinitionBuilder&);                                                               \
    const ::System::Type* Func() {                                                                              \
        static const ::System::Type* const record = ::System::detail::RegisterDefinition<&Fn>(CppName);         \
        return record;                                                                                          \
    }                                                                                                           \
    [[maybe_unused]] static const ::System::Type* const NORQ_CONCAT(Fn, _eager) = Func();                      \
    static void Fn([[maybe_unused]] ::System::DefinitionBuilder& b)

// Defines `const System::Type* Func()` (declared in a header) returning the open
// definition named by CppName ("Norq::Game::NorqEvent"); the body declares the
// generic parameters with b.GenericParam("T").
#define NORQ_GENERIC_DEFINITION(Func, CppName) \
    NORQ_GENERIC_DEFINITION_IMPL(Func, CppName, NORQ_CONCAT(NorqTypeBuild_, __COUNTER__))

// In a header, at global scope, after the template: constructed types of Template
// are interned over DefinitionFunc() on first use.
#define NORQ_GENERIC_TYPE(Template, DefinitionFunc)                                                    \
    template <class... NorqArgs>                                                                       \
    struct System::TypeTraits<Template<NorqArgs...>> {                                                 \
        static const ::System::Type* Get() {                                                           \
            return ::System::detail::Constructed<Template<NorqArgs...>>(DefinitionFunc(),              \
                                                                        {::System::TypeOf<NorqArgs>()...}); \
        }                                                                                              \
    };

// In the body of a class template registered with NORQ_GENERIC_TYPE.
#define NORQ_GENERIC_OBJECT(Cls)                                                          \
public:                                                                                   \
    using NorqSelf = Cls;                                                                 \
    static const ::System::Type* StaticType() { return ::System::TypeTraits<Cls>::Get(); } \
    const ::System::Type* GetType() const override {                                      \
        return typeid(*this) == typeid(Cls) ? StaticType() : ::System::Object::GetType(); \
    }                                                                                     \
                                                                                          \
private:
