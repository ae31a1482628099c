#pragma once
// Actors on the dialogue stage and the stage coordinates of the scripts. The stage is
// ScreenSize() units (1080 by 1920, a portrait screen); a script position is a fraction
// of it: a word ("left", "top-edge", "offright"...) or a number ("0.42" is 42 %).

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/engine/math.h"

namespace MarletEngine {
class RectTransform;
class SceneObject;
namespace UI {
class Image;
}
}  // namespace MarletEngine

namespace Main {

// One actor on the stage.
class VNActor {
public:
    // `position` is the anchored position the image stands at; the third value stays 0.
    VNActor(std::shared_ptr<MarletEngine::UI::Image> image, MarletEngine::Vector2 position);

    std::shared_ptr<MarletEngine::RectTransform> rectTransform() const;
    std::shared_ptr<MarletEngine::SceneObject> sceneObject() const;

    std::shared_ptr<MarletEngine::UI::Image> actorImage;
    MarletEngine::Color actorColor;  // not set by the stage
    MarletEngine::Vector3 position;
};

using ActorTable = std::unordered_map<std::string, std::shared_ptr<VNActor>>;

struct DialogueHelper {
    static MarletEngine::Vector2 ScreenSize();
    static void SetScreenSize(MarletEngine::Vector2 size);
    // Actors a script may name as a coordinate (their image's x fraction, on either
    // axis). Nothing of the shell fills it.
    static ActorTable& actors();

    // The fraction of the stage `raw` names: an actor of actors(), a position word
    // (lower case, blanks, "_" and "-" ignored), else a number read in the invariant
    // form whatever the process locale. Anything else is an engine error line and -1.
    static float ConvertCoordinates(std::string_view raw);

    // Back to the start-up values (tests).
    static void Reset();
};

}  // namespace Main
