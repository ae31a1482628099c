/*
 * Tests that a listener attached to a scene object turns UI messages into the matching delegate,
 * passing the object it sits on. A table pairs the getter and setter of an event with a function
 * that sends its message, and one parameterized test runs the same subscribe, send and unsubscribe
 * sequence over the rows. There the handlers are called directly; a last test goes through
 * injected touches and the event system instead. Both need a live frame driver, made before any
 * scene object.
 */
#include "ui/guide/event_trigger_listener.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine/frame_driver.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_host.h"

namespace Norq::Game {
namespace {

using namespace MarletEngine;
using namespace MarletEngine::EventSystems;

// One row of the table. The getter returns a const reference and the setter takes a value, so
// subscribing means reading the delegate, combining it and writing it back.
struct ListenerEvent {
    const char* name;
    const UIDelegate& (EventTriggerListener::*get)() const;
    void (EventTriggerListener::*set)(UIDelegate);
    std::function<void(EventTriggerListener&)> send;
};
// Google Test finds this by argument-dependent lookup and prints the name for a failing row
// instead of its raw bytes.
void PrintTo(const ListenerEvent& c, std::ostream* os) { *os << c.name; }

void Pointer(EventTriggerListener& l, void (EventTriggerListener::*m)(PointerEventData&)) {
    PointerEventData data;
    // The message names another object: the callback still gets the element's own.
    data.pointerDrag = SceneObject::Create("other");
    (l.*m)(data);
}
void Base(EventTriggerListener& l, void (EventTriggerListener::*m)(BaseEventData&)) {
    BaseEventData data;
    (l.*m)(data);
}

// The event's name becomes the label and, pasted after Set, the setter. The handler is a separate
// argument because the spelling differs, as in ONDrag and OnDrag.
#define POINTER(Event, Handler) \
    ListenerEvent{#Event, &EventTriggerListener::Event, &EventTriggerListener::Set##Event, [](auto& l) { Pointer(l, &EventTriggerListener::Handler); }}
#define BASE(Event, Handler) \
    ListenerEvent{#Event, &EventTriggerListener::Event, &EventTriggerListener::Set##Event, [](auto& l) { Base(l, &EventTriggerListener::Handler); }}

const ListenerEvent kEvents[] = {
    POINTER(OnEnter, OnPointerEnter),
    POINTER(OnExit, OnPointerExit),
    POINTER(OnDown, OnPointerDown),
    POINTER(OnUp, OnPointerUp),
    POINTER(OnClick, OnPointerClick),
    POINTER(ONInitializePotentialDrag, OnInitializePotentialDrag),
    POINTER(ONBeginDrag, OnBeginDrag),
    POINTER(ONDrag, OnDrag),
    POINTER(ONEndDrag, OnEndDrag),
    POINTER(ONDrop, OnDrop),
    POINTER(ONScroll, OnScroll),
    BASE(ONUpdateSelected, OnUpdateSelected),
    BASE(ONSelect, OnSelect),
    BASE(ONDeselect, OnDeselect),
    ListenerEvent{"ONMove", &EventTriggerListener::ONMove, &EventTriggerListener::SetONMove,
                  [](auto& l) {
                      // Written out by hand because this handler takes AxisEventData, which
                      // neither helper builds.
                      AxisEventData data;
                      l.OnMove(data);
                  }},
    BASE(ONSubmit, OnSubmit),
    BASE(ONCancel, OnCancel),
};
#undef POINTER
#undef BASE

class EventTriggerListenerEvents : public ::testing::TestWithParam<ListenerEvent> {
protected:
    Platform::VirtualFrameDriver driver;
};

// Subscribes twice, removes once, then sends the other messages, checking the number of calls
// after each stage.
TEST_P(EventTriggerListenerEvents, EachMessageCallsItsOwnEventWithTheElement) {
    const auto& e = GetParam();
    auto element = SceneObject::Create("element");
    auto listener = EventTriggerListener::GetListener(element);
    EXPECT_EQ(EventTriggerListener::GetListener(element), listener) << "one listener per object";
    EXPECT_EQ(element->GetComponents<EventTriggerListener>().size(), 1u);

    e.send(*listener);  // no subscriber: nothing

    std::vector<std::string> heard;
    // Captures the list by reference, so the list has to outlive the sends below.
    UIDelegate record([&](const std::shared_ptr<SceneObject>& o) { heard.push_back(o->Name()); });
    UIDelegate never([&](const std::shared_ptr<SceneObject>&) { heard.push_back("never"); });
    (listener.get()->*e.set)((listener.get()->*e.get)() + record + record);
    (listener.get()->*e.set)((listener.get()->*e.get)() - never);  // never subscribed
    e.send(*listener);
    EXPECT_EQ(heard, (std::vector<std::string>{"element", "element"})) << "subscribed twice: called twice";

    // Removal takes out one of two equal entries: record + record - record leaves a single call.
    heard.clear();
    (listener.get()->*e.set)((listener.get()->*e.get)() - record);
    e.send(*listener);
    EXPECT_EQ(heard, std::vector<std::string>{"element"}) << "one removal leaves one call";

    heard.clear();
    for (const auto& other : kEvents) {
        // ValuesIn copies the rows, so it is the name that recognises the event under test.
        if (&other != &e && std::string(other.name) != e.name) other.send(*listener);
    }
    EXPECT_TRUE(heard.empty()) << "no other message reaches this event";
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(All, EventTriggerListenerEvents, ::testing::ValuesIn(kEvents),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EventTriggerListener, ATapThroughTheEventSystemReachesTheListenerOfTheElement) {
    Platform::VirtualFrameDriver driver;
    SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto button = SceneObject::Create("button");
    auto rt = button->AddComponent<RectTransform>();
    rt->SetParent(canvas->GetTransform(), false);
    rt->SetSizeDelta({200, 200});
    button->AddComponent<UI::Image>();
    // Gives the new button its place on the screen before a touch is tested against it.
    Platform::UiHost::Layout();

    auto listener = EventTriggerListener::GetListener(button);
    std::vector<std::string> heard;
    auto note = [&](const char* what) {
        // Copies the pointer to the label, a string literal that outlives the delegate; the list
        // is held by reference.
        return UIDelegate([&heard, what](const std::shared_ptr<SceneObject>& o) { heard.push_back(o->Name() + "." + what); });
    };
    listener->SetOnDown(listener->OnDown() + note("Down"));
    listener->SetOnUp(listener->OnUp() + note("Up"));
    listener->SetOnClick(listener->OnClick() + note("Click"));
    // A callback that destroys the element: the event system stops for the frame.
    listener->SetOnClick(listener->OnClick() + UIDelegate([](const std::shared_ptr<SceneObject>& o) {
                             // Subscribed after the recording callback, so the click is noted
                             // while the button still exists.
                             Object::DestroyImmediate(o);
                         }));
    Platform::InputInjector::TouchDown(0, {540, 960});
    Platform::InputInjector::TouchUp(0);
    // Both touches are injected before a frame runs. Three frames deliver down, up and click, and
    // go on past the destruction of the button.
    driver.StepFrames(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"button.Down", "button.Up", "button.Click"}));
}

}  // namespace
}  // namespace Norq::Game
