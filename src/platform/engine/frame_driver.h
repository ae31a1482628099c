#pragma once
// What runs the host's frames.
//
// VirtualFrameDriver (tests): one virtual instant drives the frame time, the host's
// monotonic clock (EngineHost::MonotonicMs, and KcpClock() for transports) and the
// wall clock (DateTime::SetClock), so timers, tweens, routines and delays agree.
// Constructing it resets the host; destroying it tears the host down and gives the
// system clocks back. One at a time.
//
//   VirtualFrameDriver driver;                       // wall clock 2024-01-01 00:00 UTC
//   auto go = SceneObject::Create("Player");
//   driver.Step(0.02f);                              // one frame of 20 ms
//   driver.RunUntil([&] { return done; }, 500);      // frames until done, at most 500
//
// RealtimeFrameDriver (the main job): frames on the steady clock at a target rate
// until Application::Quit, then returns the exit status.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/datetime.h"

namespace Norq::Platform {

class VirtualFrameDriver {
public:
    static constexpr float kDefaultFrame = 1.0f / 60.0f;

    explicit VirtualFrameDriver(System::DateTime startUtc = System::DateTime(2024, 1, 1, 0, 0, 0, 0,
                                                                             System::DateTimeKind::Utc),
                                System::TimeSpan localOffset = System::TimeSpan());
    ~VirtualFrameDriver();
    VirtualFrameDriver(const VirtualFrameDriver&) = delete;
    VirtualFrameDriver& operator=(const VirtualFrameDriver&) = delete;

    // Moves the instant by `seconds`, then runs one frame of that length. Nothing once
    // the application has quit.
    void Step(float seconds = kDefaultFrame);
    void StepFrames(int32_t frames, float seconds = kDefaultFrame);
    // Checks `done` before each frame; runs at most `maxFrames` frames. Whether `done`
    // came true.
    bool RunUntil(const std::function<bool()>& done, int32_t maxFrames, float seconds = kDefaultFrame);

    // Moves the instant without a frame (the application was paused).
    void Advance(System::TimeSpan gap);
    // Moves the wall clock alone, as a clock adjustment would; frame time and the
    // monotonic clock go on unchanged. Negative moves it back.
    void ShiftWallClock(System::TimeSpan by);

    // 100 ns ticks of the instant since the driver started.
    int64_t Ticks() const;
    System::DateTime UtcNow() const;
    uint64_t MonotonicMs() const;
    // The monotonic clock in the form the KCP transports take.
    std::function<uint64_t()> KcpClock() const;
    bool HasQuit() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

class RealtimeFrameDriver {
public:
    explicit RealtimeFrameDriver(int32_t targetFrameRate = 60);
    // Runs `start` on this thread (now the main thread), then frames until quit; an
    // error out of `start` is reported and the frames still run. Shuts the worker pool
    // down before returning the exit status.
    int Run(const std::function<void()>& start = {});

private:
    int32_t rate_;
};

}  // namespace Norq::Platform
