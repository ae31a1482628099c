#pragma once
// What the registrars' factories and adapters share: the ambient provider slot set
// around exactly one construction and emptied on every way out, a throwing
// constructor included, so a failed construction cannot leak its provider into the
// next one.

#include <memory>

#include "container/abstractions/service_provider.h"
#include "container/registry/di_inject_helper.h"
#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"

namespace Norq::Generated {

class AmbientConstruction {
public:
    explicit AmbientConstruction(const std::shared_ptr<IServiceProvider>& provider) {
        DiInjectHelper::SetServiceContext(provider);
    }
    ~AmbientConstruction() { DiInjectHelper::SetServiceContext(nullptr); }
    AmbientConstruction(const AmbientConstruction&) = delete;
    AmbientConstruction& operator=(const AmbientConstruction&) = delete;
};

// The factory form: slot, parameterless constructor, slot emptied.
template <class T>
System::ObjectPtr Construct(const std::shared_ptr<IServiceProvider>& provider) {
    AmbientConstruction ambient(provider);
    return std::make_shared<T>();
}

// Argument `index` of an adapter as P: an empty argument stays empty, another kind is
// the invalid-cast error, a missing one the index error.
template <class P>
std::shared_ptr<P> AdapterArgument(const System::ArgumentList& arguments, size_t index) {
    if (index >= arguments.size()) throw System::IndexOutOfRangeException();
    const System::ObjectPtr& argument = arguments[index];
    if (!argument) return nullptr;
    return System::Unbox<std::shared_ptr<P>>(argument);
}

}  // namespace Norq::Generated
