#pragma once
// The UI service, IUIManager: declared in the toolbox (its asset and scene helpers use it),
// with the panel base it hands out.

#include "toolbox/ui/ui_manager.h"
#include "ui/gui_base.h"
