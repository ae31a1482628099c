#pragma once
// Weighted random units kept by a string key, for the life of the manager.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/boxing.h"
#include "toolbox/random/game_random_unit.h"

namespace Norq::Game {

namespace detail {
[[noreturn]] void ThrowUnitKeyNotFound(const std::string& key);
[[noreturn]] void ThrowUnitDuplicateKey(const std::string& key);
[[noreturn]] void ThrowUnitCast();
[[noreturn]] void ThrowNullItem();

template <class T>
float WeightOf(const T& item) {
    if constexpr (requires { item->Weight(); }) {
        if (!item) ThrowNullItem();
        return item->Weight();
    } else {
        return item.Weight();
    }
}

// Each weight divided by their sum (summed in double, as the platform's Sum does).
std::vector<float> Normalise(const std::vector<float>& weights);
}  // namespace detail

class GameRandomManger : public virtual System::Object {
    NORQ_OBJECT(GameRandomManger)
public:
    GameRandomManger();
    ~GameRandomManger() override;

    // The unit under key, or a new one whose items are the weights themselves (a pick
    // returns the picked weight). A unit of another item class is an invalid-cast error.
    std::shared_ptr<GameRandomUnit<float>> InitGameUnit(const std::string& key, std::vector<float> weights);

    // A new unit over items that carry their weight; a key already in use is an
    // argument error.
    template <class T>
    std::shared_ptr<GameRandomUnit<T>> InitGameUnit(const std::string& key, std::vector<T> weights) {
        if (_dataMap.count(key)) detail::ThrowUnitDuplicateKey(key);
        std::vector<float> raw;
        raw.reserve(weights.size());
        for (const T& item : weights) raw.push_back(detail::WeightOf(item));
        auto unit = std::make_shared<GameRandomUnit<T>>(detail::Normalise(raw), std::move(weights));
        _dataMap.emplace(key, unit);
        return unit;
    }

    // The unit under key, or InitGameUnit<T>.
    template <class T>
    std::shared_ptr<GameRandomUnit<T>> TryInitGameUnit(const std::string& key, std::vector<T> weights) {
        auto it = _dataMap.find(key);
        if (it == _dataMap.end()) return InitGameUnit<T>(key, std::move(weights));
        return As<T>(it->second);
    }

    bool IsContainGameRandomUnit(const std::string& key) const;

    // The next pick of the unit under name, as T.
    template <class T>
    T GameRandomUnitNext(const std::string& name) {
        auto it = _dataMap.find(name);
        if (it == _dataMap.end()) detail::ThrowUnitKeyNotFound(name);
        return System::Unbox<T>(it->second->NextObj());
    }

private:
    template <class T>
    static std::shared_ptr<GameRandomUnit<T>> As(const std::shared_ptr<IGameRandomUnit>& unit) {
        auto typed = std::dynamic_pointer_cast<GameRandomUnit<T>>(unit);
        if (!typed) detail::ThrowUnitCast();
        return typed;
    }

    std::unordered_map<std::string, std::shared_ptr<IGameRandomUnit>> _dataMap;
};

}  // namespace Norq::Game
