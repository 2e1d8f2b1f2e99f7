/*
 * Checks a map from file key to version data that iterates in insertion order and also looks
 * entries up by key. The tests cover the points where order and lookup could drift apart:
 * replacing, removing, copying and moving.
 */
#include "host/update/AbFileVersionData.h"

#include <gtest/gtest.h>

#include <memory>

using VeltoEngine::AbFileVersionData;
using VeltoEngine::AbFileVersionMap;

TEST(AbFileVersionMap, KeepsFirstInsertionOrder) {
    AbFileVersionMap m;
    EXPECT_TRUE(m.Add("c", {{}, 1, 0}));
    EXPECT_TRUE(m.Add("a", {{}, 2, 0}));
    // Add refuses a key that is present and keeps the old value; Set overwrites it without moving
    // it.
    EXPECT_FALSE(m.Add("c", {{}, 9, 0}));
    m.Set("b", {{}, 3, 0});
    m.Set("c", {{}, 4, 1});  // replaced where it stands
    std::vector<std::pair<std::string, uint32_t>> seen;
    for (const auto& [k, v] : m) seen.emplace_back(k, v.size);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, uint32_t>>{{"c", 4}, {"a", 2}, {"b", 3}}));

    EXPECT_TRUE(m.Remove("c"));
    EXPECT_FALSE(m.Remove("c"));
    EXPECT_FALSE(m.ContainsKey("c"));
    ASSERT_TRUE(m.Find("b"));
    EXPECT_EQ(m.Find("b")->size, 3u);  // lookups still right after the shift
    // A removed key that returns goes to the end, not to its old place.
    m.Set("c", {{}, 5, 0});
    EXPECT_EQ(std::prev(m.end())->first, "c");
}

TEST(AbFileVersionMap, CopiesLookUpTheirOwnEntries) {
    auto copy = std::make_unique<AbFileVersionMap>();
    {
        AbFileVersionMap original;
        for (int i = 0; i < 100; ++i) original.Add("key" + std::to_string(i), {{}, uint32_t(i), 0});
        *copy = original;
        AbFileVersionMap second(original);
        // Changed after the copy was taken, so the copy must still read 5.
        original.Set("key5", {{}, 500, 0});
        EXPECT_EQ(second.Find("key5")->size, 5u);
    }  // the original is gone: the copy must not point into it
    EXPECT_EQ(copy->Find("key99")->size, 99u);
    EXPECT_EQ(copy->Find("key5")->size, 5u);
    // Only the target is read after the move.
    AbFileVersionMap moved(std::move(*copy));
    EXPECT_EQ(moved.Find("key42")->size, 42u);
}
