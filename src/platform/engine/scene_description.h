#pragma once
// Scenes and templates built from descriptions (JSON):
//
//   { "name": "Level1", "path": "scenes/level1",
//     "objects": [
//       { "id": 1, "name": "Player", "tag": "Player", "layer": 0, "active": true,
//         "transform": { "type": "...", "position": [0, 1, 0], "rotation": [0, 90, 0],
//                        "scale": [1, 1, 1], "fields": { ... } },
//         "components": [ { "id": 2, "type": "Norq.Game.Mover", "enabled": true,
//                           "fields": { "speed": 3, "target": { "ref": 5 } } } ],
//         "children": [ ... ] } ] }
//
// Components are named by their registered type's full name; fields go through the
// field tables (field_table.h), references by local id ("id" of an object or a
// component), assets through the asset store's resolver. Every field is set before any
// component wakes; an unknown type or field, a bad value or a dangling id is a
// FormatException naming it, and nothing of the build is left. Positions and
// rotations are local (a rotation of three numbers is Euler degrees).

#include <memory>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/scenes.h"

namespace Norq::Platform {

struct SceneDescription {
    // Single: the loaded scenes are unloaded (the kept objects stay) and the new one is
    // active; Additive: added beside them. Raises SceneLoaded once the objects woke.
    static MarletEngine::Scene Load(const nlohmann::json& description, MarletEngine::LoadSceneMode mode);
    static MarletEngine::Scene Load(std::string_view text, MarletEngine::LoadSceneMode mode);

    // One object description (with its children) as a template: in no scene, never
    // woken; Object::Instantiate makes live copies of it.
    static std::shared_ptr<MarletEngine::SceneObject> BuildTemplate(const nlohmann::json& object);

    // Sets `fields` on an object outside any scene (a data asset of a registered class):
    // values, records and assets; a reference by local id has nothing to point at and is
    // a FormatException.
    static void FillFields(System::Object& target, const nlohmann::json& fields);
};

}  // namespace Norq::Platform
