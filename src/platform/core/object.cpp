/*
 * Supplies the root object's default identity, hash and text, and manages the token that tells
 * delegate entries whether the object still lives.
 */
#include "platform/core/object.h"

#include "platform/core/type.h"

namespace System {

Object::~Object() {
    if (LifeToken* token = life_.token.load(std::memory_order_acquire)) {
        // Kill comes first, since Release may delete the token.
        token->Kill();
        token->Release();
    }
}

Object::LifeToken* Object::DelegateLifeToken() const {
    LifeToken* token = life_.token.load(std::memory_order_acquire);
    if (token) return token;
    auto* made = new LifeToken();
    // On failure the exchange loads the winner's token into `token`, which is returned below.
    if (life_.token.compare_exchange_strong(token, made, std::memory_order_acq_rel)) return made;
    delete made;  // another thread made it first
    return token;
}

const Type* Object::GetType() const {
    if (const Type* t = detail::FindCppType(typeid(*this))) return t;
    return TypeOf<Object>();
}

std::string Object::ToString() const { return GetType()->FullName(); }

bool Object::Equals(const Object* other) const { return other == this; }

int32_t Object::GetHashCode() const {
    auto p = reinterpret_cast<uintptr_t>(this);
    // Folds the upper address half into the lower, matching Equals, which compares identity.
    return static_cast<int32_t>(static_cast<uint32_t>(p ^ (p >> 32)));
}

bool ObjectEquals(const Object* a, const Object* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->Equals(b);
}

std::string ToText(const Object* o) { return o ? o->ToString() : std::string(); }

}  // namespace System
