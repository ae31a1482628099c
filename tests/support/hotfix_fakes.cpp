/*
 * Registers the fakes with the type system under the interface or base class each stands in for.
 */
#include "support/hotfix_fakes.h"

NORQ_TYPE(Norq::Testing::FakeSceneManager) { b.Interfaces<Norq::Game::IGameSceneManager>(); }
NORQ_TYPE(Norq::Testing::RecordingSessionService) { b.Base<Main::Network::SessionService>(); }
NORQ_TYPE(Norq::Testing::HandOverUIManager) { b.Interfaces<Norq::Game::IUIManager>(); }
