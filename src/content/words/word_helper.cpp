#include "content/words/word_helper.h"

#include <mutex>
#include <vector>

#include "content/words/illegal_word_detection.h"
#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/engine/async_void.h"
#include "platform/engine/main_thread.h"
#include "platform/log/engine_log.h"

namespace Main {

using System::Threading::Tasks::Task;
using System::Threading::Tasks::TaskCompletionSource;

namespace {

using TextLoad = Norq::Platform::AssetOperation<std::shared_ptr<MarletEngine::TextAsset>>;

// The handles of the lists loaded so far: held for the rest of the run, never released.
// Main thread only, as the store is.
std::vector<TextLoad>& HeldLoads() {
    static std::vector<TextLoad> loads;
    return loads;
}

// The text asset under the key, from the asset store. The store lives on the main
// thread, so a call from any other thread starts the load there, at the next frame.
Task<std::string> StoreTextAsset(const std::string& assetName) {
    TaskCompletionSource<std::string> text;
    auto start = [assetName, text] {
        TextLoad load = Norq::Platform::AssetStore::LoadAssetAsync<MarletEngine::TextAsset>(assetName);
        HeldLoads().push_back(load);
        load.Completed([assetName, text](const TextLoad& op) mutable {
            if (op.Status() == Norq::Platform::AsyncOperationStatus::Succeeded && op.Result()) {
                text.SetResult(op.Result()->Text());
                return;
            }
            std::exception_ptr error = op.OperationException();
            if (!error) error = std::make_exception_ptr(System::KeyNotFoundException("No text asset under the key " + assetName));
            text.SetException(error);
        });
    };
    if (Norq::Platform::MainThread::IsMainThread()) {
        start();
    } else {
        Norq::Platform::MainThread::Post(std::move(start));
    }
    return text.GetTask();
}

struct LoaderSlot {
    std::mutex mutex;
    detail::WordListLoader loader = StoreTextAsset;
};

LoaderSlot& Loader() {
    static LoaderSlot slot;
    return slot;
}

Task<std::string> LoadWordList(const std::string& assetName) {
    detail::WordListLoader load;
    {
        std::lock_guard lock(Loader().mutex);
        load = Loader().loader;
    }
    try {
        return load(assetName);
    } catch (...) {
        return Task<std::string>::FromException(std::current_exception());
    }
}

void BuildWordLibrary(const std::string& text) {
    std::vector<std::string> words = System::Text::Split(text, "，");
    IllegalWordDetection::Init(words);
    Norq::Platform::EngineLog::Log(System::Format("敏感词词库初始化加载完成! , 敏感词数量 ：{0}", words.size()));
}

// Awaits the load and then the build as the game's own code does: each await goes on
// on the main thread (at once when the task is done and this is the main thread).
Norq::Platform::AsyncVoid LoadAndBuild(std::string assetName, TaskCompletionSource<> done) {
    std::exception_ptr error;
    try {
        // Named tasks: g++ 12 frees the job's lambda twice when it is made inside co_await.
        Task<std::string> load = LoadWordList(assetName);
        std::string text = co_await load;
        Task<> build = Task<>::Run([text = std::move(text)] { BuildWordLibrary(text); });
        co_await build;
    } catch (...) {
        error = std::current_exception();
    }
    // Outside the try: an error of a continuation of `done` is not the task's own.
    if (error) {
        done.SetException(error);
    } else {
        done.SetResult();
    }
}

}  // namespace

namespace detail {
void SetWordListLoader(WordListLoader loader) {
    std::lock_guard lock(Loader().mutex);
    Loader().loader = loader ? std::move(loader) : WordListLoader(StoreTextAsset);
}
}  // namespace detail

std::string ReplaceJob::RunReplace() { return std::move(IllegalWordDetection::Filter(str, "*")); }

bool ContentJob::RunContent() { return !IllegalWordDetection::DetectIllegalWords(str).empty(); }

Task<> WordHelper::InitWorkLibrary(std::string assetName) {
    TaskCompletionSource<> done;
    LoadAndBuild(std::move(assetName), done);
    return done.GetTask();
}

std::string WordHelper::ReplaceSync(std::string str) { return std::move(IllegalWordDetection::Filter(str, "*")); }

Task<std::string> WordHelper::Replace(std::string str) {
    return Task<std::string>::Run([job = ReplaceJob{std::move(str)}]() mutable { return job.RunReplace(); });
}

Task<std::string> WordHelper::ReplaceAsync(std::string str) { return Replace(std::move(str)); }

bool WordHelper::ContentSync(std::string_view str) { return !IllegalWordDetection::DetectIllegalWords(str).empty(); }

Task<bool> WordHelper::ContentAsync(std::string str) {
    return Task<bool>::Run([job = ContentJob{std::move(str)}]() mutable { return job.RunContent(); });
}

}  // namespace Main
