/*
 * Reports the progress of a list of asset operations to a loading panel or callback and completes
 * a task when they are done. The overloads taking a panel or its type open it, obtain a callback
 * and end in the callback overload, which chooses a routine and hands it to the MicroCoroutine
 * runner. Handles are added beforehand, and the routine empties the list when it ends. List,
 * callback, byte total and wait flag belong to the helper and not to one call, so overlapping
 * loadings would share them.
 */
#include "toolbox/assets/loader_helper.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/time/micro_coroutine.h"
#include "ui/extension_ui_manager.h"
#include "ui/loading_ui.h"

NORQ_TYPE(Norq::Game::ILoaderHelper) {}
NORQ_TYPE(Norq::Game::LoaderHelper) {
    b.Interfaces<Norq::Game::ILoaderHelper>().Ctor<std::shared_ptr<Norq::Game::IUIManager>>({System::Param("uiManager")});
}

namespace Norq::Game {

namespace {
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

LoaderHelper::LoaderHelper(std::shared_ptr<IUIManager> uiManager) : _uiManager(std::move(uiManager)) {}
LoaderHelper::~LoaderHelper() = default;

const std::shared_ptr<MicroCoroutine>& LoaderHelper::MicroCoroutine() {
    return microCoroutine_.Get(_serviceProviderField_LoaderHelper);
}

void LoaderHelper::AddAsyncOperationHandle(const Platform::AssetOperationHandle& handle) {
    // Operations already finished stay out of the average: with two finished and one at 0.5, the
    // progress starts at 0.5 and not at 0.83.
    if (handle.IsValid() && !handle.IsDone()) _handles.push_back(handle);
}

void LoaderHelper::AddAsyncOperationHandle(const std::vector<Platform::AssetOperationHandle>& paths) {
    for (const auto& handle : paths) AddAsyncOperationHandle(handle);
}

ValueTask<> LoaderHelper::Loader(const System::Type* type, LoaderType loaderType) {
    // Keeps the helper alive across the await.
    auto self = System::SharedFrom(this);
    // Set before the await, so Close already knows the type while the panel is opening.
    _loaderUIType = type;
    System::Action<LoadingData> report = co_await ExtensionUIManager::OpenLoadingUI(_uiManager, type);
    co_await self->Loader(std::move(report), loaderType);
}

ValueTask<> LoaderHelper::Loader(std::shared_ptr<LoadingUI> loadingUI, LoaderType loaderType) {
    auto self = System::SharedFrom(this);
    if (!_uiManager) throw System::NullReferenceException();
    std::shared_ptr<AGuiBase> opened = co_await _uiManager->OpenUI(loadingUI, false);
    // If the open yields no panel, the type of the one passed in is kept for Close.
    self->_loaderUIType = opened ? opened->GetType() : loadingUI->GetType();
    // As it stands after the open; the routine's copy keeps the panel alive, since the
    // panel's own entry is a Bind, which does not.
    System::Action<LoadingData> update = loadingUI->OnLoadingUpdate;
    System::Action<LoadingData> report;
    // Without a listener on the panel, report stays empty and Report skips it; a wrapper would
    // hide that and call an empty action.
    if (update) report = System::Action<LoadingData>([loadingUI, update](LoadingData data) { update(data); });
    co_await self->Loader(std::move(report), loaderType);
}

ValueTask<> LoaderHelper::Loader(System::Action<LoadingData> completeEvent, LoaderType loaderType) {
    _downloadedByteSum = 0;
    _completeEvent = std::move(completeEvent);
    _loaderType = loaderType;
    auto tcs = std::make_shared<TaskCompletionSource<>>();
    auto self = System::SharedFrom(this);
    // A routine the host refuses to start (its object inactive, the component
    // destroyed) would leave the task pending for ever.
    auto start = [&](System::Collections::Iterator routine) {
        const auto& runner = MicroCoroutine();
        if (runner && runner->StartRoutine(std::move(routine))) return;
        tcs->TrySetException(System::InvalidOperationException(
            "The loading routine cannot run: the MicroCoroutine component is missing, inactive or destroyed."));
    };
    switch (_loaderType) {
        case LoaderType::Loader:
            Platform::EngineLog::Log("Loader");
            start(LoaderRoutine(self, tcs));
            break;
        // No routine of its own: it reports the downloads, as Download does.
        case LoaderType::DownloadAndLoader:
        case LoaderType::Download:
            for (const auto& handle : _handles) {
                // Summed once, before the routine starts: handles of 1000 and 500 bytes give 1500
                // in every report, and handles added later do not change it.
                if (handle.IsValid()) _downloadedByteSum += handle.GetDownloadStatus().TotalBytes;
            }
            NorqLog::Debug(LogTag::UIManager, System::Format("总字节数 {0}", _downloadedByteSum));
            start(DownloadRoutine(self, tcs));
            break;
        // This method is not a coroutine, so the error leaves the call directly and not through
        // the task.
        default: throw System::ArgumentOutOfRangeException();
    }
    // Already faulted when the routine was refused; otherwise the routine completes it.
    return tcs->Task();
}

void LoaderHelper::Close() {
    if (_loaderUIType && _uiManager) _uiManager->CloseUI(_loaderUIType);
}

void LoaderHelper::Report(LoadingData data) {
    // A copy: the receiver may start the next loading.
    if (auto report = _completeEvent) report(data);
}

// Ends one pass later than the work does. When all is done, a pass reports 1 unfinished and sets
// waitFrame; the next complete pass reports 1 unfinished again, then 1 finished, and completes the
// task.
System::Collections::Iterator LoaderHelper::LoaderRoutine(std::shared_ptr<LoaderHelper> self,
                                                          std::shared_ptr<TaskCompletionSource<>> tcs) {
    for (;;) {
        bool done = true;
        float sum = 0;
        const size_t count = self->_handles.size();
        // The count is fixed for the pass so that the divisor matches, while the size is read
        // again in case the list shrinks during the loop.
        for (size_t i = 0; i < count && i < self->_handles.size(); ++i) {
            const Platform::AssetOperationHandle handle = self->_handles[i];
            if (handle.IsValid()) {
                done = done && handle.IsDone();
                sum += Clamp01(handle.PercentComplete());
            } else {
                sum += 1;  // released: done
            }
        }
        // Nothing to wait for counts as done.
        const float p = count == 0 ? 1.0f : sum / static_cast<float>(count);
        self->Report(LoadingData{Clamp01(p), 0, false});
        // Progress and completion are separate readings of a handle, so both must agree.
        if (p >= 1 && done) {
            if (self->waitFrame) {
                self->Report(LoadingData{1, 0, true});
                // The list and the flag are reset before SetResult, so code resumed by it can add
                // handles for another loading.
                self->_handles.clear();
                self->waitFrame = false;
                tcs->SetResult();
                co_return;
            }
            self->waitFrame = true;
        }
        co_yield nullptr;
    }
}

// Unlike LoaderRoutine it finishes in the same pass that finds every handle done, whatever
// percentage was computed. One handle at 0.4 beside a released one reports (0.4 + 1) / 2 = 0.7.
System::Collections::Iterator LoaderHelper::DownloadRoutine(std::shared_ptr<LoaderHelper> self,
                                                            std::shared_ptr<TaskCompletionSource<>> tcs) {
    for (;;) {
        bool done = true;
        float sum = 0;
        const size_t count = self->_handles.size();
        for (size_t i = 0; i < count && i < self->_handles.size(); ++i) {
            const Platform::AssetOperationHandle handle = self->_handles[i];
            if (handle.IsValid()) {
                sum += handle.GetDownloadStatus().Percent();
                done = done && handle.IsDone();
            } else {
                sum += 1;  // released: nothing left to download
            }
        }
        // Over an empty list the first report says 1, not 0 / 0.
        const float p = count == 0 ? 1.0f : sum / static_cast<float>(count);
        self->Report(LoadingData{p, self->_downloadedByteSum, false});
        // An empty list leaves done true, so the routine ends on its first pass without yielding.
        if (done) break;
        co_yield nullptr;
    }
    self->Report(LoadingData{1, 0, true});
    // Cleared before SetResult, as in LoaderRoutine, so handles added by resumed code are not
    // lost.
    self->_handles.clear();
    tcs->SetResult();
    Platform::EngineLog::Log("完成");
}

}  // namespace Norq::Game
