/*
 * Keeps process-wide stage state, a screen size and an actor table, and turns coordinate texts
 * into fractions of the stage. Callers multiply a fraction by ScreenSize() to get an anchored
 * position, so a new size affects later conversions but moves nothing already placed.
 */
#include "content/dialogue/dialogue_helper.h"

#include <array>
#include <utility>

#include "platform/core/text.h"
#include "platform/dialogue/dialogue_runner.h"
#include "platform/log/engine_log.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace Main {

namespace {

constexpr MarletEngine::Vector2 kStageSize{1080.0f, 1920.0f};

struct HelperState {
    MarletEngine::Vector2 screenSize = kStageSize;
    // Separate from the stageActors table of DialogueControl: an actor placed by Act is not
    // entered here by that command.
    ActorTable actors;
};

HelperState& State() {
    static HelperState state;
    return state;
}

// Entries must be lower case without spaces, underscores or hyphens, as they are compared with
// PositionKey's result. The off words lie outside 0 to 1: "offright" is 1436.4 on a width of 1080.
constexpr std::array<std::pair<std::string_view, float>, 16> kPositionWords{{
    {"leftedge", 0.0f},   {"bottomedge", 0.0f}, {"loweredge", 0.0f},
    {"left", 0.25f},      {"bottom", 0.25f},    {"lower", 0.25f},
    {"center", 0.5f},     {"middle", 0.5f},
    {"right", 0.75f},     {"upper", 0.75f},     {"top", 0.75f},
    {"rightedge", 1.0f},  {"upperedge", 1.0f},  {"topedge", 1.0f},
    {"offleft", -0.33f},  {"offright", 1.33f},
}};

std::string PositionKey(std::string_view raw) {
    std::string key;
    key.reserve(raw.size());
    for (char c : raw) {
        if (c == ' ' || c == '_' || c == '-') continue;
        key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return key;
}

}  // namespace

VNActor::VNActor(std::shared_ptr<MarletEngine::UI::Image> image, MarletEngine::Vector2 position_)
    : actorImage(std::move(image)), position(position_.x, position_.y, 0.0f) {}

std::shared_ptr<MarletEngine::RectTransform> VNActor::rectTransform() const {
    return actorImage ? actorImage->GetRectTransform() : nullptr;
}

std::shared_ptr<MarletEngine::SceneObject> VNActor::sceneObject() const {
    return actorImage ? actorImage->GetSceneObject() : nullptr;
}

MarletEngine::Vector2 DialogueHelper::ScreenSize() { return State().screenSize; }
void DialogueHelper::SetScreenSize(MarletEngine::Vector2 size) { State().screenSize = size; }
ActorTable& DialogueHelper::actors() { return State().actors; }

void DialogueHelper::Reset() {
    State().screenSize = kStageSize;
    State().actors.clear();
}

// Tries an actor's name, then a position word, then a number, so an actor named "left" hides the
// word. An actor at x 270 on a width of 1080 gives 0.25.
float DialogueHelper::ConvertCoordinates(std::string_view raw) {
    HelperState& state = State();
    if (auto it = state.actors.find(std::string(raw)); it != state.actors.end() && it->second) {
        // A destroyed image names no place: the text is read as a word or number instead.
        if (auto rect = it->second->rectTransform(); MarletEngine::Alive(rect))
            return rect->AnchoredPosition().x / state.screenSize.x;
    }
    const std::string key = PositionKey(raw);
    for (const auto& [word, value] : kPositionWords) {
        if (word == key) return value;
    }
    // C# reads the number with surrounding white space; the form itself is the
    // invariant one, never the process locale's.
    float value = 0;
    // Parses the raw text because the key has lost its hyphens, and "-0.2" must keep its sign.
    if (Norq::Platform::Dialogue::DialogueArguments::TryParse(System::Text::Trim(raw), value)) return value;
    Norq::Platform::EngineLog::LogError(
        "VN Manager couldn't convert position [" + std::string(raw) +
        "]... it must be an alignment (left, center, right, or top, middle, bottom) or a value (like 0.42 as 42%)");
    // Callers use this like any other fraction, so unreadable text places an image a full stage
    // width or height to the negative side.
    return -1.0f;
}

}  // namespace Main
