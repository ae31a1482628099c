#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "content/words/illegal_word_detection.h"
#include "content/words/word_helper.h"
#include "platform/core/exceptions.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/main_thread.h"
#include "platform/log/engine_log.h"
#include "support/asset_content.h"

using Main::WordHelper;
using System::Threading::Tasks::Task;
using System::Threading::Tasks::TaskCompletionSource;
using Norq::Platform::AssetStore;
using Norq::Platform::MainThread;
using Norq::Testing::AssetContent;

namespace {

constexpr const char* kLoaded = "敏感词词库初始化加载完成! , 敏感词数量 ：";

// Text assets by key; any other key faults its load. The test thread is the main
// thread, whose frames the driver runs.
class WordLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        IllegalWordDetection::ResetForTests();
        Main::detail::SetWordListLoader([this](const std::string& key) {
            auto it = assets_.find(key);
            if (it == assets_.end()) {
                return Task<std::string>::FromException(
                    std::make_exception_ptr(System::KeyNotFoundException("no asset " + key)));
            }
            return Task<std::string>::FromResult(it->second);
        });
    }
    void TearDown() override {
        Main::detail::SetWordListLoader(nullptr);
        IllegalWordDetection::ResetForTests();
    }

    // Runs frames until the task is done: the build's worker takes its own time, and
    // the task goes on only on the main thread. Its error, if any, is raised.
    void Finish(const Task<>& task) {
        while (!task.IsCompleted()) driver_.Step();
        task.Wait();
    }
    void Load(const std::string& key) { Finish(WordHelper::InitWorkLibrary(key)); }

    std::vector<std::string> LoadedLines() {
        std::vector<std::string> lines;
        for (const auto& line : log_.Sink().Lines()) {
            if (line.text.rfind(kLoaded, 0) == 0) {
                EXPECT_EQ(line.channel, Norq::Platform::LogChannel::Info);
                lines.push_back(line.text);
            }
        }
        return lines;
    }

    Norq::Platform::VirtualFrameDriver driver_;
    std::map<std::string, std::string> assets_;
    Norq::Platform::ScopedLogCapture log_;
};

TEST_F(WordLibrary, SplitsAtTheFullWidthCommaOnly) {
    assets_["/wordlibrary.txt"] = "坏蛋，笨蛋，，傻瓜";
    Task<> task = WordHelper::InitWorkLibrary("/wordlibrary.txt");
    bool completedOnMain = false;
    task.ContinueWith([&] { completedOnMain = MainThread::IsMainThread(); });
    Finish(task);
    EXPECT_TRUE(completedOnMain);
    EXPECT_EQ(LoadedLines(), std::vector<std::string>{std::string(kLoaded) + "4"});
    for (const char* word : {"坏蛋", "笨蛋", "傻瓜"}) EXPECT_TRUE(WordHelper::ContentSync(word)) << word;
    EXPECT_FALSE(WordHelper::ContentSync("好人"));
    EXPECT_EQ(WordHelper::ReplaceSync("你这个坏蛋!"), "你这个**!");
}

TEST_F(WordLibrary, TrailingLineBreakStaysInTheLastWord) {
    assets_["/wordlibrary.txt"] = "坏蛋，傻瓜\n";
    Load("/wordlibrary.txt");
    EXPECT_EQ(LoadedLines(), std::vector<std::string>{std::string(kLoaded) + "2"});
    EXPECT_TRUE(WordHelper::ContentSync("坏蛋"));
    // "傻瓜\n" ends in a skip unit, which no candidate ever holds.
    EXPECT_FALSE(WordHelper::ContentSync("傻瓜"));
    EXPECT_FALSE(WordHelper::ContentSync("傻瓜\n"));
}

TEST_F(WordLibrary, FailedLoadOrBuildFaultsTheTask) {
    assets_["/commas.txt"] = "，，";
    EXPECT_THROW(Load("/missing.txt"), System::KeyNotFoundException);
    EXPECT_THROW(Load("/commas.txt"), System::OverflowException);
    EXPECT_TRUE(LoadedLines().empty());
    EXPECT_THROW(WordHelper::ContentSync("坏蛋"), System::InvalidOperationException);

    Main::detail::SetWordListLoader([](const std::string&) -> Task<std::string> {
        throw System::InvalidOperationException("store not ready");
    });
    EXPECT_THROW(Load("/wordlibrary.txt"), System::InvalidOperationException);
}

TEST_F(WordLibrary, WaitsForTheLoadOnTheMainThread) {
    TaskCompletionSource<std::string> load;
    Main::detail::SetWordListLoader([&](const std::string&) { return load.GetTask(); });
    Task<> task = WordHelper::InitWorkLibrary("/wordlibrary.txt");
    EXPECT_FALSE(task.IsCompleted());  // returned at once, the load still out
    std::thread([&] { load.SetResult("坏蛋"); }).join();
    EXPECT_THROW(WordHelper::ContentSync("坏蛋"), System::InvalidOperationException)
        << "the build waits for a main-thread frame";
    Finish(task);
    EXPECT_TRUE(WordHelper::ContentSync("坏蛋"));
}

TEST_F(WordLibrary, SecondLoadAddsItsWords) {
    assets_["/a.txt"] = "坏蛋";
    assets_["/b.txt"] = "傻瓜";
    Load("/a.txt");
    Load("/b.txt");
    EXPECT_TRUE(WordHelper::ContentSync("坏蛋"));
    EXPECT_TRUE(WordHelper::ContentSync("傻瓜"));
}

TEST_F(WordLibrary, OperationsBeforeAndAfterTheBuild) {
    // Empty texts pass through an unbuilt detector, in every form.
    EXPECT_FALSE(WordHelper::ContentSync(""));
    EXPECT_EQ(WordHelper::ReplaceSync(""), "");
    EXPECT_FALSE(WordHelper::ContentAsync("").Result());
    EXPECT_EQ(WordHelper::Replace("").Result(), "");
    // Any other text: the detector's error, thrown or in the task.
    EXPECT_THROW(WordHelper::ReplaceSync("x"), System::InvalidOperationException);
    EXPECT_THROW(WordHelper::ContentAsync("x").Wait(), System::InvalidOperationException);
    EXPECT_THROW(WordHelper::ReplaceAsync("x").Wait(), System::InvalidOperationException);

    assets_["/wordlibrary.txt"] = "坏蛋";
    Load("/wordlibrary.txt");
    EXPECT_EQ(WordHelper::ReplaceSync("你好"), "你好");
    EXPECT_EQ(WordHelper::Replace("你好").Result(), "你好");
    EXPECT_EQ(WordHelper::ReplaceAsync("坏 蛋").Result(), "***");
    EXPECT_TRUE(WordHelper::ContentAsync("大坏蛋").Result());
    EXPECT_FALSE(WordHelper::ContentAsync("好人").Result());
}

// By default the list is the text asset under the key in the asset store.
class WordLibraryFromStore : public ::testing::Test {
protected:
    void SetUp() override {
        IllegalWordDetection::ResetForTests();
        content_.Pack({AssetContent::Bundle(
            "base.bundle", {AssetContent::Text("/wordlibrary.txt", "Assets/Texts/wordlibrary.txt", "坏蛋，傻瓜")})});
    }
    void TearDown() override { IllegalWordDetection::ResetForTests(); }

    void Finish(const Task<>& task) {
        while (!task.IsCompleted()) content_.driver.Step();
        task.Wait();
    }

    AssetContent content_;
    Norq::Platform::ScopedLogCapture log_;
};

TEST_F(WordLibraryFromStore, LoadsTheTextAssetAndKeepsItLoaded) {
    Finish(WordHelper::InitWorkLibrary("/wordlibrary.txt"));
    EXPECT_TRUE(WordHelper::ContentSync("大坏蛋"));
    EXPECT_TRUE(WordHelper::ContentSync("傻瓜"));
    EXPECT_EQ(AssetStore::LoadedAssetCount(), 1u) << "the list's handle is never released";
}

TEST_F(WordLibraryFromStore, AMissingKeyFaultsTheTaskAndWritesNoLine) {
    EXPECT_THROW(Finish(WordHelper::InitWorkLibrary("/missing.txt")), System::KeyNotFoundException);
    EXPECT_THROW(WordHelper::ContentSync("坏蛋"), System::InvalidOperationException);
    for (const auto& line : log_.Sink().Lines()) EXPECT_EQ(line.text.find(kLoaded), std::string::npos) << line.text;
}

TEST_F(WordLibraryFromStore, ACallFromAnotherThreadLoadsOnTheMainThread) {
    Task<> task;
    std::thread([&] { task = WordHelper::InitWorkLibrary("/wordlibrary.txt"); }).join();
    EXPECT_EQ(AssetStore::LiveOperationCount(), 0u) << "the store is touched on the main thread only";
    Finish(task);
    EXPECT_TRUE(WordHelper::ContentSync("傻瓜"));
}

}  // namespace
