#pragma once
// Brings one asset label up to date before the hot-update module loads: loads the
// given loading panel, asks the store how much of the label is still to download and,
// when anything is, downloads it while the loader helper feeds the panel its progress.

#include <memory>
#include <string>

#include "container/marks/inject.h"
#include "platform/assets/asset_operation.h"
#include "platform/core/type.h"
#include "toolbox/task/value_task.h"

namespace Norq::Game {
class ILoaderHelper;
class IUIManager;
}  // namespace Norq::Game

namespace Main::Servers {

class IDownLoaderAssetsService : public virtual System::Object {
    NORQ_INTERFACE(IDownLoaderAssetsService)
public:
    // T is a LoadingUI panel class with a parameterless constructor.
    template <class T>
    Norq::Game::ValueTask<> CheckResources(std::string downloadUITag) {
        return CheckResources(System::TypeOf<T>(), std::move(downloadUITag));
    }
    // The by-type form the template calls (C++ has no virtual templates).
    virtual Norq::Game::ValueTask<> CheckResources(const System::Type* loadingUIType, std::string downloadUITag) = 0;
    virtual void CloseLoadingUI() = 0;
};

class DownLoaderAssetsService : public IDownLoaderAssetsService {
    NORQ_OBJECT(DownLoaderAssetsService)
    Norq::InjectProvider _serviceProviderField_DownLoaderAssetsService = Norq::InjectProvider::FromServiceContext();
    Norq::InjectProperty<Norq::Game::ILoaderHelper> loaderHelper_;
    Norq::InjectProperty<Norq::Game::IUIManager> uiManager_;

public:
    DownLoaderAssetsService();
    ~DownLoaderAssetsService() override;

    const std::shared_ptr<Norq::Game::ILoaderHelper>& GetLoaderHelper();
    const std::shared_ptr<Norq::Game::IUIManager>& GetUIManager();

    using IDownLoaderAssetsService::CheckResources;
    // A download that ends in failure faults the task with the store's error, once the
    // loader helper has completed; "Complete" and "Game_End_Update" are sent either way.
    Norq::Game::ValueTask<> CheckResources(const System::Type* loadingUIType, std::string downloadUITag) override;
    void CloseLoadingUI() override;

private:
    static void OnDownloadCompleted(const Norq::Platform::AssetOperationHandle& handle);
};

}  // namespace Main::Servers
