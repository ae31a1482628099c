#pragma once
// The loader helper: collects running asset-store operations and, once a frame, reports
// their combined progress to a loading panel (or any receiver), completing a task when
// all are done. One shared instance serves one loading at a time: callers add their
// handles, then call one Loader form; the routine empties the list when it completes.
//
// The routines run on the host's routine runner of the toolbox's MicroCoroutine
// component (not in its own queue): the first step inside Loader, then one a frame.

#include <cstdint>
#include <memory>
#include <vector>

#include "container/marks/inject.h"
#include "platform/assets/asset_operation.h"
#include "platform/core/delegate.h"
#include "platform/core/enumerator.h"
#include "toolbox/assets/loading_data.h"
#include "toolbox/task/value_task.h"
#include "toolbox/ui/ui_manager.h"

namespace Norq::Game {

class LoadingUI;
class MicroCoroutine;

class ILoaderHelper : public virtual System::Object {
    NORQ_INTERFACE(ILoaderHelper)
public:
    // Watches the operation when it is valid and not yet done.
    virtual void AddAsyncOperationHandle(const Platform::AssetOperationHandle& handle) = 0;
    virtual void AddAsyncOperationHandle(const std::vector<Platform::AssetOperationHandle>& paths) = 0;
    // Loads and opens the loading panel of that class, then reports to it.
    virtual ValueTask<> Loader(const System::Type* type, LoaderType loaderType) = 0;
    // Opens the given panel, then reports to it.
    virtual ValueTask<> Loader(std::shared_ptr<LoadingUI> loadingUI, LoaderType loaderType) = 0;
    // Reports to `completeEvent` (none when empty); opens and closes nothing.
    virtual ValueTask<> Loader(System::Action<LoadingData> completeEvent, LoaderType loaderType) = 0;
    // Closes the panel class of the last Loader(panel) or Loader(type) call.
    virtual void Close() = 0;
};

class LoaderHelper : public ILoaderHelper {
    NORQ_OBJECT(LoaderHelper)
    InjectProvider _serviceProviderField_LoaderHelper = InjectProvider::FromServiceContext();

public:
    explicit LoaderHelper(std::shared_ptr<IUIManager> uiManager);
    ~LoaderHelper() override;

    void AddAsyncOperationHandle(const Platform::AssetOperationHandle& handle) override;
    void AddAsyncOperationHandle(const std::vector<Platform::AssetOperationHandle>& paths) override;
    ValueTask<> Loader(const System::Type* type, LoaderType loaderType) override;
    ValueTask<> Loader(std::shared_ptr<LoadingUI> loadingUI, LoaderType loaderType) override;
    // Loader: "Loader" on the engine log, then the Loader routine. Download (and
    // DownloadAndLoader, which runs as Download): the total bytes of the watched
    // downloads, "总字节数 {0}" under "Norq_UIManager" at Debug, then the Download routine.
    // Any other value: argument-out-of-range, nothing started. When the routine cannot
    // start (no MicroCoroutine, or its object inactive or destroyed), the task faults
    // with an invalid-operation error.
    ValueTask<> Loader(System::Action<LoadingData> completeEvent, LoaderType loaderType) override;
    void Close() override;

    // The toolbox's routine runner, resolved on the first read.
    const std::shared_ptr<Norq::Game::MicroCoroutine>& MicroCoroutine();

    const std::vector<Platform::AssetOperationHandle>& Handles() const { return _handles; }

private:
    static System::Collections::Iterator LoaderRoutine(std::shared_ptr<LoaderHelper> self,
                                                       std::shared_ptr<TaskCompletionSource<>> tcs);
    static System::Collections::Iterator DownloadRoutine(std::shared_ptr<LoaderHelper> self,
                                                         std::shared_ptr<TaskCompletionSource<>> tcs);
    void Report(LoadingData data);

    std::vector<Platform::AssetOperationHandle> _handles;
    System::Action<LoadingData> _completeEvent;
    std::shared_ptr<IUIManager> _uiManager;
    InjectProperty<Norq::Game::MicroCoroutine> microCoroutine_;
    bool waitFrame = false;
    LoaderType _loaderType = LoaderType::Loader;
    int64_t _downloadedByteSum = 0;
    const System::Type* _loaderUIType = nullptr;
};

}  // namespace Norq::Game
