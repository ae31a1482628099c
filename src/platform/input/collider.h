#pragma once
// 2D box colliders and the press callbacks on them.
//
// Each frame, in the host's pointer phase (before the event system), the primary
// pointer (mouse button 0, which the first touch drives on a touch screen) is cast
// through the main camera: the nearest enabled box collider under it (nearest along
// the ray; of equal ones the one enabled first) is the hit. UI does not block it. The
// components of a collider's object that implement IColliderPressHandler hear:
//   - OnMouseDown when the button goes down over the collider;
//   - OnMouseDrag on each later frame while it is held (moving or not);
//   - OnMouseUpAsButton, then OnMouseUp, when it goes up over the same collider;
//     OnMouseUp alone when it goes up anywhere else.

#include <memory>

#include "platform/engine/camera.h"
#include "platform/engine/script_component.h"

namespace MarletEngine {

class BoxCollider2D : public Component {
    NORQ_OBJECT(BoxCollider2D)
public:
    BoxCollider2D();
    ~BoxCollider2D() override;

    // Centre and size in the object's local units.
    Vector2 Offset() const { return offset_; }
    void SetOffset(Vector2 v) { offset_ = v; }
    Vector2 Size() const { return size_; }
    void SetSize(Vector2 v) { size_ = v; }
    bool IsTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool v) { isTrigger_ = v; }

    // Whether a world point (taken in the collider's plane) lies in the box.
    bool OverlapPoint(Vector2 world) const;
    // Where the ray meets the collider's plane inside the box: the distance along it.
    bool Raycast(const Ray& ray, float& distance) const;

    // The nearest enabled collider on the ray through a screen point of `cam`, or empty.
    static std::shared_ptr<BoxCollider2D> HitUnder(const std::shared_ptr<Camera>& cam, Vector2 screenPoint);

    std::string DumpState() const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Vector2 offset_;
    Vector2 size_ = Vector2::one();
    bool isTrigger_ = false;
};

class IColliderPressHandler : public virtual System::Object {
    NORQ_INTERFACE(IColliderPressHandler)
public:
    virtual void OnMouseDown() {}
    virtual void OnMouseDrag() {}
    virtual void OnMouseUp() {}
    virtual void OnMouseUpAsButton() {}
};

}  // namespace MarletEngine
