#pragma once
// Pans the camera on its object with one finger, coasts after release with a
// frame-rate independent slow-down, keeps the view inside an activity range around the
// starting place and publishes the place in that range as fractions. Touches over UI
// never pan. While enabled, the camera moves only through this component.
//
// An axis whose activity range is smaller than half the view has no room to move: it
// stays at its starting place (fraction 0.5). A damping rate outside [0, 1] is refused
// when the component wakes (ArgumentOutOfRangeException): it then pans nothing.

#include <memory>

#include "platform/engine/camera.h"
#include "platform/engine/script_component.h"

namespace Norq::Game {

class CameraControl final : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(CameraControl)
public:
    using Vector2 = MarletEngine::Vector2;
    using Vector3 = MarletEngine::Vector3;

    CameraControl();
    ~CameraControl() override;

    bool IsActivateTouch = true;

    // True while a one-finger drag pans a camera (one flag for every instance).
    static bool IsCameraMotion();
    static void SetIsCameraMotion(bool value);
    static void ResetForTests();

    // The offset's place between the bounds per axis: x 1 at the left bound, 0 at the
    // right; y 0 at the lower bound, 1 at the upper.
    Vector2 RangeNormalized() const { return _rangeNormalized; }
    // Places the camera at those fractions at once (unclamped; the next frame clamps).
    // ArgumentException for a fraction that is not finite; nothing changes then.
    void SetRangeNormalized(Vector2 value);

    // Read-outs for tools and tests.
    Vector3 Velocity() const { return _velocity; }
    Vector3 LocalPosition() const { return _localPosition; }
    Vector2 MoveLimit() const { return _moveLimit; }
    bool IsInertia() const { return _isInertia; }

    // Editor fields.
    bool _lockY = false;
    bool _lockX = false;
    float _decelerationRate = 0.1f;
    float _maxInertia = 20.0f;
    Vector2 _cameraActivityRange{1, 1};
    // Kept with the scene data: a stored offset is the starting offset.
    Vector3 _localPosition;
    Vector2 _rangeNormalized{0.5f, 0.5f};

protected:
    void Awake() override;
    void Update() override;

private:
    void StopInertia();
    // The touch's screen point with the locked axes at 0.
    Vector3 Locked(Vector2 screen) const;
    Vector3 World(Vector3 screen) const;
    static bool OverUi(int32_t fingerId);

    std::shared_ptr<MarletEngine::Camera> _camera;
    Vector3 _velocity;
    Vector3 _touchPosition;
    Vector3 _lastTouchPosition;
    Vector3 _moveDelta;
    bool _isInertia = false;
    Vector3 _originPosition;
    Vector2 _moveLimit;
};

}  // namespace Norq::Game
