#pragma once
// A weighted random unit: over many picks each item comes up in proportion to its
// weight, and picks of one item are spread more evenly than independent draws. Each
// item has a scheduled time; a pick takes the earliest and moves it on by a normal
// interval with mean 1/p and deviation a third of that (p = the normalised weight).

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/random/random.h"
#include "toolbox/collections/binary_heap.h"
#include "toolbox/random/generators.h"

namespace Norq::Game {

class IWeight : public virtual System::Object {
    NORQ_INTERFACE(IWeight)
public:
    virtual float Weight() const = 0;
};

class IGameRandomUnit : public virtual System::Object {
    NORQ_INTERFACE(IGameRandomUnit)
public:
    // The number of picks so far.
    virtual int32_t Index() const = 0;
    // The item index of every pick so far, in pick order.
    virtual const std::vector<int32_t>& Result() const = 0;
    // The next pick as an object.
    virtual System::ObjectPtr NextObj() = 0;
};

// One item's entry in the schedule, ordered by its time.
struct RandomUnitData {
    int32_t index;
    double random;

    RandomUnitData(int32_t index, double random) : index(index), random(random) {}
    // 1 when other is earlier, -1 when later, 0 when equal or either time is NaN.
    int32_t CompareTo(const RandomUnitData& other) const {
        if (other.random < random) return 1;
        if (other.random > random) return -1;
        return 0;
    }
    // An object that is not a boxed RandomUnitData is an invalid-cast error.
    int32_t CompareTo(const System::ObjectPtr& obj) const { return CompareTo(System::Unbox<RandomUnitData>(obj)); }
};

namespace detail {
[[noreturn]] void ThrowUnitIndexOutOfRange();
}  // namespace detail

template <class T>
class GameRandomUnit : public IGameRandomUnit {
    NORQ_GENERIC_OBJECT(GameRandomUnit)
public:
    // weightPool holds the normalised weight of each item of units. Without a source the
    // unit seeds its own, so sequences differ between runs.
    GameRandomUnit(std::vector<float> weightPool, std::vector<T> units, std::shared_ptr<System::Random> random = nullptr)
        : _heap(HeapType::MinimumHeap),
          _random(random ? std::move(random) : std::make_shared<System::Random>()),
          _units(std::move(units)),
          _weightPool(std::move(weightPool)) {
        for (size_t i = 0; i < _weightPool.size(); ++i) {
            const float mean = 1.0f / _weightPool[i];
            const float first = static_cast<float>(Generators::NormalGaussian(*_random, mean, mean / 3.0f));
            _heap.Push(RandomUnitData(static_cast<int32_t>(i), first));
        }
    }

    int32_t Index() const override { return index_; }
    const std::vector<int32_t>& Result() const override { return result_; }

    // Takes the item due first and schedules its next turn.
    const T& Next() {
        ++index_;
        RandomUnitData data = _heap.Pop();
        result_.push_back(data.index);
        const float mean = 1.0f / _weightPool[static_cast<size_t>(data.index)];
        data.random += Generators::NormalGaussian(*_random, mean, mean / 3.0f);
        _heap.Push(data);
        if (static_cast<size_t>(data.index) >= _units.size()) detail::ThrowUnitIndexOutOfRange();
        return _units[static_cast<size_t>(data.index)];
    }

    System::ObjectPtr NextObj() override { return System::Box(Next()); }

    static void NorqBuild(System::TypeBuilder<GameRandomUnit>& b) { b.template Interfaces<IGameRandomUnit>(); }

private:
    BinaryHeap<RandomUnitData> _heap;
    std::shared_ptr<System::Random> _random;
    std::vector<T> _units;
    std::vector<float> _weightPool;
    std::vector<int32_t> result_;
    int32_t index_ = 0;
};
const System::Type* GameRandomUnitDefinition();

}  // namespace Norq::Game

NORQ_DECLARE_TYPE(Norq::Game::RandomUnitData)
NORQ_GENERIC_TYPE(Norq::Game::GameRandomUnit, Norq::Game::GameRandomUnitDefinition)
