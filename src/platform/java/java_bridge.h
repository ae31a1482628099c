#pragma once
// The bridge to Java classes: class handles by name, objects made by class name and
// arguments, static and instance calls by method name with exactly typed arguments and
// a requested result kind, and proxies through which Java calls back into C++.
// One runtime per process (IJavaRuntime::Install); HeadlessJavaRuntime stands in for
// the device's VM.
//
// Kinds are exact, as the VM sees them: bool is a Java boolean, int32_t an int,
// int64_t a long, a text a Java string (std::nullopt is Java null), a JavaObject that
// object and a proxy the Java object implementing its interface. Nothing converts
// between them (a java.lang.Integer is an object: JavaObject("java.lang.Integer", 5)).
//
//   JavaClass activity("com.marlet.player.MarletPlayerActivityRqSdk");
//   activity.CallStatic("DataBreakpoint", key, description);
//   JavaObject sdk = JavaClass("com.rq.sdk.Interface.RQUnionSDK").CallStatic<JavaObject>("getInstance");
//   bool exit = sdk.Call<bool>("RQUnionSDKIsRQExitGame");

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/core/exceptions.h"
#include "platform/core/object.h"

namespace Norq::Platform {

class IJavaRuntime;
class JavaProxy;

// The bridge's error: a class, method, kind or result that does not fit, or an error
// raised on the Java side. Message(): "java.lang.NoSuchMethodError: ...", or the
// bridge's own text when JavaClassName() is empty.
class JavaException : public System::Exception {
    NORQ_OBJECT(JavaException)
public:
    explicit JavaException(std::string message);
    JavaException(std::string javaClassName, const std::string& detail);
    ~JavaException() override;
    const std::string& JavaClassName() const { return javaClassName_; }

private:
    std::string javaClassName_;
};

// The kind of a value, in the order of BasicJavaValue's alternatives.
enum class JavaKind : uint8_t { Null, Boolean, Int, Long, String, Object, Proxy };
const char* ToText(JavaKind kind);

// What a call asks back: nothing, or a value of one kind.
enum class JavaType : uint8_t { Void, Boolean, Int, Long, String, Object };

namespace detail {
[[noreturn]] void ThrowKindMismatch(JavaKind expected, JavaKind actual);
}

// One argument or result. Obj is the object handle of the side that holds the value.
template <class Obj>
class BasicJavaValue {
public:
    BasicJavaValue() noexcept = default;  // Java null
    BasicJavaValue(std::nullptr_t) noexcept {}
    template <class T>
        requires std::same_as<T, bool>
    BasicJavaValue(T v) noexcept : v_(v) {}
    template <class T>
        requires std::same_as<T, int32_t>
    BasicJavaValue(T v) noexcept : v_(v) {}
    template <class T>
        requires std::same_as<T, int64_t>
    BasicJavaValue(T v) noexcept : v_(v) {}
    BasicJavaValue(std::optional<std::string> v) : v_(std::move(v)) {}
    BasicJavaValue(std::nullopt_t) : v_(std::optional<std::string>()) {}
    BasicJavaValue(std::string v) : v_(std::optional<std::string>(std::move(v))) {}
    BasicJavaValue(std::string_view v) : v_(std::optional<std::string>(std::string(v))) {}
    // A null pointer is a null string.
    BasicJavaValue(const char* v) : v_(v ? std::optional<std::string>(v) : std::nullopt) {}
    BasicJavaValue(Obj object) : v_(std::move(object)) {}
    template <class P>
        requires std::is_convertible_v<std::shared_ptr<P>, std::shared_ptr<JavaProxy>>
    BasicJavaValue(std::shared_ptr<P> proxy) : v_(std::shared_ptr<JavaProxy>(std::move(proxy))) {}

    JavaKind Kind() const noexcept { return static_cast<JavaKind>(v_.index()); }
    // Java null of any kind: null, a null string, an empty object or proxy.
    bool IsNull() const noexcept {
        switch (Kind()) {
            case JavaKind::Null: return true;
            case JavaKind::String: return !std::get<std::optional<std::string>>(v_).has_value();
            case JavaKind::Object: return !std::get<Obj>(v_);
            case JavaKind::Proxy: return !std::get<std::shared_ptr<JavaProxy>>(v_);
            default: return false;
        }
    }

    // Each reads its own kind; any other is a JavaException. The reference kinds also
    // read Java null.
    bool AsBool() const { return Get<bool>(JavaKind::Boolean); }
    int32_t AsInt() const { return Get<int32_t>(JavaKind::Int); }
    int64_t AsLong() const { return Get<int64_t>(JavaKind::Long); }
    std::optional<std::string> AsString() const {
        if (Kind() == JavaKind::Null) return std::nullopt;
        return Get<std::optional<std::string>>(JavaKind::String);
    }
    Obj AsObject() const {
        if (Kind() == JavaKind::Null) return Obj();
        return Get<Obj>(JavaKind::Object);
    }
    std::shared_ptr<JavaProxy> AsProxy() const {
        if (Kind() == JavaKind::Null) return nullptr;
        return Get<std::shared_ptr<JavaProxy>>(JavaKind::Proxy);
    }

private:
    template <class T>
    const T& Get(JavaKind kind) const {
        if (const T* p = std::get_if<T>(&v_)) return *p;
        detail::ThrowKindMismatch(kind, Kind());
    }
    std::variant<std::monostate, bool, int32_t, int64_t, std::optional<std::string>, Obj, std::shared_ptr<JavaProxy>>
        v_;
};

class JavaObject;
using JavaValue = BasicJavaValue<JavaObject>;

// A C++ handle on a Java object: the object stays reachable from C++ until its last
// handle goes. The empty handle is Java null; a call on it is a null-reference error.
// A handle does not keep the runtime alive: once it is gone, calls raise JavaException.
class JavaObject {
public:
    JavaObject() noexcept = default;
    // A new object of the class, by the constructor that fits the arguments.
    template <class... A>
    explicit JavaObject(std::string_view className, A&&... args)
        : JavaObject(Construct(className, {JavaValue(std::forward<A>(args))...})) {}

    explicit operator bool() const noexcept { return ref_ != nullptr; }
    // The class the object was made of ("" for the empty handle).
    const std::string& ClassName() const noexcept;

    // Instance call; R is void, bool, int32_t, int64_t, std::optional<std::string> or JavaObject.
    template <class R = void, class... A>
    R Call(std::string_view method, A&&... args) const;
    JavaValue CallWith(std::string_view method, std::span<const JavaValue> args, JavaType result) const;

    // For runtimes: the reference this handle holds (0 when empty) and its runtime.
    int64_t Reference() const noexcept;
    std::shared_ptr<IJavaRuntime> Runtime() const;
    // A handle owning `reference` of `runtime`: runtime->Release(reference) with the last copy.
    static JavaObject Adopt(const std::shared_ptr<IJavaRuntime>& runtime, int64_t reference, std::string className);

    // Same reference (two handles made apart on one object are different references).
    friend bool operator==(const JavaObject& a, const JavaObject& b) noexcept { return a.ref_ == b.ref_; }

private:
    struct Ref;
    static JavaObject Construct(std::string_view className, std::initializer_list<JavaValue> args);
    std::shared_ptr<const Ref> ref_;
};

// A Java class by name. The empty handle's calls are null-reference errors.
class JavaClass {
public:
    JavaClass() noexcept = default;
    // java.lang.ClassNotFoundException when the runtime has no such class.
    explicit JavaClass(std::string_view name);

    explicit operator bool() const noexcept { return !name_.empty(); }
    const std::string& Name() const noexcept { return name_; }

    template <class R = void, class... A>
    R CallStatic(std::string_view method, A&&... args) const;
    JavaValue CallStaticWith(std::string_view method, std::span<const JavaValue> args, JavaType result) const;

private:
    std::weak_ptr<IJavaRuntime> runtime_;
    std::string name_;
};

// The arguments of a call from Java into a proxy.
class JavaArguments {
public:
    explicit JavaArguments(std::span<const JavaValue> values) noexcept : values_(values) {}
    size_t Count() const noexcept { return values_.size(); }
    // A JavaException when the call has fewer arguments.
    const JavaValue& operator[](size_t i) const;

private:
    std::span<const JavaValue> values_;
};

// The base of listener proxies: a C++ object that implements a Java interface. Java
// calls its methods by name; Invoke dispatches them. An error that leaves Invoke goes
// back to the Java caller as a Java exception.
class JavaProxy : public virtual System::Object {
    NORQ_OBJECT(JavaProxy)
public:
    explicit JavaProxy(std::string javaInterface);
    explicit JavaProxy(const JavaClass& javaInterface);
    ~JavaProxy() override;

    const std::string& JavaInterface() const noexcept { return javaInterface_; }
    // A call from Java. The base knows no method (java.lang.NoSuchMethodError).
    virtual JavaValue Invoke(std::string_view method, JavaArguments args);

private:
    std::string javaInterface_;
};

// The VM behind the handles. Implementations are thread-safe and hold no lock while
// Java code or a proxy runs (both may call back into the bridge).
class IJavaRuntime : public std::enable_shared_from_this<IJavaRuntime> {
public:
    virtual ~IJavaRuntime();
    // java.lang.ClassNotFoundException when there is no such class.
    virtual void FindClass(std::string_view name) = 0;
    virtual JavaObject NewObject(std::string_view className, std::span<const JavaValue> args) = 0;
    virtual JavaValue CallStatic(std::string_view className, std::string_view method,
                                 std::span<const JavaValue> args, JavaType result) = 0;
    virtual JavaValue CallMethod(const JavaObject& target, std::string_view method, std::span<const JavaValue> args,
                                 JavaType result) = 0;
    // Drops a reference handed out by Adopt.
    virtual void Release(int64_t reference) noexcept = 0;

    // The process's runtime; a JavaException when none is installed.
    static std::shared_ptr<IJavaRuntime> Current();
    // Replaces the process's runtime (empty uninstalls it).
    static void Install(std::shared_ptr<IJavaRuntime> runtime);
};

// Installs a runtime for its lifetime and puts the earlier one back afterwards.
class ScopedJavaRuntime {
public:
    explicit ScopedJavaRuntime(std::shared_ptr<IJavaRuntime> runtime);
    ~ScopedJavaRuntime();
    ScopedJavaRuntime(const ScopedJavaRuntime&) = delete;
    ScopedJavaRuntime& operator=(const ScopedJavaRuntime&) = delete;

private:
    std::shared_ptr<IJavaRuntime> previous_;
};

namespace detail {

template <class R>
constexpr JavaType ResultTypeOf() {
    if constexpr (std::is_void_v<R>) return JavaType::Void;
    else if constexpr (std::is_same_v<R, bool>) return JavaType::Boolean;
    else if constexpr (std::is_same_v<R, int32_t>) return JavaType::Int;
    else if constexpr (std::is_same_v<R, int64_t>) return JavaType::Long;
    else if constexpr (std::is_same_v<R, std::optional<std::string>>) return JavaType::String;
    else if constexpr (std::is_same_v<R, JavaObject>) return JavaType::Object;
    else static_assert(sizeof(R) == 0, "a Java result is void, bool, int32_t, int64_t, optional<string> or JavaObject");
}

template <class R>
R FromResult(const JavaValue& v) {
    if constexpr (std::is_void_v<R>) return;
    else if constexpr (std::is_same_v<R, bool>) return v.AsBool();
    else if constexpr (std::is_same_v<R, int32_t>) return v.AsInt();
    else if constexpr (std::is_same_v<R, int64_t>) return v.AsLong();
    else if constexpr (std::is_same_v<R, std::optional<std::string>>) return v.AsString();
    else return v.AsObject();
}

}  // namespace detail

template <class R, class... A>
R JavaObject::Call(std::string_view method, A&&... args) const {
    const JavaValue values[sizeof...(A) + 1] = {JavaValue(std::forward<A>(args))..., JavaValue()};
    JavaValue result = CallWith(method, std::span<const JavaValue>(values, sizeof...(A)), detail::ResultTypeOf<R>());
    return detail::FromResult<R>(result);
}

template <class R, class... A>
R JavaClass::CallStatic(std::string_view method, A&&... args) const {
    const JavaValue values[sizeof...(A) + 1] = {JavaValue(std::forward<A>(args))..., JavaValue()};
    JavaValue result =
        CallStaticWith(method, std::span<const JavaValue>(values, sizeof...(A)), detail::ResultTypeOf<R>());
    return detail::FromResult<R>(result);
}

}  // namespace Norq::Platform
