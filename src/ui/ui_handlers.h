/*
 * Declares one handler class per UI layer, differing only in the parent class and in the UIType
 * value reported.
 */
#pragma once
// The layer handlers the UI manager finds by UIHandlerAttribute (the guide layer's is
// the tutorial guide's). MessageUI and deflat have none.

#include "ui/ui_type_handler.h"

namespace Norq::Game {

// Inside the class the method UIType hides the enum of the same name, so the enum is written with
// its full path.
#define NORQ_UI_LAYER_HANDLER(Name, Parent, Layer)                                                \
    class Name : public Parent {                                                                  \
        NORQ_OBJECT(Name)                                                                       \
    public:                                                                                     \
        explicit Name(std::shared_ptr<IUIManager> uiManager);                                   \
        ~Name() override;                                                                       \
        ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::Layer; }    \
    };

// The layer is the key under which the manager files a handler: a second marked class with the
// same layer makes DiscoverHandlers throw a duplicate-key error.
NORQ_UI_LAYER_HANDLER(MainUiHandler, AUITypeHandler, MainUI)
NORQ_UI_LAYER_HANDLER(PageUiHandler, AUITypeHandler, PageUI)
NORQ_UI_LAYER_HANDLER(WindowUiHandler, AStackModeUI, WindowUI)
NORQ_UI_LAYER_HANDLER(FloatUiHandler, AUITypeHandler, FloatUI)
NORQ_UI_LAYER_HANDLER(LadingUiHandler, AUITypeHandler, LoadingUI)
NORQ_UI_LAYER_HANDLER(ControllerHandler, AUITypeHandler, ControllerUI)

#undef NORQ_UI_LAYER_HANDLER

}  // namespace Norq::Game
