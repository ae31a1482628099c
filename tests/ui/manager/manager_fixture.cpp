/*
 * Builds and tears down the complete manager setup that each test runs against, and defines the
 * test panels' behaviour. Panels write their steps to one static journal, and the slow, fading and
 * broken ones are steered through static switches and gates. Because those outlive a single test,
 * the ManagerRig constructor resets them first, then packs templates, registers services and
 * builds the scene before the manager wakes. The destructor ends waiting tasks and then drops the
 * manager, world, log and container.
 */
#include "manager_fixture.h"

#include "container/provider/service_provider_service_extensions.h"
#include "container/registration/service_collection_descriptor_extensions.h"
#include "platform/core/exceptions.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/world/world.h"

NORQ_TYPE(Norq::ManagerTests::ShopPage) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }
NORQ_TYPE(Norq::ManagerTests::HomeMain) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }
NORQ_TYPE(Norq::ManagerTests::HintFloat) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }
NORQ_TYPE(Norq::ManagerTests::SideMenu) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }
NORQ_TYPE(Norq::ManagerTests::RenamedPage) {
    // The mark gives another name for the template, so the class name and the marked name differ.
    b.Base<Norq::Game::AGuiBase>().Ctor<>().Mark<Norq::Game::UIRenameAttribute>(std::string("StoreFront"));
}
NORQ_TYPE(Norq::ManagerTests::Odd_Page) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }
NORQ_TYPE(Norq::ManagerTests::NoticeMessage) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }
NORQ_TYPE(Norq::ManagerTests::BagWindow) { b.Base<Norq::Game::AStackUI>().Ctor<>(); }
NORQ_TYPE(Norq::ManagerTests::BrokenPage) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }
NORQ_TYPE(Norq::ManagerTests::SlowPage) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }
NORQ_TYPE(Norq::ManagerTests::FadePage) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }
// It has no panel base, so it is a type that can be constructed but is not a panel.
NORQ_TYPE(Norq::ManagerTests::NotAPanel) { b.Ctor<>(); }
// Gives listener classes the same registration: the panel base plus both event interfaces.
#define NORQ_TEST_LISTENER_TYPE(Name)                                                                   \
    NORQ_TYPE(Norq::ManagerTests::Name) {                                                               \
        b.Base<Norq::Game::AGuiBase>().Interfaces<Norq::Game::IOpenUIEvent, Norq::Game::ICloseUIEvent>().Ctor<>(); \
    }
NORQ_TEST_LISTENER_TYPE(WindowWatcher)
NORQ_TEST_LISTENER_TYPE(GuideWatcher)
NORQ_TEST_LISTENER_TYPE(ReleasingWatcher)
NORQ_TEST_LISTENER_TYPE(PageWatcher)
#undef NORQ_TEST_LISTENER_TYPE
NORQ_TYPE(Norq::ManagerTests::CountingLoaderHelper) { b.Interfaces<Norq::Game::ILoaderHelper>().Ctor<>(); }

namespace Norq::ManagerTests {

// A static inside the function is made on first use, so it does not depend on the order in which
// source files are initialised.
Journal& Log() {
    static Journal journal;
    return journal;
}

// Returns the entries and leaves an empty journal in one step, so no entry is seen by two checks.
Journal TakeLog() { return std::exchange(Log(), {}); }

bool& BrokenPage::Fail() {
    static bool fail = true;
    return fail;
}

Game::ValueTask<> BrokenPage::InitUI() {
    Log().push_back("BrokenPage.InitUI");
    // This method is not a coroutine, so the exception leaves the call directly instead of being
    // stored in the returned task. The entry above is written either way.
    if (Fail()) throw System::InvalidOperationException("broken template");
    return {};
}

std::shared_ptr<Game::TaskCompletionSource<>>& SlowPage::Gate() {
    static std::shared_ptr<Game::TaskCompletionSource<>> gate;
    return gate;
}

Game::ValueTask<> SlowPage::InitUI() {
    Log().push_back("SlowPage.InitUI");
    // Each call makes a new gate and replaces the old one, so the test must fetch the gate after
    // the load has reached this point. The load stays pending until that gate is completed.
    Gate() = std::make_shared<Game::TaskCompletionSource<>>();
    return Gate()->Task();
}

std::shared_ptr<Game::TaskCompletionSource<>>& FadePage::Gate() {
    static std::shared_ptr<Game::TaskCompletionSource<>> gate;
    return gate;
}

Game::ValueTask<> FadePage::OpenUI() {
    Log().push_back("FadePage.OpenUI");
    Gate() = std::make_shared<Game::TaskCompletionSource<>>();
    // Holding the task in a local keeps it in the coroutine's frame while it is suspended, even if
    // the static gate is replaced or cleared.
    const auto wait = Gate()->Task();
    co_await wait;
    // The base step runs only after the gate completes; if the gate is cancelled, the wait throws
    // and this is not reached.
    co_await Game::AGuiBase::OpenUI();
}

void ReleasingWatcher::Heard(const char* what, const Panel& guiBase) {
    Listener::Heard(what, guiBase);
    // Without template it got no manager of its own: take the service.
    const auto manager =
        ServiceProviderServiceExtensions::GetRequiredService<Game::IUIManager>(ContainerManager::BaseProvider());
    // This runs on close notices as well as open ones, so it may ask for a release that has
    // already happened.
    manager->ReleaseUI(System::TypeOf<PageWatcher>());
}

namespace {

// Every template has the same content, a root stretched over its parent with an image and a
// reference manager. Only the file name and the path built from it differ: "ShopPage" gives
// "Assets/UI/ShopPage.prefab".
Platform::PackAsset Template(const std::string& file) {
    // The references name the template's own root, which the copy must name instead.
    return Testing::AssetContent::Of("MarletEngine.SceneObject", file, "Assets/UI/" + file + ".prefab", R"({
        "id": 1, "name": "Panel",
        "transform": {"type": "MarletEngine.RectTransform",
                      "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        "components": [{"type": "MarletEngine.UI.Image"},
                       {"type": "Norq.Game.ReferenceManager",
                        "fields": {"_tempReferences": [{"key": "@Root", "obj": {"ref": 1}}]}}]})",
                                      {"UI"});
}

}  // namespace

ManagerRig::ManagerRig(bool wake) {
    // The result is dropped on purpose: this clears entries left by an earlier test.
    TakeLog();
    BrokenPage::Fail() = true;
    SlowPage::Gate().reset();
    FadePage::Gate().reset();
    std::vector<Platform::PackAsset> templates;
    // Both StoreFront and RenamedPage are packed, so a lookup by either name finds a template.
    // HintFloat's file is spelled Hint-Float. The listener classes have no entry, which makes them
    // panels without a template.
    for (const char* file : {"ShopPage", "HomeMain", "Hint-Float", "SideMenu", "StoreFront", "RenamedPage", "Odd_Page",
                             "BagWindow", "BrokenPage", "SlowPage", "NoticeMessage", "ProgressScreen", "FadePage"}) {
        templates.push_back(Template(file));
    }
    Pack({Bundle("ui.bundle", templates)});

    const auto services = ContainerManager::BaseContainer()->ServiceCollection();
    // TryAdd leaves a service alone if one is already registered, so a test's earlier registration
    // would win over these.
    ServiceCollectionDescriptorExtensions::TryAddSingleton(services, System::TypeOf<Game::IUIEventHandler>(),
                                                           System::TypeOf<Game::UIEventHandler>());
    ServiceCollectionDescriptorExtensions::TryAddSingleton(services,
                                                           std::shared_ptr<Game::ILoaderHelper>(loaderHelper));

    // Set up inactive, so the manager wakes once its scene data is in place.
    root = MarletEngine::SceneObject::Create("UIRoot");
    root->SetActive(false);
    manager = root->AddComponent<Game::UIManager>();
    for (UIType layer : {UIType::MainUI, UIType::PageUI, UIType::WindowUI, UIType::FloatUI, UIType::LoadingUI,
                         UIType::ControllerUI}) {
        auto layerObject = MarletEngine::SceneObject::Create(Game::ToText(layer));
        layerObject->GetTransform()->SetParent(root->GetTransform());
        canvases[layer] = layerObject->AddComponent<MarletEngine::Canvas>();
        // The manager gets each canvas paired with its layer while it is still inactive; the rig
        // keeps the same canvases by layer for tests to use as parents.
        manager->_canvasList.push_back({canvases[layer], layer});
    }
    // Passing false leaves the manager asleep, so a test can change the setup and then call Wake
    // itself.
    if (wake) Wake();
}

// Activates the root, then loads the locations for the label "UI", the one each template carries.
// The templates must therefore be packed beforehand.
void ManagerRig::Wake() {
    root->SetActive(true);
    auto locations = manager->LoadResourceLocations("UI");
    Run(locations);
    // Reading the result raises a failed load here, in the setup, rather than later in an
    // unrelated check.
    locations.GetResult();
}

ManagerRig::~ManagerRig() {
    // The static is emptied before the gate is cancelled, so code resumed by the cancellation no
    // longer finds it. A gate that the test has already completed is left as it is.
    if (auto gate = std::exchange(SlowPage::Gate(), nullptr)) gate->TrySetCanceled();
    if (auto gate = std::exchange(FadePage::Gate(), nullptr)) gate->TrySetCanceled();
    manager.reset();
    Game::World::ResetForTests();
    Game::NorqLog::Reset();
    ContainerManager::ResetContainer();
}

void ManagerRig::ListenToEvents() {
    auto note = [](const char* event) {
        // The lambda keeps the bare pointer, not a copy of the text. That holds for the string
        // literals passed below, which live as long as the program.
        return Game::UIPanelAction([event](Panel p) { Log().push_back(std::string(event) + ":" + p->GetType()->Name()); });
    };
    manager->SetOnUILoader(note("OnUILoader"));
    manager->SetOnUIOpen(note("OnUIOpen"));
    manager->SetOnUIClose(note("OnUIClose"));
    manager->SetOnUIHide(note("OnUIHide"));
    manager->SetOnUIShow(note("OnUIShow"));
    manager->SetOnUIRelease(note("OnUIRelease"));
}

}  // namespace Norq::ManagerTests
