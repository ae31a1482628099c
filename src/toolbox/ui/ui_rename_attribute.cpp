/*
 * Registers the renaming mark with its one constructor parameter, `name`, and stores the given
 * text in NewName unchanged.
 */
#include "toolbox/ui/ui_rename_attribute.h"

#include "platform/core/type_builder.h"

NORQ_TYPE(Norq::Game::UIRenameAttribute) {
    b.Base<System::Attribute>().Ctor<std::string>({System::Param("name")});
}

namespace Norq::Game {

UIRenameAttribute::UIRenameAttribute(std::string name) : NewName(std::move(name)) {}
UIRenameAttribute::~UIRenameAttribute() = default;

}  // namespace Norq::Game
