#pragma once
// A Java VM stand-in for the headless host. Classes are declared by signature tables
// (JNI descriptors such as "(Ljava/lang/Integer;)V") with C++ bodies or scripted
// replies; every call from C++ is recorded with its target, method and arguments, and
// the references C++ holds are counted. Java-side code (bodies, simulated SDKs) works
// with HeadlessValue, whose objects are the Java objects themselves; C++ sees them
// only through counted JavaObject references.
//
// Thread-safe. No lock is held while a body or a proxy method runs, so either may call
// back into the runtime (a listener relay reads an identifier from Java).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/java/java_bridge.h"

namespace Norq::Platform {

class HeadlessObject;
using HeadlessObjectPtr = std::shared_ptr<HeadlessObject>;
using HeadlessValue = BasicJavaValue<HeadlessObjectPtr>;

// A Java object: its class and a bag of fields (bean properties, boxed values).
class HeadlessObject {
public:
    HeadlessObject(std::string className, int64_t id);
    HeadlessObject(const HeadlessObject&) = delete;
    HeadlessObject& operator=(const HeadlessObject&) = delete;

    const std::string& ClassName() const noexcept { return className_; }
    // Unique per runtime (a snapshot keeps the id of its original).
    int64_t Id() const noexcept { return id_; }

    // Java null for a field never set.
    HeadlessValue Get(const std::string& field) const;
    void Set(const std::string& field, HeadlessValue value);
    std::map<std::string, HeadlessValue> Fields() const;
    // A frozen copy of the fields as they are now.
    HeadlessObjectPtr Snapshot() const;

private:
    const std::string className_;
    const int64_t id_;
    mutable std::mutex mutex_;
    std::map<std::string, HeadlessValue> fields_;
};

class HeadlessJavaRuntime;

// What a body is given.
struct HeadlessCall {
    HeadlessJavaRuntime& runtime;
    HeadlessObjectPtr self;  // empty for a static method
    std::vector<HeadlessValue> args;
};

// Java code: the result (ignored for void methods); throw JavaException for a Java error.
using JavaBody = std::function<HeadlessValue(HeadlessCall&)>;

// A scripted answer: a value, Java null or a thrown Java error.
class JavaReply {
public:
    static JavaReply Value(HeadlessValue value);
    static JavaReply Null();
    static JavaReply Throw(std::string javaClassName, std::string message);
    JavaBody ToBody() const;

private:
    HeadlessValue value_;
    std::string throwClass_;
    std::string throwMessage_;
};

// One call from C++ into Java, as the runtime saw it.
struct JavaCall {
    enum class Kind { Static, Instance, Constructor };
    Kind kind;
    std::string className;  // the class called (of the object, for instance calls)
    int64_t objectId;       // 0 for static calls; the new object's id for constructors
    std::string method;     // "<init>" for constructors
    std::vector<HeadlessValue> args;  // object arguments as snapshots taken at the call
    // "Cls.method(args)", "Cls#method(args)" or "new Cls(args)"; strings quoted, longs
    // with an L, objects by class name, proxies as "proxy <interface>".
    std::string ToString() const;
};

// The text form JavaCall::ToString gives a value.
std::string Describe(const HeadlessValue& value);

class HeadlessJavaRuntime final : public IJavaRuntime {
    struct Token {};

public:
    // Knows java.lang.Object, java.lang.String, java.lang.Integer ((I)V, intValue) and
    // java.lang.Long ((J)V, longValue).
    static std::shared_ptr<HeadlessJavaRuntime> Create();
    explicit HeadlessJavaRuntime(Token);
    ~HeadlessJavaRuntime() override;

    class ClassBuilder {
    public:
        ClassBuilder& Extends(std::string superClassName);
        ClassBuilder& Implements(std::string interfaceName);
        // A constructor; without a body it leaves every field unset.
        ClassBuilder& Constructor(std::string descriptor, JavaBody body = {});
        ClassBuilder& Static(std::string name, std::string descriptor, JavaBody body);
        ClassBuilder& Static(std::string name, std::string descriptor, JavaReply reply);
        ClassBuilder& Method(std::string name, std::string descriptor, JavaBody body);
        ClassBuilder& Method(std::string name, std::string descriptor, JavaReply reply);
        // An interface method (no body; proxies implement it).
        ClassBuilder& Abstract(std::string name, std::string descriptor);
        // A bean property: "get" + name and "set" + name over the field `name`, of the
        // type descriptor ("Ljava/lang/String;", "I", "Ljava/lang/Integer;", ...).
        ClassBuilder& Property(const std::string& name, const std::string& typeDescriptor);

    private:
        friend class HeadlessJavaRuntime;
        ClassBuilder(HeadlessJavaRuntime& runtime, std::string name) : runtime_(runtime), name_(std::move(name)) {}
        HeadlessJavaRuntime& runtime_;
        std::string name_;
    };

    // Declares a class (or adds to one declared before; a method of the same name,
    // descriptor and kind replaces the one declared before).
    ClassBuilder DeclareClass(std::string name);
    ClassBuilder DeclareInterface(std::string name);
    // Replaces what every method of that name (and static-ness) of the class does.
    void Override(std::string_view className, std::string_view method, JavaBody body);
    void Override(std::string_view className, std::string_view method, JavaReply reply);

    // ---- the Java side
    // A new object through its constructor (not recorded).
    HeadlessObjectPtr Instantiate(std::string_view className, std::vector<HeadlessValue> args = {});
    // Java calling a proxy's interface method. The method must be one of the interface;
    // whatever the proxy raises comes back here as a JavaException.
    HeadlessValue CallProxy(const std::shared_ptr<JavaProxy>& proxy, std::string_view method,
                            std::vector<HeadlessValue> args);
    // A counted C++ reference to a Java object (what a call hands back to C++).
    JavaObject NewReference(const HeadlessObjectPtr& object);
    // The object behind a C++ handle of this runtime (empty for the empty handle).
    HeadlessObjectPtr Resolve(const JavaObject& handle) const;

    // ---- records
    std::vector<JavaCall> Calls() const;
    std::vector<std::string> CallTexts() const;
    void ClearCalls();
    // References C++ holds now.
    size_t LiveObjectCount() const;

    // ---- IJavaRuntime
    void FindClass(std::string_view name) override;
    JavaObject NewObject(std::string_view className, std::span<const JavaValue> args) override;
    JavaValue CallStatic(std::string_view className, std::string_view method, std::span<const JavaValue> args,
                         JavaType result) override;
    JavaValue CallMethod(const JavaObject& target, std::string_view method, std::span<const JavaValue> args,
                         JavaType result) override;
    void Release(int64_t reference) noexcept override;

    struct TypeRef;
    struct MethodDecl;
    struct ClassDecl;

private:
    ClassDecl& DeclareLocked(const std::string& name, bool isInterface);
    void AddMethod(const std::string& className, std::string name, const std::string& descriptor, bool isStatic,
                   bool isConstructor, JavaBody body);
    std::shared_ptr<const MethodDecl> Find(const std::string& className, std::string_view method, bool isStatic,
                                           bool isConstructor, const std::vector<HeadlessValue>& args,
                                           const JavaType* result) const;
    bool IsAssignable(const std::string& from, const std::string& to) const;
    bool Fits(const TypeRef& type, const HeadlessValue& value) const;
    std::vector<HeadlessValue> ToJava(std::span<const JavaValue> args) const;
    JavaValue ToCpp(const HeadlessValue& value);
    HeadlessValue Run(const MethodDecl& method, HeadlessObjectPtr self, std::vector<HeadlessValue> args);
    void Record(JavaCall::Kind kind, std::string className, int64_t objectId, std::string method,
                const std::vector<HeadlessValue>& args);
    HeadlessObjectPtr NewObjectLocked(const std::string& className);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<ClassDecl>> classes_;
    std::unordered_map<int64_t, HeadlessObjectPtr> references_;
    std::vector<JavaCall> calls_;
    int64_t nextId_ = 1;
};

}  // namespace Norq::Platform
