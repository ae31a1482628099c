#pragma once
// The opening screen: the resource-check line and the installed version, then the
// download bar and the megabyte line while the start-up downloads the game content;
// it fades out and destroys itself when the main loading screen opens. A scene
// component of the start-up scene (GameOpeningUIBuilder makes its layout), not a panel.
//
// DownloadUI is the loading panel the start-up's asset check feeds: it has no template
// and hands each report to the live opening screen.

#include <memory>
#include <string>

#include "container/marks/inject.h"
#include "platform/core/delegate.h"
#include "platform/engine/script_component.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "toolbox/assets/loading_data.h"
#include "toolbox/task/value_task.h"
#include "ui/loading_ui.h"

namespace Main::Services {
class IVersionService;
}

namespace Main::MainProject::UI {

class GameOpeningUI : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(GameOpeningUI)
public:
    GameOpeningUI();
    ~GameOpeningUI() override;

    // The live opening screen; empty before one woke and once its object is destroyed.
    static std::shared_ptr<GameOpeningUI> Instance();

    // Hears every text the opening screen writes that differs from what its text showed
    // (one call per change, not per frame). Process-wide; empty: none.
    static void SetTextTrace(System::Action<const std::string&> trace);
    // Forgets the instance and the trace.
    static void ResetForTests();

    // Set in the scene data.
    std::shared_ptr<MarletEngine::UI::RichText> _loaderText;
    std::shared_ptr<MarletEngine::UI::Scrollbar> _downloadScrollbar;
    std::shared_ptr<MarletEngine::UI::RichText> _downloadText;
    std::shared_ptr<MarletEngine::UI::RichText> _versionText;

    // The first report switches to the download display; later ones while downloading
    // do nothing.
    void DownloadAssets(Norq::Game::LoadingData report);
    // Keeps the report for the next refresh.
    void UpdateDownload(Norq::Game::LoadingData report);
    // Fades the screen out over a second, then destroys it. The task completes once the
    // screen is gone when a download was shown, else at once. A second call while the
    // fade runs starts nothing and gives the same task.
    Norq::Game::ValueTask<> Close();

    bool IsDownloading() const { return _isDownloading; }
    bool IsClosing() const { return closing_; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Refresh();
    void SetText(const std::shared_ptr<MarletEngine::UI::RichText>& text, std::string value);
    const std::shared_ptr<Services::IVersionService>& VersionService();

    std::shared_ptr<Services::IVersionService> _versionService;
    Norq::Game::LoadingData _loadingData;
    bool _isDownloading = false;
    float _shownDoneMb = 0.0f;
    float _shownTotalMb = 0.0f;
    std::shared_ptr<Norq::Game::TaskCompletionSource<>> _downloadTask;
    Norq::InjectProvider _serviceProvider;  // the base provider, taken when it wakes
    bool closing_ = false;
};

}  // namespace Main::MainProject::UI

namespace Main::MainProject::UI::LoadingUI {

class DownloadUI : public ::Norq::Game::LoadingUI {
    NORQ_OBJECT(DownloadUI)
public:
    DownloadUI();
    ~DownloadUI() override;

    // No template: the UI manager makes the panel without a scene object.
    bool IsNotLoadSceneObject() const override { return true; }

protected:
    ::Norq::Game::ValueTask<> OpenUI() override;
    // To the live opening screen: DownloadAssets, then UpdateDownload. Without one,
    // nothing.
    void OnLoading(::Norq::Game::LoadingData value) override;
};

}  // namespace Main::MainProject::UI::LoadingUI
