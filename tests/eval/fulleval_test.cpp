// The full evaluation's score of small positions, pinned. The scores come
// from the weights as they stand; a deliberate change of a weight changes
// them, and the new values are read from this test's failure. Terms that
// cancel between like armies (the pivot of each kind's mobility, the
// tempo) show only where one side has a man the other lacks, so most
// positions here are lopsided on purpose.
#include <gtest/gtest.h>

#include <memory>

#include "eval/fulleval.h"
#include "position/position_fixture.h"

namespace {

using FullEvalTest = PositionTest;

TEST_F(FullEvalTest, ScoresOfSmallPositions) {
    const struct {
        const char* fen;
        int32_t score;  // for the side to move
    } cases[] = {
        // Level: the tempo alone.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6},
        // One man more, of each kind, in the centre and in the corner: the
        // same from the other side less the tempo twice.
        {"4k3/pppp4/8/8/3N4/8/PPPP4/4K3 w - - 0 1", 356},
        {"4k3/pppp4/8/8/3N4/8/PPPP4/4K3 b - - 0 1", -344},
        {"4k3/pppp4/8/8/3B4/8/PPPP4/4K3 w - - 0 1", 378},
        {"4k3/pppp4/8/8/3R4/8/PPPP4/4K3 w - - 0 1", 559},
        {"4k3/pppp4/8/8/3Q4/8/PPPP4/4K3 w - - 0 1", 1005},
        {"4k3/pppp4/8/8/8/8/PPPP4/N3K3 w - - 0 1", 280},
        {"4k3/pppp4/8/8/8/8/PPPP4/B3K3 w - - 0 1", 259},
        {"4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1", 516},
        {"4k3/pppp4/8/8/8/8/PPPP4/Q3K3 w - - 0 1", 969},
        // A rook behind a pawn gap on the half-open file.
        {"4k3/8/8/8/8/8/P1PP4/R3K3 w - - 0 1", 911},
        // A middle game with every term in play.
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 109},
        // Two attackers next to the king.
        {"6k1/5ppp/8/6N1/8/8/1Q6/6K1 w - - 0 1", 935},
        // The bare king driven to the edge, and a lone knight scaled down.
        {"8/8/2k5/8/8/8/8/3QK3 w - - 0 1", 1000},
        {"8/8/2k5/8/8/8/8/3NK3 w - - 0 1", 43},
        // Passed pawns with the kings near and far.
        {"8/3k4/8/3P4/8/8/8/4K3 w - - 0 1", 69},
        {"8/8/8/2k5/8/3K4/1P6/8 b - - 0 1", -94},
    };
    for (const auto& c : cases) {
        const int32_t side = setUp(c.fen);
        EXPECT_EQ(fullEvaluate(pos, side), c.score) << c.fen;
    }
}

}  // namespace

namespace {

// The pawn cache: the same pawns are scored from the cache (a changed entry
// shows), while other pawns of either side, however like, are scored afresh.
TEST_F(FullEvalTest, ThePawnCacheServesOnlyTheSamePawns) {
    const auto cache = std::make_unique<PawnCache>();
    const char* const fen = "4k3/pp3p2/8/2p5/8/1P6/P3PP2/4K3 w - - 0 1";
    const int32_t side = setUp(fen);
    const int32_t fresh = fullEvaluate(pos, side);
    EXPECT_EQ(fullEvaluate(pos, side, cache.get()), fresh);
    PawnCacheEntry* kept = nullptr;
    for (PawnCacheEntry& e : cache->entries)
        if (e.pawns[0] != 0 || e.pawns[1] != 0) kept = &e;
    ASSERT_NE(kept, nullptr);
    // The entry is read again for these pawns: a middle-game and end-game
    // point more in it is a point more in the score.
    kept->score.mg += 24;
    kept->score.eg += 24;
    EXPECT_EQ(fullEvaluate(pos, side, cache.get()), fresh + 24);
    kept->score.mg -= 24;
    kept->score.eg -= 24;
    // Another placement whose pawns land in the same entry is not served
    // from it: the entry is made for Black's pawns or White's alone.
    const PawnCacheEntry forged = *kept;
    for (const char* other : {"4k3/pp3p2/8/8/2p5/1P6/P3PP2/4K3 w - - 0 1", "4k3/pp3p2/8/2p5/1P6/8/P3PP2/4K3 w - - 0 1"}) {
        SCOPED_TRACE(other);
        const int32_t s = setUp(other);
        const int32_t expected = fullEvaluate(pos, s);
        for (PawnCacheEntry& e : cache->entries) {
            e = forged;
            e.score.mg += 500;
            e.score.eg += 500;
        }
        EXPECT_EQ(fullEvaluate(pos, s, cache.get()), expected);
    }
}

}  // namespace
