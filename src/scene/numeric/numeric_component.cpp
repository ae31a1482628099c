#include "scene/numeric/numeric_component.h"

#include "platform/core/type_builder.h"

namespace Hotfix::Character {

NumericComponent::NumericComponent() = default;
NumericComponent::~NumericComponent() = default;

void NumericComponent::SetSlot(int32_t key, int64_t slot) {
    auto [it, added] = _slots.try_emplace(key, slot);
    int64_t old = 0;
    if (!added) {
        old = it->second;
        if (old == slot) return;
        it->second = slot;
    }
    if (!onNumericalValueChange_) return;
    // The handler may set keys (rehashing the map) or drop this component: a copy of
    // the handler and a strong self go into the call, nothing of ours is read after it.
    ValueChange handler = onNumericalValueChange_;
    handler(key, old, slot, System::SharedFrom(this));
}

}  // namespace Hotfix::Character

NORQ_TYPE(Hotfix::Character::NumericComponent) {
    b.Base<Norq::Game::ComponentBase>().Interfaces<Norq::INumericalCenter>().Ctor<>();
}
