// One event-system frame with the mouse resting over 1,000 graphics on 10 overlay
// canvases, against a plain loop of point-in-rect tests over the same screen rects.
// Two layouts: every graphic under the pointer (the nearest is found first), and only
// the bottom graphic of the bottom canvas under it (every rect is tested). The full host
// frame (input latch, pointer phase, layout phase) is measured too. The "allocs" counter
// is heap allocations per frame once warm (0 expected).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/engine/frame_driver.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace MarletEngine;

constexpr int kCanvases = 10;
constexpr int kPerCanvas = 100;
constexpr Vector2 kPointer{540, 960};

struct Scene {
    Norq::Platform::VirtualFrameDriver driver;
    std::shared_ptr<EventSystems::EventSystem> system;
    std::vector<Rect> rects;  // the same rectangles in screen pixels, for the plain loop

    // allUnder: every graphic covers the pointer; else only the very first one does.
    explicit Scene(bool allUnder) {
        system = SceneObject::Create("EventSystem")->AddComponent<EventSystems::EventSystem>();
        for (int c = 0; c < kCanvases; ++c) {
            auto canvas = SceneObject::Create("Canvas" + std::to_string(c))->AddComponent<Canvas>();
            canvas->SetSortingOrder(c);
            for (int i = 0; i < kPerCanvas; ++i) {
                auto o = SceneObject::Create("g");
                auto rt = o->AddComponent<RectTransform>();
                rt->SetParent(canvas->GetTransform(), false);
                const bool under = allUnder || (c == 0 && i == 0);
                // Off the pointer: a grid of small cells away from the middle column.
                const Vector2 at = under ? Vector2(0, 0) : Vector2(-500.0f + static_cast<float>(i % 10) * 40, -900.0f + static_cast<float>(i / 10) * 40);
                rt->SetSizeDelta(under ? Vector2(200, 200) : Vector2(30, 30));
                rt->SetAnchoredPosition(at);
                o->AddComponent<UI::Image>();
                const auto w = rt->GetWorldCorners();
                rects.push_back(Rect(w[0].x, w[0].y, w[2].x - w[0].x, w[2].y - w[0].y));
            }
        }
        Norq::Platform::InputInjector::MouseMove(kPointer);
        driver.StepFrames(3);  // latch, layout, caches warm
        if (!system->IsPointerOverGameObject()) std::abort();
    }
};

void CountAllocations(benchmark::State& state, long before) {
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void EventSystemFrame(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    const long before = g_allocations.load();
    for (auto _ : state) scene.system->Process();
    CountAllocations(state, before);
}
BENCHMARK(EventSystemFrame)->ArgName("allUnder")->Arg(1)->Arg(0);

void HostFrameWithUi(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    const long before = g_allocations.load();
    for (auto _ : state) scene.driver.Step(0.0f);
    CountAllocations(state, before);
}
BENCHMARK(HostFrameWithUi)->ArgName("allUnder")->Arg(1)->Arg(0);

// Every rect tested, as a raycast over the same graphics must when the pointer is over
// none but the last.
void PlainPointInRectLoop(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    const long before = g_allocations.load();
    for (auto _ : state) {
        int hits = 0;
        for (const auto& r : scene.rects) hits += r.Contains(kPointer) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    CountAllocations(state, before);
}
BENCHMARK(PlainPointInRectLoop)->ArgName("allUnder")->Arg(1)->Arg(0);

// Every hit collected, nearest first (what a caller of RaycastAll gets).
void RaycastAllHits(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    EventSystems::PointerEventData data(scene.system.get());
    data.position = kPointer;
    std::vector<EventSystems::RaycastResult> hits;
    scene.system->RaycastAll(data, hits);
    const long before = g_allocations.load();
    for (auto _ : state) {
        scene.system->RaycastAll(data, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
    CountAllocations(state, before);
}
BENCHMARK(RaycastAllHits)->ArgName("allUnder")->Arg(1)->Arg(0);

}  // namespace
