#pragma once
// The platform delay (C#'s Task.Delay): a task that completes on the main thread in
// the first frame at or after `milliseconds` of the host's monotonic clock, so under
// a VirtualFrameDriver it follows the virtual instant.

#include <cstdint>

#include "platform/core/task.h"

namespace Norq::Platform {

// 0: a completed task. Negative: argument-out-of-range.
System::Threading::Tasks::Task<> Delay(int32_t milliseconds);

}  // namespace Norq::Platform
