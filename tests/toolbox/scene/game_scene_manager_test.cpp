/*
 * Drives GameSceneManager against a packed set of scene assets and the host's scene events. The
 * test scene classes write the hooks they override to one shared Journal, while Rig records
 * unhandled errors, log lines and panel activity. A request runs the early hooks inside the call,
 * but a load completes only when a test steps frames, so the usual pattern is to request, compare
 * the journal, step, and compare again. A Rig must come first in a test, because it clears the
 * journal, registers the services and loads the scene locations that the manager needs to resolve
 * a class.
 */
#include "toolbox/scene/game_scene_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "container/registry/di_inject_helper.h"
#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"
#include "support/asset_content.h"
#include "support/fake_ui_manager.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/time/micro_coroutine.h"
#include "toolbox/touch/event_pool.h"
#include "toolbox/world/world.h"
#include "ui/gui_base.h"

namespace Norq::SceneTests {

using Game::ValueTask;
using MarletEngine::LoadSceneMode;
using Platform::SceneInstance;

// Every hook of every test scene, in the order they ran.
std::vector<std::string>& Journal() {
    // Shared by the whole test program and kept between tests, so Rig clears it on construction.
    static std::vector<std::string> journal;
    return journal;
}

// Base of the test scenes. OnSceneUnload and OnActiveSceneChanged pass on to ASceneBase, because
// the tests rely on what the base does there; the other hooks do not call it. The std::function
// members let a test act from inside a hook, in the middle of the manager's work.
class RecordingScene : public Game::ASceneBase {
    NORQ_OBJECT(RecordingScene)
public:
    ::MarletEngine::LoadSceneMode LoadSceneMode() const override { return mode; }
    const System::Type* LoaderUiType() const override { return panel; }
    void OnAwake() override { Note("OnAwake"); }
    ValueTask<> OnSceneOpenBeforeAsync(System::ObjectPtr data) override {
        Note("OnSceneOpenBeforeAsync");
        received = data;
        // Handles added here join the scene's own load, so a loader with a panel has more than one
        // operation to wait for.
        for (const auto& h : extraHandles) AddLoadHandle(h);
        return {};
    }
    void OnSceneLoadOver(SceneInstance) override { Note("OnSceneLoadOver"); }
    void OnAllLoaderOver() override { Note("OnAllLoaderOver"); }
    void Open() override { Note("Open"); }
    void OnSceneUnloadBefore() override {
        Note("OnSceneUnloadBefore");
        if (onUnloadBefore) onUnloadBefore();
    }
    void OnSceneUnload(MarletEngine::Scene scene) override {
        Note("OnSceneUnload");
        // The base hook runs before the test's callback, so a callback that unloads another scene
        // or drops the manager acts after the base has done its part.
        ASceneBase::OnSceneUnload(scene);
        if (onUnload) onUnload();
    }
    void OnSceneLoad(MarletEngine::Scene, ::MarletEngine::LoadSceneMode) override {
        Note("OnSceneLoad");
        if (onLoad) onLoad();
    }
    bool OnActiveSceneChanged(MarletEngine::Scene current, MarletEngine::Scene next) override {
        Note("OnActiveSceneChanged");
        return ASceneBase::OnActiveSceneChanged(current, next);
    }

    // GetType gives the concrete class, so this one method writes lines such as ShopScene.Open for
    // the subclasses.
    void Note(const std::string& hook) { Journal().push_back(GetType()->Name() + "." + hook); }
    const std::vector<std::shared_ptr<MarletEngine::SceneObject>>& Roots() const { return _sceneObjects; }

    ::MarletEngine::LoadSceneMode mode = ::MarletEngine::LoadSceneMode::Single;
    const System::Type* panel = nullptr;
    System::ObjectPtr received;
    std::vector<Platform::AssetOperationHandle> extraHandles;
    std::function<void()> onUnload, onLoad, onUnloadBefore;

protected:
    RecordingScene() = default;
};

// Keeps the default Single mode, while the scenes loaded next to it in the tests are Additive and
// so leave it in place.
class LevelScene final : public RecordingScene {
    NORQ_OBJECT(LevelScene)
public:
    LevelScene() { _IsNotUnLoadScene = true; }
};
class ShopScene final : public RecordingScene {
    NORQ_OBJECT(ShopScene)
public:
    ShopScene() { mode = ::MarletEngine::LoadSceneMode::Additive; }
};
// Names a panel type, which sends its load down the loader path: isLoader turns true at the end of
// the load and not at its start.
class PanelScene final : public RecordingScene {
    NORQ_OBJECT(PanelScene)
public:
    PanelScene() {
        mode = ::MarletEngine::LoadSceneMode::Additive;
        panel = System::TypeOf<Testing::RecordingLoadingPanel>();
    }
};
// Its asset's file name is Garden_Scene: the store side drops the underscore.
class GardenScene final : public RecordingScene {
    NORQ_OBJECT(GardenScene)
public:
    GardenScene() { mode = ::MarletEngine::LoadSceneMode::Additive; }
};
class Lost_Scene final : public RecordingScene {
    NORQ_OBJECT(Lost_Scene)
};
// The underscore would defeat the lookup, so its registration supplies the name FarmScene, which
// finds the asset Farm-Scene.
class Farm_Scene final : public RecordingScene {
    NORQ_OBJECT(Farm_Scene)
public:
    Farm_Scene() { mode = ::MarletEngine::LoadSceneMode::Additive; }
};
class MissingScene final : public RecordingScene {
    NORQ_OBJECT(MissingScene)
};

}  // namespace Norq::SceneTests

NORQ_TYPE(Norq::SceneTests::RecordingScene) { b.Base<Norq::Game::ASceneBase>(); }
// Ctor lets the manager create the object from the type alone; RecordingScene above has none and
// serves as a base.
NORQ_TYPE(Norq::SceneTests::LevelScene) { b.Base<Norq::SceneTests::RecordingScene>().Ctor<>(); }
NORQ_TYPE(Norq::SceneTests::ShopScene) { b.Base<Norq::SceneTests::RecordingScene>().Ctor<>(); }
NORQ_TYPE(Norq::SceneTests::PanelScene) { b.Base<Norq::SceneTests::RecordingScene>().Ctor<>(); }
NORQ_TYPE(Norq::SceneTests::GardenScene) { b.Base<Norq::SceneTests::RecordingScene>().Ctor<>(); }
NORQ_TYPE(Norq::SceneTests::Lost_Scene) { b.Base<Norq::SceneTests::RecordingScene>().Ctor<>(); }
NORQ_TYPE(Norq::SceneTests::Farm_Scene) {
    b.Base<Norq::SceneTests::RecordingScene>().Ctor<>().Mark<Norq::Game::UIRenameAttribute>("FarmScene");
}
NORQ_TYPE(Norq::SceneTests::MissingScene) { b.Base<Norq::SceneTests::RecordingScene>().Ctor<>(); }

namespace Norq::SceneTests {
namespace {

using Game::GameSceneManager;
using Platform::AssetStore;
using Testing::AssetContent;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

Platform::PackAsset SceneAsset(std::string key, std::string id, std::string name) {
    // The name goes into the JSON unescaped, so it must not contain quotes or backslashes. Level,
    // for instance, yields a scene named Level with one object, Root of Level. The label Scene is
    // what InitSceneManager is given to find it.
    return AssetContent::Of("Norq.Platform.SceneInstance", std::move(key), std::move(id),
                            R"({"name": ")" + name + R"(", "objects": [ { "name": "Root of )" + name + R"(" } ] })",
                            {"Scene"});
}

// The toolbox services a scene needs in the base container, the scene manager with the
// locations of the label "Scene" loaded, and every report and untagged line recorded.
struct Rig : AssetContent {
    // Declared first, so it captures before the other members are built and until they are
    // destroyed.
    Platform::ScopedLogCapture log;
    std::shared_ptr<Testing::FakeUIManager> ui = std::make_shared<Testing::FakeUIManager>();
    std::shared_ptr<MarletEngine::SceneObject> toolbox = MarletEngine::SceneObject::Create("GameToolbox");
    // Needs toolbox declared before it, since members are initialised in declaration order.
    std::shared_ptr<Game::MicroCoroutine> micro = toolbox->AddComponent<Game::MicroCoroutine>();
    std::shared_ptr<GameSceneManager> manager;
    std::vector<std::string> errors, untagged;

    Rig() {
        Journal().clear();
        Pack({Bundle("scenes.bundle", {SceneAsset("level", "Assets/Scenes/LevelScene.unity", "Level"),
                                       SceneAsset("shop", "Assets/Scenes/ShopScene.unity", "Shop"),
                                       SceneAsset("panel", "Assets/Scenes/PanelScene.unity", "Panel"),
                                       SceneAsset("garden", "Assets/Scenes/Garden_Scene.unity", "Garden"),
                                       SceneAsset("farm", "Assets/Scenes/Farm-Scene.unity", "Farm"),
                                       Text("extra", "Assets/extra.txt", "more to load")})});
        auto services = ContainerManager::BaseContainer()->ServiceCollection();
        ServiceCollectionDescriptorExtensions::TryAddSingleton(services, micro);
        ServiceCollectionDescriptorExtensions::TryAddSingleton(services, std::shared_ptr<Game::IUIManager>(ui));
        // The provider is the current context just while LoaderHelper is built, after the services
        // registered above, and is taken away again before the test body runs.
        DiInjectHelper::SetServiceContext(ContainerManager::BaseProvider());
        ServiceCollectionDescriptorExtensions::TryAddSingleton(
            services, std::shared_ptr<Game::ILoaderHelper>(std::make_shared<Game::LoaderHelper>(ui)));
        DiInjectHelper::SetServiceContext(nullptr);
        // The hook keeps a pointer to this rig, so the destructor must remove it.
        Platform::UnhandledError::SetHook([this](std::exception_ptr e) { errors.push_back(System::ExceptionText(e)); });
        Game::NorqLog::GetOrCreateLogConfig("")->SetOnLogHandle(
            System::Action<std::string>([this](std::string line) { untagged.push_back(std::move(line)); }));
        manager = std::make_shared<GameSceneManager>();
        auto init = manager->InitSceneManager("Scene");
        // Classes can be matched to assets once the label's locations are loaded, hence the wait
        // here and not in the tests themselves.
        driver.RunUntil([&] { return init.IsCompleted(); }, 10);
    }
    ~Rig() {
        // The manager goes first, while the services, the world and the event pool still exist;
        // then the process-wide state is reset for the next test. The pointer may be null already,
        // as some tests drop the manager themselves.
        manager.reset();
        Game::EventPool::Clear();
        Game::World::ResetForTests();
        Platform::UnhandledError::ResetHook();
        Game::NorqLog::Reset();
        ContainerManager::ResetContainer();
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> out;
        // Follows the order of the manager's list, so ElementsAre on the result also checks the
        // order in which scenes joined.
        for (const auto& s : manager->CurrentScenes()) out.push_back(s->GetType()->Name());
        return out;
    }
    void Frames(int n = 1) { driver.StepFrames(n); }
};

TEST(GameSceneManagerTest, OneObjectPerClassWokenOnceAndRegisteredInTheDefaultWorld) {
    Rig rig;
    auto first = rig.manager->LoaderGameScene<LevelScene>();
    // No frame has been stepped, so this request arrives while the first load is still pending.
    auto second = rig.manager->LoaderGameScene<LevelScene>();
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "LevelScene.OnAwake"), 1);
    EXPECT_EQ(Game::World::DefaultWorld()->GetEntity(first->InstanceID()), first);
    EXPECT_TRUE(rig.manager->IsLoaderScene<LevelScene>());
    EXPECT_FALSE(rig.manager->IsLoaderScene<ShopScene>());
    EXPECT_EQ(rig.manager->GetInstanceSceneBase(System::TypeOf<LevelScene>()), first);
    // Something that is no scene.
    EXPECT_THROW(rig.manager->LoaderGameScene(std::make_shared<System::Object>(), nullptr, false),
                 System::InvalidCastException);
}

TEST(GameSceneManagerTest, ALoadWithoutPanelRunsItsHooksThenJoinsTheList) {
    Rig rig;
    auto data = System::Box(std::string("save slot 2"));
    auto level = rig.manager->LoaderGameScene<LevelScene>(data);
    // Set after the request yet in time, because the load cannot finish before a frame is stepped.
    level->OnCompletion = System::Action<>([&] {
        level->Note("OnCompletion");
        EXPECT_EQ(rig.manager->GetCurrentScene(), nullptr);  // joins after the hooks
    });
    EXPECT_TRUE(level->isLoader);  // set when the load starts
    EXPECT_FALSE(level->IsLoaderCompletion());
    EXPECT_EQ(level->received, data);
    rig.Frames();
    // Open is absent because nothing asked for it, and OnAllLoaderOver because it belongs to the
    // load with a panel.
    EXPECT_THAT(Journal(), ElementsAre("LevelScene.OnAwake", "LevelScene.OnSceneOpenBeforeAsync",
                                       "LevelScene.OnSceneLoadOver", "LevelScene.OnCompletion"));
    EXPECT_EQ(rig.manager->GetCurrentScene(), level);
    EXPECT_TRUE(level->IsLoaderCompletion());
    EXPECT_EQ(level->Scene.Scene().Name(), "Level");
    EXPECT_EQ(AssetStore::ScenePriority(level->Scene), 100);
    ASSERT_EQ(level->Roots().size(), 1u);  // collected: the class keeps its scene objects
    EXPECT_EQ(level->Roots()[0]->Name(), "Root of Level");
}

TEST(GameSceneManagerTest, LoadingAnotherSceneWarnsTheListedOnesFirst) {
    Rig rig;
    rig.manager->LoaderGameScene<LevelScene>();
    rig.Frames();
    Journal().clear();
    rig.manager->LoaderGameScene<ShopScene>();
    // These lines are written inside the call, before a frame: the listed scene is warned after
    // the new object wakes and before its open hook runs.
    EXPECT_THAT(Journal(), ElementsAre("ShopScene.OnAwake", "LevelScene.OnSceneUnloadBefore",
                                       "ShopScene.OnSceneOpenBeforeAsync"));
    rig.Frames();
    EXPECT_THAT(rig.Listed(), ElementsAre("LevelScene", "ShopScene"));
    EXPECT_EQ(MarletEngine::Scenes::SceneCount(), 2);  // Shop was added
}

TEST(GameSceneManagerTest, AReloadUnloadsTheSceneThenLoadsAndOpensIt) {
    Rig rig;
    auto level = rig.manager->LoaderGameScene<LevelScene>();
    rig.Frames();
    Journal().clear();
    // The object is reused, so OnAwake does not run again. Unloading happens inside the call, and
    // the end of the new load and Open follow once a frame is stepped.
    rig.manager->LoaderGameSceneAndOpenOrReload<LevelScene>();
    // The scene itself is not among the others that are warned.
    EXPECT_THAT(Journal(), ElementsAre("LevelScene.OnSceneUnloadBefore", "LevelScene.OnSceneUnload",
                                       "LevelScene.OnSceneOpenBeforeAsync"));
    rig.Frames();
    EXPECT_EQ(Journal().back(), "LevelScene.Open");
    EXPECT_THAT(rig.Listed(), ElementsAre("LevelScene"));
}

TEST(GameSceneManagerTest, ASecondLoadOfALoadedSceneOnlyWritesTheInfoLine) {
    Rig rig;
    rig.manager->LoaderGameScene<LevelScene>();
    rig.manager->LoaderGameScene<ShopScene>();
    rig.Frames();
    Journal().clear();
    rig.manager->LoaderGameSceneAndOpen<ShopScene>();
    rig.Frames(3);
    // Warning the other scenes comes before the check for a loaded scene, so Level gets its notice
    // although nothing is loaded.
    EXPECT_THAT(Journal(), ElementsAre("LevelScene.OnSceneUnloadBefore"));
    EXPECT_THAT(rig.untagged, ::testing::Contains("this Scene  is Loader Norq.SceneTests.ShopScene"));
}

TEST(GameSceneManagerTest, OpenSceneOpensOnceAtTheRightTime) {
    Rig rig;
    EXPECT_EQ(rig.manager->OpenScene<ShopScene>(), nullptr);
    auto level = rig.manager->LoaderGameScene<LevelScene>();
    rig.Frames();
    Journal().clear();
    EXPECT_EQ(rig.manager->OpenScene<LevelScene>(), level);  // loaded, no OnCompletion: at once
    EXPECT_THAT(Journal(), ElementsAre("LevelScene.Open"));

    auto shop = rig.manager->LoaderGameScene<ShopScene>();
    // OnCompletion doubles as the marker: for a scene still loading, OpenScene hangs the Open on
    // it when it is empty and does nothing when it is set, which is why three calls open the scene
    // once.
    rig.manager->OpenScene(shop);  // not loaded yet: when it is
    rig.manager->OpenScene(shop);  // OnCompletion is set: nothing more
    Journal().clear();
    rig.Frames();
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "ShopScene.Open"), 1);
    rig.manager->OpenScene(shop);  // still set: not opened again
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "ShopScene.Open"), 1);
}

TEST(GameSceneManagerTest, APanelOpensBeforeTheStoreIsAskedAndClosesWhenTheSceneIsLoaded) {
    Rig rig;
    std::vector<std::string>* journal = &rig.ui->journal;
    auto extra = AssetStore::LoadAssetAsync<MarletEngine::TextAsset>("extra");
    // Built by hand, not through the manager's lookup by type, so the extra handle and
    // OnCompletion are in place before the load starts.
    auto scene = std::make_shared<PanelScene>();
    scene->extraHandles.push_back(extra);
    scene->OnCompletion = System::Action<>([&] { scene->Note("OnCompletion"); });
    Journal().clear();
    rig.manager->LoaderGameScene(scene, nullptr, false);
    EXPECT_FALSE(scene->isLoader);  // set only once everything is done
    // The panel and its first report come inside the call, before a frame has let the store load
    // anything.
    EXPECT_THAT(*journal, ElementsAre("load and open RecordingLoadingPanel", ::testing::StartsWith("report")));
    rig.Frames();  // the scene and the extra asset load
    EXPECT_THAT(Journal(), ElementsAre("PanelScene.OnAwake", "PanelScene.OnSceneOpenBeforeAsync",
                                       "PanelScene.OnSceneLoadOver"));
    EXPECT_THAT(*journal, ::testing::Contains("close RecordingLoadingPanel"));
    // The panel is closed by now, but isLoader waits for the loader's remaining frame, which runs
    // OnAllLoaderOver and OnCompletion.
    EXPECT_FALSE(scene->isLoader);
    rig.Frames();  // the extra frame of the loader
    EXPECT_THAT(Journal(), ElementsAre("PanelScene.OnAwake", "PanelScene.OnSceneOpenBeforeAsync",
                                       "PanelScene.OnSceneLoadOver", "PanelScene.OnAllLoaderOver",
                                       "PanelScene.OnCompletion"));
    EXPECT_TRUE(scene->isLoader);
    EXPECT_THAT(rig.Listed(), ElementsAre("PanelScene"));
    EXPECT_TRUE(rig.errors.empty());
}

TEST(GameSceneManagerTest, TheHostsEventsReachOnlyTheListedScenesTheyConcern) {
    Rig rig;
    auto level = rig.manager->LoaderGameScene<LevelScene>();
    auto shop = rig.manager->LoaderGameScene<ShopScene>();
    rig.Frames();
    Journal().clear();
    // Goes straight to the host, so the manager learns of it from the event alone. Level is listed
    // as well but its hook stays silent.
    MarletEngine::Scenes::UnloadScene(shop->Scene.Scene());
    EXPECT_THAT(Journal(), ElementsAre("ShopScene.OnSceneUnload"));
    EXPECT_FALSE(shop->isLoader);
    EXPECT_THAT(rig.Listed(), ElementsAre("LevelScene"));

    // Level was the active scene: its base hook drops it when another becomes active.
    auto other = MarletEngine::Scenes::CreateScene("Other", "Assets/Other.unity");
    Journal().clear();
    MarletEngine::Scenes::SetActiveScene(other);
    EXPECT_THAT(Journal(), ElementsAre("LevelScene.OnActiveSceneChanged"));
    EXPECT_FALSE(level->isLoader);
    EXPECT_TRUE(rig.Listed().empty());
}

TEST(GameSceneManagerTest, TheEventWalksSurviveHooksThatChangeTheList) {
    Rig rig;
    auto level = rig.manager->LoaderGameScene<LevelScene>();
    auto shop = rig.manager->LoaderGameScene<ShopScene>();
    auto farm = rig.manager->LoaderGameScene<Farm_Scene>();
    rig.Frames();
    ASSERT_THAT(rig.Listed(), ElementsAre("LevelScene", "ShopScene", "Farm_Scene"));

    // While the host reports a new scene, a hook unloads another listed one.
    level->onLoad = [&] {
        level->onLoad = nullptr;
        MarletEngine::Scenes::UnloadScene(farm->Scene.Scene());
    };
    rig.manager->LoaderGameScene<GardenScene>();
    rig.Frames();
    // Farm is gone through the nested unload, and Garden joins although its own load report was
    // the one interrupted.
    EXPECT_THAT(rig.Listed(), ElementsAre("LevelScene", "ShopScene", "GardenScene"));

    // While the host reports an unload, a hook unloads the other scene as well.
    shop->onUnload = [&] {
        shop->onUnload = nullptr;
        MarletEngine::Scenes::UnloadScene(MarletEngine::Scenes::GetSceneByName("Garden"));
    };
    MarletEngine::Scenes::UnloadScene(shop->Scene.Scene());
    EXPECT_THAT(rig.Listed(), ElementsAre("LevelScene"));
    EXPECT_TRUE(rig.errors.empty());
}

TEST(GameSceneManagerTest, AHookMayDestroyTheManagerInsideItsWalks) {
    Rig rig;
    auto level = rig.manager->LoaderGameScene<LevelScene>();
    auto shop = rig.manager->LoaderGameScene<ShopScene>();
    rig.Frames();
    // During the host's unload report, walking Shop then Level.
    shop->onUnload = [&] { rig.manager.reset(); };
    MarletEngine::Scenes::UnloadScene(shop->Scene.Scene());
    EXPECT_EQ(rig.manager, nullptr);
    MarletEngine::Scenes::UnloadScene(level->Scene.Scene());  // nobody listens any more
    EXPECT_TRUE(rig.errors.empty());

    // During a load's warnings to the listed scenes.
    rig.manager = std::make_shared<GameSceneManager>();
    auto init = rig.manager->InitSceneManager("Scene");
    rig.driver.RunUntil([&] { return init.IsCompleted(); }, 10);
    auto garden = rig.manager->LoaderGameScene<GardenScene>();
    rig.Frames();
    garden->onUnloadBefore = [&] { rig.manager.reset(); };
    Journal().clear();
    auto farm = rig.manager->LoaderGameScene<Farm_Scene>();
    EXPECT_EQ(rig.manager, nullptr);
    // The walk ends with the warning that dropped the manager: Farm was awake, but its
    // OnSceneOpenBeforeAsync does not run.
    EXPECT_THAT(Journal(), ElementsAre("Farm_Scene.OnAwake", "GardenScene.OnSceneUnloadBefore"));
    EXPECT_FALSE(farm->isLoader);  // its load never started
    rig.Frames();
    EXPECT_TRUE(rig.errors.empty());
}

// Another subscriber of the host's scene events, called first, drops the last reference
// to the manager while the host reports a load: the report under way does not reach
// the destroyed manager.
TEST(GameSceneManagerTest, AFellowSubscriberMayDestroyTheManagerDuringTheHostsReport) {
    Rig rig;
    // The rig's manager subscribed before this test could, so it is dropped and a new one made
    // after dropper has been added.
    rig.manager.reset();
    int reports = 0;
    const auto dropper = System::Action<MarletEngine::Scene, LoadSceneMode>([&](MarletEngine::Scene, LoadSceneMode) {
        ++reports;
        rig.manager.reset();
    });
    MarletEngine::Scenes::SceneLoaded() += dropper;
    rig.manager = std::make_shared<GameSceneManager>();
    auto init = rig.manager->InitSceneManager("Scene");
    rig.driver.RunUntil([&] { return init.IsCompleted(); }, 10);
    auto level = rig.manager->LoaderGameScene<LevelScene>();
    rig.Frames(2);
    // The event outlives the test, and dropper refers to local variables, so it has to be removed
    // before they go.
    MarletEngine::Scenes::SceneLoaded() -= dropper;
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(rig.manager, nullptr);
    EXPECT_TRUE(rig.errors.empty());
}

TEST(GameSceneManagerTest, AClassWithoutASceneAssetEndsItsLoadAtOnce) {
    Rig rig;
    rig.log.Sink().Clear();
    auto missing = rig.manager->LoaderGameScene<MissingScene>();
    // The message reports that no matching asset was found and ends with the lower-cased class
    // name.
    EXPECT_TRUE(rig.log.Sink().Contains("没有找到对应的资源 对象名称 missingscene"));
    EXPECT_EQ(missing->resourceLocation(), nullptr);
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_THAT(rig.errors[0], HasSubstr("System.InvalidOperationException"));
    EXPECT_THAT(rig.errors[0], HasSubstr("Norq.SceneTests.MissingScene"));
    EXPECT_FALSE(missing->isLoader);
    // The load stops at the lookup, before OnSceneOpenBeforeAsync.
    EXPECT_THAT(Journal(), ElementsAre("MissingScene.OnAwake"));
    EXPECT_EQ(AssetStore::LiveOperationCount(), 0u);
    rig.Frames(3);
    EXPECT_TRUE(rig.Listed().empty());
}

TEST(GameSceneManagerTest, ALoadTheStoreFailsRunsNoHookOfACompletedLoad) {
    Rig rig;
    std::filesystem::remove(rig.Content() / "scenes.bundle");  // the locations are known already
    // The lookup succeeds from the locations loaded in Rig, so the early hooks run and the failure
    // comes later, from the store.
    auto level = rig.manager->LoaderGameSceneAndOpen<LevelScene>();
    rig.Frames(2);
    EXPECT_THAT(Journal(), ElementsAre("LevelScene.OnAwake", "LevelScene.OnSceneOpenBeforeAsync"));
    // Without a panel the flag is set at the start of the load, so a failure has to take it back.
    EXPECT_FALSE(level->isLoader);
    EXPECT_FALSE(level->IsLoaderCompletion());
    EXPECT_TRUE(rig.Listed().empty());
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_THAT(rig.errors[0], HasSubstr("scenes.bundle"));

    // With a panel: it opens, closes again, and the load ends with the store's error.
    rig.errors.clear();
    Journal().clear();
    auto panelScene = rig.manager->LoaderGameSceneAndOpen<PanelScene>();
    rig.Frames(4);
    EXPECT_THAT(Journal(), ElementsAre("PanelScene.OnAwake", "PanelScene.OnSceneOpenBeforeAsync"));
    EXPECT_THAT(rig.ui->journal, ::testing::Contains("close RecordingLoadingPanel"));
    // A failed load must still close its panel, or it would be left open with nothing to end it.
    EXPECT_FALSE(rig.ui->Panel<Testing::RecordingLoadingPanel>()->IsOpen());
    EXPECT_FALSE(panelScene->isLoader);
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_THAT(rig.errors[0], HasSubstr("scenes.bundle"));
    EXPECT_TRUE(rig.Listed().empty());
}

TEST(GameSceneManagerTest, NamesWithUnderscoresAreFoundOnlyThroughARename) {
    Rig rig;
    rig.log.Sink().Clear();
    // Class names are looked up in lower case with underscores kept, while the asset side drops
    // them: Garden_Scene becomes gardenscene and matches GardenScene.
    EXPECT_TRUE(rig.manager->LoaderGameScene<GardenScene>()->resourceLocation());
    EXPECT_TRUE(rig.manager->LoaderGameScene<Farm_Scene>()->resourceLocation());
    // lost_scene keeps its underscore, so it cannot equal a name from which underscores were
    // removed.
    EXPECT_FALSE(rig.manager->LoaderGameScene<Lost_Scene>()->resourceLocation());
    EXPECT_TRUE(rig.log.Sink().Contains("没有找到对应的资源 对象名称 lost_scene"));
}

TEST(GameSceneManagerTest, UnloadSceneUnloadsThroughTheStoreAndTheHostsEventUnlistsIt) {
    Rig rig;
    rig.manager->UnloadScene<ShopScene>();  // not registered: nothing
    auto shop = rig.manager->LoaderGameScene<ShopScene>();
    rig.Frames();
    // Taken before the unload, so the test can check afterwards that it has become invalid.
    auto handle = shop->SceneHandle();
    rig.manager->UnloadScene<ShopScene>();
    // The flag falls inside the call, while leaving the list waits for the host's report a frame
    // later.
    EXPECT_FALSE(shop->isLoader);
    EXPECT_THAT(rig.Listed(), ElementsAre("ShopScene"));  // until the host reports it
    rig.Frames();
    EXPECT_TRUE(rig.Listed().empty());
    EXPECT_FALSE(shop->Scene.Scene().IsLoaded());
    EXPECT_FALSE(handle.IsValid());
    // Loaded again afterwards.
    rig.manager->LoaderGameScene<ShopScene>();
    rig.Frames();
    EXPECT_THAT(rig.Listed(), ElementsAre("ShopScene"));
}

}  // namespace
}  // namespace Norq::SceneTests
