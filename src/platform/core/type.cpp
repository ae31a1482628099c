/*
 * Keeps the run-time type records and answers questions about them: assignability, constructors,
 * methods, marks, and closing generics or making arrays. A record is allocated, filled in by an
 * optional builder, completed by FinishRecord and then entered in the shared registry, either
 * through Publish or in the tables for constructed and array types. Those tables hold one record
 * per combination, so comparing pointers compares types. The registry's mutex is not recursive, so
 * records are built with it released, and the tables are checked again before a new one goes in.
 */
#include "platform/core/type.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "platform/core/assembly.h"
#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/system.h"
#include "platform/core/text.h"
#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"

namespace System {

// Private access for the registry below.
class TypeAccess {
public:
    // The constructor is reached through here, so a new record starts with just its hash and must
    // still be filled in and finished.
    static Type* New() { return new Type(); }
    // Records are handed out as const but are created non-const by New, so writing through this
    // cast is well defined.
    static Type& Of(const Type* t) { return const_cast<Type&>(*t); }
    static void SetZero(const Type* t, ObjectPtr (*zero)()) { Of(t).zero_ = zero; }
    static void FinishRecord(Type* t, bool defaultBase = true);
    static const Type* MakeBuiltin(const char* name, TypeKind kind, const Type* base, bool primitive,
                                   bool isAbstract = false);
    static const Type* Register(const char* cppName, const std::type_info& cpp, detail::TypeShape shape,
                                detail::BuildTrampoline build);
    static const Type* RegisterDefinition(const char* cppName, detail::BuildTrampoline build);
    static const Type* Intern(const Type* definition, const std::vector<const Type*>& arguments,
                              const std::type_info* cpp, detail::BuildTrampoline build);
};

namespace {

// The mutex guards the maps. nextId is atomic instead, because records are constructed without the
// lock held. byName keeps a list per name, as different assemblies may each have a type of that
// name, and several C++ types may lead to one record in byCpp.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::type_index, const Type*> byCpp;
    std::unordered_map<std::string, std::vector<const Type*>> byName;
    std::map<std::pair<const Type*, std::vector<const Type*>>, Type*> constructed;
    std::map<std::pair<const Type*, int>, const Type*> arrays;
    std::atomic<uint32_t> nextId{1};
};

// Never destroyed: records must outlive every static that points at them.
Registry& R() {
    static Registry* r = new Registry;
    return *r;
}

// Multiplying by an odd number modulo 2^32 maps different ids to different hashes until the
// counter wraps, and spreads neighbouring ids apart. Id 1 gives -1640531535.
int32_t NextHash() { return static_cast<int32_t>(R().nextId++ * 2654435761u); }

// The demangled text is allocated with malloc and must be freed here; free accepts the null of a
// failed call, in which case the mangled name is returned.
std::string Demangle(const std::type_info& info) {
    int status = 0;
    char* d = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : info.name();
    std::free(d);
    return out;
}

// "Norq::Game::LoaderHelper" -> ("Norq.Game", "LoaderHelper")
std::pair<std::string, std::string> SplitCppName(std::string_view cpp) {
    while (cpp.starts_with("::")) cpp.remove_prefix(2);
    auto pos = cpp.rfind("::");
    if (pos == std::string_view::npos) return {std::string(), std::string(cpp)};
    return {Text::ReplaceAll(cpp.substr(0, pos), "::", "."), std::string(cpp.substr(pos + 2))};
}

// Ignores null and keeps the order of first appearance.
void AddUnique(std::vector<const Type*>& list, const Type* t) {
    if (t && std::find(list.begin(), list.end(), t) == list.end()) list.push_back(t);
}

// A null entry adds an empty name but keeps its separator, so positions stay readable.
std::string JoinFullNames(const std::vector<const Type*>& types, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < types.size(); ++i) {
        if (i) out += sep;
        out += types[i] ? types[i]->FullName() : std::string();
    }
    return out;
}

// Needs the full name and the assembly to be set already, as both decide whether the type is a
// duplicate. The same name in another assembly is accepted; within one assembly the first record
// stays listed and a later one is only logged. Logging and AddType run after the lock is released,
// so neither is called with the registry locked.
void Publish(Type* t, const std::type_info* cpp) {
    Reflection::Assembly* assembly = t->Assembly();
    bool listed = true;
    {
        auto& r = R();
        std::lock_guard lock(r.mutex);
        // emplace leaves an existing entry alone, so the first record mapped to a C++ type keeps
        // it.
        if (cpp) r.byCpp.emplace(std::type_index(*cpp), t);
        auto& named = r.byName[t->FullName()];
        for (const Type* other : named) {
            if (other->Assembly() == assembly) {
                listed = false;
                break;
            }
        }
        if (listed) named.push_back(t);
    }
    if (!listed) {
        Norq::Platform::EngineLog::LogError("duplicate type registration: " + t->FullName());
        return;
    }
    if (assembly) assembly->AddType(t);
}

}  // namespace

// ---- the record under construction ----

namespace detail {

void TypeRecordBuilder::SetNames(std::string ns, std::string name) {
    t_->namespace_ = std::move(ns);
    t_->name_ = std::move(name);
}
void TypeRecordBuilder::SetDeclaringType(const Type* outer) { t_->declaringType_ = outer; }
void TypeRecordBuilder::SetBase(const Type* base) { t_->baseType_ = base; }
void TypeRecordBuilder::AddInterface(const Type* iface) { AddUnique(t_->interfaces_, iface); }
void TypeRecordBuilder::SetKind(TypeKind kind) { t_->kind_ = kind; }
void TypeRecordBuilder::SetAbstract(bool v) { t_->abstract_ = v; }
void TypeRecordBuilder::SetSealed(bool v) { t_->sealed_ = v; }
void TypeRecordBuilder::SetEnumUnderlying(const Type* t) { t_->enumUnderlying_ = t; }
// The constructor object is tied to the record under construction. GetConstructor sees it only
// after FinishRecord has rebuilt the view list.
void TypeRecordBuilder::AddConstructor(std::vector<ParameterInfo> parameters, ConstructorInfo::Invoker invoker) {
    t_->constructors_.push_back(std::make_unique<ConstructorInfo>(t_, std::move(parameters), std::move(invoker)));
}
void TypeRecordBuilder::AddMark(ObjectPtr mark) {
    if (mark) t_->marks_.push_back(std::move(mark));
}
void TypeRecordBuilder::SetStaticInit(std::function<void()> init) { t_->staticInit_ = std::move(init); }
void TypeRecordBuilder::AddMethod(std::string name, BindingFlags flags, std::vector<ParameterInfo> parameters,
                                  MethodInfo::Invoker invoker) {
    t_->methods_.push_back(
        std::make_unique<MethodInfo>(t_, std::move(name), flags, std::move(parameters), std::move(invoker)));
}
// The position is the number of parameters added so far, so the first gets 0 and the order of
// calls matters. Adding one also turns the owner into a generic definition. The parameter's record
// is marked built at once and is not published, so looking up a type by name does not find it.
void TypeRecordBuilder::AddGenericParameter(std::string name, GenericParameterAttributes attributes,
                                            std::vector<const Type*> constraints, int32_t memberAccess) {
    Type* p = TypeAccess::New();
    p->name_ = std::move(name);
    p->kind_ = TypeKind::GenericParameter;
    p->declaringType_ = t_;
    p->genericPosition_ = static_cast<int>(t_->genericArguments_.size());
    p->genericAttributes_ = attributes;
    p->genericConstraints_ = std::move(constraints);
    p->memberAccess_ = memberAccess;
    // Copied now, so the owner's assembly has to be set before its builder runs.
    p->assembly_ = t_->assembly_;
    p->built_ = true;
    t_->genericArguments_.push_back(p);
    t_->isDefinition_ = true;
}

}  // namespace detail

// ---- Type ----

Type::Type() : hash_(NextHash()) {}

// The record for Type is therefore its own type.
const Type* Type::GetType() const { return TypeOf<Type>(); }

// True while anything inside is still open: a definition, a parameter, an array of such a type, or
// a constructed type with such an argument at any depth.
bool Type::ContainsGenericParameters() const {
    if (IsGenericParameter() || isDefinition_) return true;
    if (elementType_ && elementType_->ContainsGenericParameters()) return true;
    for (const Type* a : genericArguments_) {
        if (a->ContainsGenericParameters()) return true;
    }
    return false;
}

// A definition returns itself, so callers may pass either form; other types throw.
const Type* Type::GetGenericTypeDefinition() const {
    if (isDefinition_) return this;
    if (genericDefinition_) return genericDefinition_;
    throw InvalidOperationException("This operation is only valid on generic types.");
}

// Checks the arity and then each argument against its parameter's constraints before asking for
// the record, so a bad combination leaves nothing in the registry.
const Type* Type::MakeGenericType(const std::vector<const Type*>& arguments) const {
    if (!isDefinition_) {
        throw InvalidOperationException(fullName_ +
                                        " is not a GenericTypeDefinition. MakeGenericType may only be called on a "
                                        "type for which Type.IsGenericTypeDefinition is true.");
    }
    if (arguments.size() != genericArguments_.size()) {
        throw ArgumentException(
            "The number of generic arguments provided doesn't equal the arity of the generic type definition.",
            "instantiation");
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        const Type* arg = arguments[i];
        if (!arg) throw ArgumentNullException();
        const Type* p = genericArguments_[i];
        auto attrs = p->genericAttributes_;
        bool ok = true;
        if (HasFlag(attrs, GenericParameterAttributes::ReferenceTypeConstraint) && arg->IsValueType()) ok = false;
        // A Nullable is itself a value type, hence the second test: it makes a Nullable of a
        // Nullable fail.
        if (HasFlag(attrs, GenericParameterAttributes::NotNullableValueTypeConstraint) &&
            (!arg->IsValueType() || arg->IsNullable()))
            ok = false;
        // Value types pass without a look at their constructors, since they can be default-made
        // without a recorded one. Other types must be concrete and have a constructor without
        // parameters.
        if (HasFlag(attrs, GenericParameterAttributes::DefaultConstructorConstraint) && !arg->IsValueType() &&
            (arg->IsAbstract() || arg->GetConstructor({}) == nullptr))
            ok = false;
        // A null constraint is skipped; all the others must accept the argument.
        for (const Type* c : p->genericConstraints_) {
            if (c && !c->IsAssignableFrom(arg)) ok = false;
        }
        if (!ok) {
            // Builds the parameter list for the message, such as "T" or "TKey,TValue".
            std::string params;
            for (size_t k = 0; k < genericArguments_.size(); ++k) {
                if (k) params += ",";
                params += genericArguments_[k]->Name();
            }
            throw ArgumentException(Format("GenericArguments[{0}], '{1}', on '{2}[{3}]' violates the constraint of "
                                           "type '{4}'.",
                                           static_cast<int32_t>(i), arg->FullName(), fullName_, params, p->Name()),
                                    p->Name());
        }
    }
    // No C++ type and no builder are passed, so a record made here stays unbuilt until a C++
    // instantiation of the same combination fills it in.
    return detail::InternConstructed(this, arguments, nullptr, nullptr);
}

// Returns the one record for this element type and rank, making it on first request. Ranks below 1
// throw.
const Type* Type::MakeArrayType(int rank) const {
    if (rank < 1) throw IndexOutOfRangeException();
    auto& r = R();
    {
        std::lock_guard lock(r.mutex);
        auto it = r.arrays.find({this, rank});
        if (it != r.arrays.end()) return it->second;
    }
    // Built with the lock released: EnumerableOf below reaches Intern, which takes the same mutex
    // and would deadlock.
    Type* a = TypeAccess::New();
    // Rank 3 starts as four commas and ends as "[,,]"; rank 1 starts as two and ends as "[]".
    std::string suffix(static_cast<size_t>(rank) + 1, ',');  // "[,,]"
    suffix.front() = '[';
    suffix.back() = ']';
    a->name_ = name_ + suffix;
    a->namespace_ = namespace_;
    // Set by hand, because FinishRecord does not derive names for arrays.
    a->fullName_ = fullName_ + suffix;
    a->kind_ = TypeKind::Array;
    a->sealed_ = true;
    a->elementType_ = this;
    a->rank_ = rank;
    a->baseType_ = Array::StaticType();
    a->assembly_ = assembly_;
    // Must come before FinishRecord, which copies it into the full interface list that
    // IsAssignableFrom searches.
    if (rank == 1) a->interfaces_.push_back(EnumerableOf(this));
    TypeAccess::FinishRecord(a);
    std::lock_guard lock(r.mutex);
    // Another thread may have entered the same array meanwhile. Its record then wins and this one,
    // which nobody else has seen, is deleted.
    auto [it, inserted] = r.arrays.emplace(std::make_pair(this, rank), a);
    if (!inserted) delete a;
    return it->second;
}

// The null test comes first, so asking a type that is not constructed does not touch the Nullable
// definition.
bool Type::IsNullable() const { return genericDefinition_ != nullptr && genericDefinition_ == NullableDefinition(); }

// Tells whether a value of type c fits a variable of this type. The cheap identity tests come
// first, then interfaces through the flattened list, then the base chain.
bool Type::IsAssignableFrom(const Type* c) const {
    if (!c) return false;
    if (c == this) return true;
    // Needed apart from the base walk, because interfaces get no default base and would not reach
    // Object.
    if (this == TypeOf<Object>()) return true;
    // A plain value fits its Nullable: Nullable of Int32 accepts Int32.
    if (IsNullable() && genericArguments_[0] == c) return true;
    if (IsInterface()) {
        for (const Type* i : c->allInterfaces_) {
            if (i == this) return true;
        }
        // IEnumerable<out T> is covariant over reference types.
        if (genericDefinition_ == EnumerableDefinition()) {
            // An array of String implements IEnumerable of String, so it fits IEnumerable of
            // Object, String being assignable to Object. An array of Int32 does not, because value
            // types are left out. The element test calls back into this method, so nested
            // sequences work too.
            const Type* t = genericArguments_[0];
            for (const Type* i : c->allInterfaces_) {
                if (i->genericDefinition_ == genericDefinition_) {
                    const Type* e = i->genericArguments_[0];
                    if (!e->IsValueType() && !t->IsValueType() && t->IsAssignableFrom(e)) return true;
                }
            }
        }
        return false;
    }
    for (const Type* b = c->baseType_; b; b = b->baseType_) {
        if (b == this) return true;
    }
    return false;
}

bool Type::IsInstanceOfType(const Object* o) const { return o != nullptr && IsAssignableFrom(o->GetType()); }

// Strict and limited to the base chain: a type is not a subclass of itself, and interfaces it
// implements do not count.
bool Type::IsSubclassOf(const Type* c) const {
    if (!c || c == this) return false;
    for (const Type* b = baseType_; b; b = b->baseType_) {
        if (b == c) return true;
    }
    return false;
}

// Parameter types must match exactly by pointer and in order, with no conversion to a base. An
// empty list finds the constructor without parameters; null means there is none.
const ConstructorInfo* Type::GetConstructor(const std::vector<const Type*>& parameterTypes) const {
    for (const ConstructorInfo* c : constructorViews_) {
        const auto& ps = c->GetParameters();
        if (ps.size() != parameterTypes.size()) continue;
        bool same = true;
        for (size_t i = 0; i < ps.size() && same; ++i) same = ps[i].ParameterType == parameterTypes[i];
        if (same) return c;
    }
    return nullptr;
}

// Returns null rather than throwing when the type is abstract or has no constructor without
// parameters, so callers have to test the result.
ObjectPtr Type::CreateInstance() const {
    if (abstract_) return nullptr;
    const ConstructorInfo* c = GetConstructor({});
    return c ? c->Invoke({}) : nullptr;
}

// A null attributeType selects every mark. Otherwise marks of derived types match as well, in the
// order they were added.
std::vector<ObjectPtr> Type::GetCustomAttributes(const Type* attributeType) const {
    std::vector<ObjectPtr> out;
    for (const auto& m : marks_) {
        if (!attributeType || attributeType->IsInstanceOfType(m.get())) out.push_back(m);
    }
    return out;
}

// Stops at the first match. Unlike GetCustomAttributes, it needs a type that is not null.
bool Type::IsDefined(const Type* attributeType) const {
    for (const auto& m : marks_) {
        if (attributeType->IsInstanceOfType(m.get())) return true;
    }
    return false;
}

// Looks only at methods recorded on this type, not on its bases. The flags must name both the
// access and the kind: Public alone finds nothing, Public with Static finds public static methods.
// A second match throws, so overloads cannot be told apart by name here.
const MethodInfo* Type::GetMethod(std::string_view name, BindingFlags flags) const {
    const MethodInfo* found = nullptr;
    for (const auto& m : methods_) {
        if (m->Name() != name) continue;
        bool access = m->IsPublic() ? HasFlag(flags, BindingFlags::Public) : HasFlag(flags, BindingFlags::NonPublic);
        bool kind = m->IsStatic() ? HasFlag(flags, BindingFlags::Static) : HasFlag(flags, BindingFlags::Instance);
        if (!access || !kind) continue;
        if (found) throw AmbiguousMatchException("Ambiguous match found.");
        found = m.get();
    }
    return found;
}

void Type::RunClassConstructor() const {
    // call_once makes concurrent callers wait for the running initialiser. If it throws, the
    // exception reaches the caller and the next call tries again.
    if (staticInit_) std::call_once(staticOnce_, staticInit_);
}

const Type* Type::EnumerableOf(const Type* item) { return EnumerableDefinition()->MakeGenericType({item}); }
const Type* Type::NullableOf(const Type* value) { return NullableDefinition()->MakeGenericType({value}); }

// Finds only published records. Array and constructed types are kept in their own tables, so their
// full names give null. When several assemblies have the name, the one registered first is
// returned.
const Type* Type::GetType(std::string_view fullName) {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(std::string(fullName));
    if (it == r.byName.end() || it->second.empty()) return nullptr;
    return it->second.front();
}

// ---- constructors and methods ----

ConstructorInfo::ConstructorInfo(const Type* declaringType, std::vector<ParameterInfo> parameters, Invoker invoker)
    : declaringType_(declaringType), parameters_(std::move(parameters)), invoker_(std::move(invoker)) {}

ObjectPtr ConstructorInfo::Invoke(const ArgumentList& arguments) const {
    // Only the number of arguments is checked here; their types are left to the invoker.
    if (arguments.size() != parameters_.size()) throw ArgumentException("Parameter count mismatch.");
    return invoker_(arguments);
}

std::string ConstructorInfo::ToString() const {
    std::string out = "Void .ctor(";
    for (size_t i = 0; i < parameters_.size(); ++i) {
        if (i) out += ", ";
        out += parameters_[i].ParameterType ? parameters_[i].ParameterType->FullName() : std::string();
    }
    return out + ")";
}

MethodInfo::MethodInfo(const Type* declaringType, std::string name, BindingFlags flags,
                       std::vector<ParameterInfo> parameters, Invoker invoker)
    : declaringType_(declaringType),
      name_(std::move(name)),
      flags_(flags),
      parameters_(std::move(parameters)),
      invoker_(std::move(invoker)) {}

// The target is ignored by this check for static methods, which may be called with null; an
// instance method needs one.
ObjectPtr MethodInfo::Invoke(const ObjectPtr& target, const ArgumentList& arguments) const {
    if (arguments.size() != parameters_.size()) throw ArgumentException("Parameter count mismatch.");
    if (!IsStatic() && !target) throw NullReferenceException();
    return invoker_(target, arguments);
}

// ---- registration ----

// Completes the full name, the default base and the interface closure.
void TypeAccess::FinishRecord(Type* t, bool defaultBase) {
    auto& x = *t;
    // Constructed types, arrays and generic parameters get their names elsewhere. For a nested
    // type the namespace split from its C++ name is wrong and is replaced by the outer type's:
    // System::Array::Item starts with namespace "System.Array" and ends as "System.Array+Item" in
    // "System".
    if (x.genericDefinition_ == nullptr && x.kind_ != TypeKind::Array && x.kind_ != TypeKind::GenericParameter) {
        if (x.declaringType_) {
            x.namespace_ = x.declaringType_->Namespace();
            x.fullName_ = x.declaringType_->FullName() + "+" + x.name_;
        } else {
            x.fullName_ = x.namespace_.empty() ? x.name_ : x.namespace_ + "." + x.name_;
        }
    }
    // Interfaces fall to the default case and stay without a base. Built-in records turn this step
    // off and name their base themselves; otherwise making the Object record would ask for Object
    // while it is still being initialised.
    if (!x.baseType_ && defaultBase) {
        switch (x.kind_) {
            case TypeKind::Class:
                x.baseType_ = TypeOf<Object>();
                break;
            case TypeKind::ValueType:
                x.baseType_ = Types::ValueType();
                break;
            case TypeKind::Enum:
                x.baseType_ = Types::Enum();
                break;
            default:
                break;
        }
    }
    // Only the finished lists of the interfaces and the base are copied, so those types must be
    // completed before this one. Direct interfaces come first, the base's last, and duplicates are
    // dropped.
    std::vector<const Type*> all;
    for (const Type* i : x.interfaces_) {
        AddUnique(all, i);
        for (const Type* j : i->GetInterfaces()) AddUnique(all, j);
    }
    if (x.baseType_) {
        for (const Type* j : x.baseType_->GetInterfaces()) AddUnique(all, j);
    }
    x.allInterfaces_ = std::move(all);
    // Rebuilt from scratch, so finishing a record twice does not list a constructor twice.
    x.constructorViews_.clear();
    for (const auto& c : x.constructors_) x.constructorViews_.push_back(c.get());
    x.built_ = true;
}

// Makes and publishes a record in System under the host assembly. It does not check for an earlier
// one, so callers keep the result in a static local, and it maps no C++ type, which is left to
// MapCpp.
const Type* TypeAccess::MakeBuiltin(const char* name, TypeKind kind, const Type* base, bool primitive,
                                    bool isAbstract) {
    Type* t = TypeAccess::New();
    detail::TypeRecordBuilder b(t);
    b.SetNames("System", name);
    b.SetKind(kind);
    b.SetBase(base);
    b.SetAbstract(isAbstract);
    // Concrete value types are sealed here; a sealed class has to be marked by the caller.
    b.SetSealed(kind == TypeKind::ValueType && !isAbstract);
    TypeAccess::Of(t).primitive_ = primitive;
    TypeAccess::Of(t).assembly_ = Reflection::Assembly::Host();
    FinishRecord(t, /*defaultBase=*/false);
    Publish(t, nullptr);
    return t;
}

namespace {

void MapCpp(const std::type_info& info, const Type* t) {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    r.byCpp.emplace(std::type_index(info), t);
}

template <class T>
ObjectPtr ZeroOf() {
    return Box(T{});
}

// Makes a primitive value type with a function for its boxed zero, then points every listed C++
// type at the same record.
const Type* Value(const char* name, ObjectPtr (*zero)(), std::initializer_list<const std::type_info*> cpp) {
    const Type* t = TypeAccess::MakeBuiltin(name, TypeKind::ValueType, Types::ValueType(), true);
    TypeAccess::SetZero(t, zero);
    for (const auto* info : cpp) MapCpp(*info, t);
    return t;
}

}  // namespace

// The shape fills in what is known from the C++ type first, so the builder, which runs afterwards,
// can add to it or replace it. Finishing has to follow the builder, as names, base and interfaces
// depend on what it set.
const Type* TypeAccess::Register(const char* cppName, const std::type_info& cpp, detail::TypeShape shape,
                                 detail::BuildTrampoline build) {
    Type* t = TypeAccess::New();
    auto& x = *t;
    auto [ns, name] = SplitCppName(cppName);
    x.namespace_ = std::move(ns);
    x.name_ = std::move(name);
    x.kind_ = shape.kind;
    x.abstract_ = shape.isAbstract;
    x.sealed_ = shape.isSealed;
    x.enumUnderlying_ = shape.enumUnderlying;
    x.zero_ = shape.zero;
    x.assembly_ = Reflection::Assembly::Current();
    detail::TypeRecordBuilder b(t);
    if (build) build(b);
    FinishRecord(t);
    Publish(t, &cpp);
    return t;
}

const Type* TypeAccess::RegisterDefinition(const char* cppName, detail::BuildTrampoline build) {
    Type* t = TypeAccess::New();
    auto& x = *t;
    auto [ns, name] = SplitCppName(cppName);
    x.namespace_ = std::move(ns);
    x.name_ = std::move(name);
    x.assembly_ = Reflection::Assembly::Current();
    x.isDefinition_ = true;
    detail::TypeRecordBuilder b(t);
    if (build) build(b);
    // The suffix is the parameter count, known only once the builder has run, and it must be in
    // place before FinishRecord derives the full name: IEnumerable with one parameter becomes
    // "System.Collections.Generic.IEnumerable`1".
    x.name_ += '`';
    x.name_ += std::to_string(x.genericArguments_.size());
    FinishRecord(t);
    Publish(t, nullptr);
    return t;
}

// Returns the one record for a definition and its arguments. It may be asked by a run-time close,
// without a builder, or by a C++ instantiation with one, in either order and from several threads.
const Type* TypeAccess::Intern(const Type* definition, const std::vector<const Type*>& arguments,
                               const std::type_info* cpp, detail::BuildTrampoline build) {
    auto& r = R();
    auto key = std::make_pair(definition, arguments);
    {
        std::lock_guard lock(r.mutex);
        auto it = r.constructed.find(key);
        // An existing record will do unless the caller brings a builder and the record is not yet
        // built; then it goes on to fill it in.
        if (it != r.constructed.end() && (!build || it->second->built_)) {
            if (cpp) r.byCpp.emplace(std::type_index(*cpp), it->second);
            return it->second;
        }
    }
    // Build outside the lock: a builder interns the types it names.
    Type* fresh = TypeAccess::New();
    auto& x = *fresh;
    x.name_ = definition->Name();
    x.namespace_ = definition->Namespace();
    x.declaringType_ = definition->DeclaringType();
    // For example "System.Nullable`1[System.Int32]".
    x.fullName_ = definition->FullName() + "[" + JoinFullNames(arguments, ",") + "]";
    x.kind_ = definition->Kind();
    x.abstract_ = definition->IsAbstract();
    x.sealed_ = definition->IsSealed();
    x.genericDefinition_ = definition;
    x.genericArguments_ = arguments;
    x.marks_ = definition->GetCustomAttributes();
    x.assembly_ = definition->Assembly();
    // A base that still mentions the parameters cannot be taken over as it stands. Unless the
    // builder names one, FinishRecord then supplies the default for the kind.
    if (definition->BaseType() && !definition->BaseType()->ContainsGenericParameters()) {
        x.baseType_ = definition->BaseType();
    }
    bool built = build != nullptr;
    if (build) {
        detail::TypeRecordBuilder b(fresh);
        build(b);
    }
    FinishRecord(fresh);
    // FinishRecord has just set built_ to true. Without this line a record made without a builder
    // would look complete and a later C++ instantiation would not fill it in.
    x.built_ = built;

    std::lock_guard lock(r.mutex);
    // Looked up again, because another thread, or the builder itself, may have entered the same
    // combination while the lock was released.
    auto it = r.constructed.find(key);
    if (it == r.constructed.end()) {
        r.constructed.emplace(key, fresh);
        if (cpp) r.byCpp.emplace(std::type_index(*cpp), fresh);
        return fresh;
    }
    // The record already in the table stays, whatever happens next, since other code may hold
    // pointers to it.
    Type* existing = it->second;
    if (!existing->built_ && built) {
        // Named by a run-time close first; the C++ instantiation fills it in.
        auto& e = *existing;
        e.baseType_ = x.baseType_;
        e.interfaces_ = x.interfaces_;
        e.allInterfaces_ = x.allInterfaces_;
        e.marks_ = x.marks_;
        // Constructors are made anew rather than moved, because each one holds its declaring type,
        // which must be the surviving record. The new ones pass their arguments on to the
        // originals.
        for (const auto& c : x.constructors_) {
            const ConstructorInfo* inner = c.get();
            e.constructors_.push_back(std::make_unique<ConstructorInfo>(
                existing, inner->GetParameters(), [inner](const ArgumentList& a) { return inner->Invoke(a); }));
        }
        e.constructorViews_.clear();
        for (const auto& c : e.constructors_) e.constructorViews_.push_back(c.get());
        e.built_ = true;
        // `fresh` stays alive: the new constructors call through its invokers.
    } else {
        // Nothing refers to the new record on this path, so it can go.
        delete fresh;
    }
    if (cpp) r.byCpp.emplace(std::type_index(*cpp), existing);
    return existing;
}

namespace detail {

const Type* RegisterTypeRecord(const char* cppName, const std::type_info& cpp, TypeShape shape, BuildTrampoline build) {
    return TypeAccess::Register(cppName, cpp, shape, build);
}
const Type* RegisterGenericDefinition(const char* cppName, BuildTrampoline build) {
    return TypeAccess::RegisterDefinition(cppName, build);
}
const Type* InternConstructed(const Type* definition, const std::vector<const Type*>& arguments,
                              const std::type_info* cpp, BuildTrampoline build) {
    return TypeAccess::Intern(definition, arguments, cpp, build);
}

// Returns null for an unknown type, for callers that can do without a record; LookupCppType throws
// instead and names the type.
const Type* FindCppType(const std::type_info& info) {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    auto it = r.byCpp.find(std::type_index(info));
    return it == r.byCpp.end() ? nullptr : it->second;
}

const Type* LookupCppType(const std::type_info& info) {
    if (const Type* t = FindCppType(info)) return t;
    throw InvalidOperationException("Type not registered: " + Demangle(info));
}

}  // namespace detail

// ---- built-in records ----

#define NORQ_VALUE_TRAIT(T, Name, ...)                                 \
    const Type* TypeTraits<T>::Get() {                                 \
        static const Type* const t =                                   \
            Value(Name, &ZeroOf<T>, {__VA_ARGS__});                    \
        return t;                                                      \
    }

// The root of the base chains, so its base is null. The static local makes the record on first use
// and only once, even with several threads.
const Type* TypeTraits<Object>::Get() {
    static const Type* const t = [] {
        const Type* o = TypeAccess::MakeBuiltin("Object", TypeKind::Class, nullptr, false);
        MapCpp(typeid(Object), o);
        return o;
    }();
    return t;
}
// Not primitive, without a zero, and not mapped from a C++ type, so FindCppType does not find it
// through this record.
const Type* TypeTraits<void>::Get() {
    static const Type* const t = TypeAccess::MakeBuiltin("Void", TypeKind::ValueType, Types::ValueType(), false);
    return t;
}
NORQ_VALUE_TRAIT(bool, "Boolean", &typeid(bool))
NORQ_VALUE_TRAIT(uint8_t, "Byte", &typeid(uint8_t))
NORQ_VALUE_TRAIT(int8_t, "SByte", &typeid(int8_t))
NORQ_VALUE_TRAIT(char16_t, "Char", &typeid(char16_t))
NORQ_VALUE_TRAIT(double, "Double", &typeid(double))
NORQ_VALUE_TRAIT(float, "Single", &typeid(float))
NORQ_VALUE_TRAIT(int16_t, "Int16", &typeid(int16_t))
NORQ_VALUE_TRAIT(uint16_t, "UInt16", &typeid(uint16_t))
NORQ_VALUE_TRAIT(int32_t, "Int32", &typeid(int32_t))
NORQ_VALUE_TRAIT(uint32_t, "UInt32", &typeid(uint32_t))
NORQ_VALUE_TRAIT(long, "Int64", &typeid(long), &typeid(long long))
NORQ_VALUE_TRAIT(unsigned long, "UInt64", &typeid(unsigned long), &typeid(unsigned long long))
#undef NORQ_VALUE_TRAIT
const Type* TypeTraits<long long>::Get() { return TypeTraits<long>::Get(); }
// C++ treats this as a type distinct from unsigned long, though both stand for UInt64. Returning
// the same record keeps pointer comparison valid between them.
const Type* TypeTraits<unsigned long long>::Get() { return TypeTraits<unsigned long>::Get(); }
const Type* TypeTraits<std::string>::Get() {
    static const Type* const t = [] {
        const Type* s = TypeAccess::MakeBuiltin("String", TypeKind::Class, TypeOf<Object>(), false);
        // Sealed afterwards, as MakeBuiltin seals value types only.
        detail::TypeRecordBuilder(&TypeAccess::Of(s)).SetSealed(true);
        MapCpp(typeid(std::string), s);
        return s;
    }();
    return t;
}
const Type* TypeTraits<Type>::Get() {
    static const Type* const t = [] {
        const Type* s = TypeAccess::MakeBuiltin("Type", TypeKind::Class, TypeOf<Object>(), false, true);
        MapCpp(typeid(Type), s);
        return s;
    }();
    return t;
}

namespace Types {
// ValueType and Enum are abstract classes themselves, as in C#; only the types below them are
// values.
const Type* ValueType() {
    static const Type* const t = TypeAccess::MakeBuiltin("ValueType", TypeKind::Class, TypeOf<Object>(), false, true);
    return t;
}
const Type* Enum() {
    static const Type* const t = TypeAccess::MakeBuiltin("Enum", TypeKind::Class, ValueType(), false, true);
    return t;
}
const Type* Decimal() {
    static const Type* const t = TypeAccess::MakeBuiltin("Decimal", TypeKind::ValueType, ValueType(), false);
    return t;
}
}  // namespace Types

// IsAssignableFrom compares with this definition to apply covariance, and one-dimensional arrays
// implement it closed over their element type.
NORQ_GENERIC_DEFINITION(Type::EnumerableDefinition, "System::Collections::Generic::IEnumerable") {
    b.Interface().GenericParam("T");
}

NORQ_GENERIC_DEFINITION(Type::NullableDefinition, "System::Nullable") {
    // The constraint is what makes MakeGenericType refuse reference types and other Nullables as
    // the argument.
    b.ValueType().GenericParam("T", GenericParameterAttributes::NotNullableValueTypeConstraint);
}

NORQ_TYPE(System::Array) {}

NORQ_TYPE(System::IDisposable) {}
NORQ_TYPE(System::Attribute) {}

// ---- arrays ----

Array::Array(const Type* elementType, std::vector<ObjectPtr> items)
    : elementType_(elementType), items_(std::move(items)) {}

// Derived from the element type, not stored, and always of rank 1. Arrays with the same element
// type therefore share one type record.
const Type* Array::GetType() const { return elementType_->MakeArrayType(); }

const ObjectPtr& Array::operator[](size_t i) const {
    // The index is unsigned, so a negative number converted to it becomes huge and is caught by
    // this one test.
    if (i >= items_.size()) throw IndexOutOfRangeException();
    return items_[i];
}

namespace detail {
void ThrowInvalidCast() { throw InvalidCastException(); }
void ThrowNullReference() { throw NullReferenceException(); }
}  // namespace detail

}  // namespace System
