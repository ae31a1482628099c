/*
 * Forwards the engine's frame and physics callbacks to the static ticks of World, from a component
 * on one scene object that Init creates on demand.
 */
#include "toolbox/world/world_engine.h"

#include "platform/core/type_builder.h"
#include "platform/engine/scenes.h"
#include "toolbox/world/world.h"

NORQ_TYPE(Norq::Game::WorldEngine) { b.Base<MarletEngine::Component>().Ctor<>(); }

namespace Norq::Game {

namespace {
// The persistent object; weak, so a host reset (tests) lets Init make it again.
std::weak_ptr<MarletEngine::SceneObject>& EngineObject() {
    static std::weak_ptr<MarletEngine::SceneObject> object;
    return object;
}
}  // namespace

WorldEngine::WorldEngine() = default;
WorldEngine::~WorldEngine() = default;

void WorldEngine::Init() {
    if (MarletEngine::Alive(EngineObject().lock())) return;
    auto object = MarletEngine::SceneObject::Create("WorldEngine");
    // Stored before the component is added, so a nested Init call during AddComponent finds the
    // object alive and makes no second one.
    EngineObject() = object;
    object->AddComponent<WorldEngine>();
    MarletEngine::Scenes::KeepAcrossLoads(object);
}

void WorldEngine::FixedUpdate() { World::FixedUpdateTick(); }
void WorldEngine::Update() { World::UpdateTick(); }

}  // namespace Norq::Game
