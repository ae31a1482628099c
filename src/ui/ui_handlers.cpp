/*
 * Registers the six layer handler classes with the type system and defines their constructors and
 * destructors.
 */
#include "ui/ui_handlers.h"

#include "platform/core/type_builder.h"
#include "ui/ui_manager.h"

// The constructor signature and the mark are what UIManager::DiscoverHandlers looks for: a type
// without UIHandlerAttribute, or without a constructor taking just the manager, is passed over
// with no error.
#define NORQ_UI_LAYER_HANDLER_TYPE(Name, Parent)                                                     \
    NORQ_TYPE(Norq::Game::Name) {                                                                  \
        b.Base<Norq::Game::Parent>()                                                                 \
            .Ctor<std::shared_ptr<Norq::Game::IUIManager>>({System::Param("uiManager")})           \
            .Mark<Norq::Game::UIHandlerAttribute>();                                               \
    }                                                                                              \
    namespace Norq::Game {                                                                         \
    Name::Name(std::shared_ptr<IUIManager> uiManager) : Parent(uiManager) {}                         \
    Name::~Name() = default;                                                                       \
    }

// The parent given here must be the one in the header's list, because the constructor hands the
// manager to it as its base class. WindowUiHandler is the one built on AStackModeUI.
NORQ_UI_LAYER_HANDLER_TYPE(MainUiHandler, AUITypeHandler)
NORQ_UI_LAYER_HANDLER_TYPE(PageUiHandler, AUITypeHandler)
NORQ_UI_LAYER_HANDLER_TYPE(WindowUiHandler, AStackModeUI)
NORQ_UI_LAYER_HANDLER_TYPE(FloatUiHandler, AUITypeHandler)
NORQ_UI_LAYER_HANDLER_TYPE(LadingUiHandler, AUITypeHandler)
NORQ_UI_LAYER_HANDLER_TYPE(ControllerHandler, AUITypeHandler)
