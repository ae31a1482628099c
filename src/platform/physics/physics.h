#pragma once
// 3D physics contacts. There is no simulation: scenes and tests say when two colliders
// start and stop touching, and the host delivers the contact:
//
//   Physics::BeginContact(ball, floor, {{point, normal}}, relativeVelocity);
//   ... every physics step: OnCollisionEnter once, then OnCollisionStay ...
//   Physics::EndContact(ball, floor);
//
// Delivery runs inside the host's physics steps (after FixedUpdate; DeltaTime() is the
// step): in the first step after BeginContact each side hears OnCollisionEnter, in
// every later step OnCollisionStay, once per touching pair. Both objects' components
// that implement ICollisionHandler hear it, disabled ones too (a component decides for
// itself what being disabled means here). Each side sees the other collider as the one
// touched: contact points as given, normals and relative velocity turned round for the
// second collider. A pair ends when EndContact is called, or when either collider is
// destroyed, disabled or deactivated. Errors of a handler are reported and delivery
// goes on; a handler may destroy anything, its own object included.
//
// These colliders are apart from the UI's 2D press colliders.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/script_component.h"

namespace MarletEngine {

class Rigidbody;

class Collider : public Component {
    NORQ_OBJECT(Collider)
public:
    Collider();
    ~Collider() override;
    // The rigid body on its object or the nearest parent that has one.
    std::shared_ptr<Rigidbody> AttachedRigidbody() const;
};

class Rigidbody final : public Component {
    NORQ_OBJECT(Rigidbody)
public:
    Rigidbody();
    ~Rigidbody() override;
    // Radians per second about each axis.
    Vector3 AngularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(Vector3 v) { angularVelocity_ = v; }
    Vector3 Velocity() const { return velocity_; }
    void SetVelocity(Vector3 v) { velocity_ = v; }

private:
    Vector3 angularVelocity_;
    Vector3 velocity_;
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;
    std::shared_ptr<Collider> thisCollider;
    std::shared_ptr<Collider> otherCollider;  // the collider touched
};

// One side's view of a contact.
class Collision {
public:
    Collision() = default;
    Collision(std::shared_ptr<Collider> touched, std::vector<ContactPoint> contacts, Vector3 relativeVelocity);

    // The collider touched, its object and rigid body.
    const std::shared_ptr<Collider>& GetCollider() const { return collider_; }
    std::shared_ptr<SceneObject> GetSceneObject() const;
    std::shared_ptr<Transform> GetTransform() const;
    std::shared_ptr<Rigidbody> GetRigidbody() const;
    Vector3 RelativeVelocity() const { return relativeVelocity_; }
    int32_t ContactCount() const { return static_cast<int32_t>(contacts_.size()); }
    // Out of range: argument-out-of-range.
    const ContactPoint& GetContact(int32_t index) const;
    const std::vector<ContactPoint>& Contacts() const { return contacts_; }

private:
    std::shared_ptr<Collider> collider_;
    std::vector<ContactPoint> contacts_;
    Vector3 relativeVelocity_;
};

class ICollisionHandler : public virtual System::Object {
    NORQ_INTERFACE(ICollisionHandler)
public:
    virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }
    virtual void OnCollisionStay(const Collision& collision) { (void)collision; }
};

class Physics {
public:
    struct Contact {
        Vector3 point;
        Vector3 normal;  // as `a` sees it
    };
    // `a` and `b` touch from the next physics step on. For a pair already touching this
    // replaces its contacts and velocity (no second OnCollisionEnter). The relative
    // velocity is a's against b's. Empty or identical colliders: argument error.
    static void BeginContact(const std::shared_ptr<Collider>& a, const std::shared_ptr<Collider>& b,
                             std::vector<Contact> contacts, Vector3 relativeVelocity);
    // Nothing when they do not touch.
    static void EndContact(const std::shared_ptr<Collider>& a, const std::shared_ptr<Collider>& b);
    static bool AreTouching(const std::shared_ptr<Collider>& a, const std::shared_ptr<Collider>& b);
    static int32_t ContactCount();
};

}  // namespace MarletEngine
