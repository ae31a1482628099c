// The loading screens as the hot-update module uses them: opened and closed by class
// through the UI manager, from templates in the store that bind their parts by keys.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "container/registry/di_inject_helper.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/material.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "shell/screens/interlude_loading.h"
#include "shell/screens/loading_service.h"
#include "shell/screens/main_loading_ui.h"
#include "startup/game_version.h"
#include "support/asset_content.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/pool/object_pool_manger.h"
#include "toolbox/time/micro_coroutine.h"
#include "toolbox/time/time_tween.h"
#include "toolbox/time/timer.h"
#include "toolbox/world/world.h"
#include "ui/reference_manager.h"
#include "ui/ui_event_handler.h"
#include "ui/ui_manager_component.h"

namespace ShellTests {
namespace {

using Norq::ContainerManager;
using Norq::ServiceCollectionDescriptorExtensions;

// Three flowers; every part a child of the root, bound by its key.
constexpr const char* kMainLoadingTemplate = R"({
    "id": 1, "name": "MainLoadingUI",
    "transform": {"type": "MarletEngine.RectTransform",
                  "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
    "components": [{"type": "Norq.Game.ReferenceManager", "fields": {"_tempReferences": [
        {"key": "@ProgressBar", "obj": {"ref": 11}}, {"key": "@ProgressText", "obj": {"ref": 21}},
        {"key": "@DownloadProgressText", "obj": {"ref": 31}}, {"key": "@Flower_Box", "obj": {"ref": 40}},
        {"key": "@Leaf_Box", "obj": {"ref": 50}}, {"key": "@StartPos", "obj": {"ref": 51}},
        {"key": "@EndPos", "obj": {"ref": 52}}, {"key": "@leaf", "obj": {"ref": 60}},
        {"key": "@Version_Text", "obj": {"ref": 71}}]}}],
    "children": [
        {"id": 10, "name": "ProgressBar", "transform": {"type": "MarletEngine.RectTransform"},
         "components": [{"id": 11, "type": "MarletEngine.UI.Slider"}]},
        {"id": 20, "name": "ProgressText", "transform": {"type": "MarletEngine.RectTransform"},
         "components": [{"id": 21, "type": "MarletEngine.UI.Text"}]},
        {"id": 30, "name": "DownloadProgressText", "transform": {"type": "MarletEngine.RectTransform"},
         "components": [{"id": 31, "type": "MarletEngine.UI.Text"}]},
        {"id": 40, "name": "Flower_Box", "transform": {"type": "MarletEngine.RectTransform"}, "children": [
            {"id": 41, "name": "Flower0", "transform": {"type": "MarletEngine.RectTransform"}},
            {"id": 42, "name": "Flower1", "transform": {"type": "MarletEngine.RectTransform"}},
            {"id": 43, "name": "Flower2", "transform": {"type": "MarletEngine.RectTransform"}}]},
        {"id": 50, "name": "Leaf_Box", "transform": {"type": "MarletEngine.RectTransform"}, "children": [
            {"id": 51, "name": "StartPos", "transform": {"type": "MarletEngine.RectTransform"}},
            {"id": 52, "name": "EndPos", "transform": {"type": "MarletEngine.RectTransform"}}]},
        {"id": 60, "name": "leaf", "transform": {"type": "MarletEngine.RectTransform"},
         "components": [{"type": "MarletEngine.UI.Image"}, {"type": "Main.MainProject.UI.LoadingUI.LeafMono"}]},
        {"id": 70, "name": "Version_Text", "transform": {"type": "MarletEngine.RectTransform"},
         "components": [{"id": 71, "type": "MarletEngine.UI.RichText"}]}]})";

// One background image bound by the key BG. The reference points to 11, the id of the image
// component, and not to 10, the object that carries it, because the key is looked up as an Image.
constexpr const char* kInterludeTemplate = R"({
    "id": 1, "name": "InterludeLoading",
    "transform": {"type": "MarletEngine.RectTransform",
                  "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
    "components": [{"type": "Norq.Game.ReferenceManager", "fields": {"_tempReferences": [
        {"key": "BG", "obj": {"ref": 11}}]}}],
    "children": [{"id": 10, "name": "BG", "transform": {"type": "MarletEngine.RectTransform"},
                  "components": [{"id": 11, "type": "MarletEngine.UI.Image"}]}]})";

// Sets up what a panel needs to be opened by class: a template store, the container's services and
// a UI manager with one layer. The toolbox must stay above timer and micro, which are components
// on it and are built as members. timeTween, root and manager stay null until the constructor
// reaches them, since they depend on the registrations made there.
struct ManagerRig : Norq::Testing::AssetContent {
    Norq::Platform::ScopedLogCapture log;
    std::vector<std::string> errors;
    std::shared_ptr<MarletEngine::SceneObject> toolbox = MarletEngine::SceneObject::Create("GameToolbox");
    std::shared_ptr<Norq::Game::Timer> timer = toolbox->AddComponent<Norq::Game::Timer>();
    std::shared_ptr<Norq::Game::MicroCoroutine> micro = toolbox->AddComponent<Norq::Game::MicroCoroutine>();
    std::shared_ptr<Norq::Game::TimeTween> timeTween;
    std::shared_ptr<MarletEngine::SceneObject> root;
    std::shared_ptr<Norq::Game::UIManager> manager;

    ManagerRig() {
        // Both templates carry the label LoadingUI, the same text that LoadResourceLocations is
        // given at the end of this constructor. The two have to agree for the panels to be found.
        Pack({Bundle("ui.bundle", {Of("MarletEngine.SceneObject", "MainLoadingUI", "Assets/UI/MainLoadingUI.prefab",
                                      kMainLoadingTemplate, {"LoadingUI"}),
                                   Of("MarletEngine.SceneObject", "InterludeLoading",
                                      "Assets/UI/InterludeLoading.prefab", kInterludeTemplate, {"LoadingUI"})})});
        // Errors that nobody catches are gathered here, so a test can require that there were
        // none. The hook captures this rig, which is why the destructor removes it.
        Norq::Platform::UnhandledError::SetHook(
            [this](std::exception_ptr e) { errors.push_back(System::ExceptionMessage(e)); });
        const auto services = ContainerManager::BaseContainer()->ServiceCollection();
        ServiceCollectionDescriptorExtensions::TryAddSingleton(services, std::make_shared<Norq::Game::ObjectPoolManger>());
        // Added here and not as a member initialiser like timer and micro, so that the object pool
        // is already registered when this component starts.
        timeTween = toolbox->AddComponent<Norq::Game::TimeTween>();
        ServiceCollectionDescriptorExtensions::TryAddSingleton(services, micro);
        ServiceCollectionDescriptorExtensions::TryAddSingleton(services, timeTween);
        ServiceCollectionDescriptorExtensions::TryAddSingleton(services, System::TypeOf<Norq::Game::IUIEventHandler>(),
                                                               System::TypeOf<Norq::Game::UIEventHandler>());
        // Registered as a factory, so the service is built when it is first asked for.
        ServiceCollectionDescriptorExtensions::TryAddSingleton<Main::Services::Loading::ILoadingService>(
            services, [](const std::shared_ptr<Norq::IServiceProvider>& provider) {
                // The service is built without arguments, so the provider is offered through the
                // context for just as long as the constructor runs.
                Norq::DiInjectHelper::SetServiceContext(provider);
                auto service = std::make_shared<Main::Services::Loading::LoadingService>();
                Norq::DiInjectHelper::SetServiceContext(nullptr);
                return service;
            });
        // The version has to be set before a panel opens. The main loading screen adds its own
        // text around it, so 2.0.1 is shown as "Version : 2.0.1-Alpha".
        auto record = std::make_shared<Main::MainProject::GameVersion>();
        record->version = "2.0.1";
        Main::MainProject::GameInfo::SetGameVersion(record);

        root = MarletEngine::SceneObject::Create("UIRoot");
        // The root stays inactive while the manager is added and its canvas list filled, so the
        // manager wakes with the list complete. On an active root it would wake inside
        // AddComponent, before the list had an entry.
        root->SetActive(false);
        manager = root->AddComponent<Norq::Game::UIManager>();
        auto layer = MarletEngine::SceneObject::Create("LoadingUI");
        layer->GetTransform()->SetParent(root->GetTransform());
        // Pairs the layer's canvas with the LoadingUI type, which gives panels of that type a
        // place to be put under.
        manager->_canvasList.push_back({layer->AddComponent<MarletEngine::Canvas>(), Norq::Game::UIType::LoadingUI});
        root->SetActive(true);
        auto locations = manager->LoadResourceLocations("LoadingUI");
        // The locations must be loaded before a test opens a panel by its class. The limit of 20
        // keeps a load that never ends from hanging the test.
        driver.RunUntil([&] { return locations.IsCompleted(); }, 20);
    }
    // The error hook, version record, timer, world, log and container are static and outlive the
    // rig, so they are reset here for the next test. The rig's own members, among them the
    // toolbox, are still alive while this body runs.
    ~ManagerRig() {
        manager.reset();
        Norq::Platform::UnhandledError::ResetHook();
        Main::MainProject::GameInfo::ResetForTests();
        Norq::Game::Timer::ResetForTests();
        Norq::Game::World::ResetForTests();
        Norq::Game::NorqLog::Reset();
        ContainerManager::ResetContainer();
    }

    // Opens a panel by its class and steps frames until the load is done, for at most 60 frames or
    // 1.2 s. The result is null if the manager returned no panel or one of another class, so
    // callers assert it before use.
    template <class Panel>
    std::shared_ptr<Panel> Open() {
        auto open = manager->LoaderAndOpenUI(System::TypeOf<Panel>(), false);
        driver.RunUntil([&] { return open.IsCompleted(); }, 60, 0.02f);
        EXPECT_TRUE(open.IsCompleted());
        return std::dynamic_pointer_cast<Panel>(open.Result());
    }
};

TEST(LoadingScreensManagerTest, TheMainLoadingScreenOpensFromItsTemplateFillsAndClosesByClass) {
    ManagerRig rig;
    auto panel = rig.Open<Main::Ui::MainLoadingUI>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->IsActivate());
    // One flower for each child of Flower_Box in the template.
    ASSERT_EQ(panel->Flowers().size(), 3u);
    // Kept for the whole test, because the texts are read through it again after the panel has
    // closed.
    auto refs = panel->SceneObject()->GetComponent<Norq::Game::ReferenceManager>();
    EXPECT_EQ(refs->GetReference<MarletEngine::UI::RichText>("@Version_Text")->GetText(), "Version : 2.0.1-Alpha");
    // The leaves service got the copy's parts, not the template's.
    auto service = Norq::ServiceProviderServiceExtensions::GetRequiredService<Main::Services::Loading::ILoadingService>(
        ContainerManager::BaseProvider());
    EXPECT_TRUE(service->LeafBox()->IsChildOf(panel->SceneObject()->GetTransform()));
    // The template's leaf lists no sprites, so two blank ones are supplied before the frames run
    // and leaves start to use the list.
    service->Leaf()->GetComponent<Main::MainProject::UI::LoadingUI::LeafMono>()->LeafArr = {
        MarletEngine::Sprite::Create(nullptr, {}), MarletEngine::Sprite::Create(nullptr, {})};

    // Full progress is reported before closing, because the close waits until the bar has arrived
    // there.
    panel->OnLoadingUpdate(Norq::Game::LoadingData{1.0, 0, true});
    rig.manager->CloseUI(System::TypeOf<Main::Ui::MainLoadingUI>());
    EXPECT_TRUE(panel->IsActivate());  // waits for the bar and the last flower
    // 200 frames of 0.02 s are 4 s, enough for the bar to fill, the flowers to finish and the
    // close to go through.
    rig.driver.StepFrames(200, 0.02f);
    EXPECT_FALSE(panel->IsActivate());
    // Closing sets the text back, so the next opening does not begin with the old 100 percent.
    EXPECT_EQ(refs->GetReference<MarletEngine::UI::Text>("@ProgressText")->GetText(), "0%");
    // The streamed part is evaluated only when the check fails, and then the list has an entry, so
    // front() is valid.
    EXPECT_TRUE(rig.errors.empty()) << rig.errors.front();
}

TEST(LoadingScreensManagerTest, TheInterludeOpensAndClosesThroughTheManager) {
    ManagerRig rig;
    auto panel = rig.Open<Main::InterludeLoading>();
    ASSERT_TRUE(panel);
    auto refs = panel->SceneObject()->GetComponent<Norq::Game::ReferenceManager>();
    // Taken from the opened panel's own reference manager, so this is the image being animated and
    // not the one in the stored template.
    auto image = refs->GetReference<MarletEngine::UI::Image>("BG");
    // The opening had completed when Open returned, so the rise must have ended at exactly 0.
    EXPECT_EQ(image->GetMaterial()->GetFloat("_Size"), 0.0f);
    rig.manager->CloseUI(System::TypeOf<Main::InterludeLoading>());
    // 30 frames are 0.6 s, a little more than the half second the rise from 0 to 1 takes.
    rig.driver.StepFrames(30, 0.02f);
    EXPECT_EQ(image->GetMaterial()->GetFloat("_Size"), 1.0f);
    EXPECT_FALSE(panel->IsActivate());
    EXPECT_TRUE(rig.errors.empty());
}

}  // namespace
}  // namespace ShellTests
