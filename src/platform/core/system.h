#pragma once
// The small language-level interfaces and bases: disposal and marks.

#include "platform/core/object.h"

namespace System {

class IDisposable : public virtual Object {
    NORQ_INTERFACE(IDisposable)
public:
    virtual void Dispose() = 0;
};

// Base of marks (C# attributes) that type records carry.
class Attribute : public virtual Object {
    NORQ_OBJECT(Attribute)
public:
    Attribute() = default;
};

}  // namespace System
