// The UI manager's reopen path.
//   - OpenUI then CloseUI of a loaded panel through the manager, against a bare
//     Instantiate and DestroyImmediate of the same template (what loading the panel
//     anew would cost at least).
//   - The same open and close of one page on a layer that already holds 10, 100 and
//     1,000 open pages (drawn order kept by Z index, objects moved among the canvas's
//     children): the cost should grow far slower than the layer.
// Debug lines are switched off (each open writes one under "Norq_UIManager").
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/core/type_builder.h"
#include "platform/ui/canvas.h"
#include "support/asset_content.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/world/world.h"
#include "ui/ui_event_handler.h"
#include "ui/ui_handlers.h"
#include "ui/ui_manager_component.h"

namespace Bench {

// Times opening and closing a panel that stays loaded, with a bare instantiate and destroy of the
// same prefab as the baseline. Rig builds what the benchmarks share: a packed bundle with one
// prefab, a manager with one page canvas, the loaded panel and, on request, filler pages already
// open on that canvas. It steps frames until its loads are done, so no loading falls inside a
// timed loop. The page class adds nothing but its UIType, which matches the value the canvas is
// registered under.
class BenchPage : public Norq::Game::AGuiBase {
    NORQ_OBJECT(BenchPage)
public:
    BenchPage() = default;
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::PageUI; }
};

}  // namespace Bench

// Rig asks the manager for this page by its type object alone, so the type entry supplies the base
// class and a default constructor.
NORQ_TYPE(Bench::BenchPage) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }

namespace {

using namespace Norq;
using Game::UIType;

struct Rig {
    // Declared first and so destroyed last, after the scene objects and pages that were built from
    // its assets.
    Testing::AssetContent content;
    std::shared_ptr<MarletEngine::SceneObject> root;
    std::shared_ptr<MarletEngine::Canvas> pages;
    std::shared_ptr<Game::UIManager> manager;
    std::shared_ptr<Game::AGuiBase> panel;
    std::vector<std::shared_ptr<Game::AGuiBase>> fillers;

    explicit Rig(int openPages = 0) {
        Game::NorqLog::SetIsDisabledDebugLog(true);
        // Two strings here are used again later: "UI" is what LoadResourceLocations is asked for,
        // and "BenchPage" is the name the bare benchmark loads by.
        content.Pack({Testing::AssetContent::Bundle(
            "ui.bundle", {Testing::AssetContent::Of("MarletEngine.SceneObject", "BenchPage", "Assets/UI/BenchPage.prefab",
                                                    R"({"name": "Page",
                "transform": {"type": "MarletEngine.RectTransform",
                              "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}},
                "children": [{"name": "Title", "transform": {"type": "MarletEngine.RectTransform"},
                              "components": [{"type": "MarletEngine.UI.Text"}]},
                             {"name": "Icon", "transform": {"type": "MarletEngine.RectTransform"},
                              "components": [{"type": "MarletEngine.UI.Image"}]}],
                "components": [{"type": "MarletEngine.UI.Image"}]})",
                                                    {"UI"})})});
        ServiceCollectionDescriptorExtensions::TryAddSingleton(ContainerManager::BaseContainer()->ServiceCollection(),
                                                               System::TypeOf<Game::IUIEventHandler>(),
                                                               System::TypeOf<Game::UIEventHandler>());
        root = MarletEngine::SceneObject::Create("UIRoot");
        // Kept inactive until the canvas list is filled, so the manager first becomes active with
        // its page canvas in place.
        root->SetActive(false);
        manager = root->AddComponent<Game::UIManager>();
        auto layer = MarletEngine::SceneObject::Create("Pages");
        layer->GetTransform()->SetParent(root->GetTransform());
        pages = layer->AddComponent<MarletEngine::Canvas>();
        manager->_canvasList.push_back({pages, UIType::PageUI});
        root->SetActive(true);
        auto locations = manager->LoadResourceLocations("UI");
        content.driver.RunUntil([&] { return locations.IsCompleted(); }, 20);

        Platform::AssetOperationHandle handle;
        auto load = manager->LoaderUIAsync(System::TypeOf<Bench::BenchPage>(), handle);
        content.driver.RunUntil([&] { return load.IsCompleted(); }, 20);
        panel = load.Result();

        // Pages opened through the layer's handler (the manager keeps one per class).
        const auto location = panel->ResourceLocation();
        // Parallel to fillers: handles[i] is the load of fillers[i], and the opening loop below
        // relies on that.
        std::vector<Platform::AssetOperationHandle> handles;
        // All loads are started before any is waited for, so they share the same frames instead of
        // running one after another. Each filler takes the panel's location and therefore uses the
        // same prefab.
        for (int i = 0; i < openPages; ++i) {
            auto filler = std::make_shared<Bench::BenchPage>();
            filler->SetResourceLocation(location);
            handles.push_back(filler->LoadUIAsset(pages));
            fillers.push_back(filler);
        }
        content.driver.RunUntil(
            [&] {
                // With no fillers the list is empty and the wait is over at the first check.
                for (const auto& h : handles) {
                    if (!h.IsDone()) return false;
                }
                return true;
            },
            50);
        const auto handler = manager->GetHandler(UIType::PageUI);
        for (size_t i = 0; i < fillers.size(); ++i) {
            // Takes the loaded object out of the handle, which is why the wait above has to cover
            // every filler first.
            fillers[i]->InitUIObject(Platform::AssetOperation<std::shared_ptr<MarletEngine::SceneObject>>(handles[i]).Result());
            (void)handler->OpenUI(fillers[i], false);
        }
        content.driver.Step();  // the layout phase takes in what the opens dirtied, as every frame does
    }
    // Drops Rig's own pages and manager before the world, logger and container are reset. The
    // benchmark library may call a benchmark function several times while it settles the iteration
    // count, and each call builds a new Rig on this global state.
    ~Rig() {
        fillers.clear();
        panel.reset();
        manager.reset();
        Game::World::ResetForTests();
        Game::NorqLog::Reset();
        ContainerManager::ResetContainer();
    }
};

void BM_ManagerReopenLoadedPanel(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        // The panel was loaded by Rig and is never unloaded in the loop, so this times only the
        // reopen. The close puts the layer back as it was for the next iteration.
        auto open = rig.manager->OpenUI(rig.panel, false);
        benchmark::DoNotOptimize(open);
        rig.manager->CloseUI(rig.panel);
    }
}
BENCHMARK(BM_ManagerReopenLoadedPanel);

void BM_BareInstantiateAndDestroy(benchmark::State& state) {
    // Only the content and the page canvas are needed, but using the same Rig puts the copies
    // under the same parent as the managed panel.
    Rig rig;
    auto load = Platform::AssetStore::LoadAssetAsync<MarletEngine::SceneObject>("BenchPage");
    rig.content.RunUntilDone(load);
    const auto prototype = load.Result();
    const auto parent = rig.pages->GetTransform();
    for (auto _ : state) {
        auto copy = MarletEngine::Object::Instantiate(prototype, parent);
        benchmark::DoNotOptimize(copy);
        // No frame is stepped inside the loop, so the copy is destroyed on the spot and its cost
        // falls in the same iteration.
        MarletEngine::Object::DestroyImmediate(copy);
    }
    // The prototype belongs to this load, so it is released only after the last copy has been
    // made.
    Platform::AssetStore::Release(load);
}
BENCHMARK(BM_BareInstantiateAndDestroy);

void BM_ManagerReopenOnBusyLayer(benchmark::State& state) {
    // The fillers stay open for the whole run and the panel comes on top of them: with an argument
    // of 10 it is opened as the eleventh page.
    Rig rig(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto open = rig.manager->OpenUI(rig.panel, false);
        benchmark::DoNotOptimize(open);
        rig.manager->CloseUI(rig.panel);
    }
    state.counters["open"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ManagerReopenOnBusyLayer)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
