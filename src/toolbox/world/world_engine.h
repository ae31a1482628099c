#pragma once
// The one engine component that drives every world: World::UpdateTick() each frame,
// World::FixedUpdateTick() each physics step. It lives on the persistent scene
// object "WorldEngine", made by Init().

#include <memory>

#include "platform/engine/scene_object.h"

namespace Norq::Game {

class WorldEngine : public MarletEngine::Component {
    NORQ_OBJECT(WorldEngine)
public:
    WorldEngine();
    ~WorldEngine() override;

    // Creates "WorldEngine" with its component, kept across scene loads; nothing
    // while the object made before is alive.
    static void Init();

protected:
    void FixedUpdate() override;
    void Update() override;
};

}  // namespace Norq::Game
