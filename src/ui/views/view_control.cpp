/*
 * Turns open, close, show and hide requests for one view type into state changes of that view and
 * of the views it covers or uncovers. The shown set records what is open; the default control
 * checks its show-all flag before it changes a view's state, so requests made while everything is
 * hidden mostly just update the record. The advanced control applies stack and sole rules around
 * the default Open and Close: before recording on open, after forgetting on close. Changes to
 * other views are started and not awaited, and since their hooks may call back in, loops walk
 * snapshots or re-read the stack on each turn.
 */
#include "ui/views/view_control.h"

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/engine/scene_object.h"
#include "platform/log/engine_log.h"

NORQ_TYPE(NewUI::IViewControl) {}
NORQ_TYPE(NewUI::DefaultViewControl) { b.Interfaces<NewUI::IViewControl>().Ctor<>(); }
NORQ_TYPE(NewUI::AdvancedViewControl) { b.Base<NewUI::DefaultViewControl>().Ctor<>(); }

namespace NewUI {

using Base::UIState;
using Base::ViewOperation;
using Norq::Game::ValueTask;

namespace {

[[noreturn]] void ThrowViewOperation(ViewOperation operation) {
    throw System::ArgumentOutOfRangeException(
        "viewOperation", System::Format("Specified argument was out of the range of valid values.\nActual value was {0}.",
                                        static_cast<int32_t>(operation)));
}

void DrawLast(const IViewControl::ViewPtr& view) {
    // A view without a living scene object is skipped, so a view may be opened before it has one
    // or after it was destroyed.
    if (const auto& object = view->ViewObject(); MarletEngine::Alive(object)) object->GetTransform()->SetAsLastSibling();
}

}  // namespace

namespace detail {

bool ViewSet::Add(const ViewPtr& view) {
    // Adding a view again keeps its old place: with A, B in the set, adding A leaves A, B.
    if (Contains(view)) return false;
    order_.push_back(view);
    // List iterators stay valid while other elements come and go, so the index can hold them and
    // Remove needs no search through the order.
    index_.emplace(view.get(), std::prev(order_.end()));
    return true;
}

bool ViewSet::Remove(const ViewPtr& view) {
    const auto it = index_.find(view.get());
    if (it == index_.end()) return false;
    // The list goes first, because the iterator it needs is stored in the index entry erased next.
    order_.erase(it->second);
    index_.erase(it);
    return true;
}

}  // namespace detail

// ---------------------------------------------------------------------------

DefaultViewControl::DefaultViewControl() = default;
DefaultViewControl::~DefaultViewControl() = default;

std::shared_ptr<DefaultViewControl> DefaultViewControl::Keep() {
    // The object base is a virtual one, and only a dynamic cast can go down from such a base.
    return std::dynamic_pointer_cast<DefaultViewControl>(weak_from_this().lock());
}

ValueTask<> DefaultViewControl::Open(const ViewPtr& view) {
    // Recorded even while everything is hidden, so that the next ShowAll reaches the view.
    _currentShowUIMap.Add(view);
    if (IsShowAll()) return view->ChangeUIState(UIState::Open);
    return {};
}

ValueTask<> DefaultViewControl::Close(const ViewPtr& view) {
    _currentShowUIMap.Remove(view);
    if (IsShowAll()) return view->ChangeUIState(UIState::Close);
    return {};
}

ValueTask<> DefaultViewControl::Show(const ViewPtr& view) {
    // A view that was never opened, or was closed since, is ignored and the caller gets an empty
    // task.
    if (IsShowAll() && _currentShowUIMap.Contains(view)) return view->ChangeUIState(UIState::Show);
    return {};
}

ValueTask<> DefaultViewControl::Hide(const ViewPtr& view) {
    if (IsShowAll() && _currentShowUIMap.Contains(view)) return view->ChangeUIState(UIState::Hide);
    return {};
}

bool DefaultViewControl::IsShow(const ViewPtr& view) const {
    // Asks the view itself, not the shown set: a recorded view that is hidden gives false.
    const UIState state = view->CurrentUIState();
    return state == UIState::Open || state == UIState::Show;
}

void DefaultViewControl::HideAll() {
    if (!IsShowAll()) return;
    const auto keep = Keep();
    for (const auto& view : _currentShowUIMap.Snapshot()) (void)view->ChangeUIState(UIState::Hide);
    // Cleared after the walk: until then a hook that opens or closes a view still gets a real
    // state change.
    SetIsShowAll(false);
}

void DefaultViewControl::ShowAll() {
    if (IsShowAll()) return;
    const auto keep = Keep();
    for (const auto& view : _currentShowUIMap.Snapshot()) (void)view->ChangeUIState(UIState::Show);
    SetIsShowAll(true);
}

void DefaultViewControl::ClearAll() {
    const auto keep = Keep();
    // A hook may clear again meanwhile: each call pops only what it pushed. A failing
    // close drops the rest, which stay in the shown set for the next call.
    const size_t base = _closeBuffer.size();
    // Pushed in opening order and popped from the back: A, B, C close as C, B, A. Close is
    // virtual, so a stacked view is closed while it is the top.
    for (const auto& view : _currentShowUIMap.Snapshot()) _closeBuffer.push_back(view);
    try {
        while (_closeBuffer.size() > base) {
            // Moved out and popped before the close, since a nested ClearAll may grow the buffer
            // and move its elements.
            const ViewPtr view = std::move(_closeBuffer.back());
            _closeBuffer.pop_back();
            (void)Close(view);
        }
    } catch (...) {
        if (_closeBuffer.size() > base) _closeBuffer.resize(base);
        throw;
    }
}

// ---------------------------------------------------------------------------

AdvancedViewControl::AdvancedViewControl() = default;
AdvancedViewControl::~AdvancedViewControl() = default;

ValueTask<> AdvancedViewControl::Open(const ViewPtr& view) {
    const auto keep = Keep();
    switch (view->ViewOperation()) {
        case ViewOperation::Normal: break;
        case ViewOperation::Stack:
            if (!_viewStack.empty()) {
                // A copy, because a hook run by the hide may change the stack and invalidate a
                // reference into it.
                const ViewPtr top = _viewStack.back();
                (void)top->ChangeUIState(UIState::Hide);
            }
            _viewStack.push_back(view);
            DrawLast(view);
            break;
        case ViewOperation::Sole:
            // The view being opened is recorded only by the default Open at the end, so on a first
            // opening it is not among those hidden here.
            for (const auto& shown : _currentShowUIMap.Snapshot()) (void)shown->ChangeUIState(UIState::Hide);
            DrawLast(view);
            break;
        default: ThrowViewOperation(view->ViewOperation());
    }
    return DefaultViewControl::Open(view);
}

ValueTask<> AdvancedViewControl::Close(const ViewPtr& view) {
    const auto keep = Keep();
    // Comes first so that the view has left the shown set before the Sole branch walks it;
    // otherwise the closing view would be shown again.
    ValueTask<> closing = DefaultViewControl::Close(view);
    switch (view->ViewOperation()) {
        case ViewOperation::Normal: return closing;
        case ViewOperation::Sole:
            for (const auto& shown : _currentShowUIMap.Snapshot()) {
                // Shown N (Normal), S1 and S2 (Stack, S2 on top): N and S2 return, while S1 stays
                // hidden under S2.
                const bool isTop = !_viewStack.empty() && _viewStack.back() == shown;
                if (shown->ViewOperation() != ViewOperation::Stack || isTop) (void)shown->ChangeUIState(UIState::Show);
            }
            return closing;
        case ViewOperation::Stack: {
            if (_viewStack.empty()) throw System::Exception("UI视图栈顶为null");
            if (_viewStack.back() != view) {
                Norq::Platform::EngineLog::LogWarning(
                    "当前View栈顶栈顶不是当前View , 将强制关闭 。 栈顶View : " + _viewStack.back()->GetType()->FullName() +
                    " , 当前View : " + view->GetType()->FullName());
                return view->ChangeUIState(UIState::Close);
            }
            _viewStack.pop_back();
            // Stack A, B, C with C closing: if B is not in the Hide state it is dropped as well,
            // and a hidden A is shown and stays as the new top.
            while (!_viewStack.empty()) {
                const ViewPtr below = _viewStack.back();
                if (below->CurrentUIState() == UIState::Hide) {
                    DrawLast(below);
                    (void)below->ChangeUIState(UIState::Show);
                    break;
                }
                _viewStack.pop_back();
            }
            return closing;
        }
        default: ThrowViewOperation(view->ViewOperation());
    }
}

void AdvancedViewControl::ClearStack() {
    const auto keep = Keep();
    while (!_viewStack.empty()) {
        const ViewPtr view = std::move(_viewStack.back());
        // Popped before the state change, so a hook finds the stack without this view.
        _viewStack.pop_back();
        if (view->CurrentUIState() == UIState::Hide) (void)view->ChangeUIState(UIState::Close);
    }
}

}  // namespace NewUI
