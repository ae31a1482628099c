/*
 * Checks how NumericComponent turns typed values into 64-bit slots under integer keys, and which
 * writes reach its change handler. Recorder attaches a handler that appends a Change per call, and
 * the table test compares the whole list, so a missing, extra or reordered report fails. The other
 * tests read slots back through Get and try the handler itself: absent, replaced, writing further
 * keys, or throwing.
 */
#include "scene/numeric/numeric_component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "toolbox/world/entity.h"
#include "toolbox/world/world.h"

namespace {

using Hotfix::Character::NumericComponent;

struct Change {
    int32_t key;
    int64_t oldSlot;
    int64_t newSlot;
    bool operator==(const Change&) const = default;
};

void PrintTo(const Change& c, std::ostream* os) { *os << "{" << c.key << ", " << c.oldSlot << ", " << c.newSlot << "}"; }

// The handler captures this, so a Recorder has to stay where it was built; a copy would share the
// component, whose handler would still append to the first object's list.
struct Recorder {
    std::shared_ptr<NumericComponent> numeric = std::make_shared<NumericComponent>();
    std::vector<Change> changes;
    Recorder() {
        numeric->SetOnNumericalValueChange([this](int32_t key, int64_t o, int64_t n, System::ObjectPtr source) {
            EXPECT_EQ(source.get(), static_cast<System::Object*>(numeric.get()));
            changes.push_back({key, o, n});
        });
    }
};

struct SlotCase {
    const char* name;
    std::function<void(NumericComponent&)> sets;
    std::vector<Change> expected;
};
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class NumericSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(NumericSlots, ReportsEachSlotChange) {
    Recorder r;
    GetParam().sets(*r.numeric);
    EXPECT_EQ(r.changes, GetParam().expected);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Going through uint32_t zero-extends the float's 32 bits. Since the slot is an integer, a
// repeated NaN equals itself and stays silent, though NaN never equals NaN as a float.
const int64_t kNaNSlot = static_cast<int64_t>(std::bit_cast<uint32_t>(kNaN));

// A write is reported when the key is new or the slot differs. So a first 0 gives {1, 0, 0}, while
// int 1 followed by true is silent because both are slot 1. The 16-bit and 32-bit integers are
// zero-extended: -1 becomes 65535 or 4294967295; an int64 keeps its sign. Zero and minus zero
// compare equal as floats, yet -0.0f has its top bit set, 2147483648, so it is reported.
INSTANTIATE_TEST_SUITE_P(
    Table, NumericSlots,
    ::testing::Values(
        SlotCase{"FirstZeroRaises", [](auto& n) { n.Set(1, int32_t{0}); }, {{1, 0, 0}}},
        SlotCase{"SameValueAgainIsSilent", [](auto& n) { n.Set(1, int32_t{5}); n.Set(1, int32_t{5}); }, {{1, 0, 5}}},
        SlotCase{"IntOneThenTrueIsSilent", [](auto& n) { n.Set(1, int32_t{1}); n.Set(1, true); }, {{1, 0, 1}}},
        SlotCase{"FalseIsZero", [](auto& n) { n.Set(1, true); n.Set(1, false); }, {{1, 0, 1}, {1, 1, 0}}},
        SlotCase{"ByteMax", [](auto& n) { n.Set(1, uint8_t{255}); }, {{1, 0, 255}}},
        SlotCase{"ShortMinusOneIsZeroExtended", [](auto& n) { n.Set(1, int16_t{-1}); }, {{1, 0, 65535}}},
        SlotCase{"UShortMax", [](auto& n) { n.Set(1, uint16_t{65535}); }, {{1, 0, 65535}}},
        SlotCase{"IntMinusOneEqualsUIntMax",
                 [](auto& n) { n.Set(1, int32_t{-1}); n.Set(1, uint32_t{4294967295u}); }, {{1, 0, 4294967295}}},
        SlotCase{"LongKeepsSign", [](auto& n) { n.Set(1, int64_t{-7}); }, {{1, 0, -7}}},
        SlotCase{"ULongMaxIsMinusOne", [](auto& n) { n.Set(1, std::numeric_limits<uint64_t>::max()); }, {{1, 0, -1}}},
        SlotCase{"FloatOne", [](auto& n) { n.Set(1, 1.0f); }, {{1, 0, 1065353216}}},
        SlotCase{"DoubleOne", [](auto& n) { n.Set(1, 1.0); }, {{1, 0, 4607182418800017408}}},
        SlotCase{"NegativeZeroAfterZeroRaises", [](auto& n) { n.Set(1, 0.0f); n.Set(1, -0.0f); },
                 {{1, 0, 0}, {1, 0, 2147483648}}},
        SlotCase{"NaNTwiceRaisesOnce", [](auto& n) { n.Set(1, kNaN); n.Set(1, kNaN); }, {{1, 0, kNaNSlot}}},
        SlotCase{"KeysAreApart", [](auto& n) { n.Set(1, int32_t{3}); n.Set(2, int32_t{3}); n.Set(1, int32_t{4}); },
                 {{1, 0, 3}, {2, 0, 3}, {1, 3, 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumericComponent, HasKeyAndGet) {
    NumericComponent n;
    EXPECT_FALSE(n.HasKey(3));
    EXPECT_EQ(n.Get<int32_t>(3), 0);
    n.Set(3, int16_t{-2});
    EXPECT_TRUE(n.HasKey(3));
    EXPECT_EQ(n.Get<int16_t>(3), -2);
    // The 16-bit write left 65534 in the slot; reading it as int16 gives back -2, reading it as
    // int64 does not.
    EXPECT_EQ(n.Get<int64_t>(3), 65534);
    n.Set(4, 2.5);
    EXPECT_EQ(n.Get<double>(4), 2.5);
    n.Set(5, true);
    EXPECT_TRUE(n.Get<bool>(5));
}

TEST(NumericComponent, WithoutHandlerStillStores) {
    NumericComponent n;
    n.Set(1, int64_t{9});
    EXPECT_EQ(n.Get<int64_t>(1), 9);
}

TEST(NumericComponent, WritingThePropertyReplacesTheHandler) {
    auto n = std::make_shared<NumericComponent>();
    int first = 0, second = 0;
    n->SetOnNumericalValueChange([&](int32_t, int64_t, int64_t, System::ObjectPtr) { ++first; });
    n->SetOnNumericalValueChange([&](int32_t, int64_t, int64_t, System::ObjectPtr) { ++second; });
    n->Set(1, int32_t{1});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Reached through the interface, the same stored handler.
    std::shared_ptr<Norq::INumericalCenter> center = n;
    EXPECT_TRUE(center->OnNumericalValueChange() == n->OnNumericalValueChange());
}

TEST(NumericComponent, HandlerMaySetOtherKeys) {
    Recorder r;
    auto inner = r.numeric->OnNumericalValueChange();
    // The sum calls the recorder first and the new handler second, which is why {1, 0, 7} leads
    // the list. The inner sets call the same pair again, and the key test ends the recursion; 1 +
    // 100 calls make 101 changes.
    r.numeric->SetOnNumericalValueChange(inner + Norq::INumericalCenter::ValueChange(
        [&](int32_t key, int64_t, int64_t, System::ObjectPtr) {
            // Grows the map from inside the call (a rehash must not disturb the outer set).
            if (key == 1)
                for (int32_t k = 100; k < 200; ++k) r.numeric->Set(k, int32_t{1});
        }));
    r.numeric->Set(1, int32_t{7});
    ASSERT_EQ(r.changes.size(), 101u);
    EXPECT_EQ(r.changes.front(), (Change{1, 0, 7}));
    EXPECT_EQ(r.changes.back(), (Change{199, 0, 1}));
    EXPECT_EQ(r.numeric->Get<int32_t>(1), 7);
}

TEST(NumericComponent, ThrowingHandlerLeavesTheSlotStored) {
    NumericComponent n;
    auto owner = std::shared_ptr<NumericComponent>(&n, [](NumericComponent*) {});
    int calls = 0;
    n.SetOnNumericalValueChange([&](int32_t, int64_t, int64_t, System::ObjectPtr) {
        ++calls;
        throw std::runtime_error("handler");
    });
    EXPECT_THROW(n.Set(1, int32_t{2}), std::runtime_error);
    EXPECT_EQ(n.Get<int32_t>(1), 2);
    // The slot was stored before the handler threw, so this equal write finds no change and makes
    // no second call.
    n.Set(1, int32_t{2});
    EXPECT_EQ(calls, 1);
}

TEST(NumericComponent, LivesOnAnEntity) {
    Norq::Game::World::ResetForTests();
    auto world = Norq::Game::World::DefaultWorld();
    auto entity = world->CreateEntity();
    auto numeric = entity->AddComponent<NumericComponent>();
    numeric->Set(1, 1.5f);
    EXPECT_EQ(entity->GetComponent<NumericComponent>(), numeric);
    Norq::Game::World::ResetForTests();
}

}  // namespace
