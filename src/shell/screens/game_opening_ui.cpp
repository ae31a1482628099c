/*
 * Runs the opening screen from waking to fade-out and feeds it from the loading panel. Awake
 * publishes the screen in a process-wide weak slot, where DownloadUI finds it for each report. A
 * report is only stored; Update draws the latest one once per frame while a download is shown.
 * Close fades the screen and destroys it, and a pending download task tells the waiting code when
 * it is gone. Text goes through SetText, whose trace may run foreign code, so methods hold a
 * reference to the screen or check that it is alive afterwards.
 */
#include "shell/screens/game_opening_ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "startup/opening_screen.h"
#include "startup/version_service.h"

NORQ_TYPE(Main::MainProject::UI::GameOpeningUI) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::MainProject::UI::GameOpeningUI) {
    using S = Main::MainProject::UI::GameOpeningUI;
    // These strings tie the scene data to the members; each must stay paired with its own member.
    f.Field("_loaderText", &S::_loaderText)
        .Field("_downloadScrollbar", &S::_downloadScrollbar)
        .Field("_downloadText", &S::_downloadText)
        .Field("_versionText", &S::_versionText);
}
NORQ_TYPE(Main::MainProject::UI::LoadingUI::DownloadUI) { b.Base<Norq::Game::LoadingUI>().Ctor<>(); }

namespace Main::MainProject::UI {

using Norq::Game::LoadingData;
using Norq::Game::TaskCompletionSource;
using Norq::Game::ValueTask;

namespace {

// Weak, so the slot does not keep a destroyed screen in memory.
std::weak_ptr<GameOpeningUI>& LiveInstance() {
    static std::weak_ptr<GameOpeningUI> instance;
    return instance;
}

System::Action<const std::string&>& TextTrace() {
    static System::Action<const std::string&> trace;
    return trace;
}

// Sets the part's object active or inactive as the flag says; passing true shows it.
void HideObject(const std::shared_ptr<MarletEngine::Component>& part, bool active) {
    if (!part) throw System::NullReferenceException();
    part->GetSceneObject()->SetActive(active);
}

// p x 100 truncated toward zero, not clamped. Outside int32 (or NaN) it gives the int32
// minimum, as the runtime's conversion does, instead of undefined behaviour.
int32_t TruncatedPercent(double p) {
    const double percent = std::trunc(p * 100.0);
    // Written as a negated range test so that NaN, which fails every comparison, also takes this
    // branch. The check must come before the cast. In range, 0.256 gives 25 and 1.5 gives 150.
    if (!(percent >= -2147483648.0 && percent < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(percent);
}

}  // namespace

GameOpeningUI::GameOpeningUI() = default;
GameOpeningUI::~GameOpeningUI() = default;

std::shared_ptr<GameOpeningUI> GameOpeningUI::Instance() {
    auto instance = LiveInstance().lock();
    // The lock can succeed for an object the engine has already destroyed while someone still
    // holds a reference, hence the second test.
    return MarletEngine::Alive(instance) ? instance : nullptr;
}

void GameOpeningUI::SetTextTrace(System::Action<const std::string&> trace) { TextTrace() = std::move(trace); }

void GameOpeningUI::ResetForTests() {
    LiveInstance().reset();
    TextTrace() = nullptr;
}

void GameOpeningUI::SetText(const std::shared_ptr<MarletEngine::UI::RichText>& text, std::string value) {
    if (!text) throw System::NullReferenceException();
    // An unchanged text is neither written nor traced, which lets Refresh call this every frame.
    if (text->GetText() == value) return;
    text->SetText(value);
    // The trace is a copy: a trace that replaces itself does not free what runs.
    if (auto trace = TextTrace()) trace(value);
}

// Resolved on first use and then kept. It needs _serviceProvider, so it must not be called before
// Awake has set that.
const std::shared_ptr<Services::IVersionService>& GameOpeningUI::VersionService() {
    if (!_versionService) _versionService = _serviceProvider.Resolve<Services::IVersionService>();
    return _versionService;
}

void GameOpeningUI::Awake() {
    auto self = System::SharedFrom(this);
    _serviceProvider = Norq::InjectProvider::FromBaseProvider();
    SetText(_loaderText, "正在检查游戏资源......");
    // Published after the first text is written: a missing loader text throws before this and
    // leaves an earlier instance in place. A later screen takes the slot over.
    LiveInstance() = self;
    SetText(_versionText, System::Format("Version : {0}", VersionService()->TryGetCurrentVersion().ToString()));
    HideObject(_downloadScrollbar, false);
    HideObject(_downloadText, false);
}

void GameOpeningUI::DownloadAssets(LoadingData report) {
    if (_isDownloading) return;
    auto self = System::SharedFrom(this);
    // A Close() may be waiting on the pending task: a report after the bar filled keeps
    // it rather than orphaning it.
    if (!_downloadTask || _downloadTask->IsCompleted()) _downloadTask = std::make_shared<TaskCompletionSource<>>();
    // Stored before the flag is raised, so the first Refresh already has numbers to draw.
    _loadingData = report;
    HideObject(_downloadText, true);
    HideObject(_downloadScrollbar, true);
    SetText(_loaderText, "正在下载游戏资源......");
    // Raised last: if a part is missing, the throw leaves the flag false, Update draws nothing and
    // the next report tries again.
    _isDownloading = true;
}

void GameOpeningUI::UpdateDownload(LoadingData report) { _loadingData = report; }

void GameOpeningUI::Update() {
    if (_isDownloading) Refresh();
}

void GameOpeningUI::Refresh() {
    auto self = System::SharedFrom(this);
    const double p = _loadingData.progressValue;
    const float total = _loadingData.downloadSizeToMb();
    const float done = static_cast<float>(p * static_cast<double>(total));
    const float shownDone = _shownDoneMb > done ? _shownDoneMb : done;
    const float shownTotal = _shownTotalMb > total ? _shownTotalMb : total;
    const int32_t percent = TruncatedPercent(p);
    SetText(_downloadText, System::Format("{0:0.00}Mb / {1:0.00}Mb  ... {2}% ", shownDone, shownTotal, percent));
    // The text trace may have destroyed the screen; the scrollbar must not be touched then.
    if (!MarletEngine::Alive(self)) return;
    const float bar = std::clamp(static_cast<float>(p), 0.0f, 1.0f);
    if (!_downloadScrollbar) throw System::NullReferenceException();
    // Clamping passes NaN through, so it is turned into an empty bar here.
    _downloadScrollbar->SetSize(std::isnan(bar) ? 0.0f : bar);
    // A full bar ends the per-frame drawing but leaves the task pending, since that stands for the
    // screen's removal and not for the download. A further report starts the display again.
    if (_downloadScrollbar->Size() >= 1.0f) {
        _isDownloading = false;
    } else if (done > 0) {
        _shownDoneMb = done;
        _shownTotalMb = total;
    }
}

ValueTask<> GameOpeningUI::Close() {
    if (!closing_) {
        auto group = GetComponent<MarletEngine::CanvasGroup>();
        if (!group) throw System::NullReferenceException();
        // Set after the group check, so a call that throws does not mark the screen as closing.
        closing_ = true;
        // The tween holds the screen weakly, so a screen destroyed during the fade is not kept
        // alive by it.
        std::weak_ptr<GameOpeningUI> weak = System::SharedFrom(this);
        Norq::Platform::Tweening::Tweens::Float(1.0f, 0.0f, 1.0f,
                                                [group](float alpha) {
                                                    if (MarletEngine::Alive(group)) group->SetAlpha(alpha);
                                                })
            ->OnComplete([weak] {
                auto screen = weak.lock();
                if (!screen) return;
                // Taken first: the destruction must not complete it, the awaiting code
                // runs after the object is gone.
                auto task = std::move(screen->_downloadTask);
                screen->_downloadTask = nullptr;
                // This can run OnDestroy, which finds the task already taken and completes
                // nothing.
                if (MarletEngine::Alive(screen)) MarletEngine::Object::DestroyImmediate(screen->GetSceneObject());
                if (task && !task->IsCompleted()) task->SetResult();
            });
    }
    // Without a download there is no task, and the caller gets a completed one while the fade
    // still runs.
    return _downloadTask ? _downloadTask->Task() : ValueTask<>::CompletedTask();
}

void GameOpeningUI::OnDestroy() {
    // Clears the slot only if it still names this screen; a newer one may have replaced it.
    if (LiveInstance().lock().get() == this) LiveInstance().reset();
    // Destroyed from outside (a scene change) before the fade ended: whoever waits for
    // the screen to go must not wait for ever.
    if (auto task = std::move(_downloadTask)) {
        _downloadTask = nullptr;
        if (!task->IsCompleted()) task->SetResult();
    }
}

}  // namespace Main::MainProject::UI

namespace Main::MainProject::UI::LoadingUI {

DownloadUI::DownloadUI() = default;
DownloadUI::~DownloadUI() = default;

::Norq::Game::ValueTask<> DownloadUI::OpenUI() { return ::Norq::Game::LoadingUI::OpenUI(); }

void DownloadUI::OnLoading(::Norq::Game::LoadingData value) {
    // A download after the screen went (or in a scene without one) has nowhere to show.
    auto screen = GameOpeningUI::Instance();
    if (!screen) return;
    // Ignores the report when a download is already shown, so the call below is what delivers the
    // later ones.
    screen->DownloadAssets(value);
    if (MarletEngine::Alive(screen)) screen->UpdateDownload(value);
}

}  // namespace Main::MainProject::UI::LoadingUI

namespace Main::MainProject::UI {

const System::Type* OpeningDownloadUIType() { return System::TypeOf<LoadingUI::DownloadUI>(); }

}  // namespace Main::MainProject::UI
