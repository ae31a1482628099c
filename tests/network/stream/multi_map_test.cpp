/*
 * Checks a map from one key to an ordered list of values, where duplicates are kept and a key
 * lives only as long as it has values. Lookups of absent keys yield empty results and leave the
 * map unchanged. Keys are walked in ascending order, whatever the order of insertion.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "network/stream/multi_map.h"

namespace {

using Map = Tessel::MultiMap<int64_t, uint32_t>;

TEST(MultiMapTest, AddAppendsAndRemoveTakesTheFirstEqualValue) {
    Map m;
    m.Add(5, 1);
    m.Add(5, 2);
    m.Add(5, 1);
    EXPECT_EQ(m[5], (std::vector<uint32_t>{1, 2, 1}));
    // Taking the last equal value instead would leave 1, 2 here.
    EXPECT_TRUE(m.Remove(5, 1));
    EXPECT_EQ(m[5], (std::vector<uint32_t>{2, 1}));
    EXPECT_FALSE(m.Remove(5, 9));
    EXPECT_FALSE(m.Remove(6, 1));
    EXPECT_TRUE(m.Remove(5, 2));
    EXPECT_TRUE(m.Remove(5, 1));
    EXPECT_EQ(m.size(), 0u);  // the key went with its last value
    EXPECT_FALSE(m.Remove(5, 1));
}

TEST(MultiMapTest, AbsentKeysNeverFail) {
    Map m;
    m.Add(1, 7);
    struct Case {
        int64_t key;
        bool contains7;
        size_t count;
        uint32_t one;
    };
    const Case cases[] = {{1, true, 1, 7}, {9, false, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(m.Contains(c.key, 7), c.contains7) << c.key;
        EXPECT_EQ(m[c.key].size(), c.count) << c.key;
        EXPECT_EQ(m.GetAll(c.key).size(), c.count) << c.key;
        // An absent key gives 0, which a caller cannot tell from a stored 0.
        EXPECT_EQ(m.GetOne(c.key), c.one) << c.key;
    }
    EXPECT_EQ(&m[9], &m[10]);  // the one shared empty list
    EXPECT_EQ(m.size(), 1u);   // reading did not insert
}

TEST(MultiMapTest, GetAllIsACopyAndKeysEnumerateInOrder) {
    Map m;
    for (int64_t k : {30, 10, 20}) m.Add(k, static_cast<uint32_t>(k));
    std::vector<uint32_t> all = m.GetAll(10);
    // Growing the returned list must leave the map's own list at one value.
    all.push_back(99);
    EXPECT_EQ(m[10].size(), 1u);
    std::vector<int64_t> keys;
    for (const auto& [k, v] : m) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int64_t>{10, 20, 30}));
    m.erase(20);  // removal of a whole key, as the ordered map has it
    EXPECT_EQ(m.size(), 2u);
}

}  // namespace
