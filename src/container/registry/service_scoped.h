#pragma once
// Base of objects that own a scope of their own.

#include <memory>

#include "container/abstractions/service_provider.h"
#include "platform/core/system.h"

namespace Norq {

class AServiceScoped : public System::IDisposable {
    NORQ_OBJECT(AServiceScoped)
public:
    ~AServiceScoped() override;

    // The provider of the scope made by the constructor (the scope itself).
    const std::shared_ptr<IServiceProvider>& SelfServiceProvider() const { return selfServiceProvider_; }

    // Starts the scope's asynchronous disposal and returns without waiting for it.
    void Dispose() override;

    // The derived class's first step once its scope exists. C++ cannot reach an
    // override from a base constructor, so the derived constructor calls it first.
    virtual void InjectInstanceBefore() = 0;

protected:
    // Reads the ambient provider slot (null-reference error when it is empty), makes a
    // new scope from the slot's scope factory and puts the scope in the slot, so the
    // constructions that follow see it.
    AServiceScoped();

private:
    std::shared_ptr<IServiceScope> scope_;
    std::shared_ptr<IServiceProvider> selfServiceProvider_;
};

}  // namespace Norq
