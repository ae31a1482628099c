#pragma once
// The finger-following touch effect: an image that shows where the first finger touches,
// plays its frames once (one interval each), follows the finger and hides one interval
// after it lifts. One instance serves the screen (Instance(), the one that woke last);
// the hot-update module hands it the frames with Init. Times are the scaled game clock.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/enumerator.h"
#include "platform/engine/script_component.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"

namespace Main::Tools {

class TouchAnimation : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(TouchAnimation)
public:
    TouchAnimation();
    ~TouchAnimation() override;

    // The component that woke last (empty once it is gone).
    static std::shared_ptr<TouchAnimation> Instance();

    void Init(std::vector<std::shared_ptr<MarletEngine::Sprite>> sprites);
    // Shows the effect at a screen point and plays the frames from the first.
    void OnPointerDown(MarletEngine::Vector2 screenPosition);

    // Editor data: the image, the display time of each frame, the canvas it moves in.
    std::shared_ptr<MarletEngine::UI::Image> image;
    float _interval = 0.15f;
    std::shared_ptr<MarletEngine::Canvas> _MessageConvas;

    std::optional<std::vector<std::shared_ptr<MarletEngine::Sprite>>> _frames;
    int32_t _frameIndex = 0;
    int32_t _frameCount = 0;

protected:
    void Awake() override;
    void Update() override;

private:
    void MoveTo(MarletEngine::Vector2 screenPosition);
    System::Collections::Iterator TouchFramesRoutine();
    System::Collections::Iterator TouchEndRoutine();

    std::shared_ptr<MarletEngine::Routine> _frameRoutine;
    // The pending hide of the last touch: a new touch stops it.
    std::shared_ptr<MarletEngine::Routine> endRoutine_;
};

}  // namespace Main::Tools
