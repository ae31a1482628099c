/*
 * Checks a table that stores values in a power-of-two number of slots and hands out a numeric
 * handle for each. The low bits of a handle choose its slot, so several handles can share one, and
 * the tests look closely at stale handles, growth, wrap-around at the handle limit and changes
 * made during a walk. A seeded random run compares the table with a std::map keyed by handle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "error_expect.h"
#include "toolbox/collections/slot_collection.h"

using namespace Norq::Game;
using Norq::Tests::ExpectError;

namespace {

// The starting value is far above the handles these tests expect, so an add that never wrote its
// result would fail the caller's comparison.
uint32_t Add(SlotCollection<std::string>& slots, std::string value) {
    uint32_t handle = 0xDEADBEEF;
    EXPECT_TRUE(slots.TryAdd(std::move(value), handle));
    return handle;
}

TEST(SlotCollection, IssuesHandlesAndGrows) {
    SlotCollection<std::string> slots(2, 0xFFFF);
    EXPECT_EQ(Add(slots, "A"), 1u);
    EXPECT_EQ(Add(slots, "B"), 2u);
    // With two slots 3 maps to 3 % 2 = 1, where "A" already sits, so the next add has to grow the
    // table. With four slots it maps to 3.
    EXPECT_EQ(slots.Handle2Hash(3), 1u);  // two slots
    EXPECT_EQ(Add(slots, "C"), 3u);
    EXPECT_EQ(slots.Handle2Hash(3), 3u);  // four slots
    EXPECT_EQ(slots.Lenght(), 3);
    EXPECT_EQ(slots.GetLastElement(), "C");
    EXPECT_EQ(slots[1], "A");
    EXPECT_EQ(slots[2], "B");

    slots.Remove(2);
    EXPECT_EQ(slots.Lenght(), 2);
    ExpectError<System::KeyNotFoundException>([&] { slots[2]; }, "找不到Handle: 2, hash=2");
    // Assigning through a missing handle raises instead of inserting, unlike std::map's
    // operator[].
    ExpectError<System::KeyNotFoundException>([&] { slots[2] = "late"; }, "找不到Handle: 2, hash=2");
    slots.Remove(2);  // already empty: nothing
    EXPECT_EQ(slots.Lenght(), 2);

    slots[1] = "A2";
    std::string value;
    EXPECT_TRUE(slots.TryGet(1, value));
    EXPECT_EQ(value, "A2");
    // A miss also overwrites the output, so the "A2" of the earlier hit does not linger.
    EXPECT_FALSE(slots.TryGet(2, value));
    EXPECT_EQ(value, "");
}

TEST(SlotCollection, GetLastElementFollowsTheLastAdd) {
    SlotCollection<std::string> slots(4, 100);
    Add(slots, "A");
    const uint32_t b = Add(slots, "B");
    slots.Remove(b);
    // "A" is still stored, but there is no falling back to it: the handle of the last add is
    // looked up, and that entry is gone.
    ExpectError<System::KeyNotFoundException>([&] { slots.GetLastElement(); }, "找不到Handle: 2, hash=2");
}

TEST(SlotCollection, HandlesWrapAndAFullTableRefuses) {
    SlotCollection<std::string> slots(4, 5);
    for (uint32_t expected = 1; expected <= 5; ++expected) EXPECT_EQ(Add(slots, std::to_string(expected)), expected);
    // Handles 1..5 fill slots 1..5 of eight; handle 6 would exceed the limit.
    uint32_t handle = 0;
    EXPECT_FALSE(slots.TryAdd("6", handle));
    EXPECT_EQ(slots.Lenght(), 5);

    slots.Remove(2);
    // Among handles 1 to 5 only 2 is free, so numbering has to start over and skip the ones in
    // use.
    EXPECT_EQ(Add(slots, "wrapped"), 2u);
    EXPECT_EQ(slots[2], "wrapped");
    for (uint32_t h : {1u, 3u, 4u, 5u}) EXPECT_EQ(slots[h], std::to_string(h));
}

TEST(SlotCollection, ClearRestartsHandlesAtZero) {
    SlotCollection<std::string> slots(2, 0xFFFF);
    Add(slots, "A");
    Add(slots, "B");
    slots.Clear();
    EXPECT_EQ(slots.Lenght(), 0);
    // A new collection starts at 1, but a cleared one starts at 0, so callers cannot treat handle
    // 0 as "no entry".
    EXPECT_EQ(Add(slots, "Z"), 0u);
    EXPECT_EQ(slots[0], "Z");
    EXPECT_EQ(Add(slots, "Y"), 1u);
}

TEST(SlotCollection, StaleHandleDoesNotReachTheNewEntry) {
    SlotCollection<std::string> slots(4, 0xFFFF);
    for (const char* v : {"1", "2", "3", "4"}) Add(slots, v);
    slots.Remove(1);
    const uint32_t fresh = Add(slots, "5");
    ASSERT_EQ(fresh, 5u);
    // In four slots 5 % 4 = 1, the slot handle 1 used to have. The slot alone therefore cannot
    // identify an entry; the full handle must match too.
    ASSERT_EQ(slots.Handle2Hash(fresh), slots.Handle2Hash(1));

    std::string value;
    EXPECT_FALSE(slots.TryGet(1, value));
    ExpectError<System::KeyNotFoundException>([&] { slots[1]; }, "找不到Handle: 1, hash=1");
    ExpectError<System::KeyNotFoundException>([&] { slots[1] = "overwrite"; }, "找不到Handle: 1, hash=1");
    slots.Remove(1);
    EXPECT_EQ(slots.Lenght(), 4);
    EXPECT_EQ(slots[fresh], "5");
}

TEST(SlotCollection, MatchesAMapUnderRandomChurn) {
    std::mt19937 rng(99);
    SlotCollection<int> slots(8, 1000);
    std::map<uint32_t, int> live;
    std::vector<uint32_t> issued;  // includes removed handles, so stale ones get asked for
    for (int step = 0; step < 50000; ++step) {
        const unsigned op = rng() % 10;
        if (op < 5) {
            uint32_t handle = 0;
            const bool added = slots.TryAdd(step, handle);
            // Adds outnumber removals five to three, so the table climbs to its limit of 1000. An
            // add may be refused only when every handle from 1 to 1000 is live.
            ASSERT_EQ(added, live.size() < 1000) << "step " << step;
            if (added) {
                ASSERT_FALSE(live.count(handle)) << "handle issued twice: " << handle;
                ASSERT_GE(handle, 1u);
                ASSERT_LE(handle, 1000u);
                live[handle] = step;
                issued.push_back(handle);
            }
        } else if (!issued.empty()) {
            // The handle may be live, removed, or issued again after a wrap; the map decides
            // which. Removing a dead one must change nothing on either side.
            const uint32_t h = issued[rng() % issued.size()];
            int value = -1;
            const bool found = slots.TryGet(h, value);
            ASSERT_EQ(found, live.count(h) == 1);
            if (found) {
                ASSERT_EQ(value, live[h]);
            }
            if (op < 8) {
                slots.Remove(h);
                live.erase(h);
            }
        }
        ASSERT_EQ(static_cast<size_t>(slots.Lenght()), live.size());
    }
    // The walk goes by slot and the map by handle, so both lists are sorted before they are
    // compared.
    std::vector<int> values(slots.begin(), slots.end());
    std::vector<int> expected;
    for (const auto& [h, v] : live) expected.push_back(v);
    std::sort(values.begin(), values.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(values, expected);
}

// Destroying every view walks the table; a view's destruction may open another view
// (an add that grows the table) or remove its own entry while the walk stands on it.
TEST(SlotCollection, WalkSurvivesGrowthAndRemovalOfItsCurrentEntry) {
    using Text = std::shared_ptr<std::string>;
    // The padding makes each string too long for the usual in-object buffer, so its text has an
    // allocation of its own.
    auto text = [](const char* s) { return std::make_shared<std::string>(std::string(s) + std::string(40, '.')); };
    SlotCollection<Text> slots(2, 0xFFFF);
    uint32_t one = 0, two = 0, three = 0;
    ASSERT_TRUE(slots.TryAdd(text("one"), one));  // slot 1
    ASSERT_TRUE(slots.TryAdd(text("two"), two));  // slot 0: the table is full
    std::vector<std::string> seen;
    for (const Text& v : slots) {
        if (*v == *text("two")) {
            ASSERT_TRUE(slots.TryAdd(text("three"), three));  // grows to 4 slots
            // Drops the entry v refers to, yet v is read again below, so the walk must keep the
            // value alive until it advances.
            slots.Remove(two);
        }
        seen.push_back(*v);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{*text("two"), *text("one")}));  // growth not seen
    EXPECT_EQ(slots.Lenght(), 2);
    EXPECT_EQ(*slots[three], *text("three"));
    EXPECT_EQ(*slots.GetLastElement(), *text("three"));
}

TEST(SlotCollection, InitialSizeMustBeAPowerOfTwo) {
    // Zero matters here because it passes the common n & (n - 1) test for powers of two.
    for (int32_t size : {0, 3, -4}) {
        EXPECT_THROW((SlotCollection<int>(size, 10)), System::ArgumentOutOfRangeException) << size;
    }
}

}  // namespace
