/*
 * Awaits platform tasks from toolbox coroutines and checks where they resume and how errors cross
 * over. Completing the platform task does not resume the coroutine on the completing thread; the
 * continuation waits until the frame driver steps on the main thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/exceptions.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/main_thread.h"
#include "toolbox/task/value_task.h"

using Norq::Game::ValueTask;
using Norq::Platform::MainThread;
using System::Threading::Tasks::Task;
using System::Threading::Tasks::TaskCompletionSource;

namespace {

ValueTask<int> Doubled(Task<int> work) {
    const int v = co_await work;
    EXPECT_TRUE(MainThread::IsMainThread());
    co_return v * 2;
}

ValueTask<> Chain(Task<int> work, int* out) {
    *out = co_await Doubled(work);
}

// A toolbox coroutine awaiting a platform task completed on another thread goes on on
// the main thread, and its own awaiter (another toolbox coroutine) with it.
TEST(PlatformTaskAwait, ToolboxCoroutinesResumeOnTheMainThread) {
    Norq::Platform::VirtualFrameDriver driver;
    TaskCompletionSource<int> source;
    int out = 0;
    ValueTask<> chain = Chain(source.GetTask(), &out);
    EXPECT_FALSE(chain.IsCompleted());
    // Joined before the check, so the source is surely complete while `out` is still 0: only Step
    // runs the continuation. It then takes 21 through Doubled and Chain, giving 42.
    std::thread([&] { source.SetResult(21); }).join();
    EXPECT_EQ(out, 0);
    driver.Step();
    EXPECT_EQ(out, 42);
    EXPECT_TRUE(chain.IsCompleted());
}

TEST(PlatformTaskAwait, AFailedPlatformTaskFaultsTheToolboxTask) {
    Norq::Platform::VirtualFrameDriver driver;
    TaskCompletionSource<int> source;
    ValueTask<int> doubled = Doubled(source.GetTask());
    source.SetException(std::make_exception_ptr(System::InvalidOperationException("worker")));
    // The error reaches the coroutine in this step and is kept in its task until Result is read.
    driver.Step();
    ASSERT_TRUE(doubled.IsCompleted());
    EXPECT_THROW(doubled.Result(), System::InvalidOperationException);
}

}  // namespace
