// The full evaluation's score of small positions, pinned. The scores come
// from the weights as they stand; a deliberate change of a weight changes
// them, and the new values are read from this test's failure. Terms that
// cancel between like armies (the pivot of each kind's mobility, the
// tempo) show only where one side has a man the other lacks, so most
// positions here are lopsided on purpose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "eval/fulldefaults.h"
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
        {"4k3/pppp4/8/8/3N4/8/PPPP4/4K3 w - - 0 1", 347},
        {"4k3/pppp4/8/8/3N4/8/PPPP4/4K3 b - - 0 1", -335},
        {"4k3/pppp4/8/8/3B4/8/PPPP4/4K3 w - - 0 1", 378},
        {"4k3/pppp4/8/8/3R4/8/PPPP4/4K3 w - - 0 1", 569},
        {"4k3/pppp4/8/8/3Q4/8/PPPP4/4K3 w - - 0 1", 1089},
        {"4k3/pppp4/8/8/8/8/PPPP4/N3K3 w - - 0 1", 267},
        {"4k3/pppp4/8/8/8/8/PPPP4/B3K3 w - - 0 1", 290},
        {"4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1", 536},
        {"4k3/pppp4/8/8/8/8/PPPP4/Q3K3 w - - 0 1", 989},
        // A rook behind a pawn gap on the half-open file.
        {"4k3/8/8/8/8/8/P1PP4/R3K3 w - - 0 1", 917},
        // A middle game with every term in play.
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 31},
        // Two attackers next to the king.
        {"6k1/5ppp/8/6N1/8/8/1Q6/6K1 w - - 0 1", 994},
        // The bare king driven to the edge, and a lone knight scaled down.
        {"8/8/2k5/8/8/8/8/3QK3 w - - 0 1", 1037},
        {"8/8/2k5/8/8/8/8/3NK3 w - - 0 1", 43},
        // Passed pawns with the kings near and far.
        {"8/3k4/8/3P4/8/8/8/4K3 w - - 0 1", 77},
        {"8/8/8/2k5/8/3K4/1P6/8 b - - 0 1", -88},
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

namespace {

// The threat, king-safety, outpost, bishop and pawn terms, each on
// its own: set to 240 instead of 0, a term moves the score by 240 a time it
// applies (White's times less Black's, from the mover's side), tapered by
// the phase where it is a middle-game or an end-game term alone. Each pair
// of boards differs in the one fact the term reads.
TEST_F(FullEvalTest, EachTermCountsWhereItApplies) {
    using Set = void (*)(FullWeights&, int32_t);
    const Set threatByPawn = [](FullWeights& w, int32_t v) { w.threatByPawn = {v, v}; };
    const Set threatByMinor = [](FullWeights& w, int32_t v) { w.threatByMinor = {v, v}; };
    const Set threatByRook = [](FullWeights& w, int32_t v) { w.threatByRook = {v, v}; };
    const Set hanging = [](FullWeights& w, int32_t v) { w.hanging = {v, v}; };
    const Set knightOutpost = [](FullWeights& w, int32_t v) { w.knightOutpost = {v, v}; };
    const Set bishopOutpost = [](FullWeights& w, int32_t v) { w.bishopOutpost = {v, v}; };
    const Set rookBehindPasser = [](FullWeights& w, int32_t v) { w.rookBehindPasser = {v, v}; };
    const Set oneAttacker = [](FullWeights& w, int32_t v) { w.kingAttackers[1] = v; };
    const Set twoAttackers = [](FullWeights& w, int32_t v) { w.kingAttackers[2] = v; };
    const Set knightCheck = [](FullWeights& w, int32_t v) { w.safeCheck[KNIGHT] = v; };
    const Set queenCheck = [](FullWeights& w, int32_t v) { w.safeCheck[QUEEN] = v; };
    const Set stormThird = [](FullWeights& w, int32_t v) { w.pawnStorm[0] = v; };
    const Set stormFourth = [](FullWeights& w, int32_t v) { w.pawnStorm[1] = v; };
    const Set kingFileHalfOpen = [](FullWeights& w, int32_t v) { w.kingFileHalfOpen = v; };
    const Set kingFileOpen = [](FullWeights& w, int32_t v) { w.kingFileOpen = v; };
    const Set bishopPawns = [](FullWeights& w, int32_t v) { w.bishopPawnsOnColour = {v, v}; };
    const Set unstoppable = [](FullWeights& w, int32_t v) { w.unstoppablePasser = v; };
    const Set connectedSecond = [](FullWeights& w, int32_t v) { w.connectedPawn[1] = {v, v}; };
    const Set connectedThird = [](FullWeights& w, int32_t v) { w.connectedPawn[2] = {v, v}; };
    const Set weakKingSquare = [](FullWeights& w, int32_t v) { w.kingWeakSquare = v; };
    enum Half { BOTH, MG, EG };
    const struct {
        const char* fen;
        Set set;
        Half half;
        int32_t count;
    } cases[] = {
        // A pawn attacks a knight; the same for the side not to move.
        {"4k3/p7/8/3n4/4P3/8/P7/4K3 w - - 0 1", threatByPawn, BOTH, 1},
        {"4k3/p7/8/3n4/4P3/8/P7/4K3 b - - 0 1", threatByPawn, BOTH, -1},
        // A knight attacks a rook, a bishop a queen (which attacks it back:
        // a queen is no minor piece); a rook and a queen face each other.
        {"4k3/p7/8/8/3r4/8/P3N3/4K3 w - - 0 1", threatByMinor, BOTH, 1},
        {"4k3/p7/8/4q3/8/8/PB6/7K w - - 0 1", threatByMinor, BOTH, 1},
        {"3qk3/p7/8/8/8/8/P7/3RK3 w - - 0 1", threatByRook, BOTH, 1},
        // A knight attacked by a rook: hanging, then defended by a pawn.
        {"4k3/7p/8/8/n7/8/7P/R3K3 w - - 0 1", hanging, BOTH, 1},
        {"4k3/7p/8/1p6/n7/8/7P/R3K3 w - - 0 1", hanging, BOTH, 0},
        // A knight on d5 held by a pawn; a black pawn on e7 can come to
        // attack it; on the third rank it is no outpost.
        {"4k3/p6p/8/3N4/2P5/8/7P/4K3 w - - 0 1", knightOutpost, BOTH, 1},
        {"4k3/p3p2p/8/3N4/2P5/8/7P/4K3 w - - 0 1", knightOutpost, BOTH, 0},
        {"4k3/p6p/8/8/8/3N4/2P4P/4K3 w - - 0 1", knightOutpost, BOTH, 0},
        {"4k3/p6p/8/3B4/2P5/8/7P/4K3 w - - 0 1", bishopOutpost, BOTH, 1},
        {"4k3/p6p/8/3B4/2P5/8/7P/4K3 w - - 0 1", knightOutpost, BOTH, 0},
        // A rook behind its passed pawn, then in front of it.
        {"4k3/7p/8/P7/8/8/7P/R3K3 w - - 0 1", rookBehindPasser, BOTH, 1},
        {"4k3/R6p/8/P7/8/8/7P/4K3 w - - 0 1", rookBehindPasser, BOTH, 0},
        {"r3k3/7p/8/8/p7/8/7P/4K3 b - - 0 1", rookBehindPasser, BOTH, 1},
        // A knight attacks f7 beside the king; a bishop joins it on h7.
        {"6k1/5ppp/8/4N3/8/8/5PPP/6K1 w - - 0 1", oneAttacker, MG, 1},
        {"6k1/5ppp/8/4N3/8/8/5PPP/1B4K1 w - - 0 1", twoAttackers, MG, 1},
        {"6k1/5ppp/8/4N3/8/8/5PPP/1B4K1 w - - 0 1", oneAttacker, MG, 0},
        // A knight's check from e7 is safe, from f6 (the g7 pawn's) not;
        // with a rook on e8 neither is. The queen's from d8 is safe until a
        // rook guards the back rank.
        {"6k1/5ppp/8/3N4/8/8/5PPP/6K1 w - - 0 1", knightCheck, MG, 1},
        {"4r1k1/5ppp/8/3N4/8/8/5PPP/6K1 w - - 0 1", knightCheck, MG, 0},
        {"6k1/5ppp/8/8/8/8/3Q1PPP/6K1 w - - 0 1", queenCheck, MG, 1},
        {"r5k1/5ppp/8/8/8/8/3Q1PPP/6K1 w - - 0 1", queenCheck, MG, 0},
        // A black pawn on g3 and on g4 against the king on g1; none in
        // front of a king off its first two ranks.
        {"6k1/5ppp/8/8/8/6p1/5P1P/6K1 w - - 0 1", stormThird, MG, 1},
        {"6k1/5ppp/8/8/8/6p1/5P1P/6K1 w - - 0 1", stormFourth, MG, 0},
        {"6k1/5ppp/8/8/6p1/8/5P1P/6K1 w - - 0 1", stormFourth, MG, 1},
        {"6k1/5ppp/8/8/6p1/7K/5P1P/8 w - - 0 1", stormFourth, MG, 0},
        {"6k1/5p1p/8/8/8/6P1/6K1/8 b - - 0 1", stormThird, MG, 1},
        // Black's king on the g-file without a g-pawn: half open while
        // White has one, open when neither has.
        {"6k1/5p1p/8/8/8/8/5PPP/6K1 w - - 0 1", kingFileHalfOpen, MG, -1},
        {"6k1/5p1p/8/8/8/8/5PPP/6K1 w - - 0 1", kingFileOpen, MG, 0},
        {"6k1/5p1p/8/8/8/8/5P1P/6K1 w - - 0 1", kingFileOpen, MG, 0},
        {"6k1/5p1p/8/8/8/8/5P1P/1K6 w - - 0 1", kingFileOpen, MG, -1},
        // A dark-squared bishop with its pawns on light squares, then on
        // dark ones; a black light-squared one with one pawn on its colour.
        {"4k3/8/8/8/8/8/P1P5/2B1K3 w - - 0 1", bishopPawns, BOTH, 0},
        {"4k3/8/8/8/8/8/1P1P4/2B1K3 w - - 0 1", bishopPawns, BOTH, 2},
        {"2b1k3/1pp5/8/8/8/8/8/4K3 w - - 0 1", bishopPawns, BOTH, -1},
        // The pawn on a5 outruns the king on e8 with White to move, not
        // with Black to move; nor with a black knight on the board. From
        // a2 it steps two at once: the king on g6 is too far, on f6 not;
        // a man in its path stops it. Black's pawn on a4 to move.
        {"4k3/8/8/P7/8/8/8/4K3 w - - 0 1", unstoppable, EG, 1},
        {"4k3/8/8/P7/8/8/8/4K3 b - - 0 1", unstoppable, EG, 0},
        {"4kn2/8/8/P7/8/8/8/4K3 w - - 0 1", unstoppable, EG, 0},
        {"8/8/6k1/8/8/8/P7/4K3 w - - 0 1", unstoppable, EG, 1},
        {"8/8/5k2/8/8/8/P7/4K3 w - - 0 1", unstoppable, EG, 0},
        {"8/8/K5k1/8/8/8/P7/8 w - - 0 1", unstoppable, EG, 0},
        {"4k3/8/8/8/p7/8/8/4K3 b - - 0 1", unstoppable, EG, 1},
        // Pawns side by side; a pawn defended by another, which is not
        // connected itself; pawns a file apart; Black's pair.
        {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", connectedSecond, BOTH, 2},
        {"4k3/8/8/8/8/1P6/P7/4K3 w - - 0 1", connectedThird, BOTH, 1},
        {"4k3/8/8/8/8/1P6/P7/4K3 w - - 0 1", connectedSecond, BOTH, 0},
        {"4k3/8/8/8/8/8/P1P5/4K3 w - - 0 1", connectedSecond, BOTH, 0},
        {"4k3/pp6/8/8/8/8/8/4K3 w - - 0 1", connectedSecond, BOTH, -2},
        // A black rook on the second rank attacks three squares next to
        // White's king; a knight on e3 defends g2 of them.
        {"6k1/7p/8/8/8/8/r7/6K1 w - - 0 1", weakKingSquare, MG, 3},
        {"6k1/7p/8/8/8/4N3/r7/6K1 w - - 0 1", weakKingSquare, MG, 2},
    };
    for (const auto& c : cases) {
        const int32_t side = setUp(c.fen);
        FullWeights off = defaultFullWeights, on = defaultFullWeights;
        c.set(off, 0);
        c.set(on, 240);
        const int32_t moved = fullEvaluate(pos, side, prepareWeights(on)) - fullEvaluate(pos, side, prepareWeights(off));
        const int32_t phase = fullGamePhase(pos);
        const int32_t each = c.half == MG ? 10 * phase : c.half == EG ? 10 * (FULL_PHASE - phase) : 240;
        // Within one point: the taper rounds the whole score.
        EXPECT_NEAR(moved, c.count * each, 1) << c.fen;
    }
}

}  // namespace

namespace {

// End games the side ahead seldom wins keep the share of its end-game score
// their scale gives: at 0 the lead shrinks to its middle-game part, at 64
// it stays whole. Boards beside them that miss one of the rule's facts are
// not scaled.
TEST_F(FullEvalTest, DrawishEndGamesScaleTheLeadDown) {
    using Set = void (*)(FullWeights&, int32_t);
    const Set bishops = [](FullWeights& w, int32_t v) { w.scaleOppositeBishops = v; };
    const Set bishopsAndPieces = [](FullWeights& w, int32_t v) { w.scaleOppositeBishopsPieces = v; };
    const Set rooks = [](FullWeights& w, int32_t v) { w.scaleRookEnding = v; };
    const struct {
        const char* fen;
        Set set;
        bool scaled;
    } cases[] = {
        // Bishops of opposite colours; of the same colour.
        {"4k3/8/4b3/8/PP6/8/8/2B1K3 w - - 0 1", bishops, true},
        {"4k3/8/4b3/8/PP6/8/8/2B1K3 b - - 0 1", bishops, true},
        {"4k3/8/3b4/8/PP6/8/8/2B1K3 w - - 0 1", bishops, false},
        // With a rook each; with a rook for White alone.
        {"r3k3/8/4b3/8/PP6/8/8/2B1K2R w - - 0 1", bishopsAndPieces, true},
        {"r3k3/8/4b3/8/PP6/8/8/2B1K2R w - - 0 1", bishops, false},
        {"4k3/8/4b3/8/PP6/8/8/2B1K2R w - - 0 1", bishopsAndPieces, false},
        // Black ahead, its bishop on light squares against a dark one.
        {"2b1k3/8/8/pp6/8/8/8/4K1B1 w - - 0 1", bishops, true},
        // A rook each, a pawn ahead, all pawns on the queen's wing; pawns
        // on both wings; two pawns ahead.
        {"4k3/p6r/8/8/8/8/1PP5/4K2R w - - 0 1", rooks, true},
        {"4k3/p5rp/8/8/8/8/1PP4P/4K2R w - - 0 1", rooks, false},
        {"4k3/7r/8/8/8/8/1PP5/4K2R w - - 0 1", rooks, false},
        {"4k2r/p7/8/8/8/8/1PP5/2R1K3 w - - 0 1", bishops, false},
    };
    for (const auto& c : cases) {
        const int32_t side = setUp(c.fen);
        FullWeights none = defaultFullWeights, whole = defaultFullWeights;
        c.set(none, 0);
        c.set(whole, 64);
        const int32_t tempo = defaultFullWeights.tempo;
        const int32_t shrunk = fullEvaluate(pos, side, prepareWeights(none)) - tempo;
        const int32_t kept = fullEvaluate(pos, side, prepareWeights(whole)) - tempo;
        if (c.scaled) {
            EXPECT_LT(std::abs(shrunk), std::abs(kept)) << c.fen;
        } else {
            EXPECT_EQ(shrunk, kept) << c.fen;
        }
    }
}

}  // namespace
