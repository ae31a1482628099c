/*
 * Drives an EventSystem with injected touches, mouse input and keys, and checks which objects hear
 * which messages and in what order. UiScene holds the parts the tests share; its handlers write to
 * one log, so the order across objects can be compared as well as the order within one. Injected
 * input waits in a queue and is played one event per frame, which is why the StepFrames counts
 * match the number of events queued before them. The raycast tests step no frames and call
 * RaycastAll directly. The last tests use the same input to work scroll views, sliders and
 * scrollbars.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "ui_fixture.h"

using namespace UiTests;
using namespace MarletEngine::EventSystems;
using Norq::Platform::InputInjector;
using Norq::Platform::VirtualFrameDriver;

namespace {

using Log = std::vector<std::string>;

// Writes every message it gets as "<object>.<message>".
class Recorder : public EventTrigger {
public:
    // Must be set before the first message arrives, since Note() writes through it unchecked;
    // UiScene::Add does this right after adding the component.
    std::shared_ptr<Log> log;
    void Note(const char* what) { log->push_back(Name() + "." + what); }
    void OnPointerEnter(PointerEventData&) override { Note("Enter"); }
    void OnPointerExit(PointerEventData&) override { Note("Exit"); }
    void OnPointerDown(PointerEventData&) override { Note("Down"); }
    void OnPointerUp(PointerEventData&) override { Note("Up"); }
    void OnPointerClick(PointerEventData&) override { Note("Click"); }
    void OnInitializePotentialDrag(PointerEventData&) override { Note("InitDrag"); }
    void OnBeginDrag(PointerEventData&) override { Note("BeginDrag"); }
    void OnDrag(PointerEventData&) override { Note("Drag"); }
    void OnEndDrag(PointerEventData&) override { Note("EndDrag"); }
    void OnDrop(PointerEventData&) override { Note("Drop"); }
    void OnScroll(PointerEventData&) override { Note("Scroll"); }
    void OnSelect(BaseEventData&) override { Note("Select"); }
    void OnDeselect(BaseEventData&) override { Note("Deselect"); }
    void OnSubmit(BaseEventData&) override { Note("Submit"); }
    void OnCancel(BaseEventData&) override { Note("Cancel"); }
    // Only a move to the left is told apart; the other directions are logged as plain "Move".
    void OnMove(AxisEventData& e) override { Note(e.moveDir == MoveDirection::Left ? "MoveLeft" : "Move"); }
};

// Takes presses and clicks only (no drag), as a plain button does.
class PressOnly : public ScriptComponent, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    // Shared with the scene in the same way as Recorder's log, so UiScene::Add works for both
    // types.
    std::shared_ptr<Log> log;
    void OnPointerDown(PointerEventData&) override { log->push_back(Name() + ".Down"); }
    void OnPointerUp(PointerEventData&) override { log->push_back(Name() + ".Up"); }
    void OnPointerClick(PointerEventData&) override { log->push_back(Name() + ".Click"); }
};

// Refuses the pointer on the left half of the screen.
class RightHalfOnly : public ScriptComponent, public ICanvasRaycastFilter {
public:
    // The screen is 1080 wide, so 540 is the middle, and the middle itself is accepted.
    bool IsRaycastLocationValid(Vector2 sp, const std::shared_ptr<Camera>&) override { return sp.x >= 540; }
};

// Members are built in the order written and destroyed in reverse: the driver must stand before
// the event system and the canvas are created, and it outlives them.
struct UiScene {
    VirtualFrameDriver driver;
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<EventSystem> system = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    std::shared_ptr<Canvas> canvas = MakeCanvas("Canvas");

    // Puts a handler of type C on a new graphic and joins it to the scene's log. The graphic is
    // what the raycast can hit; the handler alone would never be found by a pointer. C must have a
    // "log" field of the shared type.
    template <class C = Recorder>
    std::shared_ptr<C> Add(const std::string& name, const std::shared_ptr<Transform>& parent, Vector2 at, Vector2 size) {
        auto image = MakeGraphic(name, parent, at, size);
        auto c = image->GetSceneObject()->template AddComponent<C>();
        c->log = log;
        return c;
    }
    // Screen point of an anchored position on the canvas.
    static Vector2 At(Vector2 anchored) { return {540 + anchored.x, 960 + anchored.y}; }
    // Hands over the log and leaves an empty one behind, so each check sees only the messages
    // since the last Take(). The shared Log object stays the same, and handlers that hold it keep
    // writing to it.
    Log Take() { return std::exchange(*log, {}); }
};

// Keeps the order of the hits, so a comparison checks the sorting as well as the contents.
std::vector<std::string> Names(const std::vector<RaycastResult>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.gameObject->Name());
    return out;
}

TEST(UiRaycast, NearestFirstByCanvasThenDrawingOrder) {
    UiScene s;
    auto back = MakeCanvas("Back", -1);
    auto front = MakeCanvas("Front", 5);
    MakeGraphic("s.a", s.canvas->GetTransform(), {0, 0}, {100, 100});
    MakeGraphic("s.b", s.canvas->GetTransform(), {0, 0}, {100, 100});
    auto frontA = MakeGraphic("f.a", front->GetTransform(), {0, 0}, {100, 100});
    MakeGraphic("f.a.child", frontA->GetTransform(), {0, 0}, {10, 10});
    MakeGraphic("back", back->GetTransform(), {0, 0}, {100, 100});
    // Spans 250 to 350 to the right of the centre, so the ray at the centre must miss it.
    MakeGraphic("elsewhere", s.canvas->GetTransform(), {300, 0}, {100, 100});

    PointerEventData data(s.system.get());
    data.position = UiScene::At({0, 0});
    std::vector<RaycastResult> hits;
    s.system->RaycastAll(data, hits);
    // Canvas order decides first (5, then 0, then -1). Within a canvas what is drawn later is
    // nearer: the child before its parent, and s.b before its earlier sibling s.a.
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"f.a.child", "f.a", "s.b", "s.a", "back"}));
    EXPECT_EQ(hits[0].sortingOrder, 5);
    EXPECT_GT(hits[0].depth, hits[1].depth);

    // A nested canvas with override sorting is drawn by its own order.
    auto nested = frontA->GetSceneObject()->AddComponent<Canvas>();
    // The order -5 now puts f.a and its child behind even the canvas at -1, although their parent
    // canvas is still at 5. Both move together, and the child stays in front of f.a.
    nested->SetOverrideSorting(true);
    nested->SetSortingOrder(-5);
    s.system->RaycastAll(data, hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"s.b", "s.a", "back", "f.a.child", "f.a"}));

    // A camera canvas is drawn under the overlays.
    auto camObject = SceneObject::Create("cam");
    camObject->GetTransform()->SetPosition({0, 0, -10});
    auto cam = camObject->AddComponent<Camera>();
    cam->SetOrthographic(true);
    // Half the view's height in world units: 2 * 960 = 1920, so one unit covers one pixel of the
    // screen.
    cam->SetOrthographicSize(960);
    // The order 100 is higher than that of any overlay here, yet "world" must come last: the kind
    // of canvas counts before the sorting order.
    auto world = MakeCanvas("World", 100, cam);
    MakeGraphic("world", world->GetTransform(), {0, 0}, {100, 100});
    s.system->RaycastAll(data, hits);
    EXPECT_EQ(Names(hits).back(), "world");
    EXPECT_EQ(hits.back().eventCamera, cam);
}

TEST(UiRaycast, TargetsGroupsAndFiltersDecide) {
    UiScene s;
    // Covers the whole screen behind the panel, so whatever stops the button from being hit shows
    // as "below" and not as an empty result.
    auto below = MakeGraphic("below", s.canvas->GetTransform(), {0, 0}, {1080, 1920});
    auto panel = MakeRect("panel", s.canvas->GetTransform(), {0, 0}, {400, 400});
    auto group = panel->GetSceneObject()->AddComponent<CanvasGroup>();
    auto button = MakeGraphic("button", panel, {0, 0}, {200, 200});
    PointerEventData data(s.system.get());
    std::vector<RaycastResult> hits;
    // Returns the name of the front hit, or an empty string when nothing is hit. The list is
    // reused from call to call, which relies on RaycastAll replacing its contents.
    auto hit = [&](Vector2 p) {
        data.position = p;
        s.system->RaycastAll(data, hits);
        return hits.empty() ? std::string() : hits.front().gameObject->Name();
    };
    EXPECT_EQ(hit(UiScene::At({0, 0})), "button");

    group->SetBlocksRaycasts(false);
    // Alpha stays 0 to the end of the test, yet the button is hit again once the group blocks
    // raycasts. It is the blocking flag that lets the pointer through, not the transparency.
    group->SetAlpha(0);
    EXPECT_EQ(hit(UiScene::At({0, 0})), "below") << "a hidden panel lets the pointer through";
    auto inner = button->GetSceneObject()->AddComponent<CanvasGroup>();
    inner->SetIgnoreParentGroups(true);
    EXPECT_EQ(hit(UiScene::At({0, 0})), "button") << "a group ignoring its parents";
    // Without this the button would go on ignoring the panel's group, and the steps below would no
    // longer depend on it.
    Object::DestroyImmediate(inner);
    group->SetBlocksRaycasts(true);

    button->SetRaycastTarget(false);
    EXPECT_EQ(hit(UiScene::At({0, 0})), "below");
    button->SetRaycastTarget(true);

    // The panel has no graphic of its own; its filter still decides for the button beneath it in
    // the tree. The probes at -50 and 50 are screen x 490 and 590, one on each side of the 540
    // limit, and both lie inside the button.
    panel->GetSceneObject()->AddComponent<RightHalfOnly>();
    EXPECT_EQ(hit(UiScene::At({-50, 0})), "below") << "the filter above the button refuses";
    EXPECT_EQ(hit(UiScene::At({50, 0})), "button");

    // Probed at 50, where the filter accepts, so only the inactive panel can explain the miss.
    panel->GetSceneObject()->SetActive(false);
    EXPECT_EQ(hit(UiScene::At({50, 0})), "below");
    EXPECT_EQ(hit({-1, 0}), "") << "off screen";
}

// Calls back into the scene from the raycast walk.
class SceneChangingFilter : public ScriptComponent, public ICanvasRaycastFilter {
public:
    // Runs at most once for each time it is set, and may be empty.
    std::function<void()> onCall;
    bool IsRaycastLocationValid(Vector2, const std::shared_ptr<Camera>&) override {
        // The callback is taken out of the field before it runs. A raycast started from inside it
        // would therefore not call it again, and it may set a new one.
        if (auto call = std::exchange(onCall, nullptr)) call();
        return true;
    }
};

// The results are written over the caller's list, and what a filter changes while the
// walk runs counts from then on: a graphic it destroys is no hit.
TEST(UiRaycast, ResultsReplaceTheListAndFiltersMayChangeTheScene) {
    UiScene s;
    auto below = MakeGraphic("below", s.canvas->GetTransform(), {0, 0}, {400, 400});
    auto middle = MakeGraphic("middle", s.canvas->GetTransform(), {0, 0}, {300, 300});
    auto top = MakeGraphic("top", s.canvas->GetTransform(), {0, 0}, {200, 200});
    PointerEventData data(s.system.get());
    data.position = UiScene::At({0, 0});
    std::vector<RaycastResult> hits;
    s.system->RaycastAll(data, hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"top", "middle", "below"}));
    // The half widths are 100, 150 and 200, so at 180 only "below" is left. The list still holds
    // three hits from the call before, which must not survive.
    data.position = UiScene::At({180, 0});
    s.system->RaycastAll(data, hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"below"}));
    EXPECT_EQ(hits[0].index, 0);
    EXPECT_EQ(hits[0].graphic, below);

    auto filter = top->GetSceneObject()->AddComponent<SceneChangingFilter>();
    // Destroys "middle" while RaycastAll is still running, so the walk may not rely on the
    // graphics it found at the start being alive at the end.
    filter->onCall = [&] { Object::DestroyImmediate(middle->GetSceneObject()); };
    data.position = UiScene::At({0, 0});
    s.system->RaycastAll(data, hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"top", "below"}));
    // The index counts the hits that remain: "below" moves up to 1, with no gap where "middle"
    // was.
    EXPECT_EQ(hits[1].index, 1);

    filter->SetEnabled(false);
    filter->onCall = [&] { ADD_FAILURE() << "a disabled filter is not asked"; };
    s.system->RaycastAll(data, hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"top", "below"}));
}

TEST(UiPointer, AClickIsAPressAndReleaseOnTheSameHandler) {
    UiScene s;
    auto a = s.Add("a", s.canvas->GetTransform(), {0, 0}, {100, 100});
    // Touches are told apart by finger id: finger 0 is over the object, finger 1 is not down at
    // all. The call without an id asks about the mouse, which has had no input here.
    InputInjector::TouchDown(0, UiScene::At({0, 0}));
    s.driver.Step();
    EXPECT_TRUE(s.system->IsPointerOverGameObject(0));
    EXPECT_FALSE(s.system->IsPointerOverGameObject(1));
    EXPECT_FALSE(s.system->IsPointerOverGameObject()) << "no mouse";
    InputInjector::TouchMove(0, UiScene::At({3, 3}));  // under the drag threshold
    s.driver.Step();
    InputInjector::TouchUp(0);
    s.driver.Step();
    // A finger that lifts is no longer over anything, so Exit follows the click. InitDrag comes
    // with every press on a drag handler, even when no drag follows, as here.
    EXPECT_EQ(s.Take(), (Log{"a.Enter", "a.Down", "a.InitDrag", "a.Up", "a.Click", "a.Exit"}));
    EXPECT_FALSE(s.system->IsPointerOverGameObject(0));
}

TEST(UiPointer, ADragBeginsPastTheThreshold) {
    UiScene s;
    auto a = s.Add("a", s.canvas->GetTransform(), {0, 0}, {300, 300});
    auto b = s.Add("b", s.canvas->GetTransform(), {400, 0}, {300, 300});
    InputInjector::TouchDown(0, UiScene::At({0, 0}));
    // 6 pixels are too few to begin a drag and 12 are enough, so BeginDrag is expected from the
    // next move and not from this one.
    InputInjector::TouchMove(0, UiScene::At({6, 0}));
    InputInjector::TouchMove(0, UiScene::At({12, 0}));
    InputInjector::TouchMove(0, UiScene::At({12, 0}));  // not moving: no drag step
    InputInjector::TouchMove(0, UiScene::At({400, 0}));
    InputInjector::TouchUp(0);
    s.driver.StepFrames(6);
    // The drag stays with the object it began on: "a" hears Drag while the pointer is over "b",
    // and "b" hears only Enter, Drop and Exit. Up comes before Drop, and EndDrag after it. There
    // is no Click, since the release ended a drag.
    EXPECT_EQ(s.Take(), (Log{"a.Enter", "a.Down", "a.InitDrag",
                             "a.BeginDrag", "a.Drag",                  // 12 px from the press
                             "a.Exit", "b.Enter", "a.Drag",            // onto b
                             "a.Up", "b.Drop", "a.EndDrag", "b.Exit"}));
}

TEST(UiPointer, APressDraggedOffGetsItsUpButNoClick) {
    UiScene s;
    auto a = s.Add<PressOnly>("a", s.canvas->GetTransform(), {0, 0}, {100, 100});
    auto b = s.Add<PressOnly>("b", s.canvas->GetTransform(), {300, 0}, {100, 100});
    InputInjector::TouchDown(0, UiScene::At({0, 0}));
    // Lands on "b", which spans 250 to 350. With no drag handler on either object the press stays
    // with "a", so "a" gets the Up and "b" hears nothing, not even a click.
    InputInjector::TouchMove(0, UiScene::At({300, 0}));
    InputInjector::TouchUp(0);
    s.driver.StepFrames(3);
    EXPECT_EQ(s.Take(), (Log{"a.Down", "a.Up"}));

    // Inside a scroll view the drag takes the press over: the button's up comes at once.
    auto view = MakeRect("view", s.canvas->GetTransform(), {0, -500}, {600, 300});
    view->GetSceneObject()->AddComponent<UI::Image>();
    // Twice as wide as the view but just as high, so there is room to scroll sideways by up to 300
    // each way and none vertically. The drag below stays far from either end, where elasticity
    // would change the result.
    auto content = MakeRect("content", view, {0, 0}, {1200, 300});
    view->GetSceneObject()->AddComponent<UI::ScrollRect>()->SetContent(content);
    auto inView = s.Add<PressOnly>("item", content, {0, 0}, {100, 100});
    InputInjector::TouchDown(1, UiScene::At({0, -500}));
    InputInjector::TouchMove(1, UiScene::At({-20, -500}));  // the drag begins here
    InputInjector::TouchMove(1, UiScene::At({-70, -500}));
    s.driver.StepFrames(3);
    EXPECT_EQ(s.Take(), (Log{"item.Down", "item.Up"}));
    // Travel is counted from where the drag began, not from the press: -70 - (-20) = -50.
    EXPECT_EQ(content->AnchoredPosition(), Vector2(-50, 0)) << "the scroll view took the drag";
    InputInjector::TouchUp(1);
    s.driver.Step();
    EXPECT_EQ(s.Take(), Log{}) << "no second up, no click";
}

TEST(UiPointer, MouseEntersAndLeavesWithoutPressing) {
    UiScene s;
    auto parent = s.Add("parent", s.canvas->GetTransform(), {0, 0}, {400, 400});
    auto child = s.Add("child", parent->GetTransform(), {0, 0}, {100, 100});
    InputInjector::MouseMove(UiScene::At({150, 0}));
    // The child lies inside the parent in the tree, so moving onto it is no Exit for the parent;
    // only the child's own Enter is heard.
    InputInjector::MouseMove(UiScene::At({0, 0}));
    InputInjector::MouseMove(UiScene::At({150, 0}));
    // 540 + 900 = 1440 is past the right edge of the screen. The scroll that follows has no
    // target, and nothing is logged for it.
    InputInjector::MouseMove(UiScene::At({900, 0}));
    InputInjector::MouseScroll({0, 1});
    s.driver.StepFrames(5);
    EXPECT_EQ(s.Take(), (Log{"parent.Enter", "child.Enter", "child.Exit", "parent.Exit"}));
    EXPECT_FALSE(s.system->IsPointerOverGameObject());
    // Coming straight onto the child enters both objects, the innermost first. The scroll goes to
    // the child alone, because it handles the message itself.
    InputInjector::MouseMove(UiScene::At({0, 0}));
    InputInjector::MouseScroll({0, 1});
    s.driver.StepFrames(2);
    EXPECT_EQ(s.Take(), (Log{"child.Enter", "parent.Enter", "child.Scroll"}));
    // -1 is the id of the mouse pointer, so this asks the same question as the call without an
    // argument.
    EXPECT_TRUE(s.system->IsPointerOverGameObject(-1));
}

TEST(UiPointer, ButtonsClickSelectAndSubmit) {
    UiScene s;
    auto image = MakeGraphic("ok", s.canvas->GetTransform(), {0, 0}, {100, 100});
    auto button = image->GetSceneObject()->AddComponent<UI::Button>();
    int clicks = 0;
    // Kept in a variable because RemoveListener below has to be given the same action that was
    // added.
    System::Action<> count = [&] { ++clicks; };
    button->OnClick()->AddListener(count);
    button->OnClick()->AddListener(count);
    InputInjector::TouchDown(0, UiScene::At({0, 0}));
    InputInjector::TouchUp(0);
    s.driver.StepFrames(2);
    EXPECT_EQ(clicks, 2) << "a listener added twice runs twice";
    EXPECT_EQ(s.system->currentSelectedGameObject(), image->GetSceneObject()) << "pressing selected it";

    // Takes away one of the two registrations, so the next click adds 1 and not 2 or 0. The key
    // works without a pointer because the touch above left the button selected.
    button->OnClick()->RemoveListener(count);
    InputInjector::KeyDown(KeyCode::Return);
    s.driver.Step();
    EXPECT_EQ(clicks, 3) << "submit clicks it";

    // Added to the canvas, not to the button: the state must be looked up through the parents at
    // the time of the press.
    auto group = s.canvas->GetSceneObject()->AddComponent<CanvasGroup>();
    group->SetInteractable(false);
    InputInjector::TouchDown(0, UiScene::At({0, 0}));
    InputInjector::TouchUp(0);
    s.driver.StepFrames(2);
    EXPECT_EQ(clicks, 3) << "a group above that is not interactable";

    // Far outside the button, which reaches only 50 from the centre, and over no other graphic.
    InputInjector::TouchDown(0, UiScene::At({400, 400}));
    s.driver.Step();
    EXPECT_EQ(s.system->currentSelectedGameObject(), nullptr) << "pressing elsewhere deselects";
}

TEST(UiPointer, KeysMoveSubmitAndCancelTheSelection) {
    UiScene s;
    auto a = s.Add("a", s.canvas->GetTransform(), {0, 0}, {100, 100});
    s.system->SetSelectedGameObject(a->GetSceneObject());
    // Both keys go to whatever is selected; no pointer is involved. They are played in two frames,
    // and the selection is cleared only after that, so Deselect closes the log.
    InputInjector::KeyDown(KeyCode::LeftArrow);
    InputInjector::KeyDown(KeyCode::Escape);
    s.driver.StepFrames(2);
    s.system->SetSelectedGameObject(nullptr);
    EXPECT_EQ(s.Take(), (Log{"a.Select", "a.MoveLeft", "a.Cancel", "a.Deselect"}));
}

// Destroys what it names when it hears a press.
class Destroyer : public ScriptComponent, public IPointerDownHandler {
public:
    // Holding the pointer keeps the memory valid after the destruction, so the test can still ask
    // Alive() about it.
    std::shared_ptr<Object> victim;
    void OnPointerDown(PointerEventData&) override { Object::DestroyImmediate(victim); }
};

TEST(UiPointer, AHandlerMayDestroyItsObjectOrTheEventSystem) {
    // The scene is built anew in each round, because the first destroys an object and the second
    // the event system itself.
    for (bool systemToo : {false, true}) {
        SCOPED_TRACE(systemToo ? "the event system" : "its own object");
        UiScene s;
        auto image = MakeGraphic("x", s.canvas->GetTransform(), {0, 0}, {100, 100});
        auto d = image->GetSceneObject()->AddComponent<Destroyer>();
        d->victim = systemToo ? std::static_pointer_cast<Object>(s.system->GetSceneObject())
                              : std::static_pointer_cast<Object>(image->GetSceneObject());
        InputInjector::TouchDown(0, UiScene::At({0, 0}));
        // The first press already destroys the victim. This press and the release after it check
        // that later input copes with a pressed object, or an event system, that is gone.
        InputInjector::TouchDown(1, UiScene::At({0, 0}));
        InputInjector::TouchUp(0);
        s.driver.StepFrames(3);
        EXPECT_FALSE(Alive(d->victim));
        EXPECT_EQ(EventSystem::current() == nullptr, systemToo);
    }
}

TEST(UiScrollRect, DragCoastsAndSpringsBack) {
    UiScene s;
    auto view = MakeRect("view", s.canvas->GetTransform(), {0, 0}, {400, 400});
    // The content has no graphic, so this image is what the touches hit; without it no drag would
    // reach the scroll view.
    view->GetSceneObject()->AddComponent<UI::Image>();
    auto content = MakeRect("content", view, {0, 0}, {400, 1600});
    auto scroll = view->GetSceneObject()->AddComponent<UI::ScrollRect>();
    scroll->SetContent(content);
    scroll->SetHorizontal(false);
    // Pivot and anchors at the top centre make y = 0 the top position, with y growing as the
    // content scrolls up. They are set before the position because it is measured from them.
    content->SetPivot({0.5f, 1.0f});
    content->SetAnchorMin({0.5f, 1.0f});
    content->SetAnchorMax({0.5f, 1.0f});
    content->SetAnchoredPosition({0, 0});
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1.0f) << "at the top";

    // The content is 1600 high and the view 400, which leaves 1200 to scroll. 1 is the top and 0
    // the bottom, so 0.25 gives (1 - 0.25) * 1200 = 900.
    scroll->SetVerticalNormalizedPosition(0.25f);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 900.0f);
    scroll->SetVerticalNormalizedPosition(1.0f);

    // A quick upward flick: the content coasts on, slowing down.
    InputInjector::TouchDown(0, UiScene::At({0, 0}));
    for (int i = 1; i <= 4; ++i) InputInjector::TouchMove(0, UiScene::At({0, 20.0f * i}));
    s.driver.StepFrames(5);
    const float released = content->AnchoredPosition().y;
    // The moves go to 20, 40, 60 and 80. The first passes the drag threshold and becomes the
    // starting point, which leaves 80 - 20 = 60.
    EXPECT_FLOAT_EQ(released, 60.0f) << "the pointer's travel from where the drag began";
    EXPECT_GT(scroll->Velocity().y, 0.0f);
    InputInjector::TouchUp(0);
    s.driver.StepFrames(10);
    EXPECT_GT(content->AnchoredPosition().y, released);
    s.driver.StepFrames(600);
    EXPECT_EQ(scroll->Velocity(), Vector2::zero()) << "it comes to rest";

    // Pulled past the top, it springs back on release.
    scroll->SetVerticalNormalizedPosition(1.0f);
    InputInjector::TouchDown(0, UiScene::At({0, 0}));
    InputInjector::TouchMove(0, UiScene::At({0, -20}));
    InputInjector::TouchMove(0, UiScene::At({0, -200}));
    s.driver.StepFrames(3);
    const float pulled = content->AnchoredPosition().y;
    EXPECT_LT(pulled, 0.0f);
    EXPECT_GT(pulled, -190.0f) << "elastic: it gives less than the pointer moved";
    InputInjector::TouchUp(0);
    s.driver.StepFrames(120);
    EXPECT_NEAR(content->AnchoredPosition().y, 0.0f, 0.5f);

    scroll->SetMovementType(UI::ScrollRect::MovementType::Clamped);
    InputInjector::TouchDown(0, UiScene::At({0, 0}));
    InputInjector::TouchMove(0, UiScene::At({0, -20}));
    InputInjector::TouchMove(0, UiScene::At({0, -200}));
    s.driver.StepFrames(3);
    // Checked while the finger is still down, so it is the drag itself that is held at the end,
    // not a spring that brought the content back.
    EXPECT_NEAR(content->AnchoredPosition().y, 0.0f, 1e-3f) << "clamped: never past the end";
}

TEST(UiControls, SliderAndScrollbarValues) {
    UiScene s;
    auto track = MakeRect("track", s.canvas->GetTransform(), {0, 0}, {200, 20});
    track->GetSceneObject()->AddComponent<UI::Image>();
    auto slider = track->GetSceneObject()->AddComponent<UI::Slider>();
    auto fillArea = MakeRect("fillArea", track, {0, 0}, {0, 0}, {0, 0}, {1, 1});
    auto fill = MakeRect("fill", fillArea, {0, 0}, {0, 0});
    slider->SetFillRect(fill);
    std::vector<float> seen;
    slider->OnValueChanged()->AddListener(System::Action<float>([&](float v) { seen.push_back(v); }));
    slider->SetValue(1.5f);
    // The first call is cut from 1.5 to 1; the second is cut to the same 1, so nothing changes and
    // no listener runs. The comparison has to be made after clamping.
    slider->SetValue(1.5f);
    EXPECT_EQ(slider->Value(), 1.0f);
    EXPECT_EQ(seen, std::vector<float>{1.0f}) << "notified once, clamped";
    // Silent for listeners, but the fill must still follow: its right anchor is the normalized
    // value.
    slider->SetValueWithoutNotify(0.25f);
    EXPECT_EQ(fill->AnchorMax(), Vector2(0.25f, 1.0f));
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    // Rounded to 4 first; the normalized value is then taken from the rounded one, 4 / 10.
    slider->SetValue(3.6f);
    EXPECT_EQ(slider->Value(), 4.0f);
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.4f);

    // Pressing on the track sets the value there.
    InputInjector::TouchDown(0, UiScene::At({50, 0}));
    s.driver.Step();
    EXPECT_EQ(slider->Value(), 8.0f) << "three quarters along, whole numbers";

    auto bar = MakeRect("bar", s.canvas->GetTransform(), {0, 300}, {20, 200});
    auto scrollbar = bar->GetSceneObject()->AddComponent<UI::Scrollbar>();
    scrollbar->SetSize(1.5f);
    EXPECT_EQ(scrollbar->Size(), 1.0f);
    // Five steps allow 0, 0.25, 0.5, 0.75 and 1, so 0.3 goes to the nearest, 0.25.
    scrollbar->SetNumberOfSteps(5);
    scrollbar->SetValue(0.3f);
    EXPECT_EQ(scrollbar->Value(), 0.25f);
}

}  // namespace
