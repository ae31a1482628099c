/*
 * Compares entry identities, numbers callables and raises the null-delegate error for the delegate
 * templates.
 */
#include "platform/core/delegate.h"

#include <atomic>

#include "platform/core/exceptions.h"

namespace System::detail {

bool DelegateIdentity::operator==(const DelegateIdentity& o) const {
    if (target != o.target || method != o.method) return false;
    if (methodType == o.methodType) return true;
    // One type may have several type_info objects, so differing addresses still need a comparison
    // by value.
    return methodType && o.methodType && *methodType == *o.methodType;
}

uint64_t NextCallableId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

void ThrowNullDelegate() { throw NullReferenceException(); }

}  // namespace System::detail
