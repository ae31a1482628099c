/*
 * Logs one line on each channel under a scoped capture and checks that order, channel and
 * non-ASCII text survive, and that Contains finds a fragment inside a line.
 */
#include <gtest/gtest.h>

#include "platform/log/engine_log.h"

using namespace Norq::Platform;

namespace {

TEST(EngineLog, RecordingSinkKeepsChannelsApart) {
    ScopedLogCapture capture;
    EngineLog::Log("下載完成");
    EngineLog::LogWarning("careful");
    EngineLog::LogError("broken");
    auto lines = capture.Sink().Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].channel, LogChannel::Info);
    EXPECT_EQ(lines[0].text, "下載完成");
    EXPECT_EQ(lines[1].channel, LogChannel::Warning);
    EXPECT_EQ(lines[2].channel, LogChannel::Error);
    EXPECT_TRUE(capture.Sink().Contains("roke"));
}

}  // namespace
