#pragma once
// A UI service for toolbox tests: keeps one panel per class, opens and closes the
// recording loading panels below, and writes every call into a journal.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "toolbox/assets/loading_data.h"
#include "ui/loading_ui.h"
#include "support/ui_manager_stub.h"
#include "ui/ui_manager.h"

namespace Norq::Testing {

using Journal = std::vector<std::string>;

// A loading panel that keeps every report it receives while open.
class RecordingLoadingPanel : public Game::LoadingUI {
    NORQ_OBJECT(RecordingLoadingPanel)
public:
    RecordingLoadingPanel();
    ~RecordingLoadingPanel() override;
    // No template: its open and close change flags only.
    bool IsNotLoadSceneObject() const override { return true; }
    void Open();
    void Close();
    bool IsOpen() const { return open_; }

    std::vector<Game::LoadingData> reports;
    Journal* journal = nullptr;

protected:
    void OnLoading(Game::LoadingData value) override;

private:
    bool open_ = false;
};

// A second class, for a loader that shows another panel than the one it opened last.
class OtherLoadingPanel final : public RecordingLoadingPanel {
    NORQ_OBJECT(OtherLoadingPanel)
public:
    OtherLoadingPanel();
    ~OtherLoadingPanel() override;
};

class FakeUIManager final : public UIManagerStub {
    NORQ_OBJECT(FakeUIManager)
public:
    FakeUIManager();
    ~FakeUIManager() override;
    using UIManagerStub::CloseUI;
    using UIManagerStub::OpenUI;

    Game::ValueTask<> LoadResourceLocations(std::string assetsTag) override;
    void SetToMainCamera(const std::shared_ptr<MarletEngine::Camera>& camera) override;
    Game::ValueTask<std::shared_ptr<Game::AGuiBase>> OpenUI(std::shared_ptr<Game::AGuiBase> guiBase,
                                                             bool isSoloRedirection) override;
    void CloseUI(const System::Type* type) override;
    // Loads (makes) the panel of the class without opening it; no template handle.
    Game::ValueTask<std::shared_ptr<Game::AGuiBase>> LoaderUIAsync(const System::Type* type,
                                                                    Platform::AssetOperationHandle& asyncOperation) override;
    // Makes the panel of the class on its first request (public parameterless constructor).
    Game::ValueTask<std::shared_ptr<Game::AGuiBase>> LoaderAndOpenUI(const System::Type* type,
                                                                      bool isSoloRedirection) override;

    // The panel of a class (made when missing).
    std::shared_ptr<Game::AGuiBase> Panel(const System::Type* type);
    template <class T>
    std::shared_ptr<T> Panel() {
        return std::dynamic_pointer_cast<T>(Panel(System::TypeOf<T>()));
    }

    Journal journal;
    // Raised by LoaderAndOpenUI and OpenUI when set.
    std::string failOpen;
    // Faults LoaderUIAsync (as the manager's own error) when set.
    std::string failLoad;

private:
    std::map<const System::Type*, std::shared_ptr<Game::AGuiBase>> panels_;
};

}  // namespace Norq::Testing
