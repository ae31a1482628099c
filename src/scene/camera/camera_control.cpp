/*
 * Turns one-finger drags into a clamped camera offset from the place held at wake. Awake checks
 * the settings and derives the bounds; Update then reads the touch, adds the coasting step, clamps
 * the offset, writes the position and publishes the fractions, in that order. SetRangeNormalized
 * runs the fraction formula backwards to place the camera directly. Without a live camera both
 * leave the offset alone. The motion flag is one static shared by the instances, while speed and
 * offset belong to the component.
 */
#include "scene/camera/camera_control.h"

#include <cmath>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"
#include "platform/engine/time.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"

namespace Norq::Game {

using MarletEngine::Alive;
using MarletEngine::Input;
using MarletEngine::TouchPhase;

namespace {

bool& CameraMotion() {
    static bool motion = false;
    return motion;
}

// Clamps to [lower, upper], lower bound tested first; an axis whose bounds crossed has
// no room and stays at 0. An offset that is no number is held at the lower bound, so it
// can never stick.
float ClampAxis(float v, float lower, float upper) {
    if (lower > upper) return 0.0f;
    if (!(v >= lower)) return lower;
    if (v > upper) return upper;
    return v;
}

// The offset's fraction between -limit and +limit, clamped; 0.5 without room.
float Fraction(float offset, float limit, bool crossed) {
    if (crossed || limit == 0.0f) return 0.5f;
    // The sign of limit sets the direction: with an x limit of -4, offset -4 gives -8 / -8 = 1 and
    // offset 4 gives 0; with a y limit of 3, offset 3 gives 1.
    const float f = (offset + limit) / (2.0f * limit);
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

}  // namespace

CameraControl::CameraControl() = default;
CameraControl::~CameraControl() = default;

bool CameraControl::IsCameraMotion() { return CameraMotion(); }
void CameraControl::SetIsCameraMotion(bool value) { CameraMotion() = value; }
void CameraControl::ResetForTests() { CameraMotion() = false; }

void CameraControl::Awake() {
    // pow of a negative rate is NaN, and a rate above 1 speeds up for good: such a
    // component takes no camera and pans nothing.
    if (!(_decelerationRate >= 0.0f && _decelerationRate <= 1.0f))
        throw System::ArgumentOutOfRangeException(
            "_decelerationRate", "The damping rate _decelerationRate must be within [0, 1]; it is " +
                                     std::to_string(_decelerationRate) + ".");
    // An endless range makes the bounds endless and the offset NaN.
    if (!std::isfinite(_cameraActivityRange.x) || !std::isfinite(_cameraActivityRange.y))
        throw System::ArgumentOutOfRangeException(
            "_cameraActivityRange", "The activity range _cameraActivityRange must be finite; it is (" +
                                        std::to_string(_cameraActivityRange.x) + ", " +
                                        std::to_string(_cameraActivityRange.y) + ").");
    // Assigned after the checks above, so a refused component keeps a null camera and the later
    // calls return early.
    _camera = GetComponent<MarletEngine::Camera>();
    _originPosition = GetTransform()->Position();
    if (!_camera) return;  // nothing to pan: the frame step does nothing
    const Vector3 corner = MarletEngine::CameraExtension::GetCameraPositionByLeftUpDistance(_camera, 0);
    // Half the view is taken off the range on both axes. With the corner 4 left of and 3 above the
    // start and a range of (10, 8), x becomes -10 + 4 = -6 (the lower bound) and y becomes 8 - 3 =
    // 5 (the upper bound). A range of 2 on x would give +2, a crossed axis.
    _moveLimit.x = -_cameraActivityRange.x - (corner.x - _originPosition.x);
    _moveLimit.y = _cameraActivityRange.y - (corner.y - _originPosition.y);
}

// Both points of a drag step get the same 0 on a locked axis, so their difference holds no screen
// movement along it.
CameraControl::Vector3 CameraControl::Locked(Vector2 screen) const {
    return {_lockX ? 0.0f : screen.x, _lockY ? 0.0f : screen.y, 0.0f};
}

CameraControl::Vector3 CameraControl::World(Vector3 screen) const { return _camera->ScreenToWorldPoint(screen); }

bool CameraControl::OverUi(int32_t fingerId) {
    const auto system = MarletEngine::EventSystems::EventSystem::current();
    return system && system->IsPointerOverGameObject(fingerId);
}

void CameraControl::StopInertia() {
    _isInertia = false;
    _velocity = Vector3::zero();
}

void CameraControl::Update() {
    if (!Alive(_camera)) return;
    const float dt = MarletEngine::Time::DeltaTime();

    if (IsActivateTouch && Input::touchCount() == 1) {
        const MarletEngine::Touch touch = Input::GetTouch(0);
        switch (touch.phase) {
            case TouchPhase::Began: {
                const bool overUi = OverUi(touch.fingerId);
                if (!overUi) StopInertia();
                // Stored even for a press on UI, so that a later move starts from this point and
                // not from an older touch. The return below also skips this frame's coasting and
                // clamping.
                _lastTouchPosition = Locked(touch.position);
                if (overUi) return;
                break;
            }
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                if (OverUi(touch.fingerId)) {
                    // Follows the finger while it is over UI; otherwise the first step after
                    // leaving the UI would jump by the whole path covered there.
                    _lastTouchPosition = Locked(touch.position);
                    return;
                }
                CameraMotion() = true;
                _touchPosition = Locked(touch.position);
                // Both points are converted with the camera where it is now, so the difference
                // holds the finger's movement and not the camera's own.
                _moveDelta = World(_touchPosition) - World(_lastTouchPosition);
                _lastTouchPosition = _touchPosition;
                // A zero-length frame has no speed of its own: the last one stays.
                if (dt > 0) {
                    // World units per second: 1 unit in 0.02 s is 50, which the default limit cuts
                    // to 20 with the direction kept. A finger resting before release has a zero
                    // step, which sets the speed to 0 and leaves nothing to coast on.
                    _velocity = _moveDelta / dt;
                    if (_velocity.SqrMagnitude() > _maxInertia * _maxInertia)
                        _velocity = _velocity.Normalized() * _maxInertia;
                }
                // Subtracted, so the camera moves against the finger and the scene appears to
                // follow it.
                _localPosition -= _moveDelta;
                break;
            case TouchPhase::Ended:
                _isInertia = true;
                CameraMotion() = false;
                break;
            default:
                break;
        }
    }

    if (_isInertia) {
        // The rate is the share of speed left after one second, whatever the frame length: at 0.1,
        // two frames of 0.5 s multiply by about 0.316 each, together 0.1.
        _velocity *= std::pow(_decelerationRate, dt);
        // The decay alone would never reach zero. From 20 at rate 0.1 this cut-off comes after
        // about 1.3 s; _isInertia stays set, but a zero speed adds nothing.
        if (_velocity.Magnitude() < 1.0f) _velocity = Vector3::zero();
        _localPosition -= _velocity * dt;
    }

    // The x limit is a lower bound and the y limit an upper one, hence the mirrored tests here and
    // the mirrored arguments below.
    const bool crossedX = _moveLimit.x > -_moveLimit.x;
    const bool crossedY = -_moveLimit.y > _moveLimit.y;
    _localPosition.x = ClampAxis(_localPosition.x, _moveLimit.x, -_moveLimit.x);
    _localPosition.y = ClampAxis(_localPosition.y, -_moveLimit.y, _moveLimit.y);
    _localPosition.z = 0;

    // Rebuilt from the starting place, so a position written elsewhere is replaced here; the zero
    // z offset keeps the starting depth.
    GetTransform()->SetPosition(_originPosition + _localPosition);

    _rangeNormalized.x = Fraction(_localPosition.x, _moveLimit.x, crossedX);
    _rangeNormalized.y = Fraction(_localPosition.y, _moveLimit.y, crossedY);
}

void CameraControl::SetRangeNormalized(Vector2 value) {
    if (!std::isfinite(value.x) || !std::isfinite(value.y))
        throw System::ArgumentException("The range fractions must be finite numbers.", "value");
    if (!Alive(_camera)) return;  // not woken, or the wake was refused: nothing to pan
    _rangeNormalized = value;
    // The inverse of Fraction: with an x limit of -6, 1 gives -12 + 6 = -6, 0 gives 6 and 0.5
    // gives 0. A running coast is not stopped and goes on from the new offset.
    _localPosition.x = value.x * 2.0f * _moveLimit.x - _moveLimit.x;
    _localPosition.y = value.y * 2.0f * _moveLimit.y - _moveLimit.y;
    auto transform = GetTransform();
    const float z = transform->Position().z;
    transform->SetPosition({_originPosition.x + _localPosition.x, _originPosition.y + _localPosition.y, z});
}

}  // namespace Norq::Game

NORQ_TYPE(Norq::Game::CameraControl) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Norq::Game::CameraControl) {
    using C = Norq::Game::CameraControl;
    // The offset outranks a stored fraction: an Update that runs to its end recomputes
    // _rangeNormalized from _localPosition.
    f.Field("_lockY", &C::_lockY)
        .Field("_lockX", &C::_lockX)
        .Field("_decelerationRate", &C::_decelerationRate)
        .Field("_maxInertia", &C::_maxInertia)
        .Field("_cameraActivityRange", &C::_cameraActivityRange)
        .Field("IsActivateTouch", &C::IsActivateTouch)
        .Field("_localPosition", &C::_localPosition)
        .Field("_rangeNormalized", &C::_rangeNormalized);
}
