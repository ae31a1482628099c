#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "network/stream/slot_collection.h"
#include "platform/core/exceptions.h"

namespace {

using Tessel::SlotCollection;

uint32_t Add(SlotCollection<std::string>& c, std::string v) {
    uint32_t h = 0;
    EXPECT_TRUE(c.TryAdd(std::move(v), h));
    return h;
}

std::vector<std::string> Values(const SlotCollection<std::string>& c) {
    std::vector<std::string> out;
    for (const auto& v : c) out.push_back(v);
    return out;
}

TEST(TesselSlotCollectionTest, HandlesRunUpwardSkippingTakenSlots) {
    SlotCollection<std::string> c(4, 0xFFFF);
    EXPECT_EQ(Add(c, "a"), 1u);
    EXPECT_EQ(Add(c, "b"), 2u);
    EXPECT_EQ(Add(c, "c"), 3u);
    c.Remove(2);
    EXPECT_EQ(Add(c, "d"), 4u);  // slot 0
    EXPECT_EQ(Add(c, "e"), 6u);  // 5 falls on handle 1's slot, 6 on the freed slot 2
    EXPECT_EQ(c.Length(), 4);
    EXPECT_EQ(Values(c), (std::vector<std::string>{"d", "a", "e", "c"}));  // slot order
}

TEST(TesselSlotCollectionTest, FullPassDoublesTheArrayAndReslotsByHandle) {
    SlotCollection<std::string> c(4, 0xFFFF);
    for (const char* v : {"1", "2", "3", "4"}) Add(c, v);
    EXPECT_EQ(Add(c, "5"), 5u);
    EXPECT_EQ(c.Length(), 8);
    for (uint32_t h = 1; h <= 5; ++h) EXPECT_EQ(c[h], std::to_string(h));
    EXPECT_EQ(Values(c), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST(TesselSlotCollectionTest, StaleAndNeverIssuedHandlesAreAbsent) {
    SlotCollection<std::string> c(4, 0xFFFF);
    const uint32_t one = Add(c, "one");
    std::string v = "x";
    EXPECT_FALSE(c.TryGet(5, v));  // never issued, shares handle 1's slot
    EXPECT_EQ(v, "");
    EXPECT_THROW(c[5], System::KeyNotFoundException);
    EXPECT_THROW(c.Set(5, "other"), System::KeyNotFoundException);
    c.Remove(5);  // must not remove handle 1's value
    ASSERT_TRUE(c.TryGet(one, v));
    EXPECT_EQ(v, "one");

    // A handle whose value was removed and whose slot was then reused.
    SlotCollection<std::string> d(2, 3);
    uint32_t h1 = Add(d, "a"), h2 = Add(d, "b");
    d.Remove(h1);
    uint32_t h3 = Add(d, "c");  // handle 3 takes slot 1, where handle 1 was
    EXPECT_EQ(h2, 2u);
    EXPECT_EQ(h3, 3u);
    EXPECT_FALSE(d.TryGet(h1, v));
    d.Remove(h1);
    EXPECT_EQ(d[h3], "c");
}

TEST(TesselSlotCollectionTest, NotFoundTextGivesHandleAndSlot) {
    SlotCollection<std::string> c(8, 0xFFFF);
    try {
        (void)c[13];
        FAIL() << "no error";
    } catch (const System::KeyNotFoundException& e) {
        EXPECT_EQ(e.Message(), "找不到Handle: 13, hash=5");
    }
    EXPECT_THROW(c.Set(2, "x"), System::KeyNotFoundException);  // an empty slot
    std::string v;
    EXPECT_FALSE(c.TryGet(0, v));  // handle 0 is never issued
}

TEST(TesselSlotCollectionTest, ReservedEmptyValueIsSetLater) {
    SlotCollection<std::shared_ptr<int>> c(4, 0xFFFF);
    uint32_t h = 0;
    ASSERT_TRUE(c.TryAdd(nullptr, h));
    std::shared_ptr<int> v = std::make_shared<int>(1);
    EXPECT_TRUE(c.TryGet(h, v));  // occupied, empty value
    EXPECT_EQ(v, nullptr);
    c.Set(h, std::make_shared<int>(7));
    EXPECT_EQ(*c[h], 7);
    int walked = 0;
    for (const auto& p : c) walked += p ? *p : 100;
    EXPECT_EQ(walked, 7);
}

TEST(TesselSlotCollectionTest, HandlesWrapToOneAfterTheMaximum) {
    SlotCollection<int> c(4, 6);
    uint32_t h = 0;
    for (int i = 1; i <= 6; ++i) {
        ASSERT_TRUE(c.TryAdd(i, h));
        c.Remove(h);
    }
    EXPECT_EQ(h, 6u);
    ASSERT_TRUE(c.TryAdd(7, h));
    EXPECT_EQ(h, 1u);
}

TEST(TesselSlotCollectionTest, ClearKeepsTheHandleCounter) {
    SlotCollection<int> c(4, 0xFFFF);
    uint32_t h = 0;
    for (int i = 0; i < 3; ++i) c.TryAdd(i, h);
    c.Clear();
    int v = 0;
    EXPECT_FALSE(c.TryGet(1, v));
    ASSERT_TRUE(c.TryAdd(9, h));
    EXPECT_EQ(h, 4u);
}

TEST(TesselSlotCollectionTest, TableIsFullAtMaxSizeLiveHandles) {
    // maxSize 7: the array grows 2, 4, 8 and then holds handles 1..7 (slot 0 unreachable).
    SlotCollection<int> c(2, 7);
    uint32_t h = 0;
    for (int i = 1; i <= 7; ++i) {
        ASSERT_TRUE(c.TryAdd(i, h));
        EXPECT_EQ(h, static_cast<uint32_t>(i));
    }
    EXPECT_EQ(c.Length(), 8);
    h = 99;
    EXPECT_FALSE(c.TryAdd(8, h));
    EXPECT_EQ(h, 99u);
    EXPECT_EQ(c.Length(), 8);
    c.Remove(4);
    ASSERT_TRUE(c.TryAdd(8, h));
    EXPECT_EQ(h, 4u);
}

TEST(TesselSlotCollectionTest, EnumerationSeesRemovalsButNotGrowth) {
    SlotCollection<std::string> c(4, 0xFFFF);
    for (const char* v : {"1", "2", "3"}) Add(c, v);
    auto e = c.GetEnumerator();
    std::vector<std::string> seen;
    ASSERT_TRUE(e.MoveNext());  // the walk takes the 4-slot array here
    seen.push_back(e.Current());
    c.Remove(2);
    Add(c, "4");  // slot 0, already passed
    Add(c, "6");  // slot 2
    Add(c, "x");  // no free slot: the array grows to 8 (not seen by the walk)
    while (e.MoveNext()) seen.push_back(e.Current());
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "6", "3"}));
    EXPECT_EQ(c.Length(), 8);
    EXPECT_THROW(e.Reset(), System::NotSupportedException);
    e.Dispose();
}

// The service's Stop walks its channels and removes each one as it goes: the value the
// walk stands on must outlive the removal of its slot.
TEST(TesselSlotCollectionTest, RemovingTheCurrentValueDuringAWalkKeepsIt) {
    struct Channel {
        uint32_t id;
        std::string name;
    };
    SlotCollection<std::shared_ptr<Channel>> c(4, 0xFFFF);
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) {
        uint32_t h = 0;
        ASSERT_TRUE(c.TryAdd(nullptr, h));
        names.push_back("channel " + std::to_string(h) + std::string(40, '.'));  // not a short string
        c.Set(h, std::make_shared<Channel>(Channel{h, names.back()}));
    }
    std::vector<std::string> closed;
    for (const auto& channel : c) {
        c.Remove(channel->id);
        closed.push_back(channel->name);
    }
    EXPECT_EQ(closed, names);

    uint32_t h = 0;
    ASSERT_TRUE(c.TryAdd(std::make_shared<Channel>(Channel{0, std::string(40, 'x')}), h));
    auto e = c.GetEnumerator();
    ASSERT_TRUE(e.MoveNext());
    c.Remove(h);
    ASSERT_NE(e.Current(), nullptr);
    EXPECT_EQ(e.Current()->name, std::string(40, 'x'));
    EXPECT_FALSE(e.MoveNext());
}

// A copy would share the slot array with the original but not the handle counter.
static_assert(!std::is_copy_constructible_v<SlotCollection<int>> && !std::is_copy_assignable_v<SlotCollection<int>>);

TEST(TesselSlotCollectionTest, InitialSizeMustBeAPowerOfTwo) {
    EXPECT_THROW(SlotCollection<int>(3, 10), System::ArgumentOutOfRangeException);
    EXPECT_THROW(SlotCollection<int>(0, 10), System::ArgumentOutOfRangeException);
}

}  // namespace
