#pragma once
// A shared instance of an observed type: the hook's answer when one is set, else the
// base provider's service of that type (empty for an unregistered type).

#include "platform/core/delegate.h"
#include "platform/core/type.h"

namespace Norq {

class GetObservationSingleInstance {
public:
    // Empty unless some code sets it; reset it to empty after tests.
    static System::Func<System::ObjectPtr, const System::Type*> OnGetInstance;

    static System::ObjectPtr GetSingleInstance(const System::Type* type);
};

}  // namespace Norq
