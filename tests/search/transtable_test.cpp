// The transposition table: empty slots, the bound encoding, and the depth,
// key and side tests of a probe.
#include "search/search_fixture.h"

namespace {

using TransTableTest = SearchTest;

// The probes go far below zero because an entry answers requests shallower than itself, so a
// cleared slot has to miss even at depth -99, for both sides.
TEST_F(TransTableTest, NothingHitsAfterClearing) {
    setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    storeTransTable(WHITE, 3, 10, 0, 100);
    clearTransTable();
    for (int32_t depth : {5, 0, -1, -60, -99}) {
        EXPECT_EQ(nullptr, probeTransTable(WHITE, depth)) << depth;
        EXPECT_EQ(nullptr, probeTransTable(BLACK, depth)) << depth;
    }
    EXPECT_EQ(0, hitCount);
}

// A score inside the window is stored as it is with bound 0. A score at or below alpha gets bound
// 1 and is raised by one (0 in the window 0 to 100 becomes 1); a score at or above beta gets bound
// 2 and is lowered by one (100 becomes 99).
TEST_F(TransTableTest, StoreEncodesTheBoundOnePointLooser) {
    setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    struct Case {
        int32_t moveScore, alpha, beta;
        int32_t bound, stored;
    } cases[] = {
        {50, 0, 100, 0, 50},       {0, 0, 100, 1, 1},         {-30, 0, 100, 1, -29},
        {100, 0, 100, 2, 99},      {10000, 0, 10000, 2, 9999}, {-10000, -10000, 0, 1, -9999},
        {10000, 9000, 9500, 2, 9999},
    };
    // Each case makes one store and one probe that hits, so this one count checks addCount in the
    // loop and hitCount after it.
    int32_t adds = 0;
    for (const Case& c : cases) {
        storeTransTable(BLACK, 2, c.moveScore, c.alpha, c.beta);
        EXPECT_EQ(++adds, addCount);
        const TransEntry* e = probeTransTable(BLACK, 2);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(c.bound, e->bound) << c.moveScore;
        EXPECT_EQ(c.stored, e->score) << c.moveScore;
        EXPECT_EQ(pos.state.boardHash, e->key);
        EXPECT_EQ(c.bound, decodeTransSlot(transSlot(pos.state.transKey)).bound);
    }
    EXPECT_EQ(adds, hitCount);
}

TEST_F(TransTableTest, ProbeNeedsDepthKeyAndSide) {
    setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    storeTransTable(WHITE, 3, 10, 0, 100);
    for (int32_t depth : {3, 2, 1, 0, -7}) EXPECT_NE(nullptr, probeTransTable(WHITE, depth)) << depth;
    EXPECT_EQ(5, hitCount);
    EXPECT_EQ(nullptr, probeTransTable(WHITE, 4));
    EXPECT_EQ(nullptr, probeTransTable(BLACK, 3));
    // Another position in the same slot evicts the first and never reads it.
    const int32_t hash = pos.state.boardHash;
    // Only the hash changes; transKey still picks the same slot, so the miss must come from
    // comparing the key. The modulus keeps the altered hash in range.
    pos.state.boardHash = (hash + 1) % KEY_MODULUS;
    EXPECT_EQ(nullptr, probeTransTable(WHITE, 0));
    // Depth 1 replaces the depth 3 entry, so the first position misses once its hash is back.
    storeTransTable(WHITE, 1, -40, 0, 100);
    pos.state.boardHash = hash;
    EXPECT_EQ(nullptr, probeTransTable(WHITE, 0));
    EXPECT_EQ(5, hitCount);
}

}  // namespace
