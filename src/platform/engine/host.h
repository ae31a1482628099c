#pragma once
// The engine host's frame loop. One frame, on the main thread:
//
//   1. input latch hooks               FramePhase::InputLatch
//   2. the main-thread queue           (MainThread::Post, platform delays due)
//   3. frame pumps, in registration order (HTTP client, asset store, ...)
//   4. start phase                     Start of components enabled since the last one
//   5. physics steps                   FixedUpdate per fixed step (0.02 s) of scaled time
//   6. pointer hooks                   FramePhase::Pointer (press callbacks on colliders,
//                                      the event system's pointer messages)
//   7. frame callbacks                 Update
//   8. routine steps
//   9. tweens                          FramePhase::Tweens
//  10. late frame callbacks            LateUpdate
//  11. layout                          FramePhase::Layout
//  12. end-of-frame destroys
//  13. after a quit request: quit callbacks, then teardown
//
// Frame drivers (frame_driver.h) call RunFrame; nothing else should. An error in any
// callback, pump or hook goes to UnhandledError::Report and the frame goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Norq::Platform {

enum class FramePhase { InputLatch, Pointer, Tweens, Layout };

// A registration in the frame loop; removes it when destroyed (or by Remove()).
class FrameHook {
public:
    FrameHook() = default;
    explicit FrameHook(uint64_t id) : id_(id) {}
    FrameHook(FrameHook&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    FrameHook& operator=(FrameHook&& other) noexcept;
    FrameHook(const FrameHook&) = delete;
    FrameHook& operator=(const FrameHook&) = delete;
    ~FrameHook() { Remove(); }
    void Remove();
    // Keeps the registration for the rest of the run.
    void Release() { id_ = 0; }
    explicit operator bool() const { return id_ != 0; }

private:
    uint64_t id_ = 0;
};

class EngineHost {
public:
    // Runs one frame of `unscaledDeltaTime` seconds (frame drivers only).
    static void RunFrame(float unscaledDeltaTime);
    // Whether a frame is running now.
    static bool InFrame();

    // A pump called every frame after the main-thread queue, in registration order
    // (a pump added during a frame runs from the next one). The name shows in dumps.
    [[nodiscard]] static FrameHook AddFramePump(std::string name, std::function<void()> pump);
    // A hook at a fixed point of the frame (input latch, pointer, tweens, layout).
    [[nodiscard]] static FrameHook AddPhaseHook(FramePhase phase, std::function<void()> hook);
    // A hook run in every physics step, after the components' FixedUpdate, in
    // registration order; DeltaTime() reads the step there (the physics layer delivers
    // its contacts from it).
    [[nodiscard]] static FrameHook AddPhysicsHook(std::function<void()> hook);

    // Application::Quit has been called; the teardown has run (the main job exits).
    static bool QuitRequested();
    static bool HasQuit();
    static int ExitStatus();

    // Milliseconds of the host's monotonic clock: the driver's virtual instant under
    // a VirtualFrameDriver, the steady clock otherwise.
    static uint64_t MonotonicMs();
    // The same clock as transports take it (KcpClock).
    static std::function<uint64_t()> MonotonicClock();

    // Every loaded scene's objects, in hierarchy order, one line each: name, activity,
    // components (with their DumpState text). Deterministic, for tests.
    static std::string DumpTree();

    // Tests: destroys every object (with their callbacks), empties the queues, hooks
    // and clocks, and starts afresh with one empty active scene.
    static void Reset();

    // The thread that runs frames (the thread that first used the host until a driver
    // claims it).
    static bool IsMainThread();
    static void ClaimMainThread();
};

}  // namespace Norq::Platform
