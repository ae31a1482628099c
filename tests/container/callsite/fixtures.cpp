/*
 * Gives the fixture classes their run-time descriptions: interfaces, constructors with their
 * parameters and, for generic definitions, type parameters and constraints. C++ cannot list a
 * class's constructors by itself, so an entry here has to match a constructor declared in
 * fixtures.h, and a change to one needs the same change in the other.
 */
#include "fixtures.h"

namespace Norq::Tests {

using System::GenericParameterAttributes;
using System::Param;
using System::ParamDefaultNull;

NORQ_TYPE(Norq::Tests::IA) {}
NORQ_TYPE(Norq::Tests::IB) {}
NORQ_TYPE(Norq::Tests::IC) {}
NORQ_TYPE(Norq::Tests::IX) {}
NORQ_TYPE(Norq::Tests::A) { b.Interfaces<IA>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::A2) { b.Interfaces<IA>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::B) { b.Interfaces<IB>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::C) { b.Interfaces<IC>().Ctor<>(); }
// With IA and IB both registered the longer constructor is chosen; stack_guard_test.cpp expects
// two parameters.
NORQ_TYPE(Norq::Tests::TwoCtors) {
    b.Ctor<std::shared_ptr<IA>>({Param("a")}).Ctor<std::shared_ptr<IA>, std::shared_ptr<IB>>({Param("a"), Param("b")});
}
NORQ_TYPE(Norq::Tests::Ambiguous) {
    b.Ctor<std::shared_ptr<IA>, std::shared_ptr<IB>>().Ctor<std::shared_ptr<IA>, std::shared_ptr<IC>>();
}
NORQ_TYPE(Norq::Tests::Fallback) {
    b.Ctor<std::shared_ptr<IA>, std::shared_ptr<IX>>().Ctor<std::shared_ptr<IC>>();
}
NORQ_TYPE(Norq::Tests::NeedsX) { b.Ctor<std::shared_ptr<IX>>(); }
NORQ_TYPE(Norq::Tests::NoneResolve) {
    b.Ctor<std::shared_ptr<IX>>().Ctor<std::shared_ptr<IX>, std::shared_ptr<IA>>();
}
// The empty record is the point: it offers no constructor to choose.
NORQ_TYPE(Norq::Tests::Hidden) {}
NORQ_TYPE(Norq::Tests::Defaults) {
    // The first three parameters have defaults, the int32_t one even a null, and become constants
    // in the visitor test. "all" has none and is resolved as a sequence of IA.
    b.Ctor<int32_t, std::shared_ptr<IX>, int32_t, std::vector<std::shared_ptr<IA>>>(
        {ParamDefaultNull("count"), ParamDefaultNull("x"), Param("five", int32_t{5}), Param("all")});
}
NORQ_TYPE(Norq::Tests::Disposable) { b.Interfaces<System::IDisposable>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::Cycle::IB) {}
NORQ_TYPE(Norq::Tests::Cycle::A) { b.Ctor<std::shared_ptr<Cycle::IB>>(); }
// Closes the loop: A needs Cycle::IB, which B implements, and B needs A.
NORQ_TYPE(Norq::Tests::Cycle::B) { b.Interfaces<Cycle::IB>().Ctor<std::shared_ptr<Cycle::A>>(); }
NORQ_TYPE(Norq::Tests::Outer) {}
NORQ_TYPE(Norq::Tests::Outer::Inner) { b.Nested<Outer>(); }

NORQ_GENERIC_DEFINITION(IRepoDefinition, "Norq::Tests::IRepo") { b.Interface().GenericParam("T"); }
NORQ_GENERIC_DEFINITION(RepoDefinition, "Norq::Tests::Repo") { b.GenericParam("T"); }
NORQ_GENERIC_DEFINITION(ClassRepoDefinition, "Norq::Tests::ClassRepo") {
    // The constraint exists only in this record; the C++ template accepts any T.
    b.GenericParam("T", GenericParameterAttributes::ReferenceTypeConstraint);
}
NORQ_GENERIC_DEFINITION(PairDefinition, "Norq::Tests::Pair") { b.GenericParam("T1").GenericParam("T2"); }
NORQ_GENERIC_DEFINITION(IAnnotatedDefinition, "Norq::Tests::IAnnotated") {
    b.Interface().GenericParam("T", GenericParameterAttributes::None, {}, 1);
}
NORQ_GENERIC_DEFINITION(WideAnnotatedDefinition, "Norq::Tests::WideAnnotated") {
    b.GenericParam("T", GenericParameterAttributes::None, {}, 3);
}
NORQ_GENERIC_DEFINITION(NewAnnotatedDefinition, "Norq::Tests::NewAnnotated") {
    // Differs from IAnnotated in that T must also satisfy new(), on top of the same member-access
    // requirement 1.
    b.GenericParam("T", GenericParameterAttributes::DefaultConstructorConstraint, {}, 1);
}
NORQ_GENERIC_DEFINITION(AbstractRepoDefinition, "Norq::Tests::AbstractRepo") { b.Abstract().GenericParam("T"); }

}  // namespace Norq::Tests
