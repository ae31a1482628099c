/*
 * Keeps the list of touching collider pairs and tells the collision handlers on both sides about
 * them. BeginContact and EndContact change the list; Step, hooked into the host's physics step,
 * walks it and calls OnCollisionEnter the first time a pair is delivered and OnCollisionStay
 * afterwards. Handlers may begin or end contacts and destroy objects during the walk, so Step goes
 * by serial numbers and checks each pair again before use. Pairs hold their colliders weakly and
 * do not keep them alive.
 */
#include "platform/physics/physics.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/engine/field_table.h"
#include "platform/engine/host.h"
#include "platform/engine/host_internal.h"
#include "platform/engine/unhandled_error.h"

namespace MarletEngine {

using Norq::Platform::EngineHost;
using Norq::Platform::FrameHook;

namespace {

struct Pair {
    uint64_t serial = 0;
    std::weak_ptr<Collider> a, b;
    std::vector<Physics::Contact> contacts;
    Vector3 relativeVelocity;
    bool entered = false;
};

struct PhysicsState {
    std::vector<Pair> pairs;  // in the order they began
    uint64_t nextSerial = 1;
    FrameHook hook;  // registered by the first contact after each host reset
};

// Never deleted, so the list outlives other static objects that may still use it during exit.
PhysicsState& P() {
    static auto* p = new PhysicsState;
    return *p;
}

// Releasing the hook leaves it empty, which makes the next BeginContact register Step again. The
// serial counter runs on.
void OnHostReset() {
    P().pairs.clear();
    P().hook.Release();
}
// Registers the reset callback during static initialisation; the comma expression only supplies a
// value to store.
[[maybe_unused]] const bool registered = (Norq::Platform::detail::AddResetHook(&OnHostReset), true);

bool Live(const std::shared_ptr<Collider>& c) { return Alive(c) && c->IsActiveAndEnabled(); }

// Order does not matter: (a, b) and (b, a) are one pair. A destroyed collider locks to null, so a
// new one at the same address does not match its old pair.
bool Same(const Pair& p, const Collider* a, const Collider* b) {
    const Collider* pa = p.a.lock().get();
    const Collider* pb = p.b.lock().get();
    return (pa == a && pb == b) || (pa == b && pb == a);
}

std::vector<Pair>::iterator Find(const Collider* a, const Collider* b) {
    auto& pairs = P().pairs;
    return std::find_if(pairs.begin(), pairs.end(), [&](const Pair& p) { return Same(p, a, b); });
}

// Looks the pair up afresh, since the vector may have moved or shrunk. Serials are not reused, so
// a contact ended and begun again inside a handler counts as a new pair. The pointer holds only
// until the list next changes.
Pair* BySerial(uint64_t serial) {
    auto& pairs = P().pairs;
    auto it = std::find_if(pairs.begin(), pairs.end(), [&](const Pair& p) { return p.serial == serial; });
    return it == pairs.end() ? nullptr : &*it;
}

void Erase(uint64_t serial) {
    std::erase_if(P().pairs, [&](const Pair& p) { return p.serial == serial; });
}

// Contacts are stored as seen from the pair's first collider. For the second, `turned` flips the
// normals and the velocity: a normal of (0, 1, 0) becomes (0, -1, 0). The points stay as they are.
Collision ViewOf(const std::shared_ptr<Collider>& self, const std::shared_ptr<Collider>& other,
                 const std::vector<Physics::Contact>& contacts, Vector3 relativeVelocity, bool turned) {
    std::vector<ContactPoint> points;
    points.reserve(contacts.size());
    for (const auto& c : contacts) points.push_back({c.point, turned ? -c.normal : c.normal, self, other});
    return Collision(other, std::move(points), turned ? -relativeVelocity : relativeVelocity);
}

void DeliverTo(const std::shared_ptr<Collider>& collider, const Collision& collision, bool enter) {
    auto object = collider->GetSceneObject();
    if (!object) return;
    // Held for the walk: a handler may destroy its object or its fellow handlers.
    const auto handlers = object->GetComponents<ICollisionHandler>();
    for (const auto& h : handlers) {
        // Checked before each handler, because the one before may have disabled or destroyed this
        // collider, which ends delivery for the rest. A handler that died itself is merely
        // skipped.
        if (!Live(collider)) return;
        if (!Alive(h)) continue;
        try {
            if (enter) {
                h->OnCollisionEnter(collision);
            } else {
                h->OnCollisionStay(collision);
            }
        } catch (...) {
            // An exception is reported and goes no further, so the remaining handlers and pairs
            // still get their calls.
            Norq::Platform::UnhandledError::Report(std::current_exception());
        }
    }
}

void Step() {
    // A snapshot of the serials: a contact begun by a handler waits for the next step. With
    // serials 1 and 2, a handler of pair 1 that ends pair 2 makes the lookup of 2 return null.
    std::vector<uint64_t> serials;
    serials.reserve(P().pairs.size());
    for (const auto& p : P().pairs) serials.push_back(p.serial);
    for (uint64_t serial : serials) {
        Pair* pair = BySerial(serial);
        if (!pair) continue;  // ended by an earlier handler
        // The strong pointers keep both colliders' memory valid through the deliveries, even if a
        // handler destroys one.
        auto a = pair->a.lock();
        auto b = pair->b.lock();
        // A dead or disabled side drops the pair without any call. Enabling the collider again
        // does not bring it back; that takes another BeginContact, which counts as new.
        if (!Live(a) || !Live(b)) {
            Erase(serial);
            continue;
        }
        const bool enter = !pair->entered;
        // Set before delivery, because `pair` may dangle once a handler has changed the list.
        pair->entered = true;
        // Both views are made before anyone hears: a handler may change or end the pair.
        const Collision forA = ViewOf(a, b, pair->contacts, pair->relativeVelocity, false);
        const Collision forB = ViewOf(b, a, pair->contacts, pair->relativeVelocity, true);
        DeliverTo(a, forA, enter);
        // A handler that ended the contact, or destroyed or disabled either side, ended
        // the pair.
        if (BySerial(serial) && Live(a) && Live(b)) DeliverTo(b, forB, enter);
    }
}

}  // namespace

Collider::Collider() = default;
Collider::~Collider() = default;

// Looked up on each call, so a body added or removed later is taken into account.
std::shared_ptr<Rigidbody> Collider::AttachedRigidbody() const {
    auto o = GetSceneObject();
    return o ? o->GetComponentInParent<Rigidbody>() : nullptr;
}

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;

Collision::Collision(std::shared_ptr<Collider> touched, std::vector<ContactPoint> contacts, Vector3 relativeVelocity)
    : collider_(std::move(touched)), contacts_(std::move(contacts)), relativeVelocity_(relativeVelocity) {}

std::shared_ptr<SceneObject> Collision::GetSceneObject() const {
    return collider_ ? collider_->GetSceneObject() : nullptr;
}
std::shared_ptr<Transform> Collision::GetTransform() const { return collider_ ? collider_->GetTransform() : nullptr; }
std::shared_ptr<Rigidbody> Collision::GetRigidbody() const {
    return collider_ ? collider_->AttachedRigidbody() : nullptr;
}

// The reference points into this collision's own list and is valid only as long as the collision
// is.
const ContactPoint& Collision::GetContact(int32_t index) const {
    if (index < 0 || index >= ContactCount()) throw System::ArgumentOutOfRangeException("index");
    return contacts_[static_cast<size_t>(index)];
}

void Physics::BeginContact(const std::shared_ptr<Collider>& a, const std::shared_ptr<Collider>& b,
                           std::vector<Contact> contacts, Vector3 relativeVelocity) {
    if (!a) throw System::ArgumentNullException("a");
    if (!b) throw System::ArgumentNullException("b");
    if (a == b) throw System::ArgumentException("A collider does not touch itself.", "b");
    auto& s = P();
    // A pair already in the list is updated in place and keeps its serial and `entered` flag, so
    // repeating the call leads to OnCollisionStay, not a second OnCollisionEnter.
    auto it = Find(a.get(), b.get());
    if (it == s.pairs.end()) {
        s.pairs.push_back(Pair{s.nextSerial++, a, b, {}, {}, false});
        it = s.pairs.end() - 1;
    }
    // Stored again because the call may name the two in the opposite order, and the new normals
    // and velocity are relative to this call's `a`.
    it->a = a;
    it->b = b;
    it->contacts = std::move(contacts);
    it->relativeVelocity = relativeVelocity;
    if (!s.hook) s.hook = EngineHost::AddPhysicsHook(&Step);
}

// Calls no handler; the pair just leaves the list. A pair that is not in it is ignored.
void Physics::EndContact(const std::shared_ptr<Collider>& a, const std::shared_ptr<Collider>& b) {
    auto it = Find(a.get(), b.get());
    if (it != P().pairs.end()) P().pairs.erase(it);
}

bool Physics::AreTouching(const std::shared_ptr<Collider>& a, const std::shared_ptr<Collider>& b) {
    return Find(a.get(), b.get()) != P().pairs.end();
}

// Pairs with a destroyed or disabled collider still count until the next Step drops them.
int32_t Physics::ContactCount() { return static_cast<int32_t>(P().pairs.size()); }

}  // namespace MarletEngine

NORQ_TYPE(MarletEngine::Collider) { b.Base<MarletEngine::Component>().Ctor<>(); }
NORQ_TYPE(MarletEngine::Rigidbody) { b.Base<MarletEngine::Component>().Ctor<>(); }
NORQ_FIELDS(MarletEngine::Rigidbody) {
    using R = MarletEngine::Rigidbody;
    // Goes through the getters and setters, so access by name takes the same path as access from
    // code.
    f.Property("angularVelocity", &R::AngularVelocity, &R::SetAngularVelocity)
        .Property("velocity", &R::Velocity, &R::SetVelocity);
}
NORQ_TYPE(MarletEngine::ICollisionHandler) {}
