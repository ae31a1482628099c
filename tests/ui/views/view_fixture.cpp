/*
 * Turns the calls a view receives from its base class, its animation and the rig into plain text
 * that tests can compare. Each hook override writes to the journal before it forwards to ViewBase,
 * so the journal order is the call order, also across views and an animation that share one
 * journal. The rig sets up a canvas and hands out views that are already initialised, with their
 * journal emptied. Log handlers are reached through static calls, so the rig's destructor resets
 * them.
 */
#include "view_fixture.h"

#include "platform/core/exceptions.h"
#include "platform/ui/rect_transform.h"

NORQ_TYPE(Norq::ViewTests::ProbeView) { b.Base<NewUI::Base::ViewBase>().Ctor<>(); }
// No constructor is registered here: building one takes a journal, so tests create it directly.
NORQ_TYPE(Norq::ViewTests::ProbeAnimation) { b.Interfaces<NewUI::Base::IUIAnimation>(); }

namespace Norq::ViewTests {

// The entry is written before the throw, so a failing hook still shows in the journal, while the
// ViewBase part of that hook does not run.
void ProbeView::Note(const std::string& hook) {
    journal->push_back(name + "." + hook);
    if (failIn == hook) throw System::InvalidOperationException(name + " fails in " + hook);
}

Game::ValueTask<> ProbeView::OnInitView() {
    // Taken before Note, so the id is recorded even when failIn makes this hook throw.
    idAtInit = InstanceId();
    Note("OnInitView");
    return ViewBase::OnInitView();
}
Game::ValueTask<> ProbeView::OnOpen() {
    Note("OnOpen");
    return ViewBase::OnOpen();
}
Game::ValueTask<> ProbeView::OnClose() {
    Note("OnClose");
    return ViewBase::OnClose();
}
Game::ValueTask<> ProbeView::OnHide() {
    Note("OnHide");
    return ViewBase::OnHide();
}
Game::ValueTask<> ProbeView::OnShow() {
    Note("OnShow");
    return ViewBase::OnShow();
}
void ProbeView::OnDestroy() { Note("OnDestroy"); }

Game::ValueTask<> ProbeAnimation::Note(const char* what, const NewUI::Base::ViewBase& view) {
    const auto* probe = dynamic_cast<const ProbeView*>(&view);
    journal_->push_back(std::string("anim.") + what + ":" + (probe ? probe->name : view.GetType()->Name()));
    if (!hold) return {};
    auto tcs = std::make_shared<Game::TaskCompletionSource<>>();
    held_.push_back(tcs);
    return tcs->Task();
}
Game::ValueTask<> ProbeAnimation::OnShowUI(std::shared_ptr<NewUI::Base::ViewBase> view) { return Note("OnShowUI", *view); }
Game::ValueTask<> ProbeAnimation::OnHideUI(std::shared_ptr<NewUI::Base::ViewBase> view) { return Note("OnHideUI", *view); }
Game::ValueTask<> ProbeAnimation::PlayOtherAnimation(std::shared_ptr<NewUI::Base::ViewBase> view, int32_t) {
    return Note("PlayOtherAnimation", *view);
}
void ProbeAnimation::Release() {
    // The list is emptied before any task completes, because completing one can resume a waiter at
    // once, and that waiter may start another held animation. Adding to the vector being walked
    // would break the loop.
    auto held = std::exchange(held_, {});
    for (const auto& tcs : held) tcs->TrySetResult();
}

TagLines::TagLines(const std::string& tag) {
    // The handler holds its own share of the vector and not `this`, so a line arriving after the
    // collector is gone still has somewhere to go.
    Game::NorqLog::GetOrCreateLogConfig(tag)->SetOnLogHandle(
        [lines = lines](std::string line) { lines->push_back(std::move(line)); });
}

ViewRig::ViewRig() {
    auto root = MarletEngine::SceneObject::Create("Canvas");
    canvas = root->AddComponent<MarletEngine::Canvas>();
}

ViewRig::~ViewRig() { Game::NorqLog::Reset(); }

std::shared_ptr<MarletEngine::SceneObject> ViewRig::Object(bool rect) {
    auto object = MarletEngine::SceneObject::Create("ViewObject");
    if (rect) object->AddComponent<MarletEngine::RectTransform>();
    return object;
}

std::shared_ptr<ProbeView> ViewRig::Loaded(const std::string& name, std::shared_ptr<Journal> journal) {
    auto view = std::make_shared<ProbeView>();
    view->name = name;
    // Without a journal the view keeps its own. Passing another view's journal interleaves both in
    // one sequence.
    if (journal) view->journal = std::move(journal);
    auto object = Object();
    object->GetTransform()->SetParent(canvas->GetTransform(), false);  // siblings, to see the drawing order
    auto init = view->InitUIAsset(canvas, object);
    init.GetResult();
    // Drops the OnInitView entry. With a shared journal this also erases what earlier views wrote,
    // so load all views before recording.
    view->journal->clear();
    return view;
}

std::vector<std::string> ViewRig::EngineWarnings() const {
    std::vector<std::string> out;
    for (const auto& line : const_cast<ViewRig*>(this)->engineLog.Sink().Lines()) {
        if (line.channel == Platform::LogChannel::Warning) out.push_back(line.text);
    }
    return out;
}

std::string ErrorOf(const Game::ValueTask<>& task) {
    // No frame is run here: a task still waiting gives "pending", and reading its result is left
    // to completed tasks.
    if (!task.IsCompleted()) return "pending";
    try {
        task.GetResult();
        return "";
    } catch (const std::exception& e) {
        return System::ExceptionMessage(e);
    }
}

}  // namespace Norq::ViewTests
