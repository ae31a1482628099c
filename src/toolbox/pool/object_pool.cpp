/*
 * Registers the pool types and builds the double-release error that all ObjectPool instantiations
 * share.
 */
#include "toolbox/pool/object_pool.h"

namespace Norq::Game {

NORQ_TYPE(Norq::Game::IPoolObjectDispose) {}
NORQ_TYPE(Norq::Game::IObjectPool) {}
NORQ_GENERIC_DEFINITION(ObjectPoolDefinition, "Norq::Game::ObjectPool") {
    b.GenericParam("T");
}

namespace detail {
// Put calls this before OnRecycle and before touching the stack, so a refused push leaves the pool
// unchanged.
void ThrowAlreadyReleased(const System::Object& obj) {
    throw System::InvalidOperationException(
        "Trying to release an object that has already been released to the pool. , object name " +
        obj.GetType()->FullName());
}
}  // namespace detail

}  // namespace Norq::Game
