#pragma once
// The numeric attributes of one entity: each key holds one 64-bit slot, whatever the
// type it was set with (NumericalHelper's slot form). Every change of a slot, and the
// first setting of a key, is reported to the one change handler.

#include <cstdint>
#include <unordered_map>

#include "container/helpers/numerical_center.h"
#include "container/helpers/numerical_helper.h"
#include "toolbox/world/component_base.h"

namespace Hotfix::Character {

class NumericComponent : public Norq::Game::ComponentBase, public Norq::INumericalCenter {
    NORQ_OBJECT(NumericComponent)
public:
    NumericComponent();
    ~NumericComponent() override;

    ValueChange OnNumericalValueChange() const override { return onNumericalValueChange_; }
    void SetOnNumericalValueChange(ValueChange value) override { onNumericalValueChange_ = std::move(value); }

    void Set(int32_t key, bool value) { SetValue(key, value); }
    void Set(int32_t key, uint8_t value) { SetValue(key, value); }
    void Set(int32_t key, int16_t value) { SetValue(key, value); }
    void Set(int32_t key, uint16_t value) { SetValue(key, value); }
    void Set(int32_t key, int32_t value) { SetValue(key, value); }
    void Set(int32_t key, uint32_t value) { SetValue(key, value); }
    void Set(int32_t key, int64_t value) { SetValue(key, value); }
    void Set(int32_t key, uint64_t value) { SetValue(key, value); }
    void Set(int32_t key, float value) { SetValue(key, value); }
    void Set(int32_t key, double value) { SetValue(key, value); }

    bool HasKey(int32_t key) const { return _slots.contains(key); }

    // The slot read back as T; T{} for a key never set.
    template <class T>
    T Get(int32_t key) const {
        auto it = _slots.find(key);
        return it == _slots.end() ? T{} : Norq::NumericalHelper::Get<T>(it->second);
    }

private:
    template <class T>
    void SetValue(int32_t key, T value) {
        SetSlot(key, Norq::NumericalHelper::Set<T>(value));
    }
    void SetSlot(int32_t key, int64_t slot);

    std::unordered_map<int32_t, int64_t> _slots;
    ValueChange onNumericalValueChange_;
};

}  // namespace Hotfix::Character
