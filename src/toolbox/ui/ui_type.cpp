/*
 * Registers the layer enum and turns a layer into its name.
 */
#include "toolbox/ui/ui_type.h"

#include "platform/core/format.h"

NORQ_TYPE_EXTERN(Norq::Game::UIType) {}

namespace Norq::Game {

std::string ToText(UIType type) {
    switch (type) {
        case UIType::deflat: return "deflat";
        case UIType::MainUI: return "MainUI";
        case UIType::PageUI: return "PageUI";
        case UIType::WindowUI: return "WindowUI";
        case UIType::MessageUI: return "MessageUI";
        case UIType::FloatUI: return "FloatUI";
        case UIType::LoadingUI: return "LoadingUI";
        case UIType::ControllerUI: return "ControllerUI";
        case UIType::Guideline: return "Guideline";
    }
    // Reached by values that are no single layer: MainUI and PageUI combined are 4 + 8, which
    // gives the number 12 as text.
    return System::ToText(static_cast<int32_t>(type));
}

}  // namespace Norq::Game
