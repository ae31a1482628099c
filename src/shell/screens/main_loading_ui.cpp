/*
 * Runs the main loading panel from opening to fade-out with polling routines that share state on
 * the panel. Progress moves _barValue towards the last stored report, writes the bar and texts,
 * and passes the bar value to OpenFlower, where a change of index starts a flower's tween. The
 * last flower's tween sets _isCloseReady, which the Close routine awaits together with a full bar
 * before it starts the fade. FadeTick then resets the bar, stops the routines and calls the base
 * close. InitUI must have bound the references before the panel opens.
 */
#include "shell/screens/main_loading_ui.h"

#include <algorithm>
#include <cmath>

#include "container/provider/service_provider_service_extensions.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/engine/time.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "shell/screens/game_opening_ui.h"
#include "shell/screens/loading_service.h"
#include "startup/game_version.h"
#include "toolbox/log/norq_log.h"
#include "ui/reference_manager.h"

NORQ_TYPE(Main::Ui::MainLoadingUI) { b.Base<Norq::Game::LoadingUI>().Ctor<>(); }

namespace Main::Ui {

using Norq::Game::ValueTask;

// Both routines lock the panel afresh for each step and let it go before they yield, so neither
// keeps it alive; they end when it is gone.
struct MainLoadingRoutines {
    static System::Collections::Iterator Progress(std::weak_ptr<MainLoadingUI> weak);
    static System::Collections::Iterator Close(std::weak_ptr<MainLoadingUI> weak);
};

namespace {

// Turns a null pointer into a NullReferenceException and otherwise returns it, so that a call can
// be chained on the result.
template <class T>
std::shared_ptr<T> Required(const std::shared_ptr<T>& part) {
    if (!part) throw System::NullReferenceException();
    return part;
}

}  // namespace

System::Collections::Iterator MainLoadingRoutines::Progress(std::weak_ptr<MainLoadingUI> weak) {
    {
        auto ui = weak.lock();
        if (!ui) co_return;
        // Shown for a download only: this reads the report stored before the open.
        Required(ui->_downloadProgressText)->GetSceneObject()->SetActive(ui->_loadingData.size != 0);
    }
    co_yield nullptr;
    for (;;) {
        bool wait = false;
        {
            auto ui = weak.lock();
            if (!ui) co_return;
            const double p = ui->_loadingData.progressValue;
            // The bar waits while the report is not ahead of it: at 0.30, a report of 0.30 or less
            // holds it, while 0.50 lets it move by 0.6 times the frame time, or 0.012 to 0.312 for
            // a 0.02 s frame. A full bar no longer waits, so the loop can reach the completion
            // check below.
            if (ui->_barValue < 1.0f && p <= static_cast<double>(ui->_barValue)) {
                wait = true;
            } else {
                ui->_barValue += MarletEngine::Time::DeltaTime() * 0.6f;
                // Required returns a temporary pointer; the reference stays good because the
                // panel, held by ui, keeps the slider.
                auto& bar = *Required(ui->_progressBar);
                bar.SetValue(ui->_barValue);
                // Reads the value back from the bar, as _barValue can run past 1: a bar at 0.312
                // shows "31.20%".
                Required(ui->_progressText)->SetText(System::Format("{0:#0.00}", bar.Value() * 100.0f) + "%");
                ui->OpenFlower(std::clamp(bar.Value(), 0.0f, 1.0f));
            }
        }
        if (wait) {
            co_yield nullptr;
            continue;
        }
        bool full = false;
        {
            auto ui = weak.lock();
            if (!ui) co_return;
            full = ui->_barValue >= 1.0f;
        }
        // Once the bar is full, each round waits a second before it looks at isComplete again.
        if (full) co_yield MarletEngine::WaitSeconds::New(1.0f);
        {
            auto ui = weak.lock();
            if (!ui) co_return;
            // The loaded amount is derived from the bar, not from a byte count: 50 Mb with the bar
            // at 0.312 gives "15.60Mb / 50.00Mb". The clamp keeps it from exceeding the total.
            const float mb = ui->_loadingData.downloadSizeToMb();
            Required(ui->_downloadProgressText)
                ->SetText(System::Format("{0:0.00}Mb / {1:0.00}Mb", mb * std::clamp(ui->_barValue, 0.0f, 1.0f), mb));
            // Both are needed: a full bar without a completed report keeps the routine polling.
            if (ui->_barValue >= 1.0f && ui->_loadingData.isComplete) co_return;
        }
        co_yield nullptr;
    }
}

System::Collections::Iterator MainLoadingRoutines::Close(std::weak_ptr<MainLoadingUI> weak) {
    co_yield nullptr;  // the first pass only queues it
    for (;;) {
        {
            auto ui = weak.lock();
            if (!ui) co_return;
            // Without flowers nothing ever opens the last one: a full bar is enough.
            const bool ready = ui->_isCloseReady || ui->_flowers.empty();
            if (Required(ui->_progressBar)->Value() >= 1.0f && ready) {
                ui->StartFade();
                co_return;
            }
        }
        co_yield nullptr;
    }
}

MainLoadingUI::MainLoadingUI()
    : _serviceProvider(Norq::InjectProvider::FromBaseProvider()),
      _loadingService(_serviceProvider.Resolve<Services::Loading::ILoadingService>()),
      _microCoroutine(_serviceProvider.Resolve<Norq::Game::MicroCoroutine>()) {}

MainLoadingUI::~MainLoadingUI() = default;

void MainLoadingUI::ResetUIState() {
    _isCloseReady = false;
    // Set directly, since SetLastIndex would start a tween on the flower at the old index.
    _lastIndex = 0;
    InitFlowers();
}

ValueTask<> MainLoadingUI::InitUI() {
    _referenceManager = Required(SceneObject())->GetComponent<Norq::Game::ReferenceManager>();
    auto& refs = *Required(_referenceManager);
    _progressBar = refs.GetReference<MarletEngine::UI::Slider>("@ProgressBar");
    _progressText = refs.GetReference<MarletEngine::UI::Text>("@ProgressText");
    _downloadProgressText = refs.GetReference<MarletEngine::UI::Text>("@DownloadProgressText");
    _flowerBox = refs.GetReference<MarletEngine::SceneObject>("@Flower_Box");
    _leafBox = refs.GetReference<MarletEngine::Transform>("@Leaf_Box");
    _startPos = refs.GetReference<MarletEngine::Transform>("@StartPos");
    _endPos = refs.GetReference<MarletEngine::Transform>("@EndPos");
    _loadingService->SetLeaf(refs.GetReference<MarletEngine::SceneObject>("@leaf"));
    _versionText = refs.GetReference<MarletEngine::UI::RichText>("@Version_Text");
    _loadingService->SetLeafBox(_leafBox);
    _loadingService->SetStartPos(_startPos);
    _loadingService->SetEndPos(_endPos);
    // Emptied first, so that a second InitUI does not list the flowers twice.
    _flowers.clear();
    const auto& box = Required(_flowerBox)->GetTransform();
    for (int32_t i = 0; i < box->ChildCount(); ++i) _flowers.push_back(box->GetChild(i)->GetSceneObject());
    _flowerStep = 1.0f / static_cast<float>(_flowers.size());
    return ValueTask<>::CompletedTask();
}

void MainLoadingUI::InitFlowers() {
    for (const auto& flower : _flowers) flower->GetTransform()->SetLocalScale({0, 0, 0});
}

void MainLoadingUI::OpenFlower(float value) {
    // An empty box has no step (the division would give infinity).
    if (_flowers.empty()) return;
    // With four flowers the step is 0.25: a bar value of 0.6 gives index 2, and 1 gives 4, one
    // past the last flower, which SetLastIndex treats as the end of the row.
    SetLastIndex(static_cast<int32_t>(std::floor(value / _flowerStep)));
}

void MainLoadingUI::SetLastIndex(int32_t value) {
    const auto count = static_cast<int32_t>(_flowers.size());
    if (count == 0) return;
    // The flower that opens is the one being left: going from 0 to 1 scales up flower 0 over a
    // second. With four flowers, going from 3 to 4 opens the last one, and only that tween's end
    // makes the close ready.
    if (value != _lastIndex) {
        auto tween = Norq::Platform::Tweening::Tweens::Scale(_flowers[static_cast<size_t>(_lastIndex)]->GetTransform(), 1.0f,
                                                             1.0f);
        tween->SetEase(Norq::Platform::Tweening::Ease::Linear);
        if (value == count) {
            // Weak, so that a running tween does not keep the panel alive.
            std::weak_ptr<MainLoadingUI> weak = System::SharedFrom(this);
            tween->OnComplete([weak] {
                if (auto ui = weak.lock()) ui->_isCloseReady = true;
            });
        }
    }
    // Keeps the index a valid subscript for the next call: with four flowers, 4 is stored as 3.
    _lastIndex = std::clamp(value, 0, count - 1);
}

void MainLoadingUI::StopProgressRoutine() {
    if (progressRoutine_ && !progressRoutine_->IsDone()) _microCoroutine->StopRoutine(progressRoutine_);
    progressRoutine_ = nullptr;
}

ValueTask<> MainLoadingUI::OpenUI() {
    try {
        auto self = System::SharedFrom(this);
        ResetUIState();
        // A reopen during a progress routine would run two at double speed.
        StopProgressRoutine();
        progressRoutine_ = _microCoroutine->StartRoutine(MainLoadingRoutines::Progress(self));
        _loadingService->LeafFall();
        Required(_versionText)->SetText("Version : " + Main::MainProject::GameInfo::Version());
        (void)::Norq::Game::LoadingUI::OpenUI();
        // The caller awaits the opening screen's close here; the base open's own task is dropped
        // above.
        if (auto screen = Main::MainProject::UI::GameOpeningUI::Instance()) return screen->Close();
        return ValueTask<>::CompletedTask();
    } catch (const std::exception& e) {
        // Logged and then rethrown, so the caller still sees the failure.
        Norq::Game::NorqLog::Error(e);
        throw;
    }
}

void MainLoadingUI::CloseUI() {
    // One waiting close routine is enough: a second would fade and close twice.
    if (closeRequested_) return;
    // Stays set until the fade ends in FadeTick, so calls made during the wait or the fade are
    // ignored.
    closeRequested_ = true;
    _microCoroutine->StartMicroCoroutine(MainLoadingRoutines::Close(System::SharedFrom(this)));
}

const std::shared_ptr<Norq::Game::TimeTween>& MainLoadingUI::TimeTween() {
    if (!_timeTween) _timeTween = _serviceProvider.Resolve<Norq::Game::TimeTween>();
    return _timeTween;
}

void MainLoadingUI::StartFade() {
    // The timer's callback holds the panel weakly; ticks after its destruction do nothing.
    std::weak_ptr<MainLoadingUI> weak = System::SharedFrom(this);
    TimeTween()->StartTimer(
        0.5f,
        [weak](float t) {
            if (auto ui = weak.lock()) ui->FadeTick(t);
        },
        1, nullptr);
}

void MainLoadingUI::FadeTick(float t) {
    // The panel stays opaque up to t = 0.7 and then fades linearly: 0.85 gives alpha 0.5, and 1
    // gives 0.
    if (t > 0.7f) Required(CanvasGroup())->SetAlpha((t - 0.7f) / -0.3f + 1.0f);
    if (t < 1.0f) return;
    // Keeps the panel alive to the end of this method, even if the base close drops the last other
    // reference.
    auto self = System::SharedFrom(this);
    _barValue = 0.0f;
    Required(_progressBar)->SetValue(0.0f);
    Required(_progressText)->SetText("0%");
    _loadingService->StopLeafFall();
    _barValue = 0.0f;
    // Stopped before the close, so the routine cannot move the bar again after the reset.
    StopProgressRoutine();
    // Cleared so that the panel can be closed again after its next opening.
    closeRequested_ = false;
    ::Norq::Game::LoadingUI::CloseUI();
}

}  // namespace Main::Ui
