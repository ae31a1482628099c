#include "container/registration/throw_helper.h"

#include "platform/core/exceptions.h"

namespace Norq {

void ThrowHelper::ThrowObjectDisposedException() { throw System::NullReferenceException(); }
void ThrowHelper::ThrowArgumentNull() { throw System::ArgumentNullException(); }

}  // namespace Norq
