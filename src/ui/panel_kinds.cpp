/*
 * Registers the stacked, main and controller panel kinds with AGuiBase as their base, and defines
 * their constructors and destructors, which have no work of their own.
 */
#include "ui/panel_kinds.h"

#include "platform/core/type_builder.h"

NORQ_TYPE(Norq::Game::AStackUI) { b.Base<Norq::Game::AGuiBase>(); }
NORQ_TYPE(Norq::Game::MainUI) { b.Base<Norq::Game::AGuiBase>(); }
NORQ_TYPE(ControllerUI) { b.Base<Norq::Game::AGuiBase>(); }

namespace Norq::Game {
AStackUI::AStackUI() = default;
AStackUI::~AStackUI() = default;
MainUI::MainUI() = default;
MainUI::~MainUI() = default;
}  // namespace Norq::Game

ControllerUI::ControllerUI() = default;
ControllerUI::~ControllerUI() = default;
