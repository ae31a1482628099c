/*
 * Checks weighted random picking, from one unit that schedules its items by time up to a manager
 * that keeps units under string keys. A unit appends the index of the picked item to Result and
 * advances Index, so returned values can be compared with recorded positions. Frequencies are
 * checked within a tolerance, while the exact pick order is pinned with a scripted source. The
 * manager tests reuse keys with matching and mismatching item types, to show when a unit is shared
 * and when an exception is raised.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../collections/error_expect.h"
#include "scripted_random.h"
#include "toolbox/random/game_random_manger.h"
#include "toolbox/random/game_random_unit.h"

using namespace Norq::Game;
using Norq::Tests::ExpectError;
using Norq::Tests::ScriptedRandom;

namespace {

class Item : public IWeight {
public:
    Item(std::string name, float weight) : name(std::move(name)), weight(weight) {}
    float Weight() const override { return weight; }
    std::string name;
    float weight;
};
using ItemPtr = std::shared_ptr<Item>;

// A second weighted type that no unit is built from; asking for it under a key that holds Item
// units provokes the failed cast.
class Other : public IWeight {
public:
    float Weight() const override { return 1; }
};

std::vector<int> Counts(const std::vector<int32_t>& result, size_t items) {
    std::vector<int> counts(items);
    // Indices must lie in [0, items), since operator[] does no range check. For example {1, 1, 0}
    // with two items gives {1, 2}.
    for (int32_t i : result) ++counts[static_cast<size_t>(i)];
    return counts;
}

TEST(GameRandomUnit, PicksInProportionToTheWeights) {
    GameRandomUnit<std::string> unit({0.25f, 0.25f, 0.5f}, {"a", "b", "c"}, std::make_shared<System::Random>(17));
    const int n = 40000;
    int c = 0;
    for (int i = 0; i < n; ++i) c += unit.Next() == "c";
    EXPECT_EQ(unit.Index(), n);
    ASSERT_EQ(unit.Result().size(), static_cast<size_t>(n));
    const auto counts = Counts(unit.Result(), 3);
    EXPECT_EQ(counts[2], c);
    EXPECT_NEAR(counts[0], n / 4, n / 100);
    EXPECT_NEAR(counts[1], n / 4, n / 100);
    EXPECT_NEAR(counts[2], n / 2, n / 100);
}

TEST(GameRandomUnit, PicksOfOneItemAreSpreadEvenly) {
    // Item 0 has p = 0.1: independent draws would leave gaps of 50 and more in 20000
    // picks; a schedule with deviation mean/3 keeps them near 10.
    std::vector<float> weights(10, 0.1f);
    std::vector<int> items(10);
    for (int i = 0; i < 10; ++i) items[static_cast<size_t>(i)] = i;
    GameRandomUnit<int> unit(weights, items, std::make_shared<System::Random>(3));
    int last = -1, widest = 0;
    for (int i = 0; i < 20000; ++i) {
        if (unit.Next() == 0) {
            // The first pick has no predecessor, so last = -1 keeps it out of the gaps. Picks at 7
            // and 18 give a gap of 11.
            if (last >= 0) widest = std::max(widest, i - last);
            last = i;
        }
    }
    EXPECT_LE(widest, 30);
}

TEST(GameRandomUnit, PicksFollowTheScheduledTimes) {
    // u1 = 0 makes every interval exactly its mean: 4 for item 0, 1/0.75f for item 1,
    // computed in single precision, so item 1's third turn (4.0000001) comes after
    // item 0's first (4) and its sixth (8.0000002) after item 0's second.
    GameRandomUnit<char> unit({0.25f, 0.75f}, {'x', 'y'}, std::make_shared<ScriptedRandom>(std::vector<double>{0.0}));
    std::string picked;
    for (int i = 0; i < 9; ++i) picked += unit.Next();
    // Item 1 comes due at about 1.33, 2.67, 4.0000001, 5.33, 6.67, 8.0000002 and 9.33, item 0 at 4
    // and 8; sorted by time that reads y y x y y y x y y.
    EXPECT_EQ(picked, "yyxyyyxyy");
    EXPECT_EQ(unit.Result(), (std::vector<int32_t>{1, 1, 0, 1, 1, 1, 0, 1, 1}));
}

TEST(GameRandomUnit, SingleItemIsAlwaysPicked) {
    GameRandomUnit<int> unit({1.0f}, {42});
    for (int i = 0; i < 100; ++i) ASSERT_EQ(unit.Next(), 42);
    EXPECT_EQ(System::Unbox<int>(unit.NextObj()), 42);
    // NextObj is a pick too, so the count is 100 plus 1.
    EXPECT_EQ(unit.Index(), 101);
}

TEST(GameRandomUnit, MoreWeightsThanItemsRaisesOnTheMissingItem) {
    GameRandomUnit<int> unit({0.5f, 0.5f}, {1});
    bool raised = false;
    // Item 1 has a weight but no value, so the exception comes when its turn arrives, which need
    // not be the first pick. The loop stops there, and ten tries leave room for it at equal
    // weights.
    for (int i = 0; i < 10 && !raised; ++i) {
        try {
            unit.Next();
        } catch (const System::ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "index");
            raised = true;
        }
    }
    EXPECT_TRUE(raised);
}

TEST(RandomUnitData, ComparesByScheduledTime) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a, b;
        int expected;
    };
    // A NaN time is neither before nor after another, so either position yields 0.
    for (const Case& c : {Case{1, 2, -1}, Case{2, 1, 1}, Case{1, 1, 0}, Case{nan, 1, 0}, Case{1, nan, 0}}) {
        EXPECT_EQ(RandomUnitData(0, c.a).CompareTo(RandomUnitData(1, c.b)), c.expected) << c.a << " " << c.b;
    }
    EXPECT_EQ(RandomUnitData(0, 1).CompareTo(System::Box(RandomUnitData(1, 3))), -1);
    EXPECT_THROW(RandomUnitData(0, 1).CompareTo(System::Box(1.0)), System::InvalidCastException);
}

TEST(GameRandomManger, FloatUnitsAreKeptByKey) {
    GameRandomManger manager;
    EXPECT_FALSE(manager.IsContainGameRandomUnit("drop"));
    auto unit = manager.InitGameUnit("drop", {2.0f, 6.0f});
    EXPECT_TRUE(manager.IsContainGameRandomUnit("drop"));
    // A pick returns the weight itself; its position is in Result.
    const float first = unit->Next();
    EXPECT_TRUE(first == 2.0f || first == 6.0f);
    EXPECT_EQ(first, unit->Result()[0] == 0 ? 2.0f : 6.0f);

    auto again = manager.InitGameUnit("drop", {1.0f});
    // An existing key wins: the same unit comes back and the new weight list {1.0f} is not
    // applied, which the next pick confirms by yielding 2 or 6.
    EXPECT_EQ(again, unit);
    const float viaName = manager.GameRandomUnitNext<float>("drop");
    EXPECT_TRUE(viaName == 2.0f || viaName == 6.0f);
    EXPECT_EQ(unit->Index(), 2);

    // Weights 2 and 6 normalise to a quarter and three quarters.
    for (int i = 0; i < 4000; ++i) unit->Next();
    // 4002 picks in total, two from above plus 4000; integer arithmetic makes the target 3001.
    EXPECT_NEAR(Counts(unit->Result(), 2)[1], 4002 * 3 / 4, 40);
}

TEST(GameRandomManger, WeightedItemUnits) {
    GameRandomManger manager;
    std::vector<ItemPtr> items{std::make_shared<Item>("a", 1), std::make_shared<Item>("b", 3)};
    auto unit = manager.InitGameUnit<ItemPtr>("items", items);
    // Unlike the weight-only overload, which returns the existing unit, this one refuses a key
    // that is taken.
    ExpectError<System::ArgumentException>([&] { manager.InitGameUnit<ItemPtr>("items", items); },
                                           "An item with the same key has already been added. Key: items");
    // The Try form returns the unit already there, so the empty list is not used.
    EXPECT_EQ(manager.TryInitGameUnit<ItemPtr>("items", {}), unit);
    auto fresh = manager.TryInitGameUnit<ItemPtr>("more", items);
    EXPECT_NE(fresh, unit);

    ItemPtr picked = manager.GameRandomUnitNext<ItemPtr>("items");
    EXPECT_TRUE(picked == items[0] || picked == items[1]);
    for (int i = 0; i < 4000; ++i) unit->Next();
    EXPECT_NEAR(Counts(unit->Result(), 2)[1], 4001 * 3 / 4, 40);
}

TEST(GameRandomManger, MismatchedRequestsRaise) {
    GameRandomManger manager;
    manager.InitGameUnit<ItemPtr>("items", {std::make_shared<Item>("a", 1)});
    manager.InitGameUnit("floats", {1.0f});
    EXPECT_THROW(manager.InitGameUnit("items", {1.0f}), System::InvalidCastException);
    EXPECT_THROW(manager.TryInitGameUnit<std::shared_ptr<Other>>("items", {}), System::InvalidCastException);
    EXPECT_THROW(manager.GameRandomUnitNext<std::string>("floats"), System::InvalidCastException);
    ExpectError<System::KeyNotFoundException>([&] { manager.GameRandomUnitNext<float>("none"); },
                                              "The given key 'none' was not present in the dictionary.");
    EXPECT_THROW(manager.InitGameUnit<ItemPtr>("nulls", {nullptr}), System::NullReferenceException);
    // The exception leaves no half-built unit behind under the key.
    EXPECT_FALSE(manager.IsContainGameRandomUnit("nulls"));
}

}  // namespace
