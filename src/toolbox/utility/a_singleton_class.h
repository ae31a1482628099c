#pragma once
// A lazily made singleton per pair of interface and class:
//
//   class AudioConfig : public Norq::Game::ASingletonClass<IAudioConfig, AudioConfig>, public IAudioConfig {
//   protected:
//       void Init() override { ... }
//   };
//   AudioConfig::Instance()->...
//
// C++ cannot reach an override from a base constructor, so Instance() calls Init()
// right after the construction. The instance lives in a table of libnorq (one per
// process, shared by modules), never in a header static.

#include <memory>
#include <typeindex>
#include <typeinfo>

namespace Norq::Game {
namespace detail {
// The slot of one pair (made empty on first use). Main thread only.
std::shared_ptr<void>& SingletonSlot(std::type_index pair);
void ResetSingletonsForTests();
}  // namespace detail

template <class TInterface, class TClass>
class ASingletonClass {
public:
    static std::shared_ptr<TInterface> Instance() {
        std::shared_ptr<void>& slot = detail::SingletonSlot(typeid(ASingletonClass));
        if (slot) return std::static_pointer_cast<TInterface>(slot);
        auto made = std::make_shared<TClass>();
        std::shared_ptr<TInterface> instance = made;
        slot = instance;  // before Init, so an Init that asks for Instance finds it
        try {
            static_cast<ASingletonClass&>(*made).Init();
        } catch (...) {
            slot.reset();  // a failed set-up leaves no half-made instance behind
            throw;
        }
        return instance;
    }

    virtual ~ASingletonClass() = default;

protected:
    ASingletonClass() = default;
    virtual void Init() {}
};

}  // namespace Norq::Game
