#include "platform/core/task.h"

#include "platform/core/type_builder.h"

namespace System::Threading::Tasks::detail {

void StartWorker(std::function<void()> work) { std::thread(std::move(work)).detach(); }

}  // namespace System::Threading::Tasks::detail

NORQ_TYPE(System::IAsyncDisposable) {}
