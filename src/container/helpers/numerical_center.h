#pragma once
// What other code reaches of an entity's numeric attributes without knowing their
// component: the one change handler, (key, old slot, new slot, source).

#include <cstdint>

#include "platform/core/delegate.h"
#include "platform/core/object.h"

namespace Norq {

class INumericalCenter : public virtual System::Object {
    NORQ_INTERFACE(INumericalCenter)
public:
    using ValueChange = System::Action<int32_t, int64_t, int64_t, System::ObjectPtr>;
    virtual ValueChange OnNumericalValueChange() const = 0;
    virtual void SetOnNumericalValueChange(ValueChange value) = 0;
};

}  // namespace Norq
