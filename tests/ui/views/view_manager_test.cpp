/*
 * Drives the view manager through loading, opening, hiding, closing and destroying views, and
 * checks view states, ids, log lines and the number of live asset operations. ManagerRig packs one
 * template per loadable view, registers view type 16 and loads the resource locations before a
 * test starts. Loads then progress only as frames are run, so tests can look at a task before,
 * during and after its work. The views are probes that the manager builds from their registered
 * types, which is why tests fetch them back through Latest. The last test uses a View slot
 * directly, without a manager.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "support/asset_content.h"
#include "toolbox/assets/fnv_hash_code.h"
#include "ui/views/view_manager.h"
#include "view_fixture.h"

namespace Norq::ViewTests {

// The class name also serves as the probe's name, so entries read like "BagView.OnDestroy", and it
// matches the file name given to Template. The default constructor is needed because the manager
// creates these views from their type.
#define NORQ_TEST_VIEW(Name, Type)   \
    class Name : public ProbeView {  \
        NORQ_OBJECT(Name)            \
    public:                          \
        Name() {                     \
            viewType = Type;         \
            name = #Name;            \
        }                            \
    };
NORQ_TEST_VIEW(BagView, 16)
NORQ_TEST_VIEW(ShopView, 16)
NORQ_TEST_VIEW(HintView, 32)     // a view type nobody registers
NORQ_TEST_VIEW(MissingView, 16)  // no template
#undef NORQ_TEST_VIEW

// Fails in OnInitView while its count lasts.
class FlakyView : public ProbeView {
    NORQ_OBJECT(FlakyView)
public:
    FlakyView() { name = "FlakyView"; }
    // Static, because the manager creates the instances itself and a test has none to configure
    // beforehand. ManagerRig sets it back to 0 so that a count left by one test does not reach the
    // next.
    static int& Failures() {
        static int failures = 0;
        return failures;
    }

protected:
    Game::ValueTask<> OnInitView() override {
        // The count drops before the throw: with 1, the first initialisation fails and the next
        // one succeeds. A failing run throws ahead of the probe's own hook, so it leaves no
        // journal entry and no idAtInit.
        if (Failures() > 0) {
            --Failures();
            throw System::InvalidOperationException("flaky template");
        }
        return ProbeView::OnInitView();
    }
};

class RecordingLoadHandle : public NewUI::IGameAssetsLoadHandle {
    NORQ_OBJECT(RecordingLoadHandle)
public:
    RecordingLoadHandle() = default;
    bool IsLoadState() const override { return state_; }
    void SetIsLoadState(bool value) override { state_ = value; }
    void PreparationLoad() override {}
    // Nothing is started or awaited; the size of the list tells a test how many asset loads were
    // handed to the tracker.
    void AddOperationHandle(const Platform::AssetOperationHandle& handle) override { handles.push_back(handle); }
    void StartLoad() override {}
    std::vector<Platform::AssetOperationHandle> handles;

private:
    bool state_ = false;
};

}  // namespace Norq::ViewTests

// Registered at global scope with a default constructor, so that a view can be created from its
// type alone.
NORQ_TYPE(Norq::ViewTests::BagView) { b.Base<Norq::ViewTests::ProbeView>().Ctor<>(); }
NORQ_TYPE(Norq::ViewTests::ShopView) { b.Base<Norq::ViewTests::ProbeView>().Ctor<>(); }
NORQ_TYPE(Norq::ViewTests::HintView) { b.Base<Norq::ViewTests::ProbeView>().Ctor<>(); }
NORQ_TYPE(Norq::ViewTests::MissingView) { b.Base<Norq::ViewTests::ProbeView>().Ctor<>(); }
NORQ_TYPE(Norq::ViewTests::FlakyView) { b.Base<Norq::ViewTests::ProbeView>().Ctor<>(); }
NORQ_TYPE(Norq::ViewTests::RecordingLoadHandle) { b.Interfaces<NewUI::IGameAssetsLoadHandle>().Ctor<>(); }

namespace Norq::ViewTests {
namespace {

using NewUI::Base::ViewHandle;
using NewUI::Base::ViewHelper;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The anchors run from 0 to 1 with no size delta, so the view's rectangle fills its parent. The
// "UI" label is what the rig's LoadResourceLocations call asks for.
Platform::PackAsset Template(const std::string& file) {
    return Testing::AssetContent::Of("MarletEngine.SceneObject", file, "Assets/UI/" + file + ".prefab", R"({
        "id": 1, "name": "View",
        "transform": {"type": "MarletEngine.RectTransform",
                      "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        "components": [{"type": "MarletEngine.UI.Image"}]})",
                                     {"UI"});
}

// The class part of an id, in its upper 32 bits. The cast comes before the shift, since a 32-bit
// value cannot be shifted by 32.
uint64_t TypeId(const std::string& fullName) { return static_cast<uint64_t>(FNVHashCode::GetStableHash32(fullName)) << 32; }

// The view manager over a packed store with a template per test view, view type 16 on
// a canvas with an advanced control, and a recording load tracker.
struct ManagerRig : Testing::AssetContent {
    Platform::ScopedLogCapture engineLog;
    std::shared_ptr<MarletEngine::Canvas> canvas;
    std::shared_ptr<NewUI::AdvancedViewControl> control = std::make_shared<NewUI::AdvancedViewControl>();
    std::shared_ptr<RecordingLoadHandle> tracker = std::make_shared<RecordingLoadHandle>();
    std::shared_ptr<NewUI::UIManager> manager = std::make_shared<NewUI::UIManager>();
    // Built before the constructor body runs, so it also hears lines logged during setup. Tests
    // that compare the whole list either rely on a quiet setup or clear it first.
    TagLines untagged{""};

    ManagerRig() {
        FlakyView::Failures() = 0;
        // MissingView has no template here on purpose, and HintView has one, so that its load gets
        // past the asset and fails on its view type.
        Pack({Bundle("ui.bundle", {Template("BagView"), Template("ShopView"), Template("HintView"), Template("FlakyView")})});
        canvas = MarletEngine::SceneObject::Create("Canvas16")->AddComponent<MarletEngine::Canvas>();
        manager->AddCanvasAndHandle(16, canvas, control);
        manager->SetLoadHandle(tracker);
        auto locations = manager->LoadResourceLocations("UI");
        Run(locations);
        // Rethrows a failure, so a broken pack stops the test here and not in a later load.
        locations.GetResult();
    }
    ~ManagerRig() { Game::NorqLog::Reset(); }

    // Runs frames until the task completes, at most maxFrames. True means completed, not
    // successful: a faulted task also gives true, and its error appears when the result is read.
    template <class Task>
    bool Run(const Task& task, int32_t maxFrames = 20) {
        return driver.RunUntil([&] { return task.IsCompleted(); }, maxFrames);
    }
    template <class Task>
    auto Finish(const Task& task) {
        // A timeout is recorded without stopping, and Result is read anyway; for a failed task
        // that rethrows its error into the test.
        EXPECT_TRUE(Run(task));
        return task.Result();
    }
    std::vector<std::string> EngineWarnings() {
        std::vector<std::string> out;
        for (const auto& line : engineLog.Sink().Lines()) {
            if (line.channel == Platform::LogChannel::Warning) out.push_back(line.text);
        }
        return out;
    }
    template <class T>
    std::shared_ptr<T> Latest() {
        // Asks the class's slot without an instance id, which gives the view added last. For a
        // class with many instances this also logs a line to the empty tag, so call it with care
        // where those lines are compared.
        return std::dynamic_pointer_cast<T>(manager->ViewOf(System::TypeOf<T>())->GetViewBase());
    }
};

TEST(ViewManager, SingleInstanceLoadsOnce) {
    ManagerRig rig;
    const ViewHandle first = rig.Finish(rig.manager->LoadView<BagView>());
    // An id is class hash, view type and instance index. For type 16 and index 1 the lower half is
    // 16 << 16 | 1 = 0x00100001.
    EXPECT_EQ(first.Id, TypeId("Norq.ViewTests.BagView") | (16ull << 16) | 1);
    ASSERT_TRUE(first.UIObject);
    // A loaded view stays inactive until it is opened.
    EXPECT_FALSE(first.UIObject->ActiveSelf());
    EXPECT_EQ(static_cast<int32_t>(first.UIType), 0);
    EXPECT_EQ(rig.tracker->handles.size(), 1u);
    auto bag = rig.Latest<BagView>();
    EXPECT_EQ(bag->CurrentUIState(), UIState::Loaded);
    EXPECT_EQ(bag->Canvas(), rig.canvas);
    EXPECT_EQ(bag->ViewObject(), first.UIObject);

    // The class already has its view, so the task is complete without a frame, returns the same id
    // and gives the tracker no second handle.
    auto second = rig.manager->LoadView<BagView>();
    ASSERT_TRUE(second.IsCompleted()) << "nothing to load";
    EXPECT_EQ(second.Result().Id, first.Id);
    EXPECT_EQ(rig.tracker->handles.size(), 1u);
}

TEST(ViewManager, ManyInstancesTakeTheNextIndex) {
    ManagerRig rig;
    // Set before the first load; otherwise the second load would return the first view again.
    rig.manager->SetManyInstance<BagView>(true);
    const ViewHandle first = rig.Finish(rig.manager->LoadView<BagView>());
    const ViewHandle second = rig.Finish(rig.manager->LoadView<BagView>());
    EXPECT_EQ(first.Id & 0xFFFF, 1u);
    EXPECT_EQ(second.Id & 0xFFFF, 2u);
    EXPECT_EQ(rig.manager->ViewOf(first.Id)->Count(), 2);

    rig.untagged.lines->clear();
    // Opening by handle picks the class's latest view, not the instance named in the handle: the
    // first handle goes in and index 2 opens. The slot logs a line about the missing instance id.
    rig.manager->OpenView(first).GetResult();
    // Lookups with an id reach the exact instance and log nothing, which the single expected line
    // below confirms.
    auto view = rig.manager->ViewOf(first.Id);
    EXPECT_EQ(view->GetViewBase(second.Id)->CurrentUIState(), UIState::Open) << "the latest view opens";
    EXPECT_EQ(view->GetViewBase(first.Id)->CurrentUIState(), UIState::Loaded);
    EXPECT_THAT(*rig.untagged.lines,
                ElementsAre("多实例的UI获取ViewBase,需要提供实例Id,否者只能返回最后一次加入集合的对象!"));
}

TEST(ViewManager, HandleAndClassReachOneView) {
    ManagerRig rig;
    const ViewHandle handle = rig.Finish(rig.manager->LoadView<BagView>());
    EXPECT_EQ(rig.manager->ViewOf(handle.Id), rig.manager->ViewOf(System::TypeOf<BagView>()));

    std::vector<std::string> heard;
    // Named delegates, not bare lambdas, so that the same one can be passed again for removal.
    Game::NorqDelegate<> byInstance([&] { heard.push_back("instance"); });
    Game::NorqDelegate<> byType([&] { heard.push_back("type"); });
    rig.manager->ListenOpenEvent(handle.Id, byInstance);
    // The class id and the full instance id lead to the same slot, so both listeners hear the
    // open.
    rig.manager->ListenOpenEvent(ViewHelper::GetInstanceTypeID(handle.Id), byType);
    rig.manager->ListenHideEvent(handle.Id, [&] { heard.push_back("hide"); });
    rig.manager->ListenShowEvent(handle.Id, [&] { heard.push_back("show"); });
    rig.manager->ListenCloseEvent(handle.Id, [&] { heard.push_back("close"); });

    rig.manager->OpenView(handle).GetResult();
    rig.manager->HideView<BagView>().GetResult();
    rig.manager->ShowView(handle).GetResult();
    // Added under the class id but removed under the instance id, which works because both name
    // one slot. The last open is therefore heard by "instance" alone.
    rig.manager->RemoveListenOpenEvent(handle.Id, byType);
    rig.manager->CloseVIew<BagView>().GetResult();
    rig.manager->OpenView<BagView>().GetResult();
    EXPECT_THAT(heard, ElementsAre("instance", "type", "hide", "show", "close", "instance"));
    EXPECT_EQ(rig.Latest<BagView>()->CurrentUIState(), UIState::Open);
    EXPECT_THAT(rig.control->ShownViews(), ElementsAre(rig.Latest<BagView>()));
}

TEST(ViewManager, DuplicateViewTypeKeepsTheFirst) {
    ManagerRig rig;
    auto otherCanvas = MarletEngine::SceneObject::Create("Other")->AddComponent<MarletEngine::Canvas>();
    // A second registration of type 16 is logged and dropped, and both the canvas and the control
    // stay those of the first.
    rig.manager->AddCanvasAndHandle(16, otherCanvas, std::make_shared<NewUI::DefaultViewControl>());
    EXPECT_THAT(*rig.untagged.lines, ElementsAre("当前试图类型的Canvas已被添加,请检查视图类型 ， ViewType ：16"));
    EXPECT_EQ(rig.manager->ViewTypes()->GetViewCanvas(16), rig.canvas);
    EXPECT_EQ(rig.manager->ViewTypes()->GetViewControl(16), rig.control);
}

TEST(ViewManager, AViewTypeWithoutControlIsRefused) {
    ManagerRig rig;
    // The null control is refused before anything is stored, so the type is still unknown
    // afterwards.
    EXPECT_THROW(rig.manager->AddCanvasAndHandle(32, rig.canvas, nullptr), System::ArgumentNullException);
    EXPECT_FALSE(rig.manager->ViewTypes()->Contains(32)) << "its views fail with the unregistered-type error";
}

TEST(ViewManager, AClassMetFirstTakesItsFirstViewsControl) {
    ManagerRig rig;  // view type 0 is not registered
    ASSERT_FALSE(rig.manager->ViewTypes()->Contains(0));
    // Listening needs a slot for the class before any view exists, so the slot is made without a
    // control. The first loaded view has type 16 and brings that type's control into it, while the
    // slot itself stays in use.
    rig.manager->ListenOpenEvent(ViewHelper::GetInstanceTypeID(System::TypeOf<BagView>()), [] {});
    EXPECT_FALSE(rig.manager->ViewOf(System::TypeOf<BagView>())->ViewControl());
    rig.Finish(rig.manager->LoadAndOpenView<BagView>());
    EXPECT_EQ(rig.manager->ViewOf(System::TypeOf<BagView>())->ViewControl(), rig.control);
    EXPECT_EQ(rig.Latest<BagView>()->CurrentUIState(), UIState::Open);
}

TEST(ViewManager, AnIdOfAnUnregisteredViewTypeFails) {
    ManagerRig rig;
    // Type 32 and index 1 give the lower half 0x00200001. The id is well formed, so the error can
    // come only from looking up its view type.
    const uint64_t hintId = ViewHelper::AssignmentInstanceID(System::TypeOf<HintView>(), 32, 1);
    try {
        rig.manager->ListenOpenEvent(hintId, [] {});
        FAIL() << "no error";
    } catch (const System::Exception& e) {
        EXPECT_STREQ(e.what(), "没有找到当前视图类型 ， ViewType ：32");
    }
    // Its class loads as far as the canvas of its type.
    auto load = rig.manager->LoadView<HintView>();
    // Whether it completed is not checked here, because reading the result below must throw in any
    // case. The count afterwards shows that the failed load left no view in the slot.
    rig.Run(load);
    try {
        load.Result();
        FAIL() << "no error";
    } catch (const System::Exception& e) {
        EXPECT_STREQ(e.what(), "没有找到当前视图类型 ， ViewType ：32");
    }
    EXPECT_EQ(rig.manager->ViewOf(System::TypeOf<HintView>())->Count(), 0);
}

TEST(ViewManager, IdIsSetInsideOnInitViewOnlyForALoadByClass) {
    ManagerRig rig;
    const ViewHandle byClass = rig.Finish(rig.manager->LoadView(System::TypeOf<ShopView>()));
    // A load by type object adds the view to its slot before initialising it, so the id is already
    // there inside the hook. The typed load assigns it afterwards. idAtInit starts as all ones, so
    // the 0 below proves that the hook ran with no id, not that it was skipped.
    EXPECT_EQ(rig.Latest<ShopView>()->idAtInit, byClass.Id);
    const ViewHandle typed = rig.Finish(rig.manager->LoadView<BagView>());
    EXPECT_EQ(rig.Latest<BagView>()->idAtInit, 0u);
    EXPECT_EQ(rig.Latest<BagView>()->InstanceId(), typed.Id);
}

TEST(ViewManager, OverlappingLoadsOfASingleInstanceClassLoadOnce) {
    ManagerRig rig;
    auto first = rig.manager->LoadView<BagView>();
    // Started before any frame has run, so the first load is still under way. The second waits for
    // it and takes its result, even though one call names the class as a template argument and the
    // other as a type object.
    auto second = rig.manager->LoadView(System::TypeOf<BagView>());
    EXPECT_TRUE(rig.Run(first));
    EXPECT_TRUE(rig.Run(second));
    EXPECT_EQ(first.Result().Id, second.Result().Id);
    EXPECT_EQ(rig.tracker->handles.size(), 1u);
    EXPECT_EQ(rig.manager->ViewOf(System::TypeOf<BagView>())->Count(), 1);
}

TEST(ViewManager, AWaitingLoadLoadsItselfWhenTheRunningOneFails) {
    ManagerRig rig;
    FlakyView::Failures() = 1;
    // Taken before both loads, so that the final difference counts just what they leave behind.
    const size_t operations = Platform::AssetStore::LiveOperationCount();
    auto first = rig.manager->LoadView<FlakyView>();
    // The first load uses up the single failure, and the waiting one then loads for itself and
    // does not inherit the error. That makes two tracker handles but one live operation, and the
    // index is 1 because the failed view never took one.
    auto second = rig.manager->LoadView<FlakyView>();
    EXPECT_TRUE(rig.Run(first));
    EXPECT_TRUE(rig.Run(second));
    EXPECT_THROW(first.Result(), System::InvalidOperationException);
    EXPECT_EQ(second.Result().Id & 0xFFFF, 1u);
    EXPECT_EQ(rig.tracker->handles.size(), 2u);
    EXPECT_EQ(Platform::AssetStore::LiveOperationCount(), operations + 1) << "the failed load's instance is released";
}

TEST(ViewManager, LoadFailuresFaultTheTask) {
    ManagerRig rig;
    auto missing = rig.manager->LoadView<MissingView>();
    // The name lookup fails at once, so no frame is needed. The logged name is the class name in
    // lower case.
    EXPECT_TRUE(missing.IsCompleted());
    EXPECT_THROW(missing.Result(), System::KeyNotFoundException);
    EXPECT_TRUE(rig.engineLog.Sink().Contains("没有找到对应的资源 对象名称 missingview"));

    // Without a tracker the load is refused before it creates anything: the live operation count
    // and the slot's view count both stay as they were.
    rig.manager->SetLoadHandle(nullptr);
    const size_t operations = Platform::AssetStore::LiveOperationCount();
    auto untracked = rig.manager->LoadView<BagView>();
    EXPECT_THROW(untracked.Result(), System::InvalidOperationException);
    EXPECT_EQ(Platform::AssetStore::LiveOperationCount(), operations) << "nothing instantiated";
    EXPECT_EQ(rig.manager->ViewOf(System::TypeOf<BagView>())->Count(), 0);
}

TEST(ViewManager, StepsOnAClassWithoutViewFail) {
    ManagerRig rig;
    auto open = rig.manager->OpenView<BagView>();
    ASSERT_TRUE(open.IsCompleted());
    // Opening reports the missing view through its task, while Destroy, which returns no task,
    // throws straight from the call.
    EXPECT_EQ(ErrorOf(open), "找不到Handle: 0, hash=0");
    EXPECT_THROW(rig.manager->Destroy<BagView>(), System::KeyNotFoundException);
}

TEST(ViewManager, CreateViewBaseMakesNoSceneObject) {
    ManagerRig rig;
    // The view gets its id and its place in the slot, but no asset is loaded and no hook needs a
    // scene object yet.
    auto bag = rig.manager->CreateViewBase<BagView>();
    EXPECT_EQ(bag->CurrentUIState(), UIState::NotLoaded);
    EXPECT_FALSE(bag->ViewObject());
    EXPECT_EQ(bag->InstanceId() & 0xFFFF, 1u);
    EXPECT_TRUE(rig.tracker->handles.empty());

    // Cleared so that the comparison below sees only the warning of the second call, which returns
    // the existing view and creates no other.
    rig.engineLog.Sink().Clear();
    EXPECT_EQ(rig.manager->CreateViewBase<BagView>(), bag);
    EXPECT_THAT(rig.EngineWarnings(), ElementsAre("当前View无法创建新的ViewBase:Norq.ViewTests.BagView"));
}

TEST(ViewManager, LoadOfAGivenViewIsRefusedWhenTheClassHasItsView) {
    ManagerRig rig;
    auto mine = std::make_shared<BagView>();
    const ViewHandle handle = rig.Finish(rig.manager->LoadView(mine));
    // A view supplied by the caller is used as it is, with the id given before initialisation, as
    // in a load by type object.
    EXPECT_EQ(mine->InstanceId(), handle.Id);
    EXPECT_EQ(mine->idAtInit, handle.Id) << "added before its initialisation";
    EXPECT_EQ(mine->CurrentUIState(), UIState::Loaded);

    rig.engineLog.Sink().Clear();
    auto another = std::make_shared<BagView>();
    auto refused = rig.manager->LoadView(another);
    ASSERT_TRUE(refused.IsCompleted());
    // The caller gets the handle of the view already in the slot. Its own object was not added,
    // hence the id 0, so it must not be used as if it were loaded.
    EXPECT_EQ(refused.Result().Id, handle.Id);
    EXPECT_EQ(another->InstanceId(), 0u);
    EXPECT_THAT(rig.EngineWarnings(),
                ElementsAre("当前View不允许创建新的ViewBase , 当前ViewBase : Norq.ViewTests.BagView 是无效的!"));
}

TEST(ViewManager, DestroyDeletesForgetsAndReleases) {
    ManagerRig rig;
    const ViewHandle handle = rig.Finish(rig.manager->LoadAndOpenView<BagView>());
    auto bag = rig.Latest<BagView>();
    // The handle still shares ownership of the object, so the pointer alone would not show the
    // deletion; Alive asks whether the engine has destroyed it.
    std::weak_ptr<MarletEngine::SceneObject> object = handle.UIObject;
    const size_t operations = Platform::AssetStore::LiveOperationCount();

    rig.manager->Destroy(handle);
    EXPECT_EQ(bag->CurrentUIState(), UIState::Delete);
    EXPECT_EQ(bag->journal->back(), "BagView.OnDestroy");
    EXPECT_EQ(rig.manager->ViewOf(handle.Id)->Count(), 0);
    EXPECT_EQ(Platform::AssetStore::LiveOperationCount(), operations - 1);
    // The asset operation is released during Destroy, but the scene object is checked only after a
    // frame has run.
    rig.driver.Step();
    EXPECT_FALSE(MarletEngine::Alive(object.lock()));

    // The class loads again with a new view.
    const ViewHandle again = rig.Finish(rig.manager->LoadView<BagView>());
    EXPECT_NE(rig.Latest<BagView>(), bag);
    // Indices are not reused: the destroyed view had 1, so the next one gets 2 and an old id
    // cannot match it.
    EXPECT_EQ(again.Id & 0xFFFF, 2u);
}

TEST(ViewManager, DestroyWaitsForTheHideAnimationBeforeReleasing) {
    ManagerRig rig;
    const ViewHandle handle = rig.Finish(rig.manager->LoadAndOpenView<BagView>());
    auto bag = rig.Latest<BagView>();
    auto animation = std::make_shared<ProbeAnimation>(bag->journal);
    animation->hold = true;
    // Set after opening, so the show step is not held and only the hide animation of the destroy
    // has to wait.
    bag->SetUiAnimation(animation);
    const size_t operations = Platform::AssetStore::LiveOperationCount();

    rig.manager->Destroy<BagView>();
    // The slot forgets the view at once, while its asset operation lives until the animation ends.
    // Releasing earlier would take the asset away from an object still on screen.
    EXPECT_EQ(rig.manager->ViewOf(handle.Id)->Count(), 0);
    EXPECT_EQ(Platform::AssetStore::LiveOperationCount(), operations) << "still animating";
    // Completing the held task resumes the destroy inside this call, so the checks below need no
    // frame.
    animation->Release();
    EXPECT_EQ(bag->CurrentUIState(), UIState::Delete);
    EXPECT_EQ(Platform::AssetStore::LiveOperationCount(), operations - 1);
}

// Destroying a view goes through its control as a close does: it leaves the shown set
// (nothing keeps it alive there), a sole view shows the views it hid again, and a
// stacked top shows the view below it.
TEST(ViewManager, DestroyGoesThroughTheControlLikeAClose) {
    struct Case {
        const char* name;
        ViewOperation bag, shop;  // Bag opens first, then Shop; Shop is destroyed
        UIState bagAfter;
        size_t stackAfter;
    };
    // In the normal case Bag is not hidden, so it stays Open. A sole or stacked Shop hides it, and
    // destroying Shop brings it back as Show. With both stacked the stack goes from 2 to 1; the
    // other cases do not use it.
    for (const Case& c : {Case{"normal", ViewOperation::Normal, ViewOperation::Normal, UIState::Open, 0},
                          Case{"sole", ViewOperation::Normal, ViewOperation::Sole, UIState::Show, 0},
                          Case{"stacked top", ViewOperation::Stack, ViewOperation::Stack, UIState::Show, 1}}) {
        SCOPED_TRACE(c.name);
        ManagerRig rig;
        rig.Finish(rig.manager->LoadView<BagView>());
        rig.Finish(rig.manager->LoadView<ShopView>());
        auto bag = rig.Latest<BagView>();
        // Weak, so that the test does not keep Shop alive itself; the lock below lasts for one
        // statement only.
        std::weak_ptr<ShopView> shop = rig.Latest<ShopView>();
        bag->Use(c.bag);
        shop.lock()->Use(c.shop);
        EXPECT_TRUE(rig.Run(rig.manager->OpenView<BagView>()));
        EXPECT_TRUE(rig.Run(rig.manager->OpenView<ShopView>()));

        rig.manager->Destroy<ShopView>();
        rig.driver.Step();
        EXPECT_TRUE(shop.expired()) << "nothing holds the deleted view";
        EXPECT_EQ(bag->CurrentUIState(), c.bagAfter);
        EXPECT_THAT(rig.control->ShownViews(), ElementsAre(bag));
        EXPECT_EQ(rig.control->ViewStack().size(), c.stackAfter);
    }
}

// A view loaded and never opened, or closed already, is deleted without its control.
TEST(ViewManager, DestroyOfAViewNotShownLeavesTheControlAlone) {
    ManagerRig rig;
    rig.Finish(rig.manager->LoadView<ShopView>());
    auto shop = rig.Latest<ShopView>();
    // Stacked, so that a wrong trip through the control would concern its stack as well. The
    // journal has no OnClose because the view was never opened.
    shop->Use(ViewOperation::Stack);
    rig.manager->Destroy<ShopView>();
    EXPECT_EQ(shop->CurrentUIState(), UIState::Delete);
    EXPECT_THAT(*shop->journal, ElementsAre("ShopView.OnInitView", "ShopView.OnDestroy"));
    for (const auto& line : rig.engineLog.Sink().Lines())
        EXPECT_NE(line.channel, Platform::LogChannel::Error) << line.text;
}

TEST(ViewManager, ALoadOutlivesItsManager) {
    ManagerRig rig;
    auto load = rig.manager->LoadView<BagView>();
    // The load is still waiting for its asset, so the running task itself has to keep alive
    // whatever it needs to finish.
    rig.manager.reset();
    EXPECT_TRUE(rig.Run(load));
    EXPECT_EQ(load.Result().Id & 0xFFFF, 1u);
}

TEST(ViewManager, AListenerMayDropTheManager) {
    ManagerRig rig;
    const ViewHandle handle = rig.Finish(rig.manager->LoadView<BagView>());
    rig.manager->ListenOpenEvent(handle.Id, [&] { rig.manager.reset(); });
    // Fetched beforehand, because Latest goes through the manager, which is gone once the listener
    // has run.
    auto bag = rig.Latest<BagView>();
    auto open = rig.manager->OpenView(handle);
    EXPECT_FALSE(rig.manager);
    // The listener drops the last pointer in the rig in the middle of OpenView. The open must
    // still run to its end, and its state change must reach the view.
    EXPECT_EQ(ErrorOf(open), "");
    EXPECT_EQ(bag->CurrentUIState(), UIState::Open);
}

TEST(View, RaisesThenAsksItsOwnControlAndDestroysAll) {
    ViewRig rig;
    auto control = std::make_shared<NewUI::DefaultViewControl>();
    auto slot = std::make_shared<NewUI::View>(control);
    slot->IsManyInstance = true;
    auto a = rig.Loaded("a");
    // Shares the journal of a, so the entries of both views form one list.
    auto b = rig.Loaded("b", a->journal);
    ASSERT_TRUE(slot->AddViewBase(a));
    ASSERT_TRUE(slot->AddViewBase(b));
    EXPECT_EQ(slot->GetViewBase(a->InstanceId()), a);
    // Without the class and type parts, the lower 16 bits are enough within one slot.
    EXPECT_EQ(slot->GetViewBase(b->InstanceId() & 0xFFFF), b) << "the instance index alone finds it";
    slot->OnOpen.AddListener([&] { a->journal->push_back("OnOpen event"); });

    slot->Open(a).GetResult();
    // The slot raises its event before the view's own hook runs, so a listener acts on a view that
    // is not open yet.
    EXPECT_THAT(*a->journal, ElementsAre("OnOpen event", "a.OnOpen"));
    EXPECT_THAT(control->ShownViews(), ElementsAre(a));

    a->journal->clear();
    slot->DestroyAllViewBase();
    // Compared without order, since the order in which the slot visits its views is not part of
    // the rule. Only a was opened, so b has no OnClose.
    EXPECT_THAT(*a->journal, ::testing::UnorderedElementsAre("a.OnClose", "a.OnDestroy", "b.OnDestroy"))
        << "the shown one is closed, then deleted";
    EXPECT_TRUE(control->ShownViews().empty()) << "the shown one closes through the control";
    EXPECT_EQ(slot->Count(), 0);
    EXPECT_TRUE(slot->GetViewHandle().IsEmpty());

    NewUI::View withoutControl(nullptr);
    // Thrown by the call itself, before a task is returned, so there is no result to read.
    EXPECT_THROW((void)withoutControl.Open(b), System::InvalidOperationException);
}

}  // namespace
}  // namespace Norq::ViewTests
