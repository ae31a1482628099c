/*
 * Gives the fixture's component classes their type records, each with its base and a default
 * constructor; CompB's base is CompA.
 */
#include "world_fixture.h"

#include "platform/core/type_builder.h"

using Norq::Game::ComponentBase;
NORQ_TYPE(Norq::Tests::WorldTests::CompA) { b.Base<ComponentBase>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::WorldTests::CompB) { b.Base<Norq::Tests::WorldTests::CompA>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::WorldTests::CompC) { b.Base<ComponentBase>().Ctor<>(); }
NORQ_TYPE(Norq::Tests::WorldTests::CompD) { b.Base<ComponentBase>().Ctor<>(); }
