#pragma once
// Scroll views of the UI templates. LoopScrollRect pages a horizontal view: it is told
// how many pages the content holds (page k of n at normalised position k / (n - 1))
// and glides to a page in 0.2 s; dragging is the plain scroll view's and never snaps.
// ActivityScrollRect is a plain scroll view that writes a debug line at each drag end.

#include <cstdint>

#include "platform/tween/tween.h"
#include "platform/ui/scroll_rect.h"

namespace Main::MainProject::Tools::MonoObject {

class LoopScrollRect : public MarletEngine::UI::ScrollRect {
    NORQ_OBJECT(LoopScrollRect)
public:
    LoopScrollRect();
    ~LoopScrollRect() override;

    // Jumps to position 0 at once; the page index stays until the next change, and a
    // running page tween goes on.
    void SetCount(int32_t count);
    int32_t Current() const { return _current; }
    // Clamped to the pages, then glides there from where the view is, stopping the
    // previous page tween where it stands. With fewer than two pages: page 0 at 0.
    void SetCurrent(int32_t value);
    void Reset() { SetCurrent(0); }
    void Next() { SetCurrent(_current + 1); }
    void Last() { SetCurrent(_current - 1); }

    int32_t PageCount() const { return _pageCount; }
    float PageStep() const { return _pageStep; }

protected:
    void Awake() override;

private:
    int32_t _current = 0;
    int32_t _pageCount = 0;
    float _pageStep = 0.0f;
    Norq::Platform::Tweening::TweenPtr _pageTween;
};

}  // namespace Main::MainProject::Tools::MonoObject

namespace Main::MainProject::UI {

class ActivityScrollRect : public MarletEngine::UI::ScrollRect {
    NORQ_OBJECT(ActivityScrollRect)
public:
    ActivityScrollRect();
    ~ActivityScrollRect() override;

    // "结束拖拽" on the untagged debug log, then the scroll view's own end of drag.
    void OnEndDrag(MarletEngine::EventSystems::PointerEventData& eventData) override;
    void OnDrag(MarletEngine::EventSystems::PointerEventData& eventData) override;
};

}  // namespace Main::MainProject::UI
