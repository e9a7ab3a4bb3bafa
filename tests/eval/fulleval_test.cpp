// The full evaluation's score of small positions, pinned. The scores come
// from the weights as they stand; a deliberate change of a weight changes
// them, and the new values are read from this test's failure. Terms that
// cancel between like armies (the pivot of each kind's mobility, the
// tempo) show only where one side has a man the other lacks, so most
// positions here are lopsided on purpose.
#include <gtest/gtest.h>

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
        {"4k3/pppp4/8/8/3N4/8/PPPP4/4K3 w - - 0 1", 329},
        {"4k3/pppp4/8/8/3N4/8/PPPP4/4K3 b - - 0 1", -317},
        {"4k3/pppp4/8/8/3B4/8/PPPP4/4K3 w - - 0 1", 375},
        {"4k3/pppp4/8/8/3R4/8/PPPP4/4K3 w - - 0 1", 581},
        {"4k3/pppp4/8/8/3Q4/8/PPPP4/4K3 w - - 0 1", 1114},
        {"4k3/pppp4/8/8/8/8/PPPP4/N3K3 w - - 0 1", 229},
        {"4k3/pppp4/8/8/8/8/PPPP4/B3K3 w - - 0 1", 260},
        {"4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1", 550},
        {"4k3/pppp4/8/8/8/8/PPPP4/Q3K3 w - - 0 1", 938},
        // A rook behind a pawn gap on the half-open file.
        {"4k3/8/8/8/8/8/P1PP4/R3K3 w - - 0 1", 940},
        // A middle game with every term in play.
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", -1},
        // Two attackers next to the king.
        {"6k1/5ppp/8/6N1/8/8/1Q6/6K1 w - - 0 1", 894},
        // The bare king driven to the edge, and a lone knight scaled down.
        {"8/8/2k5/8/8/8/8/3QK3 w - - 0 1", 1055},
        {"8/8/2k5/8/8/8/8/3NK3 w - - 0 1", 44},
        // Passed pawns with the kings near and far.
        {"8/3k4/8/3P4/8/8/8/4K3 w - - 0 1", 59},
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

namespace {

using Set = void (*)(FullWeights&, int32_t);

// The score of the position set up, from `side`'s view, with the engine's
// weights but for one that `set` makes v.
int32_t scoreWith(const Position& pos, int32_t side, Set set, int32_t v) {
    FullWeights w = defaultFullWeights;
    set(w, v);
    return fullEvaluate(pos, side, prepareWeights(w));
}

// The threat, king-safety, outpost and passed-pawn terms and the corrections
// by square and by mobility, each on its own:
// set to 240 instead of 0, a term moves the score by 240 a time it applies
// (White's times less Black's, from the mover's side), tapered by the phase
// where it is a middle-game term alone. Each pair of boards differs in the
// one fact the term reads.
TEST_F(FullEvalTest, EachTermCountsWhereItApplies) {
    const Set threatByPawn = [](FullWeights& w, int32_t v) { w.threatByPawn = {v, v}; };
    const Set threatByMinor = [](FullWeights& w, int32_t v) { w.threatByMinor = {v, v}; };
    const Set threatByRook = [](FullWeights& w, int32_t v) { w.threatByRook = {v, v}; };
    const Set hanging = [](FullWeights& w, int32_t v) { w.hanging = {v, v}; };
    const Set threatByPush = [](FullWeights& w, int32_t v) { w.threatByPush = {v, v}; };
    const Set knightOutpost = [](FullWeights& w, int32_t v) { w.knightOutpost = {v, v}; };
    const Set bishopOutpost = [](FullWeights& w, int32_t v) { w.bishopOutpost = {v, v}; };
    const Set rookBehindPasser = [](FullWeights& w, int32_t v) { w.rookBehindPasser = {v, v}; };
    const Set oneAttacker = [](FullWeights& w, int32_t v) { w.kingAttackers[1] = v; };
    const Set twoAttackers = [](FullWeights& w, int32_t v) { w.kingAttackers[2] = v; };
    const Set knightCheck = [](FullWeights& w, int32_t v) { w.safeCheck[KNIGHT] = v; };
    const Set queenCheck = [](FullWeights& w, int32_t v) { w.safeCheck[QUEEN] = v; };
    const Set stormThirdRank = [](FullWeights& w, int32_t v) { w.pawnStorm[2] = v; };
    const Set connectedFourthRank = [](FullWeights& w, int32_t v) { w.connectedPawn[3] = {v, v}; };
    const Set bishopPawns = [](FullWeights& w, int32_t v) { w.bishopPawns = {v, v}; };
    const Set minorBehindPawn = [](FullWeights& w, int32_t v) { w.minorBehindPawn = {v, v}; };
    // The corrections by square: a knight on the third rank, one file in
    // from the edge; a pawn on the fifth rank, two in; a knight reaching
    // two squares, a bishop seven.
    const Set knightThirdRankB = [](FullWeights& w, int32_t v) { w.pieceSquare[4 * 2 + 1] = {v, v}; };
    const Set pawnFifthRankC = [](FullWeights& w, int32_t v) { w.pawnSquare[4 * 3 + 2] = {v, v}; };
    const Set knightReachingTwo = [](FullWeights& w, int32_t v) { w.mobilityCount[mobilityStart[KNIGHT] + 2] = {v, v}; };
    const Set bishopReachingSeven = [](FullWeights& w, int32_t v) { w.mobilityCount[mobilityStart[BISHOP] + 7] = {v, v}; };
    const struct {
        const char* fen;
        Set set;
        bool middleGameOnly;
        int32_t count;
    } cases[] = {
        // A pawn attacks a knight; the same for the side not to move.
        {"4k3/p7/8/3n4/4P3/8/P7/4K3 w - - 0 1", threatByPawn, false, 1},
        {"4k3/p7/8/3n4/4P3/8/P7/4K3 b - - 0 1", threatByPawn, false, -1},
        // A knight attacks a rook, a bishop a queen (which attacks it back:
        // a queen is no minor piece); a rook and a queen face each other.
        {"4k3/p7/8/8/3r4/8/P3N3/4K3 w - - 0 1", threatByMinor, false, 1},
        {"4k3/p7/8/4q3/8/8/PB6/7K w - - 0 1", threatByMinor, false, 1},
        {"3qk3/p7/8/8/8/8/P7/3RK3 w - - 0 1", threatByRook, false, 1},
        // A knight attacked by a rook: hanging, then defended by a pawn.
        {"4k3/7p/8/8/n7/8/7P/R3K3 w - - 0 1", hanging, false, 1},
        {"4k3/7p/8/1p6/n7/8/7P/R3K3 w - - 0 1", hanging, false, 0},
        // A pawn's step to d5 would attack the knight on e6, unless a pawn
        // on c6 guards d5; a double step to e4 would attack one on d5.
        {"4k3/p7/4n3/8/3P4/8/P7/4K3 w - - 0 1", threatByPush, false, 1},
        {"4k3/p7/2p1n3/8/3P4/8/P7/4K3 w - - 0 1", threatByPush, false, 0},
        {"4k3/p7/8/3n4/8/8/P3P3/4K3 w - - 0 1", threatByPush, false, 1},
        // A knight on d5 held by a pawn; a black pawn on e7 can come to
        // attack it; on the third rank it is no outpost.
        {"4k3/p6p/8/3N4/2P5/8/7P/4K3 w - - 0 1", knightOutpost, false, 1},
        {"4k3/p3p2p/8/3N4/2P5/8/7P/4K3 w - - 0 1", knightOutpost, false, 0},
        {"4k3/p6p/8/8/8/3N4/2P4P/4K3 w - - 0 1", knightOutpost, false, 0},
        {"4k3/p6p/8/3B4/2P5/8/7P/4K3 w - - 0 1", bishopOutpost, false, 1},
        {"4k3/p6p/8/3B4/2P5/8/7P/4K3 w - - 0 1", knightOutpost, false, 0},
        // A rook behind its passed pawn, then in front of it.
        {"4k3/7p/8/P7/8/8/7P/R3K3 w - - 0 1", rookBehindPasser, false, 1},
        {"4k3/R6p/8/P7/8/8/7P/4K3 w - - 0 1", rookBehindPasser, false, 0},
        {"r3k3/7p/8/8/p7/8/7P/4K3 b - - 0 1", rookBehindPasser, false, 1},
        // A knight attacks f7 beside the king; a bishop joins it on h7.
        {"6k1/5ppp/8/4N3/8/8/5PPP/6K1 w - - 0 1", oneAttacker, true, 1},
        {"6k1/5ppp/8/4N3/8/8/5PPP/1B4K1 w - - 0 1", twoAttackers, true, 1},
        {"6k1/5ppp/8/4N3/8/8/5PPP/1B4K1 w - - 0 1", oneAttacker, true, 0},
        // A knight's check from e7 is safe, from f6 (the g7 pawn's) not;
        // with a rook on e8 neither is. The queen's from d8 is safe until a
        // rook guards the back rank.
        {"6k1/5ppp/8/3N4/8/8/5PPP/6K1 w - - 0 1", knightCheck, true, 1},
        {"4r1k1/5ppp/8/3N4/8/8/5PPP/6K1 w - - 0 1", knightCheck, true, 0},
        {"6k1/5ppp/8/8/8/8/3Q1PPP/6K1 w - - 0 1", queenCheck, true, 1},
        {"r5k1/5ppp/8/8/8/8/3Q1PPP/6K1 w - - 0 1", queenCheck, true, 0},
        // A black pawn on g3 before White's king on g1, then on g4 (its
        // fourth rank) and on a3 (away from the king's files).
        {"6k1/5ppp/8/8/8/6p1/5PP1/6K1 w - - 0 1", stormThirdRank, true, 1},
        {"6k1/5ppp/8/8/8/6p1/5PP1/6K1 b - - 0 1", stormThirdRank, true, -1},
        {"6k1/5ppp/8/8/6p1/8/5PP1/6K1 w - - 0 1", stormThirdRank, true, 0},
        {"6k1/5ppp/8/8/8/p7/5PP1/6K1 w - - 0 1", stormThirdRank, true, 0},
        // Pawns side by side on d4 and e4; d4 held by c3 (on the third
        // rank itself alone); Black's on d5 and e5; a lone pawn on d4.
        {"4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", connectedFourthRank, false, 2},
        {"4k3/8/8/8/3P4/2P5/8/4K3 w - - 0 1", connectedFourthRank, false, 1},
        {"4k3/8/8/3pp3/8/8/8/4K3 w - - 0 1", connectedFourthRank, false, -2},
        {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", connectedFourthRank, false, 0},
        // A bishop on c1, a dark square, with pawns on d2 and e3 (dark) and
        // a2 (light); Black's on f8 with one on g7.
        {"4k3/8/8/8/8/4P3/P2P4/2B1K3 w - - 0 1", bishopPawns, false, 2},
        {"4kb2/6p1/8/8/8/8/8/4K3 w - - 0 1", bishopPawns, false, -1},
        // A knight on d3 behind the pawn on d4, not behind one on e4; a black
        // knight on d6 behind d5.
        {"4k3/8/8/8/3P4/3N4/8/4K3 w - - 0 1", minorBehindPawn, false, 1},
        {"4k3/8/8/8/4P3/3N4/8/4K3 w - - 0 1", minorBehindPawn, false, 0},
        {"4k3/8/3n4/3p4/8/8/8/4K3 w - - 0 1", minorBehindPawn, false, -1},
        // g3 and b3 for White, g6 for Black; not g2 nor g4.
        {"4k3/7p/8/8/8/6N1/7P/4K3 w - - 0 1", knightThirdRankB, false, 1},
        {"4k3/7p/8/8/8/1N6/7P/4K3 b - - 0 1", knightThirdRankB, false, -1},
        {"4k3/7p/6n1/8/8/8/7P/4K3 w - - 0 1", knightThirdRankB, false, -1},
        {"4k3/7p/8/8/6N1/8/6NP/4K3 w - - 0 1", knightThirdRankB, false, 0},
        // c5 and f5 for White, f4 for Black; not c4 nor b5.
        {"4k3/8/8/2P2P2/8/8/8/4K3 w - - 0 1", pawnFifthRankC, false, 2},
        {"4k3/8/8/8/5p2/8/8/4K3 w - - 0 1", pawnFifthRankC, false, -1},
        {"4k3/8/8/1P6/2P5/8/8/4K3 w - - 0 1", pawnFifthRankC, false, 0},
        // A knight on a1 reaches b3 and c2, on b1 three squares; a bishop
        // on a1 reaches b2 .. h8.
        {"4k3/7p/8/8/8/8/7P/N3K3 w - - 0 1", knightReachingTwo, false, 1},
        {"4k3/7p/8/8/8/8/7P/1N2K3 w - - 0 1", knightReachingTwo, false, 0},
        {"4k3/7p/8/8/8/8/7P/B3K3 w - - 0 1", bishopReachingSeven, false, 1},
        {"b3k3/7p/8/8/8/8/7P/4K3 w - - 0 1", bishopReachingSeven, false, -1},
    };
    for (const auto& c : cases) {
        const int32_t side = setUp(c.fen);
        const int32_t moved = scoreWith(pos, side, c.set, 240) - scoreWith(pos, side, c.set, 0);
        const int32_t each = c.middleGameOnly ? 10 * fullGamePhase(pos) : 240;
        // Within one point: the taper rounds the whole score.
        EXPECT_NEAR(moved, c.count * each, 1) << c.fen;
    }
}

// The engine's weights with the danger read whole in the end game alone.
FullWeights dangerInTheEndGame() {
    FullWeights w = defaultFullWeights;
    w.kingDangerCap = 0;
    w.kingDangerEg = 8;
    w.queenlessDanger = 64;
    return w;
}

// The parts of the danger to the king, read in the end game, where it
// counts once (kingDangerEg 8 eighths) with the middle game's square of it
// capped at 0, and whole without the queen: set to 240 instead of 0, a
// part moves the end-game score by 240 a time it applies, once two men
// attack. A knight on e5 attacks f7 beside the king, a bishop on b1 h7.
// With the queen on d2 White has a safe check from d8, none once a rook on
// e8 guards it.
TEST_F(FullEvalTest, TheDangerToTheKingGathersItsParts) {
    const Set knight = [](FullWeights& w, int32_t v) { w.kingAttackWeight[KNIGHT] = v; };
    const Set queenCheck = [](FullWeights& w, int32_t v) { w.checkDanger[QUEEN] = v; };
    const struct {
        const char* fen;
        Set set;
        int32_t count;
    } cases[] = {
        {"6k1/5ppp/8/4N3/8/8/5PPP/1B4K1 w - - 0 1", knight, 1},
        {"1b4k1/5ppp/8/8/4n3/8/5PPP/6K1 b - - 0 1", knight, 1},
        {"6k1/5ppp/8/4N3/8/8/5PPP/1B4K1 b - - 0 1", knight, -1},
        // One attacker: no danger.
        {"6k1/5ppp/8/4N3/8/8/5PPP/6K1 w - - 0 1", knight, 0},
        {"6k1/5ppp/8/4N3/8/8/3Q1PPP/1B4K1 w - - 0 1", queenCheck, 1},
        {"4r1k1/5ppp/8/4N3/8/8/3Q1PPP/1B4K1 w - - 0 1", queenCheck, 0},
    };
    for (const auto& c : cases) {
        const int32_t side = setUp(c.fen);
        const auto score = [&](int32_t v) {
            FullWeights w = dangerInTheEndGame();
            c.set(w, v);
            return fullEvaluate(pos, side, prepareWeights(w));
        };
        EXPECT_NEAR(score(240) - score(0), c.count * (240 - 10 * fullGamePhase(pos)), 1) << c.fen;
    }
    // Without the queen the danger counts queenlessDanger 64ths of itself:
    // none at 0.
    const Set queenless = [](FullWeights& w, int32_t v) { w.queenlessDanger = v; };
    for (const char* fen : {"6k1/5ppp/8/4N3/8/8/5PPP/1B4K1 w - - 0 1", "6k1/5ppp/8/4N3/8/8/3Q1PPP/1B4K1 w - - 0 1"}) {
        const int32_t side = setUp(fen);
        FullWeights w = dangerInTheEndGame();
        const auto score = [&](int32_t v) {
            queenless(w, v);
            return fullEvaluate(pos, side, prepareWeights(w));
        };
        const bool hasQueen = pos.men[WHITE][QUEEN] != 0;
        EXPECT_EQ(score(64) == score(0), hasQueen) << fen;
    }
}

// Space: after 1.e4 White holds c3, c4, d3, d4, e3, f3, f4 and e2, e3
// behind its pawn twice (ten), Black c6 .. f6 and c5, e5 but not d5 and f5,
// which the pawn attacks (six), each with seven pieces; in 32nds of the
// weight, all middle game. After 1...d5 its pawn takes c4 from White (nine)
// and gives Black d6 and d7 twice (nine).
TEST_F(FullEvalTest, SpaceCountsTheSafeCentreSquares) {
    const struct {
        const char* fen;
        int32_t whiteLead;  // squares times pieces, White's less Black's
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", (10 - 6) * 7},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", (9 - 9) * 7},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
    };
    const Set space = [](FullWeights& w, int32_t v) { w.space = v; };
    for (const auto& c : cases) {
        const int32_t side = setUp(c.fen);
        const int32_t moved = scoreWith(pos, side, space, 32) - scoreWith(pos, side, space, 0);
        EXPECT_EQ(moved, side == WHITE ? c.whiteLead : -c.whiteLead) << c.fen;
    }
}

// A lead is scaled where each side has one bishop, on squares of opposite
// colours, and nothing else but pawns.
TEST_F(FullEvalTest, OppositeBishopsScaleTheLead) {
    const struct {
        const char* fen;
        int32_t scale;  // the score (less the tempo) in 64ths of the unscaled one
    } cases[] = {
        // Bishops on f2 and d5, opposite colours: halved, from either side;
        // on f2 and c5, alike: not; with a knight beside one: not.
        {"4k3/5p2/8/3b4/8/8/2PP1B2/4K3 w - - 0 1", 32},
        {"4k3/5p2/8/3b4/8/8/2PP1B2/4K3 b - - 0 1", 32},
        {"4k3/5p2/8/2b5/8/8/2PP1B2/4K3 w - - 0 1", 64},
        {"4k3/5p2/8/3b4/8/8/2PP1B2/4K1N1 w - - 0 1", 64},
    };
    const Set oppositeBishops = [](FullWeights& w, int32_t v) { w.oppositeBishops = v; };
    for (const auto& c : cases) {
        const int32_t side = setUp(c.fen);
        const int32_t full = scoreWith(pos, side, oppositeBishops, 64) - defaultFullWeights.tempo;
        const int32_t part = scoreWith(pos, side, oppositeBishops, 32) - defaultFullWeights.tempo;
        ASSERT_GT(std::abs(full), 40) << c.fen;
        // Within a point or two: the taper and the scale round.
        EXPECT_NEAR(part, full * c.scale / 64, 2) << c.fen;
    }
}

// The packed tables: a sum of packed values reads back as the sums of the
// halves, whatever their signs (a negative end game borrows from the middle
// game's half, which reading must give back).
TEST(PackedScoreTest, SumsReadBackAsTheSumsOfTheirHalves) {
    const struct {
        TaperedScore a, b;
    } cases[] = {
        {{0, 0}, {0, 0}},          {{320, 280}, {-330, 295}},  {{-5, -2}, {-7, -9}},
        {{12, -40}, {0, 39}},      {{-900, 1}, {900, -2}},     {{1 << 20, -(1 << 20)}, {-(1 << 21), 1 << 21}},
        {{-1, -1}, {1, 1}},        {{0, -1}, {0, -1}},
    };
    for (const auto& c : cases) {
        const TaperedScore sum = unpackScore(packScore(c.a) + packScore(c.b));
        EXPECT_EQ(sum.mg, c.a.mg + c.b.mg) << c.a.mg << " " << c.a.eg << " + " << c.b.mg << " " << c.b.eg;
        EXPECT_EQ(sum.eg, c.a.eg + c.b.eg) << c.a.mg << " " << c.a.eg << " + " << c.b.mg << " " << c.b.eg;
        const TaperedScore alone = unpackScore(packScore(c.a));
        EXPECT_EQ(alone.mg, c.a.mg);
        EXPECT_EQ(alone.eg, c.a.eg);
    }
}

}  // namespace
