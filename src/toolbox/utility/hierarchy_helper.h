#pragma once

#include <memory>

#include "platform/engine/scene_object.h"

namespace Norq::Game {

struct HierarchyHelper {
    // Moves `front` to `back`'s sibling index when it comes before it, so that it is
    // drawn over it; otherwise (or with a missing transform) nothing.
    static void ChangeHierarchy(const std::shared_ptr<MarletEngine::Transform>& front,
                                const std::shared_ptr<MarletEngine::Transform>& back);
};

}  // namespace Norq::Game
