/*
 * Two view controls are driven with several probe views that share one journal, so the order of
 * hooks across views can be compared as one list. The default control records the views it opens
 * and hides, shows or closes them together. The advanced control adds a rule per view: a Stack
 * view hides the stacked view below it, a Sole view hides the shown views while it is open, and a
 * Normal view leaves the others alone. Tests usually open views, empty the journal with Take, make
 * a request and compare hooks, states and the control's lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "ui/views/view_control.h"
#include "view_fixture.h"

namespace Norq::ViewTests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ViewPtr = std::shared_ptr<ProbeView>;

// Views sharing one journal, and the control under test.
template <class Control>
struct ControlRig : ViewRig {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<Control> control = std::make_shared<Control>();

    // The view comes back loaded but not opened, and the control does not know it until a test
    // passes it on.
    ViewPtr Make(const std::string& name, ViewOperation operation = ViewOperation::Normal) {
        auto view = Loaded(name, journal);
        view->Use(operation);
        return view;
    }
    // Returns the lines so far and empties the journal in place. The views keep writing to the
    // same object, so swapping in a new journal would cut them off.
    Journal Take() { return std::exchange(*journal, {}); }
    // Among children of one parent, a higher sibling index is drawn later and so on top. Values
    // can be compared only between views under the same parent.
    static int32_t Place(const ViewPtr& view) { return view->ViewObject()->GetTransform()->GetSiblingIndex(); }
};

std::vector<UIState> States(std::initializer_list<ViewPtr> views) {
    std::vector<UIState> out;
    for (const auto& v : views) out.push_back(v->CurrentUIState());
    return out;
}

// ---------------------------------------------------------------------------
// Default control

using DefaultRig = ControlRig<NewUI::DefaultViewControl>;

TEST(DefaultViewControl, OpenRecordsOnceAndCloseForgets) {
    DefaultRig rig;
    auto a = rig.Make("a");
    auto b = rig.Make("b");
    rig.control->Open(a).GetResult();
    // A second record of a would survive the single Close below and leave ShownViews filled.
    rig.control->Open(a).GetResult();
    EXPECT_EQ(rig.control->ShownViews(), (std::vector<NewUI::IViewControl::ViewPtr>{a}));
    EXPECT_TRUE(rig.control->IsShow(a));
    EXPECT_FALSE(rig.control->IsShow(b));

    rig.Take();
    rig.control->Close(b).GetResult();  // never opened: only its close is requested
    // A view that is merely loaded accepts Close, so its hook runs although the control had no
    // record of b.
    EXPECT_THAT(rig.Take(), ElementsAre("b.OnClose"));
    rig.control->Close(a).GetResult();
    EXPECT_THAT(rig.control->ShownViews(), IsEmpty());
    EXPECT_EQ(a->CurrentUIState(), UIState::Close);
}

TEST(DefaultViewControl, ShowAndHideOnlyTouchRecordedViews) {
    DefaultRig rig;
    auto a = rig.Make("a");
    auto b = rig.Make("b");
    rig.control->Open(a).GetResult();
    rig.Take();
    rig.control->Hide(a).GetResult();
    // b is loaded but was never opened through the control, so this request must not reach its
    // hooks.
    rig.control->Hide(b).GetResult();
    rig.control->Show(a).GetResult();
    EXPECT_THAT(rig.Take(), ElementsAre("a.OnHide", "a.OnShow"));
}

TEST(DefaultViewControl, HideAllShowAll) {
    DefaultRig rig;
    // Created before the first request, so that the one warning expected at the end is known to be
    // the only one of the whole test.
    TagLines warnings("Norq_UIManager");
    auto a = rig.Make("a");
    auto b = rig.Make("b");
    auto c = rig.Make("c");
    rig.control->ShowAll();  // nothing hidden: nothing happens
    rig.control->Open(a).GetResult();
    rig.control->Open(b).GetResult();
    rig.Take();

    rig.control->HideAll();
    rig.control->HideAll();  // once
    EXPECT_FALSE(rig.control->IsShowAll());
    EXPECT_THAT(rig.Take(), ElementsAre("a.OnHide", "b.OnHide"));

    // While hidden, an open records without changing the state, and a close forgets.
    rig.control->Open(c).GetResult();
    // b leaves the records here, so the ShowAll below passes it over and it stays in Hide.
    rig.control->Close(b).GetResult();
    EXPECT_THAT(rig.Take(), IsEmpty());
    EXPECT_EQ(c->CurrentUIState(), UIState::Loaded);

    // Asks the recorded views, now a and c, to show. a comes back from Hide, while c is still
    // Loaded and refuses with a warning: an open made while everything is hidden is recorded but
    // not made up for here.
    rig.control->ShowAll();
    EXPECT_TRUE(rig.control->IsShowAll());
    EXPECT_THAT(rig.Take(), ElementsAre("a.OnShow"));
    EXPECT_THAT(States({a, b, c}), ElementsAre(UIState::Show, UIState::Hide, UIState::Loaded));
    EXPECT_THAT(*warnings.lines, ElementsAre("当前状态: Loaded 由于不是Hide,无法ShowView")) << "c was never hidden";
}

TEST(DefaultViewControl, ClearAllClosesNewestFirst) {
    DefaultRig rig;
    auto a = rig.Make("a");
    auto b = rig.Make("b");
    auto c = rig.Make("c");
    for (const auto& v : {a, b, c}) rig.control->Open(v).GetResult();
    rig.Take();
    rig.control->ClearAll();
    // Each close takes its view out of the records during the walk, yet all three must be reached,
    // newest first.
    EXPECT_THAT(rig.Take(), ElementsAre("c.OnClose", "b.OnClose", "a.OnClose"));
    EXPECT_THAT(rig.control->ShownViews(), IsEmpty());
}

TEST(DefaultViewControl, AViewReleasingTheControlEndsTheWalk) {
    DefaultRig rig;
    auto a = rig.Make("a");
    auto b = rig.Make("b");
    rig.control->Open(a).GetResult();
    rig.control->Open(b).GetResult();
    // a's hide animation drops the last reference to the control.
    struct Dropper : ProbeAnimation {
        using ProbeAnimation::ProbeAnimation;
        // Points at the rig's own control pointer, so the reset in OnHideUI drops the rig's
        // reference while HideAll is still running.
        std::shared_ptr<NewUI::DefaultViewControl>* owner = nullptr;
        Game::ValueTask<> OnHideUI(std::shared_ptr<NewUI::Base::ViewBase> view) override {
            owner->reset();
            return ProbeAnimation::OnHideUI(std::move(view));
        }
    };
    auto dropper = std::make_shared<Dropper>(rig.journal);
    dropper->owner = &rig.control;
    a->SetUiAnimation(dropper);
    std::weak_ptr<NewUI::DefaultViewControl> watch = rig.control;
    rig.Take();
    // The temporary from lock() lives to the end of this statement and holds the control until
    // HideAll returns. After that nothing holds it, which is why watch has expired on the next
    // line.
    watch.lock()->HideAll();
    EXPECT_TRUE(watch.expired());
    // b is still hidden although the rig gave up the control during a's turn.
    EXPECT_THAT(rig.Take(), ElementsAre("anim.OnHideUI:a", "a.OnHide", "b.OnHide"));
}

// ---------------------------------------------------------------------------
// Advanced control

using AdvancedRig = ControlRig<NewUI::AdvancedViewControl>;

TEST(AdvancedViewControl, StackShowsOnlyItsTop) {
    AdvancedRig rig;
    auto a = rig.Make("a", ViewOperation::Stack);
    auto b = rig.Make("b", ViewOperation::Stack);
    auto other = rig.Make("n");
    rig.control->Open(a).GetResult();
    rig.control->Open(other).GetResult();
    rig.control->Open(b).GetResult();
    // Opening b hid a, the former top. The Normal view opened in between is not part of the stack.
    EXPECT_THAT(States({a, b}), ElementsAre(UIState::Hide, UIState::Open));
    EXPECT_THAT(rig.control->ViewStack(), ElementsAre(a, b));
    EXPECT_GT(AdvancedRig::Place(b), AdvancedRig::Place(other)) << "drawn on top";

    rig.control->Close(b).GetResult();
    // a returns as Show and not as Open, because it had been hidden rather than closed.
    EXPECT_THAT(States({a, b}), ElementsAre(UIState::Show, UIState::Close));
    EXPECT_THAT(rig.control->ViewStack(), ElementsAre(a));
    EXPECT_GT(AdvancedRig::Place(a), AdvancedRig::Place(other)) << "brought to the front";

    rig.Take();
    rig.control->Close(a).GetResult();
    EXPECT_THAT(rig.control->ViewStack(), IsEmpty());
    EXPECT_THAT(rig.Take(), ElementsAre("a.OnClose"));
}

TEST(AdvancedViewControl, ClosingBelowTheTopForcesACloseThatAHiddenViewIgnores) {
    AdvancedRig rig;
    auto a = rig.Make("a", ViewOperation::Stack);
    auto b = rig.Make("b", ViewOperation::Stack);
    auto c = rig.Make("c", ViewOperation::Stack);
    for (const auto& v : {a, b, c}) rig.control->Open(v).GetResult();
    rig.engineLog.Sink().Clear();
    rig.Take();

    // b is hidden under c, and a hidden view ignores Close. The control only warns, and b keeps
    // both its state and its place in the stack.
    rig.control->Close(b).GetResult();
    EXPECT_THAT(rig.EngineWarnings(),
                ElementsAre("当前View栈顶栈顶不是当前View , 将强制关闭 。 栈顶View : Norq.ViewTests.ProbeView , 当前View : "
                            "Norq.ViewTests.ProbeView"));
    EXPECT_THAT(rig.Take(), IsEmpty());
    EXPECT_EQ(b->CurrentUIState(), UIState::Hide);
    EXPECT_THAT(rig.control->ViewStack(), ElementsAre(a, b, c));

    rig.control->Close(c).GetResult();
    // b comes back here even though its close was asked for earlier, since it was still next in
    // the stack.
    EXPECT_THAT(rig.Take(), ElementsAre("c.OnClose", "b.OnShow"));
    EXPECT_THAT(rig.control->ViewStack(), ElementsAre(a, b));
}

// ShowAll shows all recorded views, including a, which the stack had hidden. Closing b then finds
// a already visible, so it takes a off the stack without a second OnShow.
TEST(AdvancedViewControl, ShownAgainByShowAllTheViewBelowIsDropped) {
    AdvancedRig rig;
    auto a = rig.Make("a", ViewOperation::Stack);
    auto b = rig.Make("b", ViewOperation::Stack);
    rig.control->Open(a).GetResult();
    rig.control->Open(b).GetResult();
    rig.control->HideAll();
    rig.control->ShowAll();
    EXPECT_THAT(States({a, b}), ElementsAre(UIState::Show, UIState::Show));
    rig.Take();

    rig.control->Close(b).GetResult();
    EXPECT_THAT(rig.control->ViewStack(), IsEmpty());
    EXPECT_THAT(rig.Take(), ElementsAre("b.OnClose"));
    EXPECT_EQ(a->CurrentUIState(), UIState::Show);
}

TEST(AdvancedViewControl, ClosingAStackedViewOnAnEmptyStackFails) {
    AdvancedRig rig;
    auto a = rig.Make("a", ViewOperation::Stack);
    rig.control->Open(a).GetResult();
    rig.control->ClearStack();  // a is open, not hidden: it stays open
    EXPECT_EQ(a->CurrentUIState(), UIState::Open);
    // Close must throw directly. Its task is thrown away, so an error stored there would go unseen
    // and FAIL would run.
    try {
        (void)rig.control->Close(a);
        FAIL() << "no error";
    } catch (const System::Exception& e) {
        EXPECT_STREQ(e.what(), "UI视图栈顶为null");
    }
    EXPECT_EQ(a->CurrentUIState(), UIState::Close) << "the default close happened first";
    EXPECT_THAT(rig.control->ShownViews(), IsEmpty());
}

TEST(AdvancedViewControl, SoleHidesEveryShownViewWhileOpen) {
    AdvancedRig rig;
    auto n = rig.Make("n");
    auto a = rig.Make("a", ViewOperation::Stack);
    auto b = rig.Make("b", ViewOperation::Stack);
    auto s = rig.Make("s", ViewOperation::Sole);
    for (const auto& v : {n, a, b}) rig.control->Open(v).GetResult();
    rig.Take();

    rig.control->Open(s).GetResult();
    // Only views visible at that moment are hidden, in the order they were opened.
    EXPECT_THAT(rig.Take(), ElementsAre("n.OnHide", "b.OnHide", "s.OnOpen")) << "a is hidden already";
    EXPECT_GT(AdvancedRig::Place(s), AdvancedRig::Place(b));

    rig.control->Close(s).GetResult();
    // Just the two views that s had hidden return. a was hidden by the stack before s opened, and
    // showing it as well would put two stacked views on screen.
    EXPECT_THAT(rig.Take(), ElementsAre("s.OnClose", "n.OnShow", "b.OnShow"));
    EXPECT_THAT(States({n, a, b}), ElementsAre(UIState::Show, UIState::Hide, UIState::Show));
}

TEST(AdvancedViewControl, ClearStackAsksOnlyHiddenViewsToClose) {
    AdvancedRig rig;
    auto a = rig.Make("a", ViewOperation::Stack);
    auto b = rig.Make("b", ViewOperation::Stack);
    rig.control->Open(a).GetResult();
    rig.control->Open(b).GetResult();
    rig.Take();
    // Clearing empties the stack but changes no view. A later Close of b, still open, would find
    // the stack empty and throw, as in ClosingAStackedViewOnAnEmptyStackFails.
    rig.control->ClearStack();
    EXPECT_THAT(rig.control->ViewStack(), IsEmpty());
    EXPECT_THAT(rig.Take(), IsEmpty()) << "a ignores the close, b is not asked";
    EXPECT_THAT(States({a, b}), ElementsAre(UIState::Hide, UIState::Open));
}

TEST(AdvancedViewControl, ClearAllClosesTheTopFirst) {
    AdvancedRig rig;
    auto a = rig.Make("a", ViewOperation::Stack);
    auto b = rig.Make("b", ViewOperation::Stack);
    rig.control->Open(a).GetResult();
    rig.control->Open(b).GetResult();
    rig.Take();
    rig.control->ClearAll();
    // The order matters because a hidden view ignores Close. Closing b first brings a back with
    // OnShow, and only then can a be closed. Starting with a would leave it in Hide.
    EXPECT_THAT(rig.Take(), ElementsAre("b.OnClose", "a.OnShow", "a.OnClose"));
    EXPECT_THAT(rig.control->ViewStack(), IsEmpty());
    EXPECT_THAT(States({a, b}), ElementsAre(UIState::Close, UIState::Close));
}

// A close that fails inside ClearAll must not leave the views it had not reached
// queued: the next ClearAll would close them a second time.
TEST(AdvancedViewControl, AFailedClearAllLeavesNothingForTheNext) {
    AdvancedRig rig;
    auto a = rig.Make("a", ViewOperation::Stack);
    auto odd = rig.Make("odd");
    rig.control->Open(a).GetResult();
    rig.control->Open(odd).GetResult();
    // Changed only after the open, because Open itself rejects an operation it has no case for.
    odd->Use(static_cast<ViewOperation>(3));
    EXPECT_THROW(rig.control->ClearAll(), System::ArgumentOutOfRangeException);
    // The walk starts with odd, the newest. It has already left the records when its operation is
    // rejected, so only a remains.
    EXPECT_THAT(rig.control->ShownViews(), ElementsAre(a)) << "a was not reached";
    rig.Take();

    rig.control->ClearAll();  // a closes once; a second close would find the stack empty
    EXPECT_THAT(rig.Take(), ElementsAre("a.OnClose"));
    EXPECT_THAT(rig.control->ViewStack(), IsEmpty());
    // With nothing recorded and an empty stack, this must pass without an error.
    rig.control->ClearAll();
}

TEST(AdvancedViewControl, UnknownOperationIsOutOfRange) {
    AdvancedRig rig;
    auto odd = rig.Make("odd", static_cast<ViewOperation>(3));
    try {
        (void)rig.control->Open(odd);
        FAIL() << "no error";
    } catch (const System::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "viewOperation");
    }
    // The operation is rejected before the view is recorded, so a failed Open leaves nothing
    // behind to close.
    EXPECT_THAT(rig.control->ShownViews(), IsEmpty());
    EXPECT_THROW((void)rig.control->Close(odd), System::ArgumentOutOfRangeException);
}

}  // namespace
}  // namespace Norq::ViewTests
