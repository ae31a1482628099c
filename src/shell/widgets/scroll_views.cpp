#include "shell/widgets/scroll_views.h"

#include "platform/core/type_builder.h"
#include "toolbox/log/norq_log.h"

NORQ_TYPE(Main::MainProject::Tools::MonoObject::LoopScrollRect) { b.Base<MarletEngine::UI::ScrollRect>().Ctor<>(); }
NORQ_TYPE(Main::MainProject::UI::ActivityScrollRect) { b.Base<MarletEngine::UI::ScrollRect>().Ctor<>(); }

namespace Main::MainProject::Tools::MonoObject {

LoopScrollRect::LoopScrollRect() = default;
LoopScrollRect::~LoopScrollRect() = default;

void LoopScrollRect::Awake() {
    SetHorizontalNormalizedPosition(0.0f);
    ScrollRect::Awake();
}

void LoopScrollRect::SetCount(int32_t count) {
    _pageCount = count;
    // One page or none has no step (1 / 0 would put page 0 at NaN).
    _pageStep = count >= 2 ? 1.0f / static_cast<float>(count - 1) : 0.0f;
    SetHorizontalNormalizedPosition(0.0f);
}

void LoopScrollRect::SetCurrent(int32_t value) {
    _current = value;
    if (value < 0 || _pageCount < 2) {
        _current = 0;
    } else if (value >= _pageCount) {
        _current = _pageCount - 1;
    }
    if (_pageTween) _pageTween->Kill();
    const float target = _pageStep * static_cast<float>(_current);
    std::weak_ptr<LoopScrollRect> weak = System::SharedFrom(this);
    _pageTween = Norq::Platform::Tweening::Tweens::Float(HorizontalNormalizedPosition(), target, 0.2f, [weak](float v) {
        if (auto view = weak.lock()) view->SetHorizontalNormalizedPosition(v);
    });
    _pageTween->SetTarget(System::SharedFrom(this));
}

}  // namespace Main::MainProject::Tools::MonoObject

namespace Main::MainProject::UI {

ActivityScrollRect::ActivityScrollRect() = default;
ActivityScrollRect::~ActivityScrollRect() = default;

void ActivityScrollRect::OnEndDrag(MarletEngine::EventSystems::PointerEventData& eventData) {
    Norq::Game::NorqLog::Debug("结束拖拽");
    ScrollRect::OnEndDrag(eventData);
}

void ActivityScrollRect::OnDrag(MarletEngine::EventSystems::PointerEventData& eventData) { ScrollRect::OnDrag(eventData); }

}  // namespace Main::MainProject::UI
