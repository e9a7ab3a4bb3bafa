// The table's size and its lock-free slots: sizes in range are made and
// searched soundly, a size the machine cannot give keeps the old table, the
// default size is the table of today with its signature, and a slot whose
// words come from different stores is never taken for an entry.
#include <fstream>
#include <initializer_list>
#include <string>

#include "../../bench/bench.h"
#include "search/search_fixture.h"

namespace {

const char* const mateInThree = "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1";

class TableSizeTest : public SearchTest {
protected:
    void TearDown() override {
        EXPECT_TRUE(resizeTransTable(TRANS_DEFAULT_MB));
        EXPECT_TRUE(setThreadCount(1));
        SearchTest::TearDown();
    }
};

TEST_F(TableSizeTest, SizesInRangeSearchSoundlyAndTheDefaultIsTodaysTable) {
    EXPECT_EQ(TRANS_DEFAULT_MB, transTableMegabytes());
    EXPECT_EQ(TRANS_TABLE_SIZE, transEntries());
    struct Case {
        int64_t megabytes, entries;
    } cases[] = {{1, 83333}, {256, 21333333}, {TRANS_DEFAULT_MB, 2000000}, {25, 2083333}};
    for (const Case& c : cases) {
        for (int32_t threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << c.megabytes << " MB, " << threads << " threads");
            ASSERT_TRUE(resizeTransTable(c.megabytes));
            ASSERT_TRUE(setThreadCount(threads));
            EXPECT_EQ(c.megabytes, transTableMegabytes());
            EXPECT_EQ(c.entries, transEntries());
            clearForNewGame();
            const int32_t side = setUpFen(mateInThree);
            prepareEvalTables(side);
            play.maxDepth = 6;
            rootSearch(side);
            // On several threads a table bound taken on the way may cost
            // the mate score a point or a few.
            if (threads == 1) EXPECT_EQ(MATE_SCORE, thinking.currentMove.score);
            else EXPECT_GE(thinking.currentMove.score, MATE_SCORE - 100);
            EXPECT_EQ("f8c5", moveText(thinking.currentMove));
            EXPECT_TRUE(isLegalMove(pos, side, thinking.currentMove));
        }
    }
    ASSERT_TRUE(setThreadCount(1));
    ASSERT_TRUE(resizeTransTable(TRANS_DEFAULT_MB));
    EXPECT_EQ(TRANS_TABLE_SIZE, transEntries());
    int64_t total = 0;
    for (int32_t i = 0; i < benchPositionCount; ++i) total += runBenchPosition(*engine, *root, i, 3).nodes;
    EXPECT_EQ(28546, total);
}

// Whether the machine could give a terabyte after all: a test that
// expects the allocation to fail says nothing there.
bool terabyteMightBeGiven() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;  // the sanitizers' allocators stop the program instead of failing the allocation
#else
    std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
    int mode = 0;
    if (!(overcommit >> mode) || mode == 1) return true;
    std::ifstream meminfo("/proc/meminfo");
    int64_t totalKb = 0;
    for (std::string name; meminfo >> name;) {
        int64_t kb = 0;
        std::string unit;
        meminfo >> kb >> unit;
        if (name == "MemTotal:" || name == "SwapTotal:") totalKb += kb;
    }
    return totalKb == 0 || totalKb >= INT64_C(1000000000);
#endif
}

TEST_F(TableSizeTest, RefusedSizesKeepTheOldTable) {
    ASSERT_TRUE(resizeTransTable(1));
    setUpFen(mateInThree);
    storeTransTable(BLACK, 3, 10, 0, 100);
    ASSERT_NE(nullptr, probeTransTable(BLACK, 3));
    for (int64_t megabytes : {INT64_C(0), INT64_C(-1), TRANS_MAX_MB + 1, INT64_MAX}) {
        EXPECT_FALSE(resizeTransTable(megabytes)) << megabytes;
    }
    if (!terabyteMightBeGiven()) {
        EXPECT_FALSE(resizeTransTable(TRANS_MAX_MB));
    }
    EXPECT_EQ(1, transTableMegabytes());
    const TransEntry* kept = probeTransTable(BLACK, 3);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(10, kept->score);
    // The same size again keeps the contents too.
    EXPECT_TRUE(resizeTransTable(1));
    EXPECT_NE(nullptr, probeTransTable(BLACK, 3));
}

// Two positions that share a slot of a table of another size than the
// default are told apart by the key the slot keeps.
TEST_F(TableSizeTest, PositionsSharingASlotAreToldApart) {
    for (int64_t megabytes : {INT64_C(1), INT64_C(256)}) {
        ASSERT_TRUE(resizeTransTable(megabytes));
        setUpFen(mateInThree);
        const PositionState root = pos.state;
        storeTransTable(BLACK, 3, 10, 0, 100);
        ASSERT_NE(nullptr, probeTransTable(BLACK, 3));
        // Keys that reach the same slot: both keys as one number, moved by
        // the table's size.
        const uint64_t both = static_cast<uint64_t>(root.boardHash) * KEY_MODULUS + root.transKey;
        for (uint64_t other : {both + static_cast<uint64_t>(transEntries()), both - static_cast<uint64_t>(transEntries())}) {
            pos.state.transKey = static_cast<int32_t>(other % KEY_MODULUS);
            pos.state.boardHash = static_cast<int32_t>(other / KEY_MODULUS);
            ASSERT_EQ(transSlotIndex(root.transKey, root.boardHash), transSlotIndex(pos.state.transKey, pos.state.boardHash));
            EXPECT_EQ(nullptr, probeTransTable(BLACK, 0)) << megabytes;
        }
        pos.state = root;
        EXPECT_NE(nullptr, probeTransTable(BLACK, 3));
    }
}

// On several threads the default table is indexed by both keys, and a
// change of the thread count empties it: an entry placed under one index
// must not be read under the other. Two positions of one slot under the
// index of several threads are told apart by their boardHash.
TEST_F(TableSizeTest, TheThreadCountChangesTheIndexAndEmptiesTheTable) {
    setUpFen(mateInThree);
    const PositionState root = pos.state;
    storeTransTable(BLACK, 3, 10, 0, 100);
    ASSERT_NE(nullptr, probeTransTable(BLACK, 3));
    ASSERT_TRUE(setThreadCount(2));
    EXPECT_EQ(nullptr, probeTransTable(BLACK, 0));
    storeTransTable(BLACK, 3, 10, 0, 100);
    ASSERT_NE(nullptr, probeTransTable(BLACK, 3));
    int32_t sharing = 0;
    for (int32_t shift = 1; shift <= 64; ++shift) {
        pos.state.boardHash = (root.boardHash + shift) % KEY_MODULUS;
        // The transKey that brings this boardHash to the root's slot.
        pos.state.transKey = static_cast<int32_t>(
            (transSlotIndex(root.transKey, root.boardHash) - transSlotIndex(0, pos.state.boardHash) + KEY_MODULUS) %
            KEY_MODULUS);
        if (transSlotIndex(pos.state.transKey, pos.state.boardHash) != transSlotIndex(root.transKey, root.boardHash)) continue;
        ++sharing;
        EXPECT_EQ(nullptr, probeTransTable(BLACK, 0)) << shift;
    }
    EXPECT_EQ(64, sharing);
    // Back on one thread the table is empty again and the slot is the
    // transKey alone, whatever the boardHash.
    pos.state = root;
    ASSERT_TRUE(setThreadCount(1));
    EXPECT_EQ(nullptr, probeTransTable(BLACK, 0));
    storeTransTable(BLACK, 3, 10, 0, 100);
    EXPECT_NE(nullptr, probeTransTable(BLACK, 3));
    EXPECT_EQ(root.transKey, transSlotIndex(root.transKey, root.boardHash + 1));
}

// Two threads storing into one slot at once may leave any mixture of their
// words: no mixture of two different entries passes the check.
TEST_F(TableSizeTest, TornSlotIsNeverTaken) {
    for (int64_t megabytes : {TRANS_DEFAULT_MB, INT64_C(1)}) {
        ASSERT_TRUE(resizeTransTable(megabytes));
        setUpFen(mateInThree);
        TransSlot& slot = transSlot(transSlotIndex(pos.state.transKey, pos.state.boardHash));
        storeTransTable(WHITE, 3, 10, 0, 100);
        const TransSlot a = slot;
        storeTransTable(WHITE, 5, -40, 0, 100);
        const TransSlot b = slot;
        for (int mask = 1; mask < 7; ++mask) {
            slot.check = (mask & 1 ? b : a).check;
            slot.score = (mask & 2 ? b : a).score;
            slot.meta = (mask & 4 ? b : a).meta;
            EXPECT_EQ(nullptr, probeTransTable(WHITE, 0)) << "mask " << mask;
        }
        // One word changed on its own, in any bit.
        for (int word = 0; word < 3; ++word) {
            for (int bit : {0, 7, 16, 24, 31}) {
                slot = a;
                uint32_t* words[3] = {&slot.check, &slot.score, &slot.meta};
                *words[word] ^= 1u << bit;
                EXPECT_EQ(nullptr, probeTransTable(WHITE, -7)) << "word " << word << " bit " << bit;
            }
        }
        slot = a;
        const TransEntry* whole = probeTransTable(WHITE, 3);
        ASSERT_NE(nullptr, whole);
        EXPECT_EQ(10, whole->score);
        EXPECT_EQ(0, whole->bound);
    }
}

}  // namespace
