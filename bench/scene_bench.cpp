// Frames with a finger resting on the screen, with and without a panning camera on the
// main camera's object; "allocs" is heap allocations per frame, so the difference is
// what the camera's frame step allocates.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/engine/camera.h"
#include "platform/engine/frame_driver.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "scene/camera/camera_control.h"

namespace {
std::atomic<int64_t> gAllocations{0};
}

[[gnu::noinline]] void* operator new(size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace MarletEngine;

void Frames(benchmark::State& state, bool withControl) {
    Norq::Platform::VirtualFrameDriver driver;
    SceneObject::Create("EventSystem")->AddComponent<EventSystems::EventSystem>();
    auto o = SceneObject::Create("Main Camera");
    o->SetTag("MainCamera");
    auto camera = o->AddComponent<Camera>();
    camera->SetOrthographic(true);
    if (withControl) o->AddComponent<Norq::Game::CameraControl>()->_cameraActivityRange = {100, 100};
    Norq::Platform::InputInjector::TouchDown(0, {540, 960});
    driver.StepFrames(3);
    const int64_t before = gAllocations.load();
    for (auto _ : state) driver.Step(1.0f / 60);
    state.counters["allocs"] = static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_FrameWithoutCameraControl(benchmark::State& state) { Frames(state, false); }
void BM_FrameWithCameraControl(benchmark::State& state) { Frames(state, true); }

BENCHMARK(BM_FrameWithoutCameraControl);
BENCHMARK(BM_FrameWithCameraControl);

}  // namespace
