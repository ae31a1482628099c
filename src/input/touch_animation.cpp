/*
 * Each frame, Update reads the first touch and drives one image from its phase: a beginning touch
 * shows it and starts the frame routine, movement repositions it, and an ending touch starts a
 * delayed hide. The two routines share the image, and their handles are kept so that a new touch
 * can stop them. Until Init has supplied frames, Update ignores touches.
 */
#include "input/touch_animation.h"

#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"
#include "platform/input/input.h"
#include "platform/ui/rect_transform.h"

NORQ_TYPE(Main::Tools::TouchAnimation) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::Tools::TouchAnimation) {
    f.Field("image", &Main::Tools::TouchAnimation::image)
        .Field("_interval", &Main::Tools::TouchAnimation::_interval)
        .Field("_MessageConvas", &Main::Tools::TouchAnimation::_MessageConvas);
}

namespace Main::Tools {

using MarletEngine::Color;
using MarletEngine::Vector2;

namespace {
constexpr Color kShown(1, 1, 1, 1);
// Hiding only sets alpha to 0, so the object stays active and keeps receiving Update.
constexpr Color kHidden(1, 1, 1, 0);

// The weak reference does not keep the component alive, so Instance() yields null once it is
// destroyed.
std::weak_ptr<TouchAnimation>& InstanceSlot() {
    static std::weak_ptr<TouchAnimation> instance;
    return instance;
}
}  // namespace

TouchAnimation::TouchAnimation() = default;
TouchAnimation::~TouchAnimation() = default;

std::shared_ptr<TouchAnimation> TouchAnimation::Instance() { return InstanceSlot().lock(); }

void TouchAnimation::Awake() {
    if (image) image->SetColor(kHidden);
    InstanceSlot() = System::SharedFrom(this);
}

void TouchAnimation::Init(std::vector<std::shared_ptr<MarletEngine::Sprite>> sprites) {
    // The count is taken before the move, which leaves the parameter without its contents.
    _frameCount = static_cast<int32_t>(sprites.size());
    _frames = std::move(sprites);
}

void TouchAnimation::Update() {
    if (MarletEngine::Input::touchCount() == 0 || !_frames) return;
    const MarletEngine::Touch touch = MarletEngine::Input::GetTouch(0);
    switch (touch.phase) {
        case MarletEngine::TouchPhase::Began:
            if (image) image->SetColor(kShown);
            OnPointerDown(touch.position);
            break;
        case MarletEngine::TouchPhase::Moved: MoveTo(touch.position); break;
        case MarletEngine::TouchPhase::Ended:
            // Moving the handle out leaves the member null, so a stopped routine is not stopped
            // twice.
            if (auto pending = std::move(endRoutine_)) StopRoutine(pending);
            endRoutine_ = StartRoutine(TouchEndRoutine());
            break;
        default: break;
    }
}

void TouchAnimation::OnPointerDown(Vector2 screenPosition) {
    if (auto running = std::move(_frameRoutine)) StopRoutine(running);
    // The last touch's hide would otherwise hide this one an interval after that end.
    if (auto pending = std::move(endRoutine_)) StopRoutine(pending);
    if (image) image->SetColor(kShown);
    // The frame routine starts from the current index and does not rewind it, so this must come
    // before StartRoutine.
    _frameIndex = 0;
    MoveTo(screenPosition);
    _frameRoutine = StartRoutine(TouchFramesRoutine());
}

void TouchAnimation::MoveTo(Vector2 screenPosition) {
    Vector2 local;
    if (_MessageConvas) {
        const auto rect =
            std::dynamic_pointer_cast<MarletEngine::RectTransform>(_MessageConvas->GetSceneObject()->GetTransform());
        // An overlay canvas is drawn without a camera, so the conversion gets null for it.
        const auto camera = _MessageConvas->RenderMode() == MarletEngine::RenderMode::ScreenSpaceOverlay
                                ? nullptr
                                : _MessageConvas->WorldCamera();
        using MarletEngine::RectTransformUtility;
        if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPosition, camera, local)) {
            // A failed conversion discards whatever was written and falls back to the default
            // position.
            local = Vector2();
        }
    }
    if (auto own = std::dynamic_pointer_cast<MarletEngine::RectTransform>(GetTransform())) {
        own->SetAnchoredPosition(local);
    }
}

System::Collections::Iterator TouchAnimation::TouchFramesRoutine() {
    // Runs on this component, which stops it before it goes.
    while (_frameIndex < _frameCount && _frames && _frameIndex < static_cast<int32_t>(_frames->size())) {
        if (image) image->SetSprite((*_frames)[static_cast<size_t>(_frameIndex)]);
        co_yield MarletEngine::WaitSeconds::New(_interval);
        ++_frameIndex;
    }
}

System::Collections::Iterator TouchAnimation::TouchEndRoutine() {
    if (image && _frames && !_frames->empty()) image->SetSprite(_frames->front());
    co_yield MarletEngine::WaitSeconds::New(_interval);
    if (image) image->SetColor(kHidden);
}

}  // namespace Main::Tools
