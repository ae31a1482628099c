#pragma once
// Extension operations on the UI service.

#include <memory>

#include "platform/core/delegate.h"
#include "platform/core/type.h"
#include "toolbox/assets/loading_data.h"
#include "toolbox/task/value_task.h"
#include "ui/ui_manager.h"

namespace Norq::Game {

class ExtensionUIManager {
public:
    // Loads (when needed) and opens the loading panel of class `type` and completes
    // with its progress callback as it stands after the open, which holds the panel's
    // own OnLoading. The callback keeps the panel alive while it is held; closing the
    // panel later does not take OnLoading out of it. Empty when the panel's callback is
    // empty. A panel that is not a LoadingUI faults the task.
    static ValueTask<System::Action<LoadingData>> OpenLoadingUI(std::shared_ptr<IUIManager> self,
                                                                const System::Type* type);
};

}  // namespace Norq::Game
