#pragma once
// The engine's frame clocks, read by components, routines, tweens and worlds. The
// host advances them once per frame; inside a physics step DeltaTime() is the fixed
// step. Under a VirtualFrameDriver every clock follows its virtual instant.

#include <cstdint>

namespace MarletEngine {

class Time {
public:
    // Seconds of this frame, scaled (the fixed step inside a physics step).
    static float DeltaTime();
    static float UnscaledDeltaTime();
    // 1 by default; 0 stops scaled time. Negative: argument-out-of-range.
    static float TimeScale();
    static void SetTimeScale(float scale);
    // Scaled seconds since start-up, as of this frame's start.
    static float GameTime();
    static double GameTimeAsDouble();
    static float UnscaledTime();
    // Real seconds since the host started, read now (not per frame).
    static float RealtimeSinceStartup();
    static double RealtimeSinceStartupAsDouble();
    // 0.02 s by default; not above 0 is an argument-out-of-range error.
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float step);
    // Scaled time of the physics steps run so far.
    static float FixedTime();
    // At most this much scaled time per frame feeds the physics steps (1/3 s by default);
    // the rest of a long frame runs no steps.
    static float MaximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    // Frames begun since start-up (the first frame is 1).
    static int32_t FrameCount();
    static bool InFixedTimeStep();
};

}  // namespace MarletEngine
