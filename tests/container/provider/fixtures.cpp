/*
 * Supplies the type records that let the container match the fixtures to their interfaces and
 * construct them, along with the counter that Foo's constructor raises.
 */
#include "fixtures.h"

#include "platform/core/type_builder.h"

namespace Norq::Tests {
std::atomic<int> FoosMade{0};
Foo::Foo() { ++FoosMade; }
}  // namespace Norq::Tests

using namespace Norq::Tests;

NORQ_TYPE(Norq::Tests::IFoo) {}
NORQ_TYPE(Norq::Tests::Foo) { b.Interfaces<IFoo>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::IBar) {}
// The recorded parameter is the interface, so making a Bar requires an IFoo to be resolved first.
NORQ_TYPE(Norq::Tests::Bar) { b.Interfaces<IBar>().Ctor<std::shared_ptr<IFoo>>({System::Param("foo")}); }
NORQ_TYPE(Norq::Tests::IMissing) {}
NORQ_TYPE(Norq::Tests::NeedsProvider) {
    b.Ctor<std::shared_ptr<Norq::IServiceProvider>>({System::Param("provider")});
}
NORQ_TYPE(Norq::Tests::Tracked) { b.Interfaces<System::IDisposable>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::AsyncOnly) { b.Interfaces<System::IAsyncDisposable>(); }
