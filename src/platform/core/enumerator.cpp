/*
 * Supplies the error that IteratorEnumerator::Reset raises, since a coroutine frame cannot be
 * rewound to its start.
 */
#include "platform/core/enumerator.h"

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

namespace System::Collections::detail {
void ThrowResetNotSupported() { throw NotSupportedException(); }
}  // namespace System::Collections::detail

NORQ_TYPE(System::Collections::IEnumerator) {}
