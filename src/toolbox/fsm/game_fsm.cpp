/*
 * Hands out state ids from one process-wide counter, which serves class ids and automatic ids
 * alike so that the two kinds do not overlap, and registers the type descriptions of the machine
 * and its interfaces.
 */
#include "toolbox/fsm/game_fsm.h"

#include <typeindex>
#include <unordered_map>

namespace Norq::Game {

namespace detail {
namespace {
struct FsmIds {
    int32_t counter = INT32_MIN;
    std::unordered_map<std::type_index, int32_t> byType;
};
FsmIds& Ids() {
    static FsmIds ids;
    return ids;
}
}  // namespace

int32_t FsmTypeId(const std::type_info& type) {
    FsmIds& ids = Ids();
    auto [it, added] = ids.byType.try_emplace(std::type_index(type), 0);
    // Incremented before use, so the first id is INT32_MIN + 1 = -2147483647. INT32_MIN itself is
    // not handed out first, as AddState reads it as a request for an automatic id.
    if (added) it->second = ++ids.counter;
    return it->second;
}

int32_t NextFsmId() { return ++Ids().counter; }

void ResetFsmTypeIds() {
    Ids().counter = INT32_MIN;
    Ids().byType.clear();
}

void ThrowNoCurrentState() { throw System::InvalidOperationException("The state machine has no state to start."); }
}  // namespace detail

NORQ_GENERIC_DEFINITION(IFsmStateDefinition, "Norq::Game::IFsmState") { b.Interface().GenericParam("T"); }
NORQ_GENERIC_DEFINITION(IFsmStateTransitionDefinition, "Norq::Game::IFsmStateTransition") {
    b.Interface().GenericParam("T");
}
NORQ_GENERIC_DEFINITION(IGameFsmHandleDefinition, "Norq::Game::IGameFsmHandle") { b.Interface().GenericParam("T"); }
NORQ_GENERIC_DEFINITION(GameFsmDefinition, "Norq::Game::GameFsm") { b.GenericParam("T"); }

}  // namespace Norq::Game

NORQ_TYPE(Norq::Game::IFsmStateUpdate) {}
NORQ_TYPE(Norq::Game::IFsmStateFixedUpdate) {}
