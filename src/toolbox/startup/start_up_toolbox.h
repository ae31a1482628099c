#pragma once
// Brings the toolbox up once per launch, after the base provider exists: its
// registrar, the persistent objects "GameToolbox" and "WorldEngine", and the timer
// wheel, tweens and routines as services whose components join "GameToolbox" when
// first resolved.

#include <memory>

#include "platform/engine/scene_object.h"

namespace Norq {

class StartUpToolbox {
public:
    // Empty until Start has run.
    static const std::shared_ptr<MarletEngine::SceneObject>& GameToolbox();
    static void Start();
    // Tests: forgets GameToolbox.
    static void ResetForTests();
};

}  // namespace Norq
