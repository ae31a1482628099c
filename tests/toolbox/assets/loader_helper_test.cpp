/*
 * Steps LoaderHelper through virtual frames and compares the reports it sends with the frame in
 * which its task ends. A test hands over handles while they are still running, calls Loader, whose
 * first step already reports before the call returns, and then steps the driver. Loader mode
 * spends one more frame after the handles are done, while Download mode can complete inside the
 * call. The helper's routine runs on the MicroCoroutine that the rig registers in the base
 * container, so the rig has to live through the test and reset the container afterwards.
 */
#include "toolbox/assets/loader_helper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "container/registry/di_inject_helper.h"
#include "platform/core/exceptions.h"
#include "platform/engine/time.h"
#include "platform/log/engine_log.h"
#include "support/asset_content.h"
#include "support/fake_ui_manager.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/time/micro_coroutine.h"

namespace Norq::Game {
namespace {

using MarletEngine::TextAsset;
using Platform::AssetStore;
using Testing::AssetContent;
using Testing::FakeUIManager;
using Testing::RecordingLoadingPanel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A report as "progress/size/done" for readable comparisons.
std::string Show(const LoadingData& d) {
    // ToText writes a whole double without decimals, so progress 1.0 with no size reads "1/0/-".
    // std::to_string would give "1.000000" and break the comparisons.
    return System::ToText(d.progressValue) + "/" + std::to_string(d.size) + "/" + (d.isComplete ? "done" : "-");
}

// The toolbox's routine runner in the base container, the loader helper built as the
// toolbox registrar builds it (ambient provider set around the constructor), content of
// local and remote bundles.
struct Rig : AssetContent {
    Platform::ScopedLogCapture log;
    std::shared_ptr<FakeUIManager> ui = std::make_shared<FakeUIManager>();
    std::shared_ptr<MarletEngine::SceneObject> toolbox = MarletEngine::SceneObject::Create("GameToolbox");
    std::shared_ptr<Norq::Game::MicroCoroutine> micro = toolbox->AddComponent<Norq::Game::MicroCoroutine>();
    // Stays empty until the constructor body, because the runner has to be registered before the
    // helper is built.
    std::shared_ptr<LoaderHelper> helper;
    std::vector<std::string> reports;
    // The lambda keeps the rig's address, so a Rig must not be copied or moved once it is built.
    System::Action<LoadingData> receiver = System::Action<LoadingData>([this](LoadingData d) { reports.push_back(Show(d)); });

    Rig() {
        // "far" sits in the remote bundle, and its 64000 characters are enough to spread over
        // several frames under a byte cap. Its "GameAsset" label is the key the download tests ask
        // for.
        Pack({Bundle("base.bundle", {Text("a", "Assets/a.txt", "a"), Text("b", "Assets/b.txt", "b")}),
              Bundle("far.bundle", {Text("far", "Assets/far.txt", std::string(64000, 'f'), {"GameAsset"})}, true)});
        // Registered before the helper is built, because the helper's constructor resolves its
        // services through the ambient provider set on the next line.
        ServiceCollectionDescriptorExtensions::TryAddSingleton(ContainerManager::BaseContainer()->ServiceCollection(), micro);
        DiInjectHelper::SetServiceContext(ContainerManager::BaseProvider());
        helper = std::make_shared<LoaderHelper>(ui);
        // Cleared at once, so that code running later in a test cannot resolve through a leftover
        // ambient provider.
        DiInjectHelper::SetServiceContext(nullptr);
    }
    ~Rig() {
        // The log and the container are process-wide. Without the reset, TryAddSingleton in the
        // next rig would find this rig's runner still registered and keep it.
        NorqLog::Reset();
        ContainerManager::ResetContainer();
    }
    // Pending loads handed to the helper.
    std::vector<Platform::AssetOperationHandle> Watch(std::initializer_list<const char*> keys) {
        // Handles come back in the order of the keys, so handles[1] belongs to the second key.
        std::vector<Platform::AssetOperationHandle> handles;
        for (const char* key : keys) handles.push_back(AssetStore::LoadAssetAsync<TextAsset>(key));
        helper->AddAsyncOperationHandle(handles);
        return handles;
    }
    void CapDownloads(int64_t bytesPerFrame) {
        settings.assetBytesPerFrame = bytesPerFrame;
        Apply();
    }
};

// The first "1/0/-" is sent inside Loader. The next frame sends the same progress again and then
// the completion, so finished work still costs one frame.
TEST(LoaderHelperTest, LoaderOverFinishedHandlesCompletesOneFrameLater) {
    Rig rig;
    rig.Watch({"a", "b"});
    rig.driver.Step();  // both done now
    auto task = rig.helper->Loader(rig.receiver, LoaderType::Loader);
    // The first step runs inside Loader, on the routine runner (not in the queue).
    EXPECT_THAT(rig.reports, ElementsAre("1/0/-"));
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_EQ(rig.micro->RunningRoutines(), 1);
    EXPECT_EQ(rig.micro->QueuedCount(), 0u);
    rig.driver.Step();
    EXPECT_THAT(rig.reports, ElementsAre("1/0/-", "1/0/-", "1/0/done"));
    EXPECT_TRUE(task.IsCompleted());
    // Completion also empties the list of watched handles, which lets the same helper start
    // another loading from nothing.
    EXPECT_TRUE(rig.helper->Handles().empty());
    EXPECT_TRUE(rig.log.Sink().Contains("Loader"));
}

TEST(LoaderHelperTest, LoaderReportsRisingProgressAndWaitsOneFrameAfterAllAreDone) {
    Rig rig;
    rig.CapDownloads(8000);  // the remote load spans frames
    auto handles = rig.Watch({"a", "far"});
    int32_t loadedAt = 0;
    // Notes the frame in which the remote load ends, so that the check on loadedAt + 1 can pin the
    // single extra frame.
    handles[1].Completed([&](const auto&) { loadedAt = MarletEngine::Time::FrameCount(); });
    auto task = rig.helper->Loader(rig.receiver, LoaderType::Loader);
    int32_t completedAt = 0;
    // completedAt doubles as the stop flag. If the task does not end within 60 frames it stays 0
    // and the comparison below fails instead of the test hanging.
    for (int i = 0; i < 60 && !completedAt; ++i) {
        rig.driver.Step();
        if (task.IsCompleted()) completedAt = MarletEngine::Time::FrameCount();
    }
    // Guards the premise: if the cap did not stretch the load over frames, there would be no
    // rising progress to look at.
    ASSERT_GT(loadedAt, 2);
    EXPECT_EQ(completedAt, loadedAt + 1);
    EXPECT_EQ(rig.reports.front(), "0/0/-");
    EXPECT_EQ(rig.reports.back(), "1/0/done");
    std::vector<double> progress;
    // std::stod stops at the first slash, so "0.5/0/-" yields 0.5.
    for (const auto& r : rig.reports) progress.push_back(std::stod(r));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Progress is the mean over the two handles. The finished "a" gives 1/2, so a value strictly
    // between 0.5 and 1 has to come from a partly loaded "far".
    EXPECT_GT(std::count_if(progress.begin(), progress.end(), [](double p) { return p > 0.5 && p < 1; }), 0);
}

// An empty list counts as progress 1 in both modes. Loader mode still takes its extra frame, while
// Download mode reports twice and ends inside the call.
TEST(LoaderHelperTest, EmptyListsCompleteInsteadOfDividingByZero) {
    Rig rig;
    auto loader = rig.helper->Loader(rig.receiver, LoaderType::Loader);
    EXPECT_THAT(rig.reports, ElementsAre("1/0/-"));
    rig.driver.Step();
    EXPECT_TRUE(loader.IsCompleted());
    EXPECT_THAT(rig.reports, ElementsAre("1/0/-", "1/0/-", "1/0/done"));

    rig.reports.clear();
    auto download = rig.helper->Loader(rig.receiver, LoaderType::Download);
    EXPECT_TRUE(download.IsCompleted());
    EXPECT_THAT(rig.reports, ElementsAre("1/0/-", "1/0/done"));
}

TEST(LoaderHelperTest, DownloadOverFinishedHandlesCompletesInsideLoader) {
    Rig rig;
    auto download = AssetStore::DownloadDependenciesAsync("GameAsset");
    // Handed over while it is still running, because the helper does not take on finished handles.
    // Added after RunUntilDone, it would leave the list empty and the size in the report would be
    // 0.
    rig.helper->AddAsyncOperationHandle(download);
    rig.RunUntilDone(download);
    const int64_t total = download.GetDownloadStatus().TotalBytes;
    ASSERT_GT(total, 64000);
    auto task = rig.helper->Loader(rig.receiver, LoaderType::Download);
    EXPECT_TRUE(task.IsCompleted());
    // The progress report carries the total byte count, but the completion report goes out with
    // size 0.
    EXPECT_THAT(rig.reports, ElementsAre("1/" + std::to_string(total) + "/-", "1/0/done"));
    EXPECT_TRUE(rig.log.Sink().Contains("总字节数 " + std::to_string(total)));
    EXPECT_TRUE(rig.log.Sink().Contains("完成"));
}

TEST(LoaderHelperTest, DownloadReportsTheDownloadedShareWithTheTotalSize) {
    Rig rig;
    rig.CapDownloads(16000);
    auto download = AssetStore::DownloadDependenciesAsync("GameAsset");
    rig.helper->AddAsyncOperationHandle(download);
    rig.driver.Step();  // the download's size is known once it started
    const int64_t total = download.GetDownloadStatus().TotalBytes;
    auto task = rig.helper->Loader(rig.receiver, LoaderType::DownloadAndLoader);
    rig.driver.RunUntil([&] { return task.IsCompleted(); }, 60);
    ASSERT_TRUE(task.IsCompleted());
    // At 16000 bytes a frame, more than 64000 bytes need more than four frames, so several reports
    // with a partial share are expected before the last one.
    ASSERT_GE(rig.reports.size(), 5u);
    // Leaves out the last report, which is the completion and has size 0. Writing the bound as i +
    // 1 avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < rig.reports.size(); ++i) {
        EXPECT_THAT(rig.reports[i], ::testing::EndsWith("/" + std::to_string(total) + "/-")) << i;
        if (i > 0) {
            EXPECT_GE(std::stod(rig.reports[i]), std::stod(rig.reports[i - 1]));
        }
    }
    EXPECT_EQ(rig.reports.back(), "1/0/done");
}

TEST(LoaderHelperTest, OnlyRunningOperationsAreWatchedAndReleasedOnesCountAsDone) {
    Rig rig;
    auto done = AssetStore::LoadAssetAsync<TextAsset>("a");
    rig.RunUntilDone(done);
    auto released = AssetStore::LoadAssetAsync<TextAsset>("b");
    AssetStore::Release(released);
    // None of these three is running: one has finished, one was released before the hand-over and
    // one was never tied to an operation. The helper therefore keeps none of them.
    rig.helper->AddAsyncOperationHandle(done);
    rig.helper->AddAsyncOperationHandle(released);
    rig.helper->AddAsyncOperationHandle(Platform::AssetOperationHandle());
    EXPECT_TRUE(rig.helper->Handles().empty());

    auto running = rig.Watch({"a", "b"});
    // Released after the hand-over, so the helper already watches it and has to cope with a handle
    // that went stale in its list.
    AssetStore::Release(running[1]);
    auto task = rig.helper->Loader(rig.receiver, LoaderType::Loader);
    // The released handle counts 1 and the pending "a" counts 0, so the mean is (1 + 0) / 2 = 0.5.
    EXPECT_THAT(rig.reports, ElementsAre("0.5/0/-"));
    // One frame finishes "a" and the second is the extra frame of Loader mode.
    rig.driver.StepFrames(2);
    EXPECT_TRUE(task.IsCompleted());
    // A released handle reads as fully downloaded too.
    auto later = AssetStore::DownloadDependenciesAsync("GameAsset");
    rig.helper->AddAsyncOperationHandle(later);
    AssetStore::Release(later);
    EXPECT_TRUE(rig.helper->Loader(rig.receiver, LoaderType::Download).IsCompleted());
}

TEST(LoaderHelperTest, AReceiverMayDropTheHelperWhileItsRoutineRuns) {
    Rig rig;
    rig.Watch({"a"});
    int calls = 0;
    System::Action<LoadingData> dropper([&](LoadingData) {
        ++calls;
        // Runs again on later reports, when the pointer is already empty and reset does nothing.
        rig.helper.reset();  // the last outside reference
        ContainerManager::ResetContainer();
    });
    // Taken before Loader, because the first report arrives inside that call and already empties
    // rig.helper.
    std::weak_ptr<LoaderHelper> weak = rig.helper;
    auto task = rig.helper->Loader(dropper, LoaderType::Loader);
    EXPECT_FALSE(weak.expired());  // the routine keeps it
    rig.driver.StepFrames(3);
    EXPECT_TRUE(task.IsCompleted());
    // The first call comes inside Loader with "a" pending and the second on the next frame with
    // "a" done. The extra frame brings two more, the repeated progress and the completion.
    EXPECT_EQ(calls, 4);
    // The routine was the last owner, so the helper goes away when the routine ends.
    EXPECT_TRUE(weak.expired());
}

TEST(LoaderHelperTest, AnUnknownModeStartsNothing) {
    Rig rig;
    // The exception leaves Loader itself instead of being stored in a task, and it comes before a
    // routine starts or a report is sent.
    EXPECT_THROW(rig.helper->Loader(rig.receiver, static_cast<LoaderType>(7)), System::ArgumentOutOfRangeException);
    EXPECT_EQ(rig.micro->RunningRoutines(), 0);
    EXPECT_TRUE(rig.reports.empty());
}

// Without a runner that can run its routine, a loading would never end: the task
// faults at once instead.
TEST(LoaderHelperTest, ARoutineThatCannotRunFaultsTheTask) {
    for (const bool destroyed : {false, true}) {
        for (const LoaderType mode : {LoaderType::Loader, LoaderType::Download}) {
            SCOPED_TRACE(std::string(destroyed ? "destroyed" : "inactive") + " runner, mode " +
                         std::to_string(static_cast<int>(mode)));
            // A new rig for each combination, since the runner of the previous one was destroyed
            // or made inactive.
            Rig rig;
            rig.Watch({"a"});
            if (destroyed) {
                MarletEngine::Object::DestroyImmediate(rig.micro);
            } else {
                rig.toolbox->SetActive(false);
            }
            auto task = rig.helper->Loader(rig.receiver, mode);
            // No frame is stepped before this check, so the fault has to be in the task when
            // Loader returns.
            ASSERT_TRUE(task.IsCompleted());
            try {
                task.GetResult();
                // Reached only if GetResult returns normally. Without it, a task that completed
                // without a fault would pass unnoticed.
                ADD_FAILURE() << "the task did not fault";
            } catch (const System::InvalidOperationException& e) {
                EXPECT_THAT(e.Message(), HasSubstr("MicroCoroutine"));
            }
            EXPECT_TRUE(rig.reports.empty());
        }
    }
}

TEST(LoaderHelperTest, PanelFormsOpenThePanelReportToItAndCloseItsClass) {
    Rig rig;
    rig.helper->Close();  // no Loader yet: nothing
    EXPECT_TRUE(rig.ui->journal.empty());

    auto panel = std::make_shared<RecordingLoadingPanel>();
    rig.Watch({"a"});
    auto byPanel = rig.helper->Loader(panel, LoaderType::Loader);
    rig.driver.StepFrames(3);
    EXPECT_TRUE(byPanel.IsCompleted());
    // Pending at the first step, done at the next, then the extra frame.
    ASSERT_EQ(panel->reports.size(), 4u);
    EXPECT_EQ(panel->reports[0].progressValue, 0.0);
    EXPECT_TRUE(panel->reports.back().isComplete);
    rig.helper->Close();
    rig.helper->Close();  // each time
    // The UI manager's journal holds openings, reports and closings in one sequence, so the front
    // entry proves that the panel was opened before the first report.
    EXPECT_EQ(rig.ui->journal.front(), "open RecordingLoadingPanel");
    EXPECT_EQ(std::count_if(rig.ui->journal.begin(), rig.ui->journal.end(),
                            [](const std::string& line) { return line.starts_with("report"); }),
              4);
    // Both Close calls reach the UI manager: the helper still remembers the panel's class after
    // the first one.
    EXPECT_THAT(std::vector<std::string>(rig.ui->journal.end() - 2, rig.ui->journal.end()),
                ElementsAre("close RecordingLoadingPanel", "close RecordingLoadingPanel"));

    rig.ui->journal.clear();
    // Given a type, the UI manager loads the panel itself, and Close now targets this class
    // instead of the earlier one. The list of handles is empty by now, so the download completes
    // inside the call.
    auto byType = rig.helper->Loader(System::TypeOf<Testing::OtherLoadingPanel>(), LoaderType::Download);
    EXPECT_TRUE(byType.IsCompleted());
    rig.helper->Close();
    EXPECT_THAT(rig.ui->journal, ElementsAre("load and open OtherLoadingPanel", ::testing::StartsWith("report"),
                                             ::testing::StartsWith("report"), "close OtherLoadingPanel"));
    EXPECT_EQ(rig.ui->Panel<Testing::OtherLoadingPanel>()->reports.size(), 2u);
}

TEST(LoaderHelperTest, APanelThatFailsToOpenFaultsTheTask) {
    Rig rig;
    rig.ui->failOpen = "no canvas for the layer";
    // The failure to open does not escape from Loader. It is stored in the returned task, and no
    // routine is left running.
    auto task = rig.helper->Loader(System::TypeOf<RecordingLoadingPanel>(), LoaderType::Loader);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_THROW(task.GetResult(), System::InvalidOperationException);
    EXPECT_EQ(rig.micro->RunningRoutines(), 0);
}

}  // namespace
}  // namespace Norq::Game
