/*
 * Simulates a Java VM in process: classes are declared with descriptors and C++ bodies, and calls
 * by name are matched against those declarations. The builder feeds AddMethod, which fills
 * classes_; a class must be declared before it can be called or overridden. NewObject, CallStatic
 * and CallMethod convert arguments with ToJava, look up and record under mutex_, then let Run
 * execute the body with the lock free, so a body may call back into the runtime. CallProxy goes
 * the other way, from Java values to a C++ proxy. C++ code reaches objects through numbered
 * entries in references_, which keep them alive until Release.
 */
#include "platform/java/headless_java_runtime.h"

#include "platform/core/format.h"

namespace Norq::Platform {

// ---- declarations

// A parameter or return type of a descriptor.
struct HeadlessJavaRuntime::TypeRef {
    char code;              // 'V', 'Z', 'I', 'J' or 'L'
    std::string className;  // for 'L', with dots
};

// Shared as pointer to const once it is in a class: a call keeps its own pointer while the body
// runs unlocked, so Override swaps in a changed copy and does not edit the declaration in place.
struct HeadlessJavaRuntime::MethodDecl {
    std::string name;
    std::string descriptor;
    bool isStatic = false;
    bool isConstructor = false;
    std::vector<TypeRef> params;
    TypeRef result;
    JavaBody body;  // empty: abstract
};

struct HeadlessJavaRuntime::ClassDecl {
    std::string name;
    bool isInterface = false;
    // Empty when no superclass was declared, which ends the upward walks in Find and IsAssignable.
    std::string superName;
    std::vector<std::string> interfaces;
    // In declaration order, which matters: Find takes the first method that fits.
    std::vector<std::shared_ptr<const MethodDecl>> methods;
};

namespace {

// Reads one type at d[i] and leaves i just past it, so ParseDescriptor can call it repeatedly.
// Arrays and the primitives without a case here, such as F or D, are rejected.
HeadlessJavaRuntime::TypeRef ParseType(const std::string& d, size_t& i) {
    if (i >= d.size()) throw System::ArgumentException("Truncated descriptor " + d, "descriptor");
    const char c = d[i++];
    switch (c) {
        case 'V':
        case 'Z':
        case 'I':
        case 'J': return {c, {}};
        case 'L': {
            const size_t end = d.find(';', i);
            // The second test catches "L;", a class with no name.
            if (end == std::string::npos || end == i) {
                throw System::ArgumentException("Malformed class in descriptor " + d, "descriptor");
            }
            std::string name = d.substr(i, end - i);
            // Descriptors use slashes, while classes_ is keyed by dotted names, so
            // "java/lang/String" must become "java.lang.String" to match.
            for (char& ch : name) {
                if (ch == '/') ch = '.';
            }
            i = end + 1;
            return {'L', std::move(name)};
        }
        default:
            throw System::ArgumentException(std::string("Unsupported type '") + c + "' in descriptor " + d,
                                            "descriptor");
    }
}

// Splits a whole descriptor into parameters and result. For "(ILjava/lang/String;)Z", i goes from
// 1 to 2 after the int and to 20 after the class; it steps over the ')' to 21, reads Z and ends at
// 22, the length.
void ParseDescriptor(const std::string& d, std::vector<HeadlessJavaRuntime::TypeRef>& params,
                     HeadlessJavaRuntime::TypeRef& result) {
    if (d.empty() || d[0] != '(') throw System::ArgumentException("Malformed descriptor " + d, "descriptor");
    size_t i = 1;
    while (i < d.size() && d[i] != ')') {
        auto t = ParseType(d, i);
        // ParseType accepts V because it also reads results, so void has to be refused here for
        // parameters.
        if (t.code == 'V') throw System::ArgumentException("void parameter in descriptor " + d, "descriptor");
        params.push_back(std::move(t));
    }
    // The loop also stops at the end of the text, as with "(I", where no ')' was found.
    if (i >= d.size()) throw System::ArgumentException("Malformed descriptor " + d, "descriptor");
    ++i;
    result = ParseType(d, i);
    if (i != d.size()) throw System::ArgumentException("Trailing text in descriptor " + d, "descriptor");
}

// Compares a declared return type with the kind the C++ caller asked for. The match is exact: int
// does not pass for long, and a method declared to return java.lang.String is not found when
// Object is requested, nor one returning java.lang.Object when String is.
bool ResultFits(const HeadlessJavaRuntime::TypeRef& declared, JavaType requested) {
    switch (requested) {
        case JavaType::Void: return declared.code == 'V';
        case JavaType::Boolean: return declared.code == 'Z';
        case JavaType::Int: return declared.code == 'I';
        case JavaType::Long: return declared.code == 'J';
        case JavaType::String: return declared.code == 'L' && declared.className == "java.lang.String";
        case JavaType::Object: return declared.code == 'L' && declared.className != "java.lang.String";
    }
    return false;
}

const char* ToText(JavaType t) {
    switch (t) {
        case JavaType::Void: return "void";
        case JavaType::Boolean: return "boolean";
        case JavaType::Int: return "int";
        case JavaType::Long: return "long";
        case JavaType::String: return "string";
        case JavaType::Object: return "object";
    }
    return "?";
}

std::string KindsOf(const std::vector<HeadlessValue>& args) {
    std::string text = "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ", ";
        text += Norq::Platform::ToText(args[i].Kind());
    }
    return text + ")";
}

[[noreturn]] void NoSuchMethod(const std::string& detail) { throw JavaException("java.lang.NoSuchMethodError", detail); }

// What a Property getter gives before the first set: false, 0 or 0L for primitives and null for
// references. A null would not pass Fits for a primitive result.
HeadlessValue DefaultOf(const HeadlessJavaRuntime::TypeRef& t) {
    switch (t.code) {
        case 'Z': return HeadlessValue(false);
        case 'I': return HeadlessValue(int32_t{0});
        case 'J': return HeadlessValue(int64_t{0});
        default: return HeadlessValue();
    }
}

}  // namespace

// ---- objects

HeadlessObject::HeadlessObject(std::string className, int64_t id) : className_(std::move(className)), id_(id) {}

// A field that was never set reads as null; nothing checks field names against the class.
HeadlessValue HeadlessObject::Get(const std::string& field) const {
    std::lock_guard lock(mutex_);
    auto it = fields_.find(field);
    return it == fields_.end() ? HeadlessValue() : it->second;
}

void HeadlessObject::Set(const std::string& field, HeadlessValue value) {
    std::lock_guard lock(mutex_);
    fields_[field] = std::move(value);
}

std::map<std::string, HeadlessValue> HeadlessObject::Fields() const {
    std::lock_guard lock(mutex_);
    return fields_;
}

// Copies the class name, id and fields, so later Set calls on the original do not show in the
// copy. The copy is shallow: an object held in a field is still the shared one. The copy's own
// lock is not needed, as no other thread can see it yet.
HeadlessObjectPtr HeadlessObject::Snapshot() const {
    auto copy = std::make_shared<HeadlessObject>(className_, id_);
    copy->fields_ = Fields();
    return copy;
}

// ---- replies and records

JavaReply JavaReply::Value(HeadlessValue value) {
    JavaReply r;
    r.value_ = std::move(value);
    return r;
}

JavaReply JavaReply::Null() { return JavaReply(); }

JavaReply JavaReply::Throw(std::string javaClassName, std::string message) {
    JavaReply r;
    r.throwClass_ = std::move(javaClassName);
    r.throwMessage_ = std::move(message);
    return r;
}

// A nonempty throw class selects the throwing body. Both lambdas capture copies, so the body does
// not depend on the reply's lifetime, and it ignores the call's arguments.
JavaBody JavaReply::ToBody() const {
    if (!throwClass_.empty()) {
        return [cls = throwClass_, message = throwMessage_](HeadlessCall&) -> HeadlessValue {
            throw JavaException(cls, message);
        };
    }
    return [value = value_](HeadlessCall&) { return value; };
}

// Gives the text of one argument in a call log: int 5 is 5, long 5 is 5L, a string is quoted
// without escaping its content. A boxed int 5 reads java.lang.Integer(5); other objects show only
// their class name.
std::string Describe(const HeadlessValue& v) {
    switch (v.Kind()) {
        case JavaKind::Null: return "null";
        case JavaKind::Boolean: return v.AsBool() ? "true" : "false";
        case JavaKind::Int: return System::ToText(v.AsInt());
        case JavaKind::Long: return System::ToText(v.AsLong()) + "L";
        case JavaKind::String: {
            auto s = v.AsString();
            return s ? "\"" + *s + "\"" : "null";
        }
        case JavaKind::Object: {
            auto o = v.AsObject();
            if (!o) return "null";
            if (o->ClassName() == "java.lang.Integer" || o->ClassName() == "java.lang.Long") {
                return o->ClassName() + "(" + Describe(o->Get("value")) + ")";
            }
            return o->ClassName();
        }
        case JavaKind::Proxy: {
            auto p = v.AsProxy();
            return p ? "proxy " + p->JavaInterface() : "null";
        }
    }
    return "?";
}

// Uses "." for static and "#" for instance calls, so an instance call of f on a.B with 1 and true
// gives a.B#f(1, true). The object id is left out, so calls on two objects of one class can read
// the same.
std::string JavaCall::ToString() const {
    std::string text;
    switch (kind) {
        case Kind::Static: text = className + "." + method; break;
        case Kind::Instance: text = className + "#" + method; break;
        case Kind::Constructor: text = "new " + className; break;
    }
    text += '(';
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ", ";
        text += Describe(args[i]);
    }
    return text + ')';
}

// ---- the runtime

std::shared_ptr<HeadlessJavaRuntime> HeadlessJavaRuntime::Create() {
    // The runtime must be owned by a shared_ptr, because NewReference calls shared_from_this.
    auto runtime = std::make_shared<HeadlessJavaRuntime>(Token{});
    runtime->DeclareClass("java.lang.Object").Constructor("()V");
    runtime->DeclareClass("java.lang.String");
    // The boxes keep their number in the field "value", the same name Describe reads; a change
    // must be made in both places.
    auto boxed = [](HeadlessCall& c) {
        c.self->Set("value", c.args[0]);
        return HeadlessValue();
    };
    auto unboxed = [](HeadlessCall& c) { return c.self->Get("value"); };
    runtime->DeclareClass("java.lang.Integer").Constructor("(I)V", boxed).Method("intValue", "()I", unboxed);
    runtime->DeclareClass("java.lang.Long").Constructor("(J)V", boxed).Method("longValue", "()J", unboxed);
    return runtime;
}

HeadlessJavaRuntime::HeadlessJavaRuntime(Token) {}
HeadlessJavaRuntime::~HeadlessJavaRuntime() = default;

// Finds or creates the class entry; the caller holds mutex_. The interface flag counts only on
// creation, which is why the builder can pass false for a name already declared as an interface
// without altering it.
HeadlessJavaRuntime::ClassDecl& HeadlessJavaRuntime::DeclareLocked(const std::string& name, bool isInterface) {
    auto& slot = classes_[name];
    if (!slot) {
        slot = std::make_unique<ClassDecl>();
        slot->name = name;
        slot->isInterface = isInterface;
    }
    return *slot;
}

HeadlessJavaRuntime::ClassBuilder HeadlessJavaRuntime::DeclareClass(std::string name) {
    std::lock_guard lock(mutex_);
    DeclareLocked(name, false);
    return ClassBuilder(*this, std::move(name));
}

HeadlessJavaRuntime::ClassBuilder HeadlessJavaRuntime::DeclareInterface(std::string name) {
    std::lock_guard lock(mutex_);
    DeclareLocked(name, true);
    return ClassBuilder(*this, std::move(name));
}

// Parses the descriptor before taking the lock or touching classes_, so a malformed one throws and
// leaves the class as it was. An empty body is stored as it is and makes the method abstract.
void HeadlessJavaRuntime::AddMethod(const std::string& className, std::string name, const std::string& descriptor,
                                    bool isStatic, bool isConstructor, JavaBody body) {
    auto m = std::make_shared<MethodDecl>();
    m->name = std::move(name);
    m->descriptor = descriptor;
    m->isStatic = isStatic;
    m->isConstructor = isConstructor;
    ParseDescriptor(descriptor, m->params, m->result);
    if (isConstructor && m->result.code != 'V') {
        throw System::ArgumentException("A constructor returns void: " + descriptor, "descriptor");
    }
    m->body = std::move(body);
    // A method declared again (an SDK installed anew on this runtime) replaces the old
    // one, whose body may hold C++ references released outside the lock.
    std::shared_ptr<const MethodDecl> replaced;
    std::lock_guard lock(mutex_);
    auto& methods = DeclareLocked(className, false).methods;
    for (auto& old : methods) {
        // Name, descriptor, static and constructor flags together identify a method, so overloads
        // with other descriptors stay side by side.
        if (old->name == m->name && old->descriptor == descriptor && old->isStatic == isStatic &&
            old->isConstructor == isConstructor) {
            // The new declaration takes the old one's slot, which keeps its place in the order
            // Find searches.
            replaced = std::exchange(old, std::move(m));
            return;
        }
    }
    methods.push_back(std::move(m));
}

using Builder = HeadlessJavaRuntime::ClassBuilder;

// Sets the single superclass; a second call replaces the first. The name need not be declared yet,
// but the chain must not lead back to this class, since Find and IsAssignable follow it until it
// ends.
Builder& Builder::Extends(std::string superClassName) {
    std::lock_guard lock(runtime_.mutex_);
    runtime_.DeclareLocked(name_, false).superName = std::move(superClassName);
    return *this;
}

Builder& Builder::Implements(std::string interfaceName) {
    std::lock_guard lock(runtime_.mutex_);
    runtime_.DeclareLocked(name_, false).interfaces.push_back(std::move(interfaceName));
    return *this;
}

Builder& Builder::Constructor(std::string descriptor, JavaBody body) {
    // An empty body would mean abstract and make Run throw, so a constructor without one gets a
    // body that does nothing.
    if (!body) body = [](HeadlessCall&) { return HeadlessValue(); };
    runtime_.AddMethod(name_, "<init>", descriptor, false, true, std::move(body));
    return *this;
}

Builder& Builder::Static(std::string name, std::string descriptor, JavaBody body) {
    runtime_.AddMethod(name_, std::move(name), descriptor, true, false, std::move(body));
    return *this;
}

Builder& Builder::Static(std::string name, std::string descriptor, JavaReply reply) {
    return Static(std::move(name), std::move(descriptor), reply.ToBody());
}

Builder& Builder::Method(std::string name, std::string descriptor, JavaBody body) {
    runtime_.AddMethod(name_, std::move(name), descriptor, false, false, std::move(body));
    return *this;
}

Builder& Builder::Method(std::string name, std::string descriptor, JavaReply reply) {
    return Method(std::move(name), std::move(descriptor), reply.ToBody());
}

Builder& Builder::Abstract(std::string name, std::string descriptor) {
    runtime_.AddMethod(name_, std::move(name), descriptor, false, false, JavaBody());
    return *this;
}

Builder& Builder::Property(const std::string& name, const std::string& typeDescriptor) {
    std::vector<TypeRef> none;
    TypeRef type;
    // Parsing the type as the result of an empty parameter list reuses the descriptor checks and
    // yields the type DefaultOf needs.
    ParseDescriptor("()" + typeDescriptor, none, type);
    Method("get" + name, "()" + typeDescriptor, [name, type](HeadlessCall& c) {
        HeadlessValue v = c.self->Get(name);
        return v.Kind() == JavaKind::Null ? DefaultOf(type) : v;
    });
    Method("set" + name, "(" + typeDescriptor + ")V", [name](HeadlessCall& c) {
        c.self->Set(name, c.args[0]);
        return HeadlessValue();
    });
    return *this;
}

// Replaces the body of each method of that name declared in this class, whatever its parameters
// and static or not; signatures stay. Inherited methods are not touched, so the name must be
// declared on the class itself. Declaring a method again through AddMethod undoes the override for
// it.
void HeadlessJavaRuntime::Override(std::string_view className, std::string_view method, JavaBody body) {
    // A replaced body may hold C++ references, whose release takes the lock.
    std::vector<std::shared_ptr<const MethodDecl>> replaced;
    std::lock_guard lock(mutex_);
    auto it = classes_.find(std::string(className));
    if (it == classes_.end()) throw JavaException("java.lang.ClassNotFoundException", std::string(className));
    bool found = false;
    for (auto& m : it->second->methods) {
        if (m->name != method) continue;
        // Calls already running may hold the old declaration, so a copy gets the new body and
        // takes the slot.
        auto copy = std::make_shared<MethodDecl>(*m);
        copy->body = body;
        replaced.push_back(std::exchange(m, std::move(copy)));
        found = true;
    }
    if (!found) NoSuchMethod(std::string(className) + "." + std::string(method));
}

void HeadlessJavaRuntime::Override(std::string_view className, std::string_view method, JavaReply reply) {
    Override(className, method, reply.ToBody());
}

// Walks interfaces and superclasses recursively; the caller holds mutex_. Every type fits
// java.lang.Object without declaring it. A class not in classes_ fits only itself and Object.
bool HeadlessJavaRuntime::IsAssignable(const std::string& from, const std::string& to) const {
    if (to == "java.lang.Object" || from == to) return true;
    auto it = classes_.find(from);
    if (it == classes_.end()) return false;
    for (const auto& iface : it->second->interfaces) {
        if (IsAssignable(iface, to)) return true;
    }
    return !it->second->superName.empty() && IsAssignable(it->second->superName, to);
}

// Tells whether a value may be passed or returned as a type; the caller holds mutex_ because
// IsAssignable reads classes_. Primitives must match exactly, with no widening: an int does not
// fit 'J', and null does not fit 'Z', 'I' or 'J'.
bool HeadlessJavaRuntime::Fits(const TypeRef& type, const HeadlessValue& value) const {
    switch (type.code) {
        case 'Z': return value.Kind() == JavaKind::Boolean;
        case 'I': return value.Kind() == JavaKind::Int;
        case 'J': return value.Kind() == JavaKind::Long;
        case 'L':
            // Has to come before the Object and Proxy cases, which dereference their pointers.
            if (value.IsNull()) return true;  // null fits every reference
            switch (value.Kind()) {
                case JavaKind::String:
                    return type.className == "java.lang.String" || type.className == "java.lang.Object" ||
                           type.className == "java.lang.CharSequence";
                case JavaKind::Object: return IsAssignable(value.AsObject()->ClassName(), type.className);
                case JavaKind::Proxy: return IsAssignable(value.AsProxy()->JavaInterface(), type.className);
                default: return false;
            }
        default: return false;
    }
}

// Looks a method up by name, flags and argument kinds; the caller holds mutex_. The first fit wins
// and there is no ranking by closeness: if f(Object) is declared before f(String), a string
// argument picks f(Object). Starting at the object's own class lets a subclass method hide its
// parent's. Only superName is followed, so methods declared on an interface, or on
// java.lang.Object, are not found through a class that does not extend it. A null result pointer
// accepts any return type.
std::shared_ptr<const HeadlessJavaRuntime::MethodDecl> HeadlessJavaRuntime::Find(
    const std::string& className, std::string_view method, bool isStatic, bool isConstructor,
    const std::vector<HeadlessValue>& args, const JavaType* result) const {
    if (!classes_.count(className)) throw JavaException("java.lang.ClassNotFoundException", className);
    const std::string what = className + (isStatic ? "." : "#") + std::string(method) + KindsOf(args);
    bool named = false;
    std::shared_ptr<const MethodDecl> kindsFit;
    // Own methods first, then up the superclasses (constructors are not inherited).
    for (std::string cls = className; !cls.empty();) {
        auto it = classes_.find(cls);
        if (it == classes_.end()) break;
        for (const auto& m : it->second->methods) {
            if (m->name != method || m->isStatic != isStatic || m->isConstructor != isConstructor) continue;
            named = true;
            if (m->params.size() != args.size()) continue;
            bool fits = true;
            for (size_t i = 0; i < args.size() && fits; ++i) fits = Fits(m->params[i], args[i]);
            if (!fits) continue;
            if (!result || ResultFits(m->result, *result)) return m;
            // Arguments fit but the return type does not: the search goes on, as another overload
            // or a superclass may match, and this one is kept for a more exact error.
            if (!kindsFit) kindsFit = m;
        }
        if (isConstructor) break;
        cls = it->second->superName;
    }
    // kindsFit is set only when a result type was requested, so result is not null here. The text
    // after ')' is the declared return type, for example Z for "(I)Z".
    if (kindsFit) {
        NoSuchMethod(what + " returns " + kindsFit->descriptor.substr(kindsFit->descriptor.find(')') + 1) +
                     ", not " + ToText(*result));
    }
    if (named) NoSuchMethod(what + " fits no declared signature");
    // className was found in classes_ at the top, so at() does not throw here.
    if (isConstructor && args.empty() && !classes_.at(className)->isInterface) {
        bool anyConstructor = false;
        for (const auto& m : classes_.at(className)->methods) anyConstructor |= m->isConstructor;
        if (!anyConstructor) {
            // A class that declares no constructor has Java's implicit one.
            static const auto implicit = [] {
                auto m = std::make_shared<MethodDecl>();
                m->name = "<init>";
                m->descriptor = "()V";
                m->isConstructor = true;
                m->result = {'V', {}};
                m->body = [](HeadlessCall&) { return HeadlessValue(); };
                return std::shared_ptr<const MethodDecl>(std::move(m));
            }();
            // One shared declaration serves all such classes. It is not in their method lists, so
            // Override of "<init>" does not find it.
            return implicit;
        }
    }
    NoSuchMethod(what);
}

// Turns C++ arguments into runtime values. Resolve takes mutex_ itself, so callers convert before
// they lock, and a released or foreign handle throws before the call is looked up or recorded.
std::vector<HeadlessValue> HeadlessJavaRuntime::ToJava(std::span<const JavaValue> args) const {
    std::vector<HeadlessValue> out;
    out.reserve(args.size());
    for (const auto& a : args) {
        switch (a.Kind()) {
            case JavaKind::Null: out.emplace_back(); break;
            case JavaKind::Boolean: out.emplace_back(a.AsBool()); break;
            case JavaKind::Int: out.emplace_back(a.AsInt()); break;
            case JavaKind::Long: out.emplace_back(a.AsLong()); break;
            case JavaKind::String: out.emplace_back(a.AsString()); break;
            case JavaKind::Object: {
                auto o = a.AsObject();
                out.emplace_back(o ? Resolve(o) : HeadlessObjectPtr());
                break;
            }
            case JavaKind::Proxy: out.emplace_back(a.AsProxy()); break;
        }
    }
    return out;
}

// Turns a runtime value into a C++ one. Each object gets a new entry in references_, even if C++
// already holds a handle to it, so mutex_ must not be held by the caller.
JavaValue HeadlessJavaRuntime::ToCpp(const HeadlessValue& v) {
    switch (v.Kind()) {
        case JavaKind::Null: return JavaValue();
        case JavaKind::Boolean: return JavaValue(v.AsBool());
        case JavaKind::Int: return JavaValue(v.AsInt());
        case JavaKind::Long: return JavaValue(v.AsLong());
        case JavaKind::String: return JavaValue(v.AsString());
        case JavaKind::Object: return JavaValue(NewReference(v.AsObject()));
        case JavaKind::Proxy: return JavaValue(v.AsProxy());
    }
    return JavaValue();
}

// Executes a body with mutex_ free and checks what it returns. A JavaException passes through
// unchanged; any other C++ exception becomes a java.lang.RuntimeException with its text, so
// callers see one exception type from bodies.
HeadlessValue HeadlessJavaRuntime::Run(const MethodDecl& method, HeadlessObjectPtr self,
                                       std::vector<HeadlessValue> args) {
    if (!method.body) throw JavaException("java.lang.AbstractMethodError", method.name + method.descriptor);
    HeadlessCall call{*this, std::move(self), std::move(args)};
    HeadlessValue result;
    try {
        result = method.body(call);
    } catch (const JavaException&) {
        throw;
    } catch (...) {
        throw JavaException("java.lang.RuntimeException", System::ExceptionText(std::current_exception()));
    }
    // Whatever a void body returns is dropped; constructors take this way too, as AddMethod
    // demands V for them.
    if (method.result.code == 'V') return HeadlessValue();
    std::lock_guard lock(mutex_);
    // A body for "()J" that returns an int ends here as a ClassCastException, since Fits does not
    // widen.
    if (!Fits(method.result, result)) {
        throw JavaException("java.lang.ClassCastException",
                            method.name + method.descriptor + " gave a " + Norq::Platform::ToText(result.Kind()));
    }
    return result;
}

// Appends to the call log; the caller holds mutex_. It runs after Find and before the body, so a
// call whose body throws is logged, while one that matched no method is not.
void HeadlessJavaRuntime::Record(JavaCall::Kind kind, std::string className, int64_t objectId, std::string method,
                                 const std::vector<HeadlessValue>& args) {
    std::vector<HeadlessValue> recorded;
    recorded.reserve(args.size());
    for (const auto& a : args) {
        if (a.Kind() == JavaKind::Object && a.AsObject()) {
            // A snapshot keeps the argument's fields as they were at the call, even if the body
            // changes the object afterwards.
            recorded.emplace_back(a.AsObject()->Snapshot());
        } else {
            recorded.push_back(a);
        }
    }
    calls_.push_back(JavaCall{kind, std::move(className), objectId, std::move(method), std::move(recorded)});
}

// The caller holds mutex_ and has already run Find, which throws for an undeclared class, so at()
// succeeds. Object ids come from the same counter as reference numbers.
HeadlessObjectPtr HeadlessJavaRuntime::NewObjectLocked(const std::string& className) {
    if (classes_.at(className)->isInterface) throw JavaException("java.lang.InstantiationException", className);
    return std::make_shared<HeadlessObject>(className, nextId_++);
}

// Creates an object from inside the simulated Java side: like NewObject, but it takes runtime
// values, leaves no entry in the call log and returns the object without a reference for C++.
HeadlessObjectPtr HeadlessJavaRuntime::Instantiate(std::string_view className, std::vector<HeadlessValue> args) {
    std::shared_ptr<const MethodDecl> ctor;
    HeadlessObjectPtr object;
    {
        std::lock_guard lock(mutex_);
        ctor = Find(std::string(className), "<init>", false, true, args, nullptr);
        object = NewObjectLocked(std::string(className));
    }
    Run(*ctor, object, std::move(args));
    return object;
}

JavaObject HeadlessJavaRuntime::NewObject(std::string_view className, std::span<const JavaValue> args) {
    auto java = ToJava(args);
    std::shared_ptr<const MethodDecl> ctor;
    HeadlessObjectPtr object;
    {
        std::lock_guard lock(mutex_);
        ctor = Find(std::string(className), "<init>", false, true, java, nullptr);
        object = NewObjectLocked(std::string(className));
        Record(JavaCall::Kind::Constructor, std::string(className), object->Id(), "<init>", java);
    }
    // If the constructor throws, no reference has been made yet, so nothing stays in references_.
    Run(*ctor, object, std::move(java));
    return NewReference(object);
}

JavaValue HeadlessJavaRuntime::CallStatic(std::string_view className, std::string_view method,
                                          std::span<const JavaValue> args, JavaType result) {
    auto java = ToJava(args);
    std::shared_ptr<const MethodDecl> m;
    {
        std::lock_guard lock(mutex_);
        m = Find(std::string(className), method, true, false, java, &result);
        // Static calls have no target, so they are logged with object id 0.
        Record(JavaCall::Kind::Static, std::string(className), 0, std::string(method), java);
    }
    return ToCpp(Run(*m, nullptr, std::move(java)));
}

// Dispatches on the object's actual class, and logs that class even when the method is inherited.
// An empty handle gives a NullReferenceException, not a JavaException.
JavaValue HeadlessJavaRuntime::CallMethod(const JavaObject& target, std::string_view method,
                                          std::span<const JavaValue> args, JavaType result) {
    HeadlessObjectPtr self = Resolve(target);
    if (!self) throw System::NullReferenceException();
    auto java = ToJava(args);
    std::shared_ptr<const MethodDecl> m;
    {
        std::lock_guard lock(mutex_);
        m = Find(self->ClassName(), method, false, false, java, &result);
        Record(JavaCall::Kind::Instance, self->ClassName(), self->Id(), std::string(method), java);
    }
    return ToCpp(Run(*m, std::move(self), std::move(java)));
}

// Calls a C++ proxy as Java would. The method must be declared on the proxy's interface, which
// also supplies the type the answer is checked against. These calls are not added to the log.
HeadlessValue HeadlessJavaRuntime::CallProxy(const std::shared_ptr<JavaProxy>& proxy, std::string_view method,
                                             std::vector<HeadlessValue> args) {
    if (!proxy) throw JavaException("java.lang.NullPointerException", std::string(method));
    std::shared_ptr<const MethodDecl> m;
    {
        std::lock_guard lock(mutex_);
        m = Find(proxy->JavaInterface(), method, false, false, args, nullptr);
    }
    JavaValue answer;
    {
        // The block ends the lifetime of the argument handles as soon as the proxy has answered.
        std::vector<JavaValue> values;
        values.reserve(args.size());
        for (const auto& a : args) values.push_back(ToCpp(a));
        try {
            answer = proxy->Invoke(method, JavaArguments(values));
        } catch (const JavaException&) {
            throw;
        } catch (...) {
            throw JavaException("java.lang.reflect.UndeclaredThrowableException",
                                System::ExceptionText(std::current_exception()));
        }
    }
    if (m->result.code == 'V') return HeadlessValue();
    auto result = ToJava(std::span<const JavaValue>(&answer, 1));
    // Declared last, so it unlocks before answer is destroyed; a handle held by answer is then
    // dropped with mutex_ free.
    std::lock_guard lock(mutex_);
    if (!Fits(m->result, result[0])) {
        throw JavaException("java.lang.ClassCastException",
                            m->name + m->descriptor + " gave a " + Norq::Platform::ToText(result[0].Kind()));
    }
    return result[0];
}

// Registers an object under a new number and wraps it in a handle. The map entry owns the object,
// so it lives at least until Release, even if no field or other handle refers to it.
JavaObject HeadlessJavaRuntime::NewReference(const HeadlessObjectPtr& object) {
    if (!object) return JavaObject();
    int64_t reference;
    {
        std::lock_guard lock(mutex_);
        reference = nextId_++;
        references_.emplace(reference, object);
    }
    return JavaObject::Adopt(shared_from_this(), reference, object->ClassName());
}

// An empty handle gives null, which CallMethod tests for.
HeadlessObjectPtr HeadlessJavaRuntime::Resolve(const JavaObject& handle) const {
    if (!handle) return nullptr;
    // Reference numbers mean something only in the map of the runtime that issued them, so this
    // test must precede the lookup.
    if (handle.Runtime().get() != this) throw JavaException("A handle of another Java runtime");
    std::lock_guard lock(mutex_);
    auto it = references_.find(handle.Reference());
    if (it == references_.end()) throw JavaException("A released Java reference");
    return it->second;
}

// Drops one reference; an unknown number is ignored, so a second release of the same one does
// nothing.
void HeadlessJavaRuntime::Release(int64_t reference) noexcept {
    // Declared before the lock so that the object dies after unlocking: its fields may hold C++
    // references whose destruction calls Release again.
    HeadlessObjectPtr last;
    std::lock_guard lock(mutex_);
    auto it = references_.find(reference);
    if (it == references_.end()) return;
    last = std::move(it->second);
    references_.erase(it);
}

void HeadlessJavaRuntime::FindClass(std::string_view name) {
    std::lock_guard lock(mutex_);
    if (!classes_.count(std::string(name))) throw JavaException("java.lang.ClassNotFoundException", std::string(name));
}

std::vector<JavaCall> HeadlessJavaRuntime::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> HeadlessJavaRuntime::CallTexts() const {
    std::vector<std::string> texts;
    // Works on a copy of the log, so the texts are built without holding mutex_.
    for (const auto& c : Calls()) texts.push_back(c.ToString());
    return texts;
}

void HeadlessJavaRuntime::ClearCalls() {
    // Recorded arguments may own C++ references, so the old log is swapped out and destroyed only
    // after the lock is released.
    std::vector<JavaCall> old;
    std::lock_guard lock(mutex_);
    old.swap(calls_);
}

// Counts references, not distinct objects: one object returned to C++ twice counts as 2 until a
// handle is released.
size_t HeadlessJavaRuntime::LiveObjectCount() const {
    std::lock_guard lock(mutex_);
    return references_.size();
}

}  // namespace Norq::Platform
