/*
 * Checks where an exception goes when it escapes a coroutine returning AsyncVoid, whose caller
 * gets no task to catch it from. Each test that starts EntryPoint completes its task source and
 * then looks for the error, in a custom hook or in the captured engine log. The trace vector and
 * the hook outlive a test, so the fixture clears one before and resets the other after.
 */
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/engine/async_void.h"
#include "platform/log/engine_log.h"
#include "toolbox/task/value_task.h"

using Norq::Platform::AsyncVoid;
using Norq::Platform::ScopedLogCapture;
using Norq::Platform::UnhandledError;

namespace {

std::vector<std::string> trace;

// The pointer is taken by value so that the coroutine frame holds its own reference while
// suspended.
AsyncVoid EntryPoint(std::shared_ptr<Norq::Game::TaskCompletionSource<int>> p) {
    trace.push_back("first step");
    int v = co_await p->Task();
    trace.push_back("resumed " + std::to_string(v));
    throw System::InvalidOperationException("escaped");
}

class AsyncVoidTest : public ::testing::Test {
protected:
    void SetUp() override { trace.clear(); }
    void TearDown() override { UnhandledError::ResetHook(); }
};

TEST_F(AsyncVoidTest, EscapingErrorGoesToTheHostHook) {
    std::vector<std::exception_ptr> reported;
    UnhandledError::SetHook([&](std::exception_ptr e) { reported.push_back(e); });
    auto p = std::make_shared<Norq::Game::TaskCompletionSource<int>>();
    EntryPoint(p);
    EXPECT_EQ(trace, std::vector<std::string>{"first step"});
    // The rest of EntryPoint runs inside this call, so a leaking exception would surface here, in
    // the code that completes the task.
    EXPECT_NO_THROW(p->SetResult(3));
    EXPECT_EQ(trace.back(), "resumed 3");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(System::ExceptionMessage(reported[0]), "escaped");
}

TEST_F(AsyncVoidTest, DefaultHookWritesTheErrorToTheEngineLog) {
    ScopedLogCapture capture;
    auto p = std::make_shared<Norq::Game::TaskCompletionSource<int>>();
    EntryPoint(p);
    p->SetResult(1);
    auto lines = capture.Sink().Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].channel, Norq::Platform::LogChannel::Error);
    EXPECT_EQ(lines[0].text.rfind("System.InvalidOperationException: escaped", 0), 0u);
    // A failing hook does not escape either.
    UnhandledError::SetHook([](std::exception_ptr) { throw std::runtime_error("hook"); });
    EXPECT_NO_THROW(UnhandledError::Report(std::make_exception_ptr(std::runtime_error("x"))));
}

}  // namespace
