#pragma once
// The UI's asset types in the asset store (the layer registers their loaders with the
// store when it loads). Payloads are JSON; the asset's name is its file name without
// extension, or the entry's own "name" for an atlas's sprites.
//
//   MarletEngine.Texture2D    {"width": 256, "height": 128}
//   MarletEngine.Sprite       {"texture": {"name": "t", "width": 256, "height": 128},
//                              "rect": [x, y, w, h], "pivot": [0.5, 0.5], "pixelsPerUnit": 100,
//                              "border": [left, bottom, right, top]}
//   MarletEngine.SpriteAtlas  {"texture": {...}, "sprites": [{"name": "icon", "rect": [...], ...}, ...]}
//                             (the sprites share the atlas's texture)
//   MarletEngine.Material     {"shader": "UI/Mask", "floats": {"_Size": -1},
//                              "vectors": {"_Center": [0, 0, 0, 0]}}
//   MarletEngine.Font         {} (any payload)
//
// Everything but "rect" and "texture" may be left out (defaults: pivot centred, 100
// pixels per unit, no border). A malformed payload fails the load with a
// FormatException naming the field.

#include <span>

#include "platform/ui/material.h"
#include "platform/ui/sprite.h"

namespace Norq::Platform::UiAssets {

// What the loaders build, for the packing tools and the tests.
std::shared_ptr<MarletEngine::Texture2D> ReadTexture(std::string name, std::span<const uint8_t> json);
std::shared_ptr<MarletEngine::Sprite> ReadSprite(std::string name, std::span<const uint8_t> json);
std::shared_ptr<MarletEngine::SpriteAtlas> ReadSpriteAtlas(std::string name, std::span<const uint8_t> json);
std::shared_ptr<MarletEngine::Material> ReadMaterial(std::string name, std::span<const uint8_t> json);

}  // namespace Norq::Platform::UiAssets
