/*
 * Passes calls made through object and class handles on to a runtime, and keeps the process's one
 * runtime slot. Copies of an object handle share a Ref, which holds the runtime weakly and gives
 * its reference back when the last copy goes. Construction and class lookup start from
 * IJavaRuntime::Current(), while later calls go to the runtime the handle was made with, even if
 * another has been installed since. Errors raised here are JavaException, except for use of an
 * empty handle, which is NullReferenceException.
 */
#include "platform/java/java_bridge.h"

#include <mutex>

#include "platform/core/type_builder.h"

NORQ_TYPE(Norq::Platform::JavaException) { b.Base<System::Exception>(); }
NORQ_TYPE(Norq::Platform::JavaProxy) {}

namespace Norq::Platform {

JavaException::JavaException(std::string message) : System::Exception(std::move(message)) {}
// The base is built before the member, so javaClassName is still intact when the message is put
// together and is moved from only afterwards. With "java.lang.NoSuchMethodError" and "A.b" the
// text is "java.lang.NoSuchMethodError: A.b"; an empty detail leaves the class name alone.
JavaException::JavaException(std::string javaClassName, const std::string& detail)
    : System::Exception(detail.empty() ? javaClassName : javaClassName + ": " + detail),
      javaClassName_(std::move(javaClassName)) {}
JavaException::~JavaException() = default;

const char* ToText(JavaKind kind) {
    switch (kind) {
        case JavaKind::Null: return "null";
        case JavaKind::Boolean: return "boolean";
        case JavaKind::Int: return "int";
        case JavaKind::Long: return "long";
        case JavaKind::String: return "string";
        case JavaKind::Object: return "object";
        case JavaKind::Proxy: return "proxy";
    }
    // Reached only for a number cast to JavaKind that names no kind.
    return "?";
}

void detail::ThrowKindMismatch(JavaKind expected, JavaKind actual) {
    throw JavaException("java.lang.IllegalArgumentException",
                        std::string("expected a ") + ToText(expected) + ", got a " + ToText(actual));
}

// ---- JavaObject

struct JavaObject::Ref {
    Ref(std::weak_ptr<IJavaRuntime> r, int64_t ref, std::string cls)
        : runtime(std::move(r)), reference(ref), className(std::move(cls)) {}
    // A copied Ref would release the same reference a second time, so handles share one Ref
    // instead.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    std::weak_ptr<IJavaRuntime> runtime;
    int64_t reference;
    std::string className;
    ~Ref() {
        if (auto r = runtime.lock()) r->Release(reference);
    }
};

namespace {

// The returned pointer is a temporary in the caller's expression, so the runtime cannot be
// destroyed while the call made through it is running.
std::shared_ptr<IJavaRuntime> Alive(const std::weak_ptr<IJavaRuntime>& runtime) {
    auto r = runtime.lock();
    if (!r) throw JavaException("The Java runtime of this handle is gone");
    return r;
}

const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

}  // namespace

const std::string& JavaObject::ClassName() const noexcept { return ref_ ? ref_->className : EmptyText(); }
int64_t JavaObject::Reference() const noexcept { return ref_ ? ref_->reference : 0; }
std::shared_ptr<IJavaRuntime> JavaObject::Runtime() const { return ref_ ? ref_->runtime.lock() : nullptr; }

// Takes over one reference: adopting the same number twice makes two Refs, and both would release
// it.
JavaObject JavaObject::Adopt(const std::shared_ptr<IJavaRuntime>& runtime, int64_t reference, std::string className) {
    JavaObject o;
    o.ref_ = std::make_shared<const Ref>(runtime, reference, std::move(className));
    return o;
}

JavaObject JavaObject::Construct(std::string_view className, std::initializer_list<JavaValue> args) {
    return IJavaRuntime::Current()->NewObject(className, std::span<const JavaValue>(args.begin(), args.size()));
}

JavaValue JavaObject::CallWith(std::string_view method, std::span<const JavaValue> args, JavaType result) const {
    if (!ref_) throw System::NullReferenceException();
    return Alive(ref_->runtime)->CallMethod(*this, method, args, result);
}

// ---- JavaClass

JavaClass::JavaClass(std::string_view name) {
    auto runtime = IJavaRuntime::Current();
    runtime->FindClass(name);
    runtime_ = runtime;
    name_ = std::string(name);
}

JavaValue JavaClass::CallStaticWith(std::string_view method, std::span<const JavaValue> args, JavaType result) const {
    if (name_.empty()) throw System::NullReferenceException();
    return Alive(runtime_)->CallStatic(name_, method, args, result);
}

// ---- JavaArguments, JavaProxy

const JavaValue& JavaArguments::operator[](size_t i) const {
    if (i >= values_.size()) {
        throw JavaException("java.lang.IllegalArgumentException",
                            "argument " + std::to_string(i) + " of " + std::to_string(values_.size()));
    }
    return values_[i];
}

JavaProxy::JavaProxy(std::string javaInterface) : javaInterface_(std::move(javaInterface)) {}
JavaProxy::JavaProxy(const JavaClass& javaInterface) : javaInterface_(javaInterface.Name()) {
    if (javaInterface_.empty()) throw System::NullReferenceException();
}
JavaProxy::~JavaProxy() = default;

JavaValue JavaProxy::Invoke(std::string_view method, JavaArguments) {
    throw JavaException("java.lang.NoSuchMethodError", javaInterface_ + "." + std::string(method));
}

// ---- the process's runtime

IJavaRuntime::~IJavaRuntime() = default;

namespace {

struct RuntimeSlot {
    std::mutex mutex;
    std::shared_ptr<IJavaRuntime> runtime;
};

// Allocated once and never deleted, so code that runs during static destruction still finds a live
// mutex.
RuntimeSlot& Slot() {
    static RuntimeSlot* slot = new RuntimeSlot;
    return *slot;
}

// Swaps under the lock and hands the previous occupant to the caller, which decides when it is let
// go.
std::shared_ptr<IJavaRuntime> Exchange(std::shared_ptr<IJavaRuntime> runtime) {
    auto& slot = Slot();
    std::lock_guard lock(slot.mutex);
    slot.runtime.swap(runtime);
    return runtime;
}

}  // namespace

std::shared_ptr<IJavaRuntime> IJavaRuntime::Current() {
    auto& slot = Slot();
    std::shared_ptr<IJavaRuntime> runtime;
    {
        std::lock_guard lock(slot.mutex);
        // The copy keeps the runtime alive for the caller even if Install replaces it right
        // afterwards.
        runtime = slot.runtime;
    }
    if (!runtime) throw JavaException("No Java runtime is installed");
    return runtime;
}

void IJavaRuntime::Install(std::shared_ptr<IJavaRuntime> runtime) {
    // The old runtime may run destructors of Java objects: let it go outside the lock.
    auto old = Exchange(std::move(runtime));
}

ScopedJavaRuntime::ScopedJavaRuntime(std::shared_ptr<IJavaRuntime> runtime) : previous_(Exchange(std::move(runtime))) {}
// Scopes must end in the reverse order of their creation, since each puts back what it found.
ScopedJavaRuntime::~ScopedJavaRuntime() { auto ours = Exchange(std::move(previous_)); }

}  // namespace Norq::Platform
