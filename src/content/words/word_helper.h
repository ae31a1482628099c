#pragma once
// The sensitive-word filter of the game: the start-up loads the word list into the
// detector on a worker; the game masks ("*") and checks texts through it, on its own
// thread or as platform worker jobs. Every operation may be called from any thread.

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/task.h"

namespace Main {

// Masks its own copy of a text on a worker.
struct ReplaceJob {
    std::string str;
    std::string RunReplace();
};

// Checks its own copy of a text on a worker.
struct ContentJob {
    std::string str;
    bool RunContent();
};

class WordHelper {
public:
    WordHelper() = delete;

    // Loads the word list asset (words split at "，" only) and adds its words to the
    // detector on a worker; waits for both on the main thread, where the task then
    // completes. Faults with the load's or the build's error, and then writes no line;
    // the start-up does not wait for it, so it must watch the fault.
    static System::Threading::Tasks::Task<> InitWorkLibrary(std::string assetName);

    static std::string ReplaceSync(std::string str);
    static System::Threading::Tasks::Task<std::string> Replace(std::string str);
    static System::Threading::Tasks::Task<std::string> ReplaceAsync(std::string str);
    static bool ContentSync(std::string_view str);
    static System::Threading::Tasks::Task<bool> ContentAsync(std::string str);
};

namespace detail {
// The whole text of the text asset under a key; the task faults when no text asset has
// the key. By default the asset store's, loaded on the main thread, its handle held for
// the rest of the run; tests put their own.
using WordListLoader = std::function<System::Threading::Tasks::Task<std::string>(const std::string& assetName)>;
void SetWordListLoader(WordListLoader loader);  // an empty one restores the default
}  // namespace detail

}  // namespace Main
