/*
 * Queues injected touch, mouse and key actions and turns them into the per-frame state that the
 * Input readers return. InputInjector appends actions through Push; once a frame the input-latch
 * hook runs Latch, which clears the last frame's edges, applies queued actions in order and, if
 * allowed, derives mouse button 0 from the touches. Everything shares the one InputState behind
 * St(), so touch, button and key values change only in Latch, Clear and a reset.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <deque>

#include "platform/core/exceptions.h"
#include "platform/engine/host.h"
#include "platform/engine/host_internal.h"
#include "platform/engine/time.h"
#include "platform/input/input_internal.h"

namespace MarletEngine {

namespace {

constexpr int kButtons = 7;

// `id` is a finger, a mouse button or a key code, depending on `kind`. `hasValue` is read only for
// touches, where it tells a lift with a final position from one without.
struct Action {
    enum class Kind { TouchDown, TouchMove, TouchUp, TouchCancel, MouseMove, MouseDown, MouseUp, Scroll, KeyDown, KeyUp };
    Kind kind;
    int32_t id = 0;
    Vector2 value;
    bool hasValue = false;
};

// Main thread only.
struct InputState {
    std::deque<Action> queue;
    std::vector<Touch> touches;
    Vector2 mouse;
    // Set by a mouse move, a scroll or a valid button action, and cleared only by a reset or
    // Clear. While it is set, touches don't drive the mouse.
    bool mouseInjected = false;
    bool held[kButtons] = {}, down[kButtons] = {}, up[kButtons] = {};
    Vector2 scroll;
    std::vector<KeyCode> keys, keysDown, keysUp;
    bool simulate = true;
    bool simulatedHeld = false;
    Norq::Platform::FrameHook latch;

    // What changed in this latch.
    std::vector<int32_t> fingersChanged;
    std::vector<KeyCode> keysChanged;
    bool buttonChanged[kButtons] = {};
    bool mouseMoved = false, scrolled = false;
};

InputState& St() {
    static auto* s = new InputState;
    return *s;
}

void ResetInput() {
    auto& s = St();
    s.latch.Release();  // the host's reset already dropped the hook
    s = InputState();
}
[[maybe_unused]] const bool registered = (Norq::Platform::detail::AddResetHook(&ResetInput), true);

// The result points into the vector, so adding or removing a touch invalidates it.
Touch* FindTouch(int32_t fingerId) {
    for (auto& t : St().touches) {
        if (t.fingerId == fingerId) return &t;
    }
    return nullptr;
}

bool Contains(const std::vector<KeyCode>& v, KeyCode k) { return std::find(v.begin(), v.end(), k) != v.end(); }
bool Contains(const std::vector<int32_t>& v, int32_t k) { return std::find(v.begin(), v.end(), k) != v.end(); }

// Applies one action; false when its input already changed this frame (it waits).
bool Apply(const Action& a) {
    auto& s = St();
    using K = Action::Kind;
    switch (a.kind) {
        case K::TouchDown:
        case K::TouchMove:
        case K::TouchUp:
        case K::TouchCancel: {
            // One change per finger per frame, so that no phase is skipped: a down and an up
            // queued together show as Began in one frame and Ended in the next.
            if (Contains(s.fingersChanged, a.id)) return false;
            Touch* t = FindTouch(a.id);
            if (a.kind == K::TouchDown && !t) {
                Touch n;
                n.fingerId = a.id;
                n.position = a.value;
                n.phase = TouchPhase::Began;
                s.touches.push_back(n);
            } else if (t && (a.kind == K::TouchDown || a.kind == K::TouchMove || a.hasValue)) {
                // A second down of a finger that is down moves it.
                t->deltaPosition = a.value - t->position;
                t->position = a.value;
                if (t->deltaPosition.SqrMagnitude() > 0.0f) t->phase = TouchPhase::Moved;
            }
            // Ending overrides Moved but keeps the delta: a finger at (10, 10) lifted at (13, 10)
            // reports Ended with (3, 0).
            if (t && a.kind == K::TouchUp) t->phase = TouchPhase::Ended;
            if (t && a.kind == K::TouchCancel) t->phase = TouchPhase::Canceled;
            // `t` was looked up before the insertion, so it is null for a new finger too. A move,
            // up or cancel of an unknown finger is consumed without effect and leaves that finger
            // free to go down in the same frame.
            if (t || a.kind == K::TouchDown) s.fingersChanged.push_back(a.id);
            return true;
        }
        case K::MouseMove:
            // Moves aren't merged: three in the queue take three frames, and whatever is queued
            // behind them waits too.
            if (s.mouseMoved) return false;
            s.mouseInjected = true;
            s.mouse = a.value;
            s.mouseMoved = true;
            return true;
        case K::Scroll:
            if (s.scrolled) return false;
            s.mouseInjected = true;
            s.scroll = a.value;
            s.scrolled = true;
            return true;
        case K::MouseDown:
        case K::MouseUp: {
            // Returning true discards the action; false would leave it at the head and block the
            // queue for good.
            if (a.id < 0 || a.id >= kButtons) return true;
            const auto b = static_cast<size_t>(a.id);
            if (s.buttonChanged[b]) return false;
            s.mouseInjected = true;
            const bool want = a.kind == K::MouseDown;
            // A down of a button held since an earlier frame changes nothing and isn't marked, so
            // an up queued behind it can still apply in this frame.
            if (s.held[b] != want) {
                s.held[b] = want;
                (want ? s.down : s.up)[b] = true;
                s.buttonChanged[b] = true;
            }
            return true;
        }
        case K::KeyDown:
        case K::KeyUp: {
            const auto k = static_cast<KeyCode>(a.id);
            if (Contains(s.keysChanged, k)) return false;
            const bool want = a.kind == K::KeyDown;
            if (Contains(s.keys, k) != want) {
                if (want) {
                    s.keys.push_back(k);
                    s.keysDown.push_back(k);
                } else {
                    std::erase(s.keys, k);
                    s.keysUp.push_back(k);
                }
                s.keysChanged.push_back(k);
            }
            return true;
        }
    }
    return true;
}

// The order matters: old edges are cleared before the queue runs, and simulation comes last
// because it reads the new touches. The queue stops at the first action that has to wait, so later
// ones never overtake it. A queued move, down and up of one button give move and down in one frame
// and up in the next.
void Latch() {
    auto& s = St();
    // Ended and cancelled touches stayed readable for one frame; removing them first lets the same
    // finger id start a new touch below.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    const float dt = Time::UnscaledDeltaTime();
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2::zero();
        t.deltaTime = dt;
    }
    std::fill(std::begin(s.down), std::end(s.down), false);
    std::fill(std::begin(s.up), std::end(s.up), false);
    std::fill(std::begin(s.buttonChanged), std::end(s.buttonChanged), false);
    s.keysDown.clear();
    s.keysUp.clear();
    s.keysChanged.clear();
    s.fingersChanged.clear();
    s.scroll = Vector2::zero();
    s.mouseMoved = s.scrolled = false;

    while (!s.queue.empty() && Apply(s.queue.front())) s.queue.pop_front();

    if (s.simulate && !s.mouseInjected) {
        const bool pressed = std::any_of(s.touches.begin(), s.touches.end(), [](const Touch& t) {
            return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
        });
        // A lifted touch is still listed in this frame, so a single finger leaves the mouse at its
        // lift point, where it stays once the list is empty.
        if (!s.touches.empty()) s.mouse = s.touches.front().position;
        // Any finger that is down holds button 0, so with two fingers `up` comes only with the
        // last lift. `pressed` running no, yes, yes, no over four frames gives `down` in the
        // second and `up` in the fourth.
        s.held[0] = pressed;
        s.down[0] = pressed && !s.simulatedHeld;
        s.up[0] = !pressed && s.simulatedHeld;
        s.simulatedHeld = pressed;
    }
}

// The action takes effect at the next latch, not here. Hooks not yet registered, or released by a
// reset, are put in place on the way.
void Push(Action a) {
    auto& s = St();
    s.queue.push_back(a);
    if (!s.latch) s.latch = Norq::Platform::EngineHost::AddPhaseHook(Norq::Platform::FramePhase::InputLatch, &Latch);
    Norq::Platform::detail::EnsurePointerPhase();
}

bool Button(int32_t button, const bool (&flags)[kButtons]) {
    return button >= 0 && button < kButtons && flags[static_cast<size_t>(button)];
}

}  // namespace

int32_t Input::touchCount() { return static_cast<int32_t>(St().touches.size()); }

Touch Input::GetTouch(int32_t index) {
    const auto& t = St().touches;
    if (index < 0 || index >= static_cast<int32_t>(t.size())) throw System::ArgumentOutOfRangeException("index");
    return t[static_cast<size_t>(index)];
}

// This refers to live state that the next latch edits in place, so copy what must outlast the
// frame.
const std::vector<Touch>& Input::touches() { return St().touches; }

Vector3 Input::mousePosition() { return {St().mouse.x, St().mouse.y, 0.0f}; }
bool Input::mousePresent() { return St().mouseInjected; }
Vector2 Input::mouseScrollDelta() { return St().scroll; }
bool Input::GetMouseButton(int32_t button) { return Button(button, St().held); }
bool Input::GetMouseButtonDown(int32_t button) { return Button(button, St().down); }
bool Input::GetMouseButtonUp(int32_t button) { return Button(button, St().up); }

namespace {
// Mouse0 to Mouse0 + 6 map to buttons 0 to 6; any other code gives -1 and is looked up as a key.
int32_t MouseButtonOf(KeyCode key) {
    const auto k = static_cast<int32_t>(key);
    const auto first = static_cast<int32_t>(KeyCode::Mouse0);
    return k >= first && k < first + kButtons ? k - first : -1;
}
}  // namespace

bool Input::GetKey(KeyCode key) {
    if (const int32_t b = MouseButtonOf(key); b >= 0) return GetMouseButton(b);
    return Contains(St().keys, key);
}
bool Input::GetKeyDown(KeyCode key) {
    if (const int32_t b = MouseButtonOf(key); b >= 0) return GetMouseButtonDown(b);
    return Contains(St().keysDown, key);
}
bool Input::GetKeyUp(KeyCode key) {
    if (const int32_t b = MouseButtonOf(key); b >= 0) return GetMouseButtonUp(b);
    return Contains(St().keysUp, key);
}
bool Input::anyKey() {
    const auto& s = St();
    return !s.keys.empty() || std::any_of(std::begin(s.held), std::end(s.held), [](bool b) { return b; });
}
bool Input::anyKeyDown() {
    const auto& s = St();
    return !s.keysDown.empty() || std::any_of(std::begin(s.down), std::end(s.down), [](bool b) { return b; });
}

bool Input::simulateMouseWithTouches() { return St().simulate; }
void Input::SetSimulateMouseWithTouches(bool v) { St().simulate = v; }

}  // namespace MarletEngine

namespace Norq::Platform {

using MarletEngine::Action;
using MarletEngine::Vector2;

void InputInjector::TouchDown(int32_t fingerId, Vector2 position) {
    MarletEngine::Push({Action::Kind::TouchDown, fingerId, position, true});
}
void InputInjector::TouchMove(int32_t fingerId, Vector2 position) {
    MarletEngine::Push({Action::Kind::TouchMove, fingerId, position, true});
}
void InputInjector::TouchUp(int32_t fingerId) { MarletEngine::Push({Action::Kind::TouchUp, fingerId, {}, false}); }
void InputInjector::TouchUp(int32_t fingerId, Vector2 position) {
    MarletEngine::Push({Action::Kind::TouchUp, fingerId, position, true});
}
void InputInjector::TouchCancel(int32_t fingerId) {
    MarletEngine::Push({Action::Kind::TouchCancel, fingerId, {}, false});
}
void InputInjector::MouseMove(Vector2 position) { MarletEngine::Push({Action::Kind::MouseMove, 0, position, true}); }
void InputInjector::MouseDown(int32_t button) { MarletEngine::Push({Action::Kind::MouseDown, button, {}, false}); }
void InputInjector::MouseUp(int32_t button) { MarletEngine::Push({Action::Kind::MouseUp, button, {}, false}); }
void InputInjector::MouseScroll(Vector2 delta) { MarletEngine::Push({Action::Kind::Scroll, 0, delta, true}); }
void InputInjector::KeyDown(MarletEngine::KeyCode key) {
    MarletEngine::Push({Action::Kind::KeyDown, static_cast<int32_t>(key), {}, false});
}
void InputInjector::KeyUp(MarletEngine::KeyCode key) {
    MarletEngine::Push({Action::Kind::KeyUp, static_cast<int32_t>(key), {}, false});
}
// Anything left right after a latch had to wait for a later frame.
size_t InputInjector::Pending() { return MarletEngine::St().queue.size(); }
// Drops the queue, the touches and everything held without reporting an up. The hook and the
// simulation setting are carried over; `mouseInjected` isn't, so touches can drive the mouse
// again.
void InputInjector::Clear() {
    auto& s = MarletEngine::St();
    auto latch = std::move(s.latch);
    const bool simulate = s.simulate;
    s = MarletEngine::InputState();
    s.latch = std::move(latch);
    s.simulate = simulate;
}

}  // namespace Norq::Platform
