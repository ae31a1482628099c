#include "ui/gui_base.h"

#include "platform/core/format.h"
#include "platform/core/type_builder.h"

NORQ_TYPE(Norq::Game::AGuiBase) {}
NORQ_TYPE(Norq::Game::UIRenameAttribute) {
    b.Base<System::Attribute>().Ctor<std::string>({System::Param("name")});
}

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
    return System::ToText(static_cast<int32_t>(type));
}

AGuiBase::AGuiBase() = default;
AGuiBase::~AGuiBase() = default;

ValueTask<> AGuiBase::OpenUI() { return ValueTask<>::CompletedTask(); }
void AGuiBase::CloseUI() {}

UIRenameAttribute::UIRenameAttribute(std::string name) : NewName(std::move(name)) {}
UIRenameAttribute::~UIRenameAttribute() = default;

}  // namespace Norq::Game
