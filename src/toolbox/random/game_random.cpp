/*
 * Turns weights into shares of their sum and keeps one random unit per string key in _dataMap. The
 * float InitGameUnit here hands back the unit already stored under a key, while the header's
 * template throws for a key in use. Both normalise the weights first and give the unit the shares
 * and the items as two lists matched by index.
 */
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "toolbox/random/game_random_manger.h"
#include "toolbox/random/game_random_unit.h"

namespace Norq::Game {

namespace detail {
void ThrowUnitIndexOutOfRange() {
    throw System::ArgumentOutOfRangeException(
        "index", "Index was out of range. Must be non-negative and less than the size of the collection.");
}
void ThrowUnitKeyNotFound(const std::string& key) {
    throw System::KeyNotFoundException(System::Format("The given key '{0}' was not present in the dictionary.", key));
}
void ThrowUnitDuplicateKey(const std::string& key) {
    throw System::ArgumentException(System::Format("An item with the same key has already been added. Key: {0}", key));
}
void ThrowUnitCast() { throw System::InvalidCastException(); }
void ThrowNullItem() { throw System::NullReferenceException(); }

// Weights 1, 1 and 2 sum to 4 and give 0.25, 0.25 and 0.5. The order is kept, and an empty list
// gives an empty result.
std::vector<float> Normalise(const std::vector<float>& weights) {
    double sum = 0;
    for (float w : weights) sum += w;
    const float total = static_cast<float>(sum);
    std::vector<float> out;
    out.reserve(weights.size());
    for (float w : weights) out.push_back(w / total);
    return out;
}
}  // namespace detail

GameRandomManger::GameRandomManger() = default;
GameRandomManger::~GameRandomManger() = default;

std::shared_ptr<GameRandomUnit<float>> GameRandomManger::InitGameUnit(const std::string& key,
                                                                    std::vector<float> weights) {
    auto it = _dataMap.find(key);
    // For a known key the weights passed in are ignored.
    if (it != _dataMap.end()) return As<float>(it->second);
    // The shares must be computed before weights is moved into the unit as its items.
    std::vector<float> pool = detail::Normalise(weights);
    auto unit = std::make_shared<GameRandomUnit<float>>(std::move(pool), std::move(weights));
    _dataMap.emplace(key, unit);
    return unit;
}

bool GameRandomManger::IsContainGameRandomUnit(const std::string& key) const { return _dataMap.count(key) != 0; }

NORQ_GENERIC_DEFINITION(GameRandomUnitDefinition, "Norq::Game::GameRandomUnit") { b.GenericParam("T"); }

}  // namespace Norq::Game

NORQ_TYPE(Norq::Game::IWeight) {}
NORQ_TYPE(Norq::Game::IGameRandomUnit) {}
NORQ_TYPE(Norq::Game::GameRandomManger) { b.Ctor<>(); }
NORQ_TYPE_EXTERN(Norq::Game::RandomUnitData) {}
