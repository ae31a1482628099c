/*
 * Drives one number, the image material's "_Size", and lets callers await the end of each run.
 * AnimateSize stores a callback that completes a task and starts the Size routine, which writes
 * through WriteSize on each pass and fires that callback at the end. Closing goes through a
 * wrapper that awaits the run to 1 before it calls the base close. InitUI has to come first, since
 * it fetches the material that WriteSize needs.
 */
#include "shell/screens/interlude_loading.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/async_void.h"
#include "platform/engine/time.h"
#include "platform/ui/image.h"
#include "ui/reference_manager.h"

NORQ_TYPE(Main::InterludeLoading) { b.Base<Norq::Game::LoadingUI>().Ctor<>(); }

namespace Main {

using Norq::Game::TaskCompletionSource;
using Norq::Game::ValueTask;

struct InterludeRoutines {
    // Holds the panel only weakly between passes, so a waiting routine does not keep it alive and
    // ends quietly once it is gone.
    static System::Collections::Iterator Size(std::weak_ptr<InterludeLoading> weak, float target) {
        float start = 0.0f;
        {
            auto ui = weak.lock();
            if (!ui) co_return;
            start = ui->_currentSize;
        }
        float t = 0.0f;
        for (;;) {
            {
                auto ui = weak.lock();
                if (!ui) co_return;
                // With _speed 2, t gains 2 a second, so a run lasts half a second whatever the
                // distance: from -1 to 0, t = 0.5 writes -0.5. The last step may take t past 1,
                // and the clamp keeps the value from overshooting the target.
                t += MarletEngine::Time::DeltaTime() * ui->_speed;
                ui->WriteSize(start + (target - start) * std::clamp(t, 0.0f, 1.0f));
                if (t >= 1.0f) {
                    // Taken out first: the awaiting code runs inside the call.
                    auto end = std::move(ui->_onSizeAnimationEnd);
                    ui->_onSizeAnimationEnd = nullptr;
                    // The local reference goes before the call, so the routine itself does not
                    // hold the panel while the awaiting code runs.
                    ui.reset();
                    if (end) end();
                    co_return;
                }
            }
            co_yield nullptr;
        }
    }

    // The parameter lives in the coroutine's frame and keeps the panel alive until the base close
    // has run. The qualified call skips the virtual CloseUI, which would start this wrapper again.
    static Norq::Platform::AsyncVoid Close(std::shared_ptr<InterludeLoading> ui) {
        co_await ui->AnimateSize(1.0f);
        ui->::Norq::Game::LoadingUI::CloseUI();
    }
};

InterludeLoading::InterludeLoading() : _serviceProvider(Norq::InjectProvider::FromBaseProvider()) {}
InterludeLoading::~InterludeLoading() = default;

const std::shared_ptr<Norq::Game::MicroCoroutine>& InterludeLoading::MicroCoroutine() {
    if (!_microCoroutine) _microCoroutine = _serviceProvider.Resolve<Norq::Game::MicroCoroutine>();
    return _microCoroutine;
}

void InterludeLoading::WriteSize(float value) {
    _currentSize = value;
    if (!_material) throw System::NullReferenceException();
    _material->SetFloat(_sizePropertyId, value);
}

ValueTask<> InterludeLoading::InitUI() {
    if (!SceneObject()) throw System::NullReferenceException();
    auto refs = SceneObject()->GetComponent<Norq::Game::ReferenceManager>();
    if (!refs) throw System::NullReferenceException();
    auto image = refs->GetReference<MarletEngine::UI::Image>("BG");
    if (!image) throw System::NullReferenceException();
    _material = image->GetMaterial();
    _sizePropertyId = MarletEngine::Shader::PropertyToID("_Size");
    return ::Norq::Game::LoadingUI::InitUI();
}

ValueTask<> InterludeLoading::OpenUI() {
    (void)::Norq::Game::LoadingUI::OpenUI();
    // The Size routine takes its start from _currentSize, so -1 must be written before AnimateSize
    // is called.
    WriteSize(-1.0f);
    return AnimateSize(0.0f);
}

void InterludeLoading::CloseUI() { InterludeRoutines::Close(System::SharedFrom(this)); }

ValueTask<> InterludeLoading::AnimateSize(float target) {
    auto self = System::SharedFrom(this);
    // One animation at a time: the earlier one stops where it is and its waiter goes
    // on. The waiter runs last, once this animation is set up, so one that starts
    // another animation from its continuation replaces this one cleanly.
    if (sizeRoutine_ && !sizeRoutine_->IsDone()) MicroCoroutine()->StopRoutine(sizeRoutine_);
    sizeRoutine_ = nullptr;
    auto earlier = std::move(_onSizeAnimationEnd);
    auto source = std::make_shared<TaskCompletionSource<>>();
    // Set before the routine starts, so that a run ending within StartRoutine still finds its
    // callback; such a finished routine is not kept below.
    _onSizeAnimationEnd = [source] { source->TrySetResult(); };
    auto task = source->Task();
    auto routine = MicroCoroutine()->StartRoutine(InterludeRoutines::Size(self, target));
    if (routine && !routine->IsDone()) sizeRoutine_ = std::move(routine);
    if (earlier) earlier();
    return task;
}

}  // namespace Main
