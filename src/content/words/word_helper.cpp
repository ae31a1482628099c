#include "content/words/word_helper.h"

#include <mutex>
#include <vector>

#include "content/words/illegal_word_detection.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/log/engine_log.h"

namespace Main {

using System::Threading::Tasks::Task;
using System::Threading::Tasks::TaskCompletionSource;

namespace {

Task<std::string> NoTextAsset(const std::string& assetName) {
    return Task<std::string>::FromException(
        std::make_exception_ptr(System::KeyNotFoundException("No text asset under the key " + assetName)));
}

struct LoaderSlot {
    std::mutex mutex;
    detail::WordListLoader loader = NoTextAsset;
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

// Where the platform's main-thread dispatcher takes over once the engine host has one;
// until then the step goes on on the thread that finished the work before it.
void ContinueOnMainThread(std::function<void()> step) { step(); }

}  // namespace

namespace detail {
void SetWordListLoader(WordListLoader loader) {
    std::lock_guard lock(Loader().mutex);
    Loader().loader = loader ? std::move(loader) : WordListLoader(NoTextAsset);
}
}  // namespace detail

std::string ReplaceJob::RunReplace() { return std::move(IllegalWordDetection::Filter(str, "*")); }

bool ContentJob::RunContent() { return !IllegalWordDetection::DetectIllegalWords(str).empty(); }

Task<> WordHelper::InitWorkLibrary(std::string assetName) {
    TaskCompletionSource<> done;
    Task<std::string> load = LoadWordList(assetName);
    // The load finishes on the main thread; the build goes to a worker, and its end
    // comes back to the main thread before the task completes.
    load.ContinueWith([load, done]() mutable {
        if (std::exception_ptr error = load.Exception()) {
            done.SetException(error);
            return;
        }
        Task<> build = Task<>::Run([text = load.Result()] { BuildWordLibrary(text); });
        build.ContinueWith([build, done]() mutable {
            ContinueOnMainThread([build, done]() mutable {
                if (std::exception_ptr error = build.Exception()) {
                    done.SetException(error);
                } else {
                    done.SetResult();
                }
            });
        });
    });
    return done.GetTask();
}

void WordHelper::BuildWordLibrary(const std::string& text) {
    std::vector<std::string> words = System::Text::Split(text, "，");
    IllegalWordDetection::Init(words);
    Norq::Platform::EngineLog::Log(System::Format("敏感词词库初始化加载完成! , 敏感词数量 ：{0}", words.size()));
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
