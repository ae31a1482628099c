/*
 * Declares the interfaces, classes and generic templates that the call-site tests register, with
 * two helpers that lead from a list of descriptors to a factory and from a factory to one call
 * site. The classes do almost nothing when run; what counts is which constructors and interfaces
 * they offer. Plain classes are described in fixtures.cpp, while Repo and ClassRepo describe each
 * closed type in NorqBuild and take their open definition from a function.
 */
#pragma once
// Services and classes the call-site tests register.

#include <memory>
#include <string>
#include <vector>

#include "container/callsite/call_site_factory.h"
#include "container/registration/service_collection.h"
#include "platform/core/system.h"
#include "platform/core/type_builder.h"

namespace Norq::Tests {

// Virtual inheritance keeps a single Object base in a class, however many of these interfaces it
// implements.
class IA : public virtual System::Object {
    NORQ_INTERFACE(IA)
};
class IB : public virtual System::Object {
    NORQ_INTERFACE(IB)
};
class IC : public virtual System::Object {
    NORQ_INTERFACE(IC)
};
class IX : public virtual System::Object {  // never registered
    NORQ_INTERFACE(IX)
};

class A : public IA {
    NORQ_OBJECT(A)
};
// Same shape as A, so two registrations for IA can be told apart by their class alone.
class A2 : public IA {
    NORQ_OBJECT(A2)
};
class B : public IB {
    NORQ_OBJECT(B)
};
class C : public IC {
    NORQ_OBJECT(C)
};

// Constructors (IA) and (IA, IB).
class TwoCtors : public virtual System::Object {
    NORQ_OBJECT(TwoCtors)
public:
    explicit TwoCtors(std::shared_ptr<IA>) {}
    TwoCtors(std::shared_ptr<IA>, std::shared_ptr<IB>) {}
};
// (IA, IB) and (IA, IC).
class Ambiguous : public virtual System::Object {
    NORQ_OBJECT(Ambiguous)
public:
    // Both constructors take two parameters and neither list contains the other, so neither length
    // nor containment can rank them when IA, IB and IC are all registered.
    Ambiguous(std::shared_ptr<IA>, std::shared_ptr<IB>) {}
    Ambiguous(std::shared_ptr<IA>, std::shared_ptr<IC>) {}
};
// (IA, IX) and (IC).
class Fallback : public virtual System::Object {
    NORQ_OBJECT(Fallback)
public:
    // Needs the unregistered IX without a default, which leaves the shorter constructor as the
    // only one that can be satisfied, given IC.
    Fallback(std::shared_ptr<IA>, std::shared_ptr<IX>) {}
    explicit Fallback(std::shared_ptr<IC>) {}
};
// (IX).
class NeedsX : public virtual System::Object {
    NORQ_OBJECT(NeedsX)
public:
    explicit NeedsX(std::shared_ptr<IX>) {}
};
// (IX) and (IX, IA).
class NoneResolve : public virtual System::Object {
    NORQ_OBJECT(NoneResolve)
public:
    explicit NoneResolve(std::shared_ptr<IX>) {}
    // Registering IA does not help, since both constructors need IX.
    NoneResolve(std::shared_ptr<IX>, std::shared_ptr<IA>) {}
};
// No public constructor.
class Hidden : public virtual System::Object {
    NORQ_OBJECT(Hidden)
};
// (int count = null, IX x = null, int five = 5, IEnumerable<IA> all).
class Defaults : public virtual System::Object {
    NORQ_OBJECT(Defaults)
public:
    // Parameters and members share names: in count(count) the outer name is the member and the
    // inner one the parameter. In an empty body added later, the bare names would still mean the
    // parameters, with x and all already moved from.
    Defaults(int32_t count, std::shared_ptr<IX> x, int32_t five, std::vector<std::shared_ptr<IA>> all)
        : count(count), x(std::move(x)), five(five), all(std::move(all)) {}
    int32_t count;
    std::shared_ptr<IX> x;
    int32_t five;
    std::vector<std::shared_ptr<IA>> all;
};
class Disposable : public System::IDisposable {
    NORQ_OBJECT(Disposable)
public:
    void Dispose() override {}
};

namespace Cycle {
// Hides the outer IB inside this namespace, so the unqualified IB in A and B below is this one.
class IB : public virtual System::Object {
    NORQ_INTERFACE(IB)
};
class A : public virtual System::Object {
    NORQ_OBJECT(A)
public:
    explicit A(std::shared_ptr<IB>) {}
};
class B : public IB {
    NORQ_OBJECT(B)
public:
    // Takes the class A, not an interface, so the circle runs A, Cycle::IB, B and back to A.
    explicit B(std::shared_ptr<A>) {}
};
}  // namespace Cycle

// Generic services.
template <class T>
class IRepo : public virtual System::Object {
    NORQ_GENERIC_OBJECT(IRepo)
};
template <class T>
class Repo : public IRepo<T> {
    NORQ_GENERIC_OBJECT(Repo)
public:
    // Describes one closed type at a time: Repo<A> lists IRepo<A> and a constructor without
    // parameters. The template keyword is needed because the type of b depends on T.
    static void NorqBuild(System::TypeBuilder<Repo>& b) { b.template Interfaces<IRepo<T>>().template Ctor<>(); }
};
// Closes over reference types only.
template <class T>
class ClassRepo : public IRepo<T> {
    NORQ_GENERIC_OBJECT(ClassRepo)
public:
    // States no constraint on T; that is in ClassRepoDefinition.
    static void NorqBuild(System::TypeBuilder<ClassRepo>& b) { b.template Interfaces<IRepo<T>>().template Ctor<>(); }
};
template <class T1, class T2>
class Pair : public virtual System::Object {
    NORQ_GENERIC_OBJECT(Pair)
};

const System::Type* IRepoDefinition();
const System::Type* RepoDefinition();
const System::Type* ClassRepoDefinition();
const System::Type* PairDefinition();
// Definitions without a C++ template: generic parameters with member-access
// requirements (1 = public parameterless constructor, 3 = public constructors).
const System::Type* IAnnotatedDefinition();      // T: 1
const System::Type* WideAnnotatedDefinition();   // T: 3
const System::Type* NewAnnotatedDefinition();    // T: 1, new()
const System::Type* AbstractRepoDefinition();    // abstract

class Outer : public virtual System::Object {
    NORQ_OBJECT(Outer)
public:
    class Inner : public virtual System::Object {
        NORQ_OBJECT(Inner)
    };
};

}  // namespace Norq::Tests

// These lines use fully qualified names outside the namespace and follow the templates and
// definition functions they join.
NORQ_GENERIC_TYPE(Norq::Tests::IRepo, Norq::Tests::IRepoDefinition)
NORQ_GENERIC_TYPE(Norq::Tests::Repo, Norq::Tests::RepoDefinition)
NORQ_GENERIC_TYPE(Norq::Tests::ClassRepo, Norq::Tests::ClassRepoDefinition)
NORQ_GENERIC_TYPE(Norq::Tests::Pair, Norq::Tests::PairDefinition)

namespace Norq::Tests {

// A factory built over the given registrations.
inline std::shared_ptr<CallSiteFactory> BuildFactory(const std::vector<ServiceDescriptor::Ptr>& descriptors) {
    ServiceCollection services;
    // Adds in the order given, so a test decides the registration order.
    for (const auto& d : descriptors) services.Add(d);
    return std::make_shared<CallSiteFactory>(services);
}

// Starts each request with an empty chain, so that cycle detection sees only types met during this
// call. A circular dependency leaves here as InvalidOperationException.
inline ServiceCallSitePtr CallSiteOf(CallSiteFactory& factory, const System::Type* type) {
    CallSiteChain chain;
    return factory.GetCallSite(type, chain);
}

}  // namespace Norq::Tests
