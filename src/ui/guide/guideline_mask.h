#pragma once
// The tutorial masks: a covering over the Guideline layer with an opening (none, a
// rectangle, a circle) around the one thing the player may touch. The opening starts
// large and shrinks onto its target each frame; the shader reads "_Center", "_SliderX",
// "_SliderY" and "_Slider" in the local units of the Guideline canvas's rectangle.
// GuidelineEventPenetrate lets pointer events through inside the target's rectangle.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/type_builder.h"
#include "platform/engine/math.h"
#include "platform/engine/script_component.h"
#include "platform/ui/canvas.h"
#include "platform/ui/material.h"
#include "platform/ui/rect_transform.h"

namespace Norq::Game {

enum class MaskType : int32_t { Normal = 0, Rect = 1, Round = 2 };

// The pointer event that completes a step; the values are the listener's event slots.
enum class MaskEventType : int32_t {
    Enter = 0,
    Exit = 1,
    Down = 2,
    Up = 3,
    Click = 4,
    InitializePotentialDrag = 5,
    BeginDrag = 6,
    Drag = 7,
    EndDrag = 8,
    Drop = 9,
    Scroll = 10,
    UpdateSelected = 11,
    Select = 12,
    Deselect = 13,
    Move = 14,
    Submit = 15,
    Cancel = 16,
};

class GuidelineMaskBase : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(GuidelineMaskBase)
public:
    ~GuidelineMaskBase() override;

    // Around a UI element.
    virtual void Init(const std::shared_ptr<MarletEngine::RectTransform>& rectTransform, float shrinkTime);
    // Around a world rectangle of `size` centred on `position`, seen by the main camera.
    virtual void Init(MarletEngine::Vector3 position, MarletEngine::Vector2 size, float shrinkTime);
    virtual void InitMask(MarletEngine::Vector4 centerMat, bool isGui) = 0;
    // The Guideline layer's canvas of the UI manager, or none without a manager.
    virtual std::shared_ptr<MarletEngine::Canvas> GetCanvas();

    // Writes the element's world corners into Corners; their midpoint on the canvas.
    MarletEngine::Vector4 GetUIWorldCornersPoint(const std::shared_ptr<MarletEngine::RectTransform>& rectTransform);
    // A world point's x and y taken as a screen point, in the canvas rectangle's units.
    static MarletEngine::Vector2 WorldToCanvasPos(const std::shared_ptr<MarletEngine::Canvas>& canvas,
                                                  MarletEngine::Vector3 world);

    std::array<MarletEngine::Vector3, 4> Corners{};
    // Reference point of the rectangle mask's start size (editor data).
    MarletEngine::Vector4 Center;
    std::shared_ptr<MarletEngine::Material> Material;
    float ShrinkTime = 0.5f;
    std::shared_ptr<MarletEngine::Canvas> _canvas;

protected:
    GuidelineMaskBase();
    void Awake() override;
    // The corners as canvas-local points.
    MarletEngine::Vector2 CanvasLocal(int index) const { return WorldToCanvasPos(_canvas, Corners[index]); }
    // Replaces Corners with the canvas's world corners; false when it has no rectangle.
    bool TakeCanvasCorners();
    static void Shrink(float& current, float target, float& velocity, float shrinkTime, const char* property,
                       MarletEngine::Material* material);
};

// Covers the whole screen: there is no opening to place.
class GuidelineNormalMask : public GuidelineMaskBase {
    NORQ_OBJECT(GuidelineNormalMask)
public:
    GuidelineNormalMask();
    ~GuidelineNormalMask() override;
    void InitMask(MarletEngine::Vector4 centerMat, bool isGui) override;
};

class GuidelineRectangleMask : public GuidelineMaskBase {
    NORQ_OBJECT(GuidelineRectangleMask)
public:
    GuidelineRectangleMask();
    ~GuidelineRectangleMask() override;
    void InitMask(MarletEngine::Vector4 centerMat, bool isGui) override;
    std::string DumpState() const override;

    // Target and shown half extents, and the shrink velocities; kept between opens.
    float _targetOffsetX = 0, _targetOffsetY = 0;
    float _currentOffsetX = 0, _currentOffsetY = 0;
    float shrinkVelocityX = 0, shrinkVelocityY = 0;

protected:
    void Update() override;
};

class GuidelineRoundMask : public GuidelineMaskBase {
    NORQ_OBJECT(GuidelineRoundMask)
public:
    GuidelineRoundMask();
    ~GuidelineRoundMask() override;
    void InitMask(MarletEngine::Vector4 centerMat, bool isGui) override;
    std::string DumpState() const override;

    float radius = 0;
    float currentRadius = 0;
    float shrinkVelocity = 0;

protected:
    void Update() override;
};

// The mask image's raycast filter: with a target it takes the pointer only outside the
// target's rectangle; without one it takes it everywhere.
class GuidelineEventPenetrate : public MarletEngine::ScriptComponent, public MarletEngine::ICanvasRaycastFilter {
    NORQ_OBJECT(GuidelineEventPenetrate)
public:
    GuidelineEventPenetrate();
    ~GuidelineEventPenetrate() override;
    void SetTarget(std::shared_ptr<MarletEngine::RectTransform> target) { _targetRectTransform = std::move(target); }
    const std::shared_ptr<MarletEngine::RectTransform>& Target() const { return _targetRectTransform; }
    bool IsRaycastLocationValid(MarletEngine::Vector2 screenPoint,
                                const std::shared_ptr<MarletEngine::Camera>& eventCamera) override;

private:
    std::shared_ptr<MarletEngine::RectTransform> _targetRectTransform;
};

}  // namespace Norq::Game

NORQ_DECLARE_TYPE(Norq::Game::MaskType)
NORQ_DECLARE_TYPE(Norq::Game::MaskEventType)
