/*
 * Places a mask's opening and animates it. Both Init overloads fill Corners with the target's
 * corners, work out the centre on the canvas and end in InitMask, which derives the target size,
 * picks a large start size and writes both to the material. Update then moves the current size
 * toward the target through Shrink. Awake has to run before Init, because it stores the canvas and
 * the material that the later steps use. Corners is shared scratch data: it holds the target first
 * and may hold the canvas afterwards.
 */
#include "ui/guide/guideline_mask.h"

#include <algorithm>

#include "container/provider/service_provider_service_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/engine/camera.h"
#include "platform/engine/time.h"
#include "platform/ui/image.h"
#include "ui/ui_manager.h"

NORQ_TYPE_EXTERN(Norq::Game::MaskType) {}
NORQ_TYPE_EXTERN(Norq::Game::MaskEventType) {}
// Registered without a constructor because the class is abstract: InitMask is pure virtual.
NORQ_TYPE(Norq::Game::GuidelineMaskBase) { b.Base<MarletEngine::ScriptComponent>(); }
NORQ_TYPE(Norq::Game::GuidelineNormalMask) { b.Base<Norq::Game::GuidelineMaskBase>().Ctor<>(); }
NORQ_TYPE(Norq::Game::GuidelineRectangleMask) { b.Base<Norq::Game::GuidelineMaskBase>().Ctor<>(); }
NORQ_TYPE(Norq::Game::GuidelineRoundMask) { b.Base<Norq::Game::GuidelineMaskBase>().Ctor<>(); }
NORQ_TYPE(Norq::Game::GuidelineEventPenetrate) {
    b.Base<MarletEngine::ScriptComponent>().Interfaces<MarletEngine::ICanvasRaycastFilter>().Ctor<>();
}

namespace Norq::Game {

using MarletEngine::Vector2;
using MarletEngine::Vector3;
using MarletEngine::Vector4;

namespace {
// Used by InitMask, where a missing material is an error. Update passes the raw pointer to Shrink
// instead, which accepts null.
MarletEngine::Material& Require(const std::shared_ptr<MarletEngine::Material>& material) {
    if (!material) throw System::NullReferenceException("The mask has no material.");
    return *material;
}
// Gives null, not an exception, for a missing canvas or a transform that is not a RectTransform;
// TakeCanvasCorners turns that into false.
std::shared_ptr<MarletEngine::RectTransform> RectOf(const std::shared_ptr<MarletEngine::Canvas>& canvas) {
    auto o = canvas ? canvas->GetSceneObject() : nullptr;
    return o ? std::dynamic_pointer_cast<MarletEngine::RectTransform>(o->GetTransform()) : nullptr;
}
}  // namespace

GuidelineMaskBase::GuidelineMaskBase() = default;
GuidelineMaskBase::~GuidelineMaskBase() = default;

// Without an Image the Material field keeps the value it had. The canvas may come back null; that
// surfaces later, as an exception from WorldToCanvasPos.
void GuidelineMaskBase::Awake() {
    if (auto image = GetComponent<MarletEngine::UI::Image>()) Material = image->GetMaterial();
    _canvas = GetCanvas();
}

std::shared_ptr<MarletEngine::Canvas> GuidelineMaskBase::GetCanvas() {
    auto ui = ServiceProviderServiceExtensions::GetService<IUIManager>(ContainerManager::BaseProvider());
    return ui ? ui->GetUICanvas(UIType::Guideline) : nullptr;
}

Vector2 GuidelineMaskBase::WorldToCanvasPos(const std::shared_ptr<MarletEngine::Canvas>& canvas, Vector3 world) {
    if (!canvas) throw System::NullReferenceException("The mask has no canvas.");
    const auto camera = canvas->GetSceneObject()->GetComponent<MarletEngine::Camera>();
    Vector2 local;
    MarletEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(RectOf(canvas), {world.x, world.y}, camera,
                                                                           local);
    return local;
}

Vector4 GuidelineMaskBase::GetUIWorldCornersPoint(const std::shared_ptr<MarletEngine::RectTransform>& rectTransform) {
    if (!rectTransform) throw System::NullReferenceException("The mask target is missing.");
    Corners = rectTransform->GetWorldCorners();
    // Corners run from bottom left through top left and top right to bottom right, so 0 to 3 spans
    // the width and 0 to 1 the height. With corner 0 at (100, 50), 1 at (100, 150) and 3 at (300,
    // 50) the midpoint is (200, 100).
    const Vector3 mid(Corners[0].x + (Corners[3].x - Corners[0].x) / 2,
                      Corners[0].y + (Corners[1].y - Corners[0].y) / 2, 0);
    const Vector2 p = WorldToCanvasPos(_canvas, mid);
    return {p.x, p.y, 0, 0};
}

void GuidelineMaskBase::Init(const std::shared_ptr<MarletEngine::RectTransform>& rectTransform, float shrinkTime) {
    // The filter gets the same element as the opening, so the place where the pointer passes
    // follows the place that is shown.
    if (auto penetrate = GetComponent<GuidelineEventPenetrate>()) penetrate->SetTarget(rectTransform);
    // Must come before InitMask: this call also fills Corners, from which InitMask takes the
    // target size.
    const Vector4 centre = GetUIWorldCornersPoint(rectTransform);
    ShrinkTime = shrinkTime;
    InitMask(centre, true);
}

void GuidelineMaskBase::Init(Vector3 position, Vector2 size, float shrinkTime) {
    const auto main = MarletEngine::Camera::Main();
    if (!main) throw System::NullReferenceException("There is no main camera.");
    if (!_canvas) throw System::NullReferenceException("The mask has no canvas.");
    // Main camera world -> screen -> the canvas camera's world (an overlay canvas's world
    // is the screen itself).
    const auto canvasCamera = _canvas->WorldCamera();
    // Without a canvas camera the screen point itself is the result.
    auto toCanvasWorld = [&](Vector3 world) {
        const Vector3 screen = main->WorldToScreenPoint(world);
        return canvasCamera ? canvasCamera->ScreenToWorldPoint(screen) : screen;
    };
    const Vector2 centre = WorldToCanvasPos(_canvas, toCanvasWorld(position));
    ShrinkTime = shrinkTime;
    const float xMin = position.x - size.x / 2, xMax = position.x + size.x / 2;
    const float yMin = position.y - size.y / 2, yMax = position.y + size.y / 2;
    // Same corner order as GetWorldCorners, on which InitMask relies for width and height.
    // Position (2, 3) with size (4, 2) gives (0, 2), (0, 4), (4, 4) and (4, 2) before conversion.
    Corners = {Vector3(xMin, yMin, 0), Vector3(xMin, yMax, 0), Vector3(xMax, yMax, 0), Vector3(xMax, yMin, 0)};
    for (auto& c : Corners) c = toCanvasWorld(c);
    InitMask({centre.x, centre.y, 0, 0}, false);
}

// On false Corners is untouched and still describes the target.
bool GuidelineMaskBase::TakeCanvasCorners() {
    const auto rect = RectOf(_canvas);
    if (!rect) return false;
    Corners = rect->GetWorldCorners();
    return true;
}

// SmoothDamp keeps its speed in velocity between frames, so each animated value needs a velocity
// of its own. When a step no longer changes the value noticeably, neither current nor the material
// is written, so a mask at rest costs no material updates. With a null material the value still
// advances.
void GuidelineMaskBase::Shrink(float& current, float target, float& velocity, float shrinkTime, const char* property,
                               MarletEngine::Material* material) {
    const float next = MarletEngine::Mathf::SmoothDamp(current, target, velocity, shrinkTime,
                                                       MarletEngine::Time::DeltaTime());
    if (MarletEngine::Mathf::Approximately(next, current)) return;
    current = next;
    if (material) material->SetFloat(property, next);
}

GuidelineNormalMask::GuidelineNormalMask() = default;
GuidelineNormalMask::~GuidelineNormalMask() = default;

// Both Init overloads end here, so calling either on this mask throws. The manager's
// OpenNormalMask therefore only activates it.
void GuidelineNormalMask::InitMask(Vector4, bool) {
    throw System::NotImplementedException("The normal mask has no opening to place.");
}

GuidelineRectangleMask::GuidelineRectangleMask() = default;
GuidelineRectangleMask::~GuidelineRectangleMask() = default;

void GuidelineRectangleMask::InitMask(Vector4 centerMat, bool isGui) {
    auto& material = Require(Material);
    // Half the width and half the height of the target in canvas units: a target of 200 by 100
    // gives 100 and 50. This must be read before TakeCanvasCorners overwrites Corners.
    _targetOffsetX = Vector2::Distance(CanvasLocal(0), CanvasLocal(3)) / 2;
    _targetOffsetY = Vector2::Distance(CanvasLocal(0), CanvasLocal(1)) / 2;
    material.SetVector("_Center", centerMat);
    // For a UI target the start size is measured from the canvas corners; for a world target
    // Corners still holds the target's own.
    if (!isGui || TakeCanvasCorners()) {
        const Vector3 reference(Center.x, Center.y, Center.z);
        for (int j = 0; j < 4; ++j) {
            const Vector2 local = CanvasLocal(j);
            const float d = Vector3::Distance({local.x, local.y, 0}, reference);
            // Corners 0 and 2 feed the X extent, 1 and 3 the Y extent. With Center at zero and
            // canvas-local corners at (±960, ±540) each distance is about 1101, so both extents
            // start at 1101 or more. The maximum keeps a larger extent left from an earlier open.
            float& extent = j % 2 == 0 ? _currentOffsetX : _currentOffsetY;
            extent = std::max(extent, d);
        }
    }
    // Written here because Shrink writes only on a change: an extent already at its target would
    // otherwise never reach the shader.
    material.SetFloat("_SliderX", _currentOffsetX);
    material.SetFloat("_SliderY", _currentOffsetY);
}

// The axes run separately, each with its own velocity, but share ShrinkTime. Before the first
// InitMask targets and extents are all zero, so nothing moves.
void GuidelineRectangleMask::Update() {
    Shrink(_currentOffsetX, _targetOffsetX, shrinkVelocityX, ShrinkTime, "_SliderX", Material.get());
    Shrink(_currentOffsetY, _targetOffsetY, shrinkVelocityY, ShrinkTime, "_SliderY", Material.get());
}

std::string GuidelineRectangleMask::DumpState() const {
    return System::Format("offset=({0}, {1}) target=({2}, {3})", _currentOffsetX, _currentOffsetY, _targetOffsetX,
                          _targetOffsetY);
}

GuidelineRoundMask::GuidelineRoundMask() = default;
GuidelineRoundMask::~GuidelineRoundMask() = default;

void GuidelineRoundMask::InitMask(Vector4 centerMat, bool) {
    auto& material = Require(Material);
    // Half the diagonal, so the circle passes through the target's corners and encloses it: a 60
    // by 80 target has a diagonal of 100 and a radius of 50. Taken before Corners is replaced by
    // the canvas's.
    radius = Vector2::Distance(CanvasLocal(0), CanvasLocal(2)) / 2;
    material.SetVector("_Center", centerMat);
    if (TakeCanvasCorners()) {
        for (const auto& c : Corners) {
            const Vector2 local = WorldToCanvasPos(_canvas, c);
            currentRadius = std::max(currentRadius, Vector3::Distance({local.x, local.y, 0}, c));
        }
    }
    material.SetFloat("_Slider", currentRadius);
}

// Eases the one radius as the rectangle mask eases its two extents.
void GuidelineRoundMask::Update() {
    Shrink(currentRadius, radius, shrinkVelocity, ShrinkTime, "_Slider", Material.get());
}

std::string GuidelineRoundMask::DumpState() const {
    return System::Format("radius={0} target={1}", currentRadius, radius);
}

GuidelineEventPenetrate::GuidelineEventPenetrate() = default;
GuidelineEventPenetrate::~GuidelineEventPenetrate() = default;

// True means the mask takes the pointer, false lets it through to what lies below. For a target
// covering (100, 100) to (200, 200) on screen, the point (150, 150) gives false and (50, 50) gives
// true. Once the target is gone the mask blocks everywhere.
bool GuidelineEventPenetrate::IsRaycastLocationValid(Vector2 screenPoint,
                                                     const std::shared_ptr<MarletEngine::Camera>& eventCamera) {
    if (!MarletEngine::Alive(_targetRectTransform)) return true;
    return !MarletEngine::RectTransformUtility::RectangleContainsScreenPoint(_targetRectTransform, screenPoint,
                                                                            eventCamera);
}

}  // namespace Norq::Game
