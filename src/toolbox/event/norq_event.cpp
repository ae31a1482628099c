/*
 * Registers the event holders' type descriptions; the listener logic is all templates in the
 * header.
 */
#include "toolbox/event/norq_event.h"

namespace Norq::Game {

NORQ_TYPE(Norq::Game::IEventBase) {}
NORQ_GENERIC_DEFINITION(NorqEventDefinition, "Norq::Game::NorqEvent") {
    b.GenericParam("T");
}
NORQ_TYPE(Norq::Game::NorqEvent<void>) {
    b.Named("Norq.Game", "NorqEvent").Interfaces<IEventBase>().Ctor<>();
}

}  // namespace Norq::Game
