#pragma once
// The service types under construction in one top-level request, in the order they
// were entered: finds circular dependencies and names their path.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/core/type.h"

namespace Norq {

class CallSiteChain {
public:
    // Invalid-operation error "CircularDependencyException", a line break and the path
    // ("N.A -> N.IB(N.B) -> N.A") when the type is already in the chain.
    void CheckCircularDependency(const System::Type* serviceType) const;
    void Add(const System::Type* serviceType, const System::Type* implementationType = nullptr);
    void Remove(const System::Type* serviceType);

private:
    struct ChainItemInfo {
        int32_t Order;
        const System::Type* ImplementationType;
    };
    std::string CreateCircularDependencyExceptionMessage(const System::Type* type) const;

    std::unordered_map<const System::Type*, ChainItemInfo> _callSiteChain;
};

}  // namespace Norq
