#pragma once
// Input as the engine reports it for the current frame: touches (finger id, position,
// phase), mouse buttons and position, keys, and what went down or up this frame.
//
// Input comes from the InputInjector (tests, the main job): what is injected applies
// at the next frame's input latch, in order; each touch, button, key and the mouse
// position change at most once per frame, so a later change of the same input (and
// everything injected after it) waits for the following frame. A touch shows Began
// on its first frame, then Moved on frames it moved and Stationary otherwise, and
// Ended or Canceled on its last frame; it is gone the frame after.
//
// Without an injected mouse, the touches stand in for it (as on a phone): mouse button
// 0 is held while any touch is down (going down with the first touch and up in the
// frame the last touch ends) and the mouse position is the first touch's.

#include <cstdint>
#include <vector>

#include "platform/engine/math.h"

namespace MarletEngine {

enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int32_t fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    float deltaTime = 0;
    int32_t tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode : int32_t {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    KeypadEnter = 271,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Mouse0 = 323, Mouse1, Mouse2, Mouse3, Mouse4, Mouse5, Mouse6,
};

class Input {
public:
    static int32_t touchCount();
    // Out of range: argument-out-of-range.
    static Touch GetTouch(int32_t index);
    static const std::vector<Touch>& touches();
    static bool touchSupported() { return true; }

    // Screen pixels, origin bottom-left (z 0).
    static Vector3 mousePosition();
    // Whether a mouse has been used (injected); otherwise the touches drive it.
    static bool mousePresent();
    static Vector2 mouseScrollDelta();
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKey();
    static bool anyKeyDown();

    static bool simulateMouseWithTouches();
    static void SetSimulateMouseWithTouches(bool v);
};

}  // namespace MarletEngine

namespace Norq::Platform {

// Feeds the engine's input (tests and the main job). Everything applies at the next
// frame's input latch (see input.h). Positions are screen pixels.
class InputInjector {
public:
    static void TouchDown(int32_t fingerId, MarletEngine::Vector2 position);
    static void TouchMove(int32_t fingerId, MarletEngine::Vector2 position);
    // Ends the touch where it is, or at `position`.
    static void TouchUp(int32_t fingerId);
    static void TouchUp(int32_t fingerId, MarletEngine::Vector2 position);
    static void TouchCancel(int32_t fingerId);

    static void MouseMove(MarletEngine::Vector2 position);
    static void MouseDown(int32_t button);
    static void MouseUp(int32_t button);
    static void MouseScroll(MarletEngine::Vector2 delta);

    static void KeyDown(MarletEngine::KeyCode key);
    static void KeyUp(MarletEngine::KeyCode key);

    // Injected input not yet applied.
    static size_t Pending();
    // Drops every pending input and the current state (also done by a host reset).
    static void Clear();
};

}  // namespace Norq::Platform
