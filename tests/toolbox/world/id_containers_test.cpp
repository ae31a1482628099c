/*
 * Runs the id map and the id queue through long sequences of operations and compares each result
 * with a standard container driven by the same steps. The random tests use fixed seeds, so a
 * failure repeats with the same sequence. The map tests also cover lookups through remembered
 * hints, and the queue tests cover order, growth and the hint stored beside each id.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>

#include "toolbox/world/detail/id_map.h"
#include "toolbox/world/detail/id_queue.h"

namespace {

using Norq::Game::detail::IdMap;
using Norq::Game::detail::IdQueue;

// Adds and removals in random order, with small ids (dense runs of probes) and drawn
// ones, checked against std::map after every step: removal shifts entries back, so
// a wrong shift loses or hides entries.
TEST(IdMap, StaysConsistentWithAReferenceMap) {
    std::mt19937_64 rng(12345);
    IdMap<int> map;
    std::map<int64_t, std::shared_ptr<int>> reference;
    for (int step = 0; step < 20000; ++step) {
        // Every third step draws from the full 64-bit range, where repeats are rare; the others
        // stay in -256..255, so duplicate adds and removals that hit are common. The cast comes
        // before the subtraction because rng() is unsigned.
        const int64_t id = (step % 3 == 0) ? static_cast<int64_t>(rng()) : static_cast<int64_t>(rng() % 512) - 256;
        if (rng() % 3 == 0) {
            auto removed = map.Remove(id);
            auto it = reference.find(id);
            EXPECT_EQ(removed != nullptr, it != reference.end());
            if (it != reference.end()) {
                EXPECT_EQ(removed, it->second);
                reference.erase(it);
            }
        } else {
            auto value = std::make_shared<int>(step);
            const bool added = map.TryAdd(id, value);
            // emplace keeps the old value when the id is present, so TryAdd must refuse the same
            // duplicates.
            EXPECT_EQ(added, reference.emplace(id, value).second);
        }
        ASSERT_EQ(map.Count(), reference.size());
        if (step % 500 == 0) {
            for (const auto& [key, value] : reference) ASSERT_EQ(map.Find(key), value.get()) << key;
        }
    }
    for (const auto& [key, value] : reference) {
        EXPECT_EQ(map.Find(key), value.get());
        ASSERT_NE(map.FindShared(key), nullptr);
        EXPECT_EQ(*map.FindShared(key), value);
    }
}

// Hints kept per id go stale as removals shift entries and growth rehashes them: a
// hinted lookup (and a look ahead) must still give exactly what a plain one gives.
TEST(IdMap, StaleHintsStillFindTheRightEntry) {
    std::mt19937_64 rng(777);
    IdMap<int> map;
    std::map<int64_t, std::shared_ptr<int>> reference;
    std::map<int64_t, size_t> hints;  // as a queue keeps them: set by the last lookup
    for (int step = 0; step < 20000; ++step) {
        const int64_t id = static_cast<int64_t>(rng() % 700) - 350;
        if (rng() % 3 == 0) {
            map.Remove(id);
            reference.erase(id);
        } else if (auto value = std::make_shared<int>(step); map.TryAdd(id, value)) {
            reference.emplace(id, value);
        }
        for (int k = 0; k < 4; ++k) {
            const int64_t probe = static_cast<int64_t>(rng() % 700) - 350;
            // emplace leaves an existing hint alone, so the lookups below start from whatever an
            // earlier step left there; only an id not probed before starts at kNoHint.
            auto it = hints.emplace(probe, IdQueue::kNoHint).first;
            // PeekAt runs before Find, which may rewrite the hint; the other way round, stale
            // hints would not reach it. It may miss and give null, but a non-null answer must be
            // the right entry.
            const int* ahead = map.PeekAt(probe, it->second);
            const int* found = map.Find(probe, it->second);
            ASSERT_EQ(found, map.Find(probe)) << probe;
            if (ahead != nullptr) {
                ASSERT_EQ(ahead, found) << probe;
            }
            if (found != nullptr) {
                ASSERT_EQ(map.PeekAt(probe, it->second), found) << probe;  // the hint now holds it
            }
        }
    }
    // Hints of mixed age, including those of ids since removed, which must give null.
    for (auto& [key, hint] : hints) {
        auto it = reference.find(key);
        EXPECT_EQ(map.Find(key, hint), it == reference.end() ? nullptr : it->second.get());
    }
}

TEST(IdMap, RemoveWithAnExpectedValueLeavesOthers) {
    IdMap<int> map;
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    ASSERT_TRUE(map.TryAdd(7, a));
    EXPECT_FALSE(map.TryAdd(7, b));
    // The id is present but holds a, so a removal that expects b must take nothing out.
    EXPECT_EQ(map.Remove(7, b.get()), nullptr);
    EXPECT_EQ(map.Find(7), a.get());
    EXPECT_EQ(map.Remove(7, a.get()), a);
    EXPECT_EQ(map.Find(7), nullptr);
    EXPECT_EQ(map.Remove(7), nullptr);
}

// Growing while the ring has wrapped must keep the order.
TEST(IdQueue, KeepsOrderAcrossWrapAndGrowth) {
    IdQueue queue;
    std::deque<int64_t> reference;
    int64_t next = 0;
    for (int round = 0; round < 200; ++round) {
        // Adds 7 to 11 ids a round against 5 taken, a net 20 every five rounds, so the queue grows
        // to 800 while its front keeps moving.
        for (int i = 0; i < 7 + round % 5; ++i) {
            queue.Enqueue(next);
            reference.push_back(next++);
        }
        for (int i = 0; i < 5 && !reference.empty(); ++i) {
            ASSERT_EQ(queue.Peek(0), reference.front());
            ASSERT_EQ(queue.Dequeue(), reference.front());
            reference.pop_front();
        }
        ASSERT_EQ(queue.Count(), reference.size());
    }
    for (size_t k = 0; k < reference.size(); ++k) ASSERT_EQ(queue.Peek(k), reference[k]);
    IdQueue other;
    swap(queue, other);
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(other.Count(), reference.size());
}

TEST(IdQueue, HintsTravelWithTheirIds) {
    IdQueue queue;
    for (int64_t i = 0; i < 40; ++i) queue.Enqueue(i, static_cast<size_t>(i * 3));
    queue.Enqueue(99);
    for (int64_t i = 0; i < 10; ++i) ASSERT_EQ(queue.Dequeue(), i);
    for (int64_t i = 40; i < 80; ++i) queue.Enqueue(i, static_cast<size_t>(i * 3));  // wraps, then grows
    // Ids 0 to 9 are gone, so the front is id 10 with hint 10 * 3 = 30.
    EXPECT_EQ(queue.PeekHint(0), 30u);
    size_t hint = 0;
    for (int64_t i = 10; i < 40; ++i) {
        ASSERT_EQ(queue.Dequeue(hint), i);
        ASSERT_EQ(hint, static_cast<size_t>(i * 3));
    }
    EXPECT_EQ(queue.Dequeue(hint), 99);
    // hint still held 39 * 3 = 117 from the loop, so Dequeue must overwrite it even for an id
    // queued without one.
    EXPECT_EQ(hint, IdQueue::kNoHint);
    for (int64_t i = 40; i < 80; ++i) {
        ASSERT_EQ(queue.Dequeue(hint), i);
        ASSERT_EQ(hint, static_cast<size_t>(i * 3));
    }
}

}  // namespace
