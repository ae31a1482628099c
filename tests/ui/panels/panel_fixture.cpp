/*
 * Registers the panel types with a default constructor and the nearest registered base; the
 * Recording layer in between is passed over, so the base named is the game class or, once, another
 * test panel.
 */
#include "panel_fixture.h"

NORQ_TYPE(Norq::PanelTests::PagePanel) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }
NORQ_TYPE(Norq::PanelTests::LogicPanel) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }
NORQ_TYPE(Norq::PanelTests::DynamicPanel) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }
NORQ_TYPE(Norq::PanelTests::WindowPanel) { b.Base<Norq::Game::AStackUI>().Ctor<>(); }
NORQ_TYPE(Norq::PanelTests::TemplatelessWindow) { b.Base<Norq::PanelTests::WindowPanel>().Ctor<>(); }
NORQ_TYPE(Norq::PanelTests::ProgressPanel) { b.Base<Norq::Game::LoadingUI>().Ctor<>(); }
