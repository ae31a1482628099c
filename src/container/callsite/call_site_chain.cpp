/*
 * Keeps the entered service types in a hash map, which has no order of its own, so each entry
 * carries a number from which the error message rebuilds the path. Callers check a type first, add
 * it while its dependencies are resolved, and remove it afterwards.
 */
#include "container/callsite/call_site_chain.h"

#include <algorithm>
#include <vector>

#include "container/callsite/type_name_helper.h"
#include "container/registration/sr.h"
#include "platform/core/exceptions.h"

namespace Norq {

namespace {
std::string DisplayName(const System::Type* type) {
    return TypeNameHelper::GetTypeDisplayName(type, /*fullName=*/true, /*includeGenericParameterNames=*/false,
                                              /*includeGenericParameters=*/true, '+');
}
}  // namespace

void CallSiteChain::CheckCircularDependency(const System::Type* serviceType) const {
    if (_callSiteChain.count(serviceType)) {
        throw System::InvalidOperationException(CreateCircularDependencyExceptionMessage(serviceType));
    }
}

void CallSiteChain::Add(const System::Type* serviceType, const System::Type* implementationType) {
    // The number is the map's size before the insert: 0, 1, 2 for three new types. Entries must be
    // removed last first: after dropping 0 of these three, the next type would get 2 again.
    _callSiteChain.insert_or_assign(serviceType,
                                    ChainItemInfo{static_cast<int32_t>(_callSiteChain.size()), implementationType});
}

void CallSiteChain::Remove(const System::Type* serviceType) { _callSiteChain.erase(serviceType); }

std::string CallSiteChain::CreateCircularDependencyExceptionMessage(const System::Type* type) const {
    std::string message = SR::Format("CircularDependencyException", DisplayName(type));
    message += '\n';

    std::vector<std::pair<const System::Type*, ChainItemInfo>> entries(_callSiteChain.begin(), _callSiteChain.end());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.second.Order < b.second.Order; });
    for (const auto& [serviceType, info] : entries) {
        const System::Type* implementationType = info.ImplementationType;
        // An entry without an implementation, such as an enumerable's, shows the service name
        // alone.
        if (implementationType == nullptr || serviceType == implementationType) {
            message += DisplayName(serviceType);
        } else {
            message += DisplayName(serviceType);
            message += '(';
            message += DisplayName(implementationType);
            message += ')';
        }
        message += " -> ";
    }
    // Closes the path with the repeated type. The path starts at the first type entered, which
    // need not be the repeated one: X -> A -> B -> A.
    message += DisplayName(type);
    return message;
}

}  // namespace Norq
