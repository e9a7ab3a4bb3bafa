// The full search's table: what an entry keeps and gives back (its move,
// scores, depth, bound and whether it was on a principal line), which entry
// of a bucket a new one replaces, the count of filled entries over the
// whole table, and the sizes it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "search/fulltable.h"

namespace {

// Keys 0, 1 and 2 share the first bucket (the bucket is the key's share of
// the table); the largest key lies in the last.
constexpr uint64_t FIRST = 0, SECOND = 1, THIRD = 2, LAST = ~uint64_t{0};

struct FullTableTest : ::testing::Test {
    std::unique_ptr<FullTable> table = std::make_unique<FullTable>();
    void SetUp() override {
        ASSERT_TRUE(table->resize(1));
        table->newSearch();
    }
    FullEntry probe(uint64_t key) {
        FullEntry e{};
        EXPECT_TRUE(table->probe(key, e)) << key;
        return e;
    }
    bool holds(uint64_t key) {
        FullEntry e{};
        return table->probe(key, e);
    }
};

TEST_F(FullTableTest, AnEntryGivesBackWhatWasStored) {
    const struct {
        uint64_t key;
        PackedMove move;
        int32_t score, eval, depth;
        FullBound bound;
        bool pv;
    } cases[] = {
        {FIRST, 0x3ffff, -29999, 29999, 255, FullBound::EXACT, true},
        {LAST, 12345, 9990, -9990, 1, FullBound::UPPER, false},
        {0x123456789abcdef0ULL, 1, 0, -1, 0, FullBound::LOWER, true},
    };
    for (const auto& c : cases) {
        table->store(c.key, c.move, c.score, c.eval, c.depth, c.bound, c.pv);
        const FullEntry e = probe(c.key);
        EXPECT_EQ(e.move, c.move);
        EXPECT_EQ(e.score, c.score);
        EXPECT_EQ(e.eval, c.eval);
        EXPECT_EQ(e.depth, c.depth);
        EXPECT_EQ(e.bound, c.bound);
        EXPECT_EQ(e.pv, c.pv);
    }
    // A depth below 0 (the capture search) is kept as 0.
    table->store(THIRD, 7, 0, 0, -3, FullBound::LOWER);
    EXPECT_EQ(probe(THIRD).depth, 0);
    // Entries in the first and the last bucket are counted, and a clear
    // empties the table.
    EXPECT_EQ(table->filledEntries(), 4);
    table->clear();
    EXPECT_EQ(table->filledEntries(), 0);
    EXPECT_FALSE(holds(FIRST));
    EXPECT_FALSE(holds(LAST));
}

TEST_F(FullTableTest, TheSameNodeKeepsItsMoveAndItsDeepBound) {
    table->store(FIRST, 77, 10, 5, 8, FullBound::LOWER);
    // No move found this time: the old one stays with the new result.
    table->store(FIRST, NO_PACKED_MOVE, 20, 5, 9, FullBound::LOWER);
    EXPECT_EQ(probe(FIRST).move, 77u);
    EXPECT_EQ(probe(FIRST).score, 20);
    // A bound more than three plies shallower does not replace it; one three
    // plies shallower does, and so does any exact score.
    table->store(FIRST, 5, 30, 5, 5, FullBound::UPPER);
    EXPECT_EQ(probe(FIRST).depth, 9);
    table->store(FIRST, 5, 30, 5, 6, FullBound::UPPER);
    EXPECT_EQ(probe(FIRST).depth, 6);
    table->store(FIRST, 6, 40, 5, 12, FullBound::LOWER);
    table->store(FIRST, 8, 50, 5, 1, FullBound::EXACT);
    EXPECT_EQ(probe(FIRST).depth, 1);
    EXPECT_EQ(probe(FIRST).move, 8u);
    // One entry for the node, however often it was stored.
    EXPECT_EQ(table->filledEntries(), 1);
    // In a later search a shallow bound replaces a deep one of before.
    table->store(FIRST, 6, 40, 5, 12, FullBound::LOWER);
    table->newSearch();
    table->store(FIRST, 6, 40, 5, 2, FullBound::UPPER);
    EXPECT_EQ(probe(FIRST).depth, 2);
}

TEST_F(FullTableTest, ANewNodeReplacesTheEntryWorthLeast) {
    // Two nodes fill the bucket; a third replaces the shallower.
    table->store(FIRST, 1, 0, 0, 6, FullBound::EXACT);
    table->store(SECOND, 2, 0, 0, 3, FullBound::EXACT);
    table->store(THIRD, 3, 0, 0, 4, FullBound::EXACT);
    EXPECT_TRUE(holds(FIRST));
    EXPECT_FALSE(holds(SECOND));
    EXPECT_TRUE(holds(THIRD));
    // An entry of an older search goes first, however deep.
    table->clear();
    table->newSearch();
    table->store(FIRST, 1, 0, 0, 10, FullBound::EXACT);
    table->newSearch();
    table->store(SECOND, 2, 0, 0, 2, FullBound::EXACT);
    table->store(THIRD, 3, 0, 0, 1, FullBound::EXACT);
    EXPECT_FALSE(holds(FIRST));
    EXPECT_TRUE(holds(SECOND));
    EXPECT_TRUE(holds(THIRD));
}

TEST_F(FullTableTest, SizesOutOfRangeAreRefusedAndTheTableStays) {
    table->store(FIRST, 1, 0, 0, 6, FullBound::EXACT);
    const int64_t entries = table->entries();
    for (const int64_t mb : {int64_t{0}, int64_t{-1}, FullTable::MAX_MB + 1}) {
        EXPECT_FALSE(table->resize(mb)) << mb;
        EXPECT_EQ(table->entries(), entries);
        EXPECT_EQ(table->megabytes(), 1);
    }
    EXPECT_TRUE(holds(FIRST));
    ASSERT_TRUE(table->resize(2));
    EXPECT_EQ(table->megabytes(), 2);
    EXPECT_GT(table->entries(), entries);
    EXPECT_FALSE(holds(FIRST));
}

}  // namespace
