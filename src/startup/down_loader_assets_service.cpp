/*
 * Runs one label's download as a single coroutine. The panel comes first, through the UI manager,
 * and the store's size answer then decides whether the loader helper is used at all. That helper
 * links the later steps: it is given the store's handle, drives the panel until the download ends,
 * and is closed by CloseLoadingUI, a separate call the coroutine does not make. An error at any
 * step, from the panel to the store, is logged and passed on to the awaiting caller.
 */
#include "startup/down_loader_assets_service.h"

#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"
#include "sdk/data_point.h"
#include "toolbox/assets/loader_helper.h"
#include "toolbox/log/norq_log.h"
#include "ui/loading_ui.h"
#include "ui/ui_manager.h"

NORQ_TYPE(Main::Servers::IDownLoaderAssetsService) {}
NORQ_TYPE(Main::Servers::DownLoaderAssetsService) {
    b.Interfaces<Main::Servers::IDownLoaderAssetsService>().Ctor<>();
}

namespace Main::Servers {

using Norq::Game::NorqLog;
using Norq::Platform::AssetStore;

DownLoaderAssetsService::DownLoaderAssetsService() = default;
DownLoaderAssetsService::~DownLoaderAssetsService() = default;

const std::shared_ptr<Norq::Game::ILoaderHelper>& DownLoaderAssetsService::GetLoaderHelper() {
    return loaderHelper_.Get(_serviceProviderField_DownLoaderAssetsService);
}

const std::shared_ptr<Norq::Game::IUIManager>& DownLoaderAssetsService::GetUIManager() {
    return uiManager_.Get(_serviceProviderField_DownLoaderAssetsService);
}

Norq::Game::ValueTask<> DownLoaderAssetsService::CheckResources(const System::Type* loadingUIType,
                                                                std::string downloadUITag) {
    // The service is a singleton of the base provider, which outlives every start-up.
    try {
        Norq::Platform::AssetOperationHandle templateLoad;
        auto panelTask = GetUIManager()->LoaderUIAsync(loadingUIType, templateLoad);
        std::shared_ptr<Norq::Game::AGuiBase> panel = co_await panelTask;
        auto loadingUI = std::dynamic_pointer_cast<Norq::Game::LoadingUI>(panel);
        // The cast gives null both for an empty panel and for one that is not a LoadingUI, so
        // either ends here before the store is asked for a size.
        if (!loadingUI) throw System::InvalidCastException();

        auto sizeQuery = AssetStore::GetDownloadSizeAsync(downloadUITag);
        const int64_t size = co_await sizeQuery;
        NorqLog::Info("主工程", System::Format("需要下载游戏资源 {0}", size));
        // With nothing to fetch the task ends normally: neither data point is sent and the loader
        // helper is not touched, though the panel has already been loaded.
        if (size == 0) co_return;

        NorqLog::DataPoint(DataPointConfig::开始更新);
        auto download = AssetStore::DownloadDependenciesAsync(downloadUITag, false);
        // The helper is given the download before Loader starts, so the panel has an operation to
        // follow from its first step.
        GetLoaderHelper()->AddAsyncOperationHandle(download);
        download.Completed(&OnDownloadCompleted);
        auto loading = GetLoaderHelper()->Loader(loadingUI, Norq::Game::LoaderType::Download);
        co_await loading;
        // The status is read once the loader has finished, since awaiting it does not by itself
        // raise the download's error. A failure that carries no exception gets a general one,
        // because rethrowing an empty pointer is not allowed.
        if (download.Status() == Norq::Platform::AsyncOperationStatus::Failed) {
            std::exception_ptr error = download.OperationException();
            if (!error) error = std::make_exception_ptr(System::InvalidOperationException("download failed"));
            std::rethrow_exception(error);
        }
    } catch (...) {
        NorqLog::Error("主工程", std::current_exception());
        throw;
    }
}

void DownLoaderAssetsService::CloseLoadingUI() {
    if (const auto& helper = GetLoaderHelper()) helper->Close();
}

void DownLoaderAssetsService::OnDownloadCompleted(const Norq::Platform::AssetOperationHandle&) {
    Norq::Platform::EngineLog::Log("Complete");
    NorqLog::DataPoint(DataPointConfig::结束更新);
}

}  // namespace Main::Servers
