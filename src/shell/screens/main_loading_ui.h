#pragma once
// The main loading screen: a bar that chases the reported progress at 0.6 of its length
// per second, the percentage and megabyte lines, a row of flowers opening one after
// another as the bar fills, falling leaves and the version. Opening it fades the
// opening screen out; closing waits for a full bar and the last flower, then fades the
// panel out in half a second.
//
// Three schedulers drive it: the progress routine is an engine routine on the
// MicroCoroutine component, the close routine is on its micro-routine queue, the fade
// is a TimeTween. The flowers open with tweens of the tween library.

#include <cstdint>
#include <memory>
#include <vector>

#include "container/marks/inject.h"
#include "platform/engine/script_component.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "toolbox/time/micro_coroutine.h"
#include "toolbox/time/time_tween.h"
#include "ui/loading_ui.h"

namespace Norq::Game {
class ReferenceManager;
}

namespace Main::Services::Loading {
class ILoadingService;
}

namespace Main::Ui {

class MainLoadingUI : public ::Norq::Game::LoadingUI {
    NORQ_OBJECT(MainLoadingUI)
public:
    // Resolves ILoadingService and MicroCoroutine from the base provider.
    MainLoadingUI();
    ~MainLoadingUI() override;

    bool IsSelfAdaption() const override { return false; }
    // Every flower closed, the close not ready.
    void ResetUIState() override;
    // Binds the template's references and hands the leaf parts to the leaves service.
    ::Norq::Game::ValueTask<> InitUI() override;

    // Sets LastIndex from a bar value in 0..1 (nothing without flowers).
    void OpenFlower(float value);
    int32_t LastIndex() const { return _lastIndex; }
    // A new index opens the flower at the old one.
    void SetLastIndex(int32_t value);
    void InitFlowers();

    float BarValue() const { return _barValue; }
    bool IsCloseReady() const { return _isCloseReady; }
    const std::vector<std::shared_ptr<MarletEngine::SceneObject>>& Flowers() const { return _flowers; }

protected:
    // Starts the progress routine and the leaves, writes the version, opens; gives the
    // opening screen's close task when it is still there.
    ::Norq::Game::ValueTask<> OpenUI() override;
    // Waits for a full bar and the last flower, then fades out and closes.
    void CloseUI() override;
    void OnLoading(::Norq::Game::LoadingData value) override { _loadingData = value; }

private:
    friend struct MainLoadingRoutines;
    void StartFade();
    void FadeTick(float t);
    void StopProgressRoutine();
    const std::shared_ptr<Norq::Game::TimeTween>& TimeTween();

    Norq::InjectProvider _serviceProvider;
    std::shared_ptr<MarletEngine::Transform> _leafBox;
    std::shared_ptr<MarletEngine::Transform> _startPos;
    std::shared_ptr<MarletEngine::Transform> _endPos;
    std::shared_ptr<Norq::Game::ReferenceManager> _referenceManager;
    std::shared_ptr<MarletEngine::UI::Slider> _progressBar;
    std::shared_ptr<MarletEngine::SceneObject> _flowerBox;
    std::shared_ptr<MarletEngine::UI::Text> _progressText;
    std::shared_ptr<MarletEngine::UI::Text> _downloadProgressText;
    ::Norq::Game::LoadingData _loadingData;
    float _barValue = 0.0f;
    std::vector<std::shared_ptr<MarletEngine::SceneObject>> _flowers;
    float _flowerStep = 0.0f;
    std::shared_ptr<Services::Loading::ILoadingService> _loadingService;
    std::shared_ptr<Norq::Game::MicroCoroutine> _microCoroutine;
    std::shared_ptr<Norq::Game::TimeTween> _timeTween;
    int32_t _lastIndex = 0;
    bool _isCloseReady = false;
    std::shared_ptr<MarletEngine::UI::RichText> _versionText;
    // The running progress routine: stopped at the end of the fade and before a new
    // one starts, so a load that never reports done does not leave it running.
    std::shared_ptr<MarletEngine::Routine> progressRoutine_;
    bool closeRequested_ = false;
};

}  // namespace Main::Ui
