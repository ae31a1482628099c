/*
 * Tests drive a single view through state changes and check the state it ends in, the hooks it ran
 * and the warnings it logged. Hooks and animations write to the same journal, so one list shows
 * the order of both. Two parameterised tables cover the state transitions and the sorting a view
 * gives its object's canvas, and the other tests cover failing hooks, animations, event listeners
 * and the bit layout of instance ids. State changes return tasks: a hook's error comes out through
 * the task, and a held animation keeps the task pending until it is released.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "platform/core/exceptions.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "toolbox/assets/fnv_hash_code.h"
#include "view_fixture.h"

namespace Norq::ViewTests {
namespace {

using NewUI::Base::ViewHelper;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// From Loaded, the steps that reach a state.
std::vector<UIState> PathTo(UIState state) {
    switch (state) {
        case UIState::Open: return {UIState::Open};
        case UIState::Close: return {UIState::Open, UIState::Close};
        case UIState::Hide: return {UIState::Open, UIState::Hide};
        // Show has to go through Hide, because a view in Open refuses a request for Show.
        case UIState::Show: return {UIState::Open, UIState::Hide, UIState::Show};
        case UIState::Delete: return {UIState::Delete};
        // Loaded needs no step. A state with no path here also gets none, and the starting state
        // check in MovesOrRefuses then stops that row.
        default: return {};
    }
}

// A view in from is asked for target and must end in after, having run exactly these hooks. When
// after differs from target, the view ignored or refused the request. An empty tagWarning means
// the tag must stay silent. An empty engineWarning still allows engine lines if tagWarning is set.
struct StateCase {
    StateCase(const char* n, UIState f, UIState t, UIState a, std::vector<std::string> h, std::string tag = {},
              std::string engine = {})
        : name(n), from(f), target(t), after(a), hooks(std::move(h)), tagWarning(std::move(tag)),
          engineWarning(std::move(engine)) {}
    const char* name;
    UIState from;
    UIState target;
    UIState after;
    std::vector<std::string> hooks;
    std::string tagWarning;     // under "Norq_UIManager"
    std::string engineWarning;  // straight to the engine log
};
// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// StateCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class ChangeUIStateTable : public ::testing::TestWithParam<StateCase> {};

TEST_P(ChangeUIStateTable, MovesOrRefuses) {
    const StateCase& c = GetParam();
    ViewRig rig;
    auto view = rig.Loaded();
    for (UIState step : PathTo(c.from)) view->ChangeUIState(step).GetResult();
    // An assertion rather than an expectation: from a wrong starting state the remaining checks
    // would judge a different transition.
    ASSERT_EQ(view->CurrentUIState(), c.from);
    // The steps of PathTo ran hooks too. For ShowToClose they went through Open, Hide and Show,
    // yet the row lists only v.OnClose, so output from the setup has to go first.
    view->journal->clear();
    rig.engineLog.Sink().Clear();
    TagLines warnings("Norq_UIManager");

    auto task = view->ChangeUIState(c.target);

    // A refused or ignored request is not an error. Even the rows that expect a warning need a
    // task that ends normally.
    EXPECT_EQ(ErrorOf(task), "");
    EXPECT_EQ(view->CurrentUIState(), c.after);
    EXPECT_EQ(*view->journal, c.hooks);
    if (c.tagWarning.empty()) {
        EXPECT_THAT(*warnings.lines, IsEmpty());
    } else {
        EXPECT_THAT(*warnings.lines, ElementsAre(c.tagWarning));
    }
    const auto engine = rig.EngineWarnings();
    if (c.engineWarning.empty()) {
        // A warning under the tag reaches the engine log as well, so the two must be empty or
        // filled together. For HideToOpen both are empty, for ShowFromClose neither is.
        EXPECT_EQ(c.tagWarning.empty(), engine.empty()) << "only the tag's own line";
    } else {
        EXPECT_THAT(engine, ElementsAre(c.engineWarning));
    }
}

// Open on a shown view and Close on a hidden one are ignored silently, while Show asked for in
// Open, Close or Loaded is refused with a warning. Loaded and NotLoaded as targets warn but are
// still written as the state, with no hook, except after Delete, which keeps its state. The lambda
// makes name part of the test name, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Views, ChangeUIStateTable,
    ::testing::Values(
        StateCase{"LoadedToOpen", UIState::Loaded, UIState::Open, UIState::Open, {"v.OnOpen"}},
        StateCase{"OpenToHide", UIState::Open, UIState::Hide, UIState::Hide, {"v.OnHide"}},
        StateCase{"HideToShow", UIState::Hide, UIState::Show, UIState::Show, {"v.OnShow"}},
        StateCase{"HideToOpen", UIState::Hide, UIState::Open, UIState::Open, {"v.OnOpen"}},
        StateCase{"ShowToClose", UIState::Show, UIState::Close, UIState::Close, {"v.OnClose"}},
        StateCase{"CloseToOpen", UIState::Close, UIState::Open, UIState::Open, {"v.OnOpen"}},
        StateCase{"SameStateIsSilent", UIState::Open, UIState::Open, UIState::Open, {}},
        StateCase{"ShownStaysShownOnOpen", UIState::Show, UIState::Open, UIState::Show, {}},
        StateCase{"HiddenIgnoresClose", UIState::Hide, UIState::Close, UIState::Hide, {}},
        StateCase{"ClosedIgnoresHide", UIState::Close, UIState::Hide, UIState::Close, {}},
        StateCase{"ShowOnlyFromHide", UIState::Open, UIState::Show, UIState::Open, {},
                  "当前状态: Open 由于不是Hide,无法ShowView"},
        StateCase{"ShowFromClose", UIState::Close, UIState::Show, UIState::Close, {},
                  "当前状态: Close 由于不是Hide,无法ShowView"},
        StateCase{"ShowFromLoaded", UIState::Loaded, UIState::Show, UIState::Loaded, {},
                  "当前状态: Loaded 由于不是Hide,无法ShowView"},
        StateCase{"ShowWhenShownIsSilent", UIState::Show, UIState::Show, UIState::Show, {}},
        StateCase{"ToLoadedWithWarning", UIState::Open, UIState::Loaded, UIState::Loaded, {}, "",
                  "无法切换到目标状态 Loaded"},
        StateCase{"ToNotLoadedWithWarning", UIState::Hide, UIState::NotLoaded, UIState::NotLoaded, {}, "",
                  "无法切换到目标状态 NotLoaded"},
        StateCase{"OpenToDelete", UIState::Open, UIState::Delete, UIState::Delete, {"v.OnDestroy"}},
        StateCase{"HideToDelete", UIState::Hide, UIState::Delete, UIState::Delete, {"v.OnDestroy"}},
        StateCase{"DeleteIsFinal", UIState::Delete, UIState::Open, UIState::Delete, {}},
        StateCase{"DeleteIgnoresLoaded", UIState::Delete, UIState::Loaded, UIState::Delete, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewBase, TargetOutOfRangeFailsAndChangesNothing) {
    ViewRig rig;
    auto view = rig.Loaded();
    // This call stands outside EXPECT_THROW, so it must not throw itself. The error waits in the
    // task until GetResult.
    auto task = view->ChangeUIState(static_cast<UIState>(7));
    EXPECT_THROW(task.GetResult(), System::ArgumentOutOfRangeException);
    EXPECT_EQ(view->CurrentUIState(), UIState::Loaded);
}

// A hook that throws must leave the view in the state it had, so that the request can be made
// again. Here the second Open succeeds once failIn is cleared.
TEST(ViewBase, FailingHookKeepsTheOldState) {
    ViewRig rig;
    auto view = rig.Loaded();
    view->failIn = "OnOpen";
    EXPECT_EQ(ErrorOf(view->ChangeUIState(UIState::Open)), "v fails in OnOpen");
    EXPECT_EQ(view->CurrentUIState(), UIState::Loaded);

    view->failIn.clear();
    view->ChangeUIState(UIState::Open).GetResult();
    auto button = MarletEngine::SceneObject::Create("Button")->AddComponent<MarletEngine::UI::Button>();
    view->Events()->MarletEventListener(button, [] {});
    view->failIn = "OnDestroy";
    EXPECT_EQ(ErrorOf(view->ChangeUIState(UIState::Delete)), "v fails in OnDestroy");
    EXPECT_EQ(view->CurrentUIState(), UIState::Open) << "not deleted";
    // The view is still open after the failed delete, so its button must keep working. Dropping
    // listeners before OnDestroy had succeeded would break that.
    EXPECT_EQ(button->OnClick()->ListenerCount(), 1) << "listeners stay";
}

// Starts from a bare ProbeView, because what matters is what InitUIAsset itself does. A freshly
// loaded view is inactive and has alpha 0, so it stays unseen until it is opened.
TEST(ViewBase, InitialisationBindsAndHidesTheObject) {
    ViewRig rig;
    auto view = std::make_shared<ProbeView>();
    auto object = ViewRig::Object();
    view->InitUIAsset(rig.canvas, object).GetResult();
    EXPECT_EQ(view->CurrentUIState(), UIState::Loaded);
    EXPECT_EQ(view->Canvas(), rig.canvas);
    EXPECT_EQ(view->ViewObject(), object);
    EXPECT_EQ(view->Group(), object->GetComponent<MarletEngine::CanvasGroup>());
    EXPECT_FALSE(object->ActiveSelf());
    EXPECT_EQ(view->Group()->Alpha(), 0.0f);
    EXPECT_THAT(*view->journal, ElementsAre("v.OnInitView"));
}

TEST(ViewBase, ScreenAdaptiveViewWithoutRectangleFailsToInitialise) {
    ViewRig rig;
    auto adaptive = std::make_shared<ProbeView>();
    EXPECT_THROW(adaptive->InitUIAsset(rig.canvas, ViewRig::Object(false)).GetResult(), System::NullReferenceException);
    EXPECT_EQ(adaptive->CurrentUIState(), UIState::NotLoaded);

    // The same kind of object loads once adaptive is off, which shows that the failure above comes
    // from the screen adaptation alone.
    auto fixed = std::make_shared<ProbeView>();
    fixed->adaptive = false;
    fixed->InitUIAsset(rig.canvas, ViewRig::Object(false)).GetResult();
    EXPECT_EQ(fixed->CurrentUIState(), UIState::Loaded);
}

// The view is never opened here, so interaction follows from the alpha and not from the state. At
// alpha 0 it must stop blocking raycasts, or an invisible view would catch input meant for what
// lies behind it.
TEST(ViewBase, AlphaDecidesInteraction) {
    ViewRig rig;
    auto view = rig.Loaded();
    view->SetAlpha(0.5f);
    EXPECT_EQ(view->Group()->Alpha(), 0.5f);
    EXPECT_TRUE(view->Group()->Interactable());
    EXPECT_TRUE(view->Group()->BlocksRaycasts());
    view->SetAlpha(0);
    EXPECT_FALSE(view->Group()->Interactable());
    EXPECT_FALSE(view->Group()->BlocksRaycasts());
}

// With an animation set, opening activates the object but leaves the alpha at the 0 it had from
// loading. Without one, opening brings the alpha to 1.
TEST(ViewBase, AnimationRunsBeforeTheHookAndLeavesTheAlpha) {
    ViewRig rig;
    auto view = rig.Loaded();
    auto animation = std::make_shared<ProbeAnimation>(view->journal);
    view->SetUiAnimation(animation);

    view->ChangeUIState(UIState::Open).GetResult();
    EXPECT_TRUE(view->ViewObject()->ActiveSelf()) << "still activated";
    EXPECT_EQ(view->Group()->Alpha(), 0.0f) << "the animation's business";
    view->ChangeUIState(UIState::Hide).GetResult();
    view->ChangeUIState(UIState::Delete).GetResult();
    EXPECT_THAT(*view->journal, ElementsAre("anim.OnShowUI:v", "v.OnOpen", "anim.OnHideUI:v", "v.OnHide", "v.OnDestroy"))
        << "a hidden view is deleted without its hide animation";
}

TEST(ViewBase, DeleteOfAnOpenViewHidesItFirst) {
    ViewRig rig;
    auto plain = rig.Loaded("plain");
    plain->ChangeUIState(UIState::Open).GetResult();
    plain->ChangeUIState(UIState::Delete).GetResult();
    EXPECT_EQ(plain->Group()->Alpha(), 0.0f);

    auto animated = rig.Loaded("animated");
    animated->ChangeUIState(UIState::Open).GetResult();
    // Set only after the open, so that the plain opening has put the alpha at 1. If the delete
    // then wrote the alpha itself, the last check would read 0 as in the plain case.
    animated->SetUiAnimation(std::make_shared<ProbeAnimation>(animated->journal));
    animated->ChangeUIState(UIState::Delete).GetResult();
    EXPECT_THAT(*animated->journal, ElementsAre("animated.OnOpen", "anim.OnHideUI:animated", "animated.OnDestroy"));
    EXPECT_EQ(animated->Group()->Alpha(), 1.0f) << "the animation hides it, not Show(0)";
}

TEST(ViewBase, StateIsWrittenOnceTheAnimationEnds) {
    ViewRig rig;
    auto view = rig.Loaded();
    auto animation = std::make_shared<ProbeAnimation>(view->journal);
    // Keeps OnShowUI pending until Release, which lets the test look at the view in the middle of
    // its change.
    animation->hold = true;
    view->SetUiAnimation(animation);

    auto opening = view->ChangeUIState(UIState::Open);
    EXPECT_FALSE(opening.IsCompleted());
    EXPECT_EQ(view->CurrentUIState(), UIState::Loaded);
    // A second request meanwhile sees the old state and starts its own change.
    auto again = view->ChangeUIState(UIState::Open);
    animation->Release();
    EXPECT_EQ(ErrorOf(opening), "");
    EXPECT_EQ(ErrorOf(again), "");
    EXPECT_EQ(view->CurrentUIState(), UIState::Open);
    // Both requests found the view in Loaded, so the animation and the hook each run twice. A
    // caller who wants a single OnOpen has to wait for the first task to end.
    EXPECT_THAT(*view->journal, ElementsAre("anim.OnShowUI:v", "anim.OnShowUI:v", "v.OnOpen", "v.OnOpen"));
}

TEST(ViewBase, ReleasedDuringItsAnimationTheChangeStillEnds) {
    ViewRig rig;
    auto view = rig.Loaded();
    // Kept apart from the view, which is gone by the time the journal is compared.
    auto journal = view->journal;
    auto animation = std::make_shared<ProbeAnimation>(journal);
    animation->hold = true;
    view->SetUiAnimation(animation);
    auto closing = view->ChangeUIState(UIState::Open);
    std::weak_ptr<ProbeView> watch = view;
    view.reset();
    EXPECT_FALSE(watch.expired()) << "the change holds its view";
    animation->Release();
    EXPECT_EQ(ErrorOf(closing), "");
    // The task and the animation are both still in scope here, so neither may go on holding the
    // view after the change has ended.
    EXPECT_TRUE(watch.expired());
    EXPECT_THAT(*journal, ElementsAre("anim.OnShowUI:v", "v.OnOpen"));
}

// A view gets its own sorting only when dynamic is set and order is not 0. expectOrder is read
// only if expectOverride is true.
struct SoloCase {
    const char* name;
    bool dynamic;
    int32_t order;
    bool hasCanvas;
    bool expectOverride;
    int32_t expectOrder;
};
void PrintTo(const SoloCase& c, std::ostream* os) { *os << c.name; }

class SoloCanvasCases : public ::testing::TestWithParam<SoloCase> {};

TEST_P(SoloCanvasCases, GivesTheObjectItsOwnSorting) {
    const SoloCase& c = GetParam();
    ViewRig rig;
    auto view = std::make_shared<ProbeView>();
    // Both fields must be set before InitUIAsset, since the canvas is dealt with during
    // initialisation.
    view->dynamic = c.dynamic;
    view->order = c.order;
    auto object = ViewRig::Object();
    // The starting order 2 differs from the row's -3, so the final -3 shows that the existing
    // canvas was given the view's order.
    if (c.hasCanvas) object->AddComponent<MarletEngine::Canvas>()->SetSortingOrder(2);
    view->InitUIAsset(rig.canvas, object).GetResult();
    auto canvas = object->GetComponent<MarletEngine::Canvas>();
    // NotDynamic and DynamicOrderZero end in this branch, where no canvas may have been added to
    // the object.
    if (!c.expectOverride) {
        EXPECT_EQ(canvas != nullptr, c.hasCanvas) << "no canvas added";
        if (canvas) {
            EXPECT_FALSE(canvas->OverrideSorting());
        }
        return;
    }
    ASSERT_TRUE(canvas);
    EXPECT_TRUE(canvas->OverrideSorting());
    EXPECT_EQ(canvas->SortingOrder(), c.expectOrder);
}

INSTANTIATE_TEST_SUITE_P(Views, SoloCanvasCases,
                         ::testing::Values(SoloCase{"NotDynamic", false, 5, false, false, 0},
                                           SoloCase{"DynamicOrderZero", true, 0, false, false, 0},
                                           SoloCase{"DynamicAddsCanvas", true, 5, false, true, 5},
                                           SoloCase{"DynamicUsesItsCanvas", true, -3, true, true, -3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ViewEventHandle, RemovesItsOwnListenersOnly) {
    ViewRig rig;
    auto button = MarletEngine::SceneObject::Create("Button")->AddComponent<MarletEngine::UI::Button>();
    std::vector<int> heard;
    NewUI::Base::ViewEventHandle events;
    events.MarletEventListener(button, [&] { heard.push_back(1); }, "tag");
    // Added straight to the button, so the handle knows nothing of it. Clearing the whole event
    // instead of the handle's own entries would silence it too, and the last check would find an
    // empty list.
    button->OnClick()->AddListener([&] { heard.push_back(0); });
    events.MarletEventListener(button, [&] { heard.push_back(2); });
    button->OnClick()->Invoke();
    EXPECT_EQ(heard, (std::vector<int>{1, 0, 2}));

    events.RemoveAllEventListeners();
    EXPECT_EQ(events.Count(), 0u);
    heard.clear();
    button->OnClick()->Invoke();
    EXPECT_EQ(heard, (std::vector<int>{0}));
}

TEST(ViewBase, DeleteWithoutEventHandleTouchesNoListener) {
    ViewRig rig;
    auto view = rig.Loaded();
    auto button = MarletEngine::SceneObject::Create("Button")->AddComponent<MarletEngine::UI::Button>();
    button->OnClick()->AddListener([] {});
    view->ChangeUIState(UIState::Delete).GetResult();
    EXPECT_EQ(view->CurrentUIState(), UIState::Delete);
    EXPECT_EQ(button->OnClick()->ListenerCount(), 1);

    // The count goes from 1 to 3 with the two listeners added through Events, then back to 1 after
    // the delete.
    auto other = rig.Loaded("other");
    other->Events()->MarletEventListener(button, [] {});
    other->Events()->MarletEventListener(button, [] {});
    other->ChangeUIState(UIState::Delete).GetResult();
    EXPECT_EQ(button->OnClick()->ListenerCount(), 1) << "only its own two went";
}

TEST(ViewHelper, IdsKeepSixteenBitsOfTypeAndIndex) {
    Platform::VirtualFrameDriver driver;
    const System::Type* cls = System::TypeOf<ProbeView>();
    // Held in 64 bits because the checks shift it left by 32, which would be undefined on a 32-bit
    // value.
    const uint64_t hash = FNVHashCode::GetStableHash32("Norq.ViewTests.ProbeView");
    // An id holds the hash of the dotted class name in its upper 32 bits, then 16 bits of view
    // type and 16 bits of index. Index 0x10003 is cut to 3, so with type 16 the lower half is
    // 0x00100003.
    const uint64_t id = ViewHelper::AssignmentInstanceID(cls, 16, 0x10003);
    EXPECT_EQ(id, (hash << 32) | (16ull << 16) | 3ull);
    EXPECT_EQ(ViewHelper::GetViewType(id), 16);
    EXPECT_EQ(id & 0xFFFF, 3u);
    // The shift binds tighter than the &, so this reads bits 16 to 31 of the id. Of 0x10010 that
    // leaves 0x10, which is 16.
    EXPECT_EQ(ViewHelper::AssignmentInstanceID(cls, 0x10010, 1) >> 16 & 0xFFFF, 16u) << "view type masked too";
    EXPECT_EQ(ViewHelper::GetInstanceTypeID(cls), hash << 32);
    EXPECT_EQ(ViewHelper::GetInstanceTypeID(id), hash << 32);
    // Despite its name the result holds the view type as well as the index, that is the whole
    // lower half, 0x00100003.
    EXPECT_EQ(ViewHelper::GetInstanceIDIndex(id), (16u << 16) | 3u);
    // Keeps the low 48 bits: index, view type and the lower 16 bits of the hash. Classes whose
    // hashes differ only in the upper 16 bits give the same value for equal type and index.
    EXPECT_EQ(ViewHelper::GetInstanceID(id), id & 0x0000FFFFFFFFFFFFull);
}

}  // namespace
}  // namespace Norq::ViewTests
