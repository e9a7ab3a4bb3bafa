// The attack table by square difference and the two attack tests built on
// it: kinds and steps of each difference, lines through blockers, and pawns
// on the edge files, where a step sideways must not wrap round the board.
#include <cstdlib>

#include "position/position_fixture.h"

namespace {

using GeometryTest = PositionTest;

constexpr int32_t N = 1 << KNIGHT, B = 1 << BISHOP, R = 1 << ROOK, Q = 1 << QUEEN, K = 1 << KING;

// Square of text such as "e4".
int32_t at(const char* name) { return (name[1] - '1') * 16 + (name[0] - 'a'); }

TEST_F(GeometryTest, DifferencesGiveTheirKindsAndTheStepTowardTheAttacker) {
    struct { int32_t difference; int32_t kinds; int32_t step; } cases[] = {
        // Next to the target: king and the line movers.
        {+16, K | R | Q, +16}, {-16, K | R | Q, -16}, {+1, K | R | Q, +1}, {-1, K | R | Q, -1},
        {+17, K | B | Q, +17}, {-17, K | B | Q, -17}, {+15, K | B | Q, +15}, {-15, K | B | Q, -15},
        // Farther along a line: no king, the unit step.
        {+32, R | Q, +16}, {-112, R | Q, -16}, {+7, R | Q, +1}, {-3, R | Q, -1},
        {+34, B | Q, +17}, {-119, B | Q, -17}, {+105, B | Q, +15}, {-45, B | Q, -15},
        // The knight's jumps are their own steps.
        {+31, N, +31}, {+33, N, +33}, {+18, N, +18}, {+14, N, +14},
        {-31, N, -31}, {-33, N, -33}, {-18, N, -18}, {-14, N, -14},
        // No line and no jump; 8 never separates two squares of the board.
        {0, 0, 0}, {+2 * 16 + 3, 0, 0}, {+47, 0, 0}, {+8, 0, 0}, {-128, 0, 0}, {+127, 0, 0}, {+30 + 16, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.kinds, attackEntry(c.difference).kindMask) << c.difference;
        EXPECT_EQ(c.step, attackEntry(c.difference).step) << c.difference;
    }
}

// Every pair of squares of the board against their ranks and files.
TEST_F(GeometryTest, EveryPairOfSquaresAgreesWithRanksAndFiles) {
    for (int32_t a = 0; a < 128; ++a) {
        for (int32_t t = 0; t < 128; ++t) {
            if (!onBoard(a) || !onBoard(t) || a == t) continue;
            const int32_t dr = rankOf(a) - rankOf(t), df = fileOf(a) - fileOf(t);
            const int32_t ar = std::abs(dr), af = std::abs(df);
            int32_t kinds = 0;
            int32_t step = 16 * ((dr > 0) - (dr < 0)) + ((df > 0) - (df < 0));
            if (ar * af == 2) {
                kinds = N;
                step = a - t;
            }
            if (ar <= 1 && af <= 1) kinds |= K;
            if (ar == 0 || af == 0) kinds |= R | Q;
            if (ar == af) kinds |= B | Q;
            if (kinds == 0) step = 0;
            ASSERT_EQ(kinds, attackEntry(a - t).kindMask) << a << " to " << t;
            ASSERT_EQ(step, attackEntry(a - t).step) << a << " to " << t;
        }
    }
}

TEST_F(GeometryTest, EachKindAttacksThroughEmptySquaresOnly) {
    struct { const char* fen; const char* from; const char* target; bool attacks; } cases[] = {
        // The knight jumps over a closed ring of men.
        {"4k3/8/8/2ppp3/2pNp3/2ppp3/8/4K3 w - - 0 1", "d4", "e6", true},
        {"4k3/8/8/2ppp3/2pNp3/2ppp3/8/4K3 w - - 0 1", "d4", "b3", true},
        {"4k3/8/8/2ppp3/2pNp3/2ppp3/8/4K3 w - - 0 1", "d4", "d6", false},
        // The bishop: clear, blocked by either side's man, a man beyond the target.
        {"4k3/8/8/8/8/8/8/B3K3 w - - 0 1", "a1", "h8", true},
        {"4k3/8/8/8/3p4/8/8/B3K3 w - - 0 1", "a1", "h8", false},
        {"4k3/8/8/8/8/8/1p6/B3K3 w - - 0 1", "a1", "c3", false},
        {"4k3/8/8/8/3p4/8/8/B3K3 w - - 0 1", "a1", "c3", true},
        {"4k3/8/8/8/8/8/8/B3K3 w - - 0 1", "a1", "a2", false},
        // The rook along ranks and files, not diagonally; a man of either side blocks.
        {"4k3/8/8/8/8/4K3/8/R7 w - - 0 1", "a1", "f1", true},
        {"4k3/8/8/8/8/4K3/8/R5n1 w - - 0 1", "a1", "h1", false},
        {"4k3/8/8/8/8/4K3/8/R7 w - - 0 1", "a1", "a8", true},
        {"4k3/n7/8/8/8/4K3/8/R7 w - - 0 1", "a1", "a8", false},
        {"4k3/8/8/8/8/4K3/8/R7 w - - 0 1", "a1", "b2", false},
        // The queen both ways, blocked on each.
        {"4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", "d4", "h8", true},
        {"4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", "d4", "d8", true},
        {"4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", "d4", "a4", true},
        {"4k3/8/5p2/8/3Q4/8/8/4K3 w - - 0 1", "d4", "h8", false},
        {"4k3/8/8/8/1p1Q4/8/8/4K3 w - - 0 1", "d4", "a4", false},
        {"4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", "d4", "e6", false},
        // The king one step only.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1", "f2", true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1", "e3", false},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1", "g1", false},
        // A pawn is never a man of this test.
        {"4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", "d2", "e3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.from + " " + c.target);
        setUp(c.fen);
        const int32_t a = at(c.from), t = at(c.target);
        EXPECT_EQ(c.attacks, manAttacks(pos, a, t));
        EXPECT_EQ(c.attacks, kindAttacks(pos, pos.board[a].kind, a, t));
        // The side test agrees when no other man reaches the target.
        const int32_t victim = otherSide[pos.board[a].side];
        if (pos.board[a].kind != PAWN) {
            EXPECT_EQ(c.attacks, squareAttacked(pos, victim, t));
        }
    }
}

TEST_F(GeometryTest, SideTestSeesOnlyTheEnemy) {
    setUp("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_TRUE(squareAttacked(pos, BLACK, at("a7")));
    EXPECT_FALSE(squareAttacked(pos, WHITE, at("a7")));
    EXPECT_TRUE(squareAttacked(pos, WHITE, at("d7")));  // the black king
    EXPECT_FALSE(squareAttacked(pos, BLACK, at("d7")));
}

// A pawn of either side on every rank of the a-, b-, g- and h-files, the
// kings in far corners: each square is attacked exactly when a rank-and-file
// count says so, and never across the edge of the board.
TEST_F(GeometryTest, PawnsAttackForwardDiagonallyWithoutWrappingRound) {
    const int32_t files[] = {0, 1, 6, 7};
    for (int32_t pawnSide = WHITE; pawnSide <= BLACK; ++pawnSide) {
        for (int32_t file : files) {
            for (int32_t rank = 1; rank <= 6; ++rank) {
                const int32_t p = 16 * rank + file;
                const int32_t kings[3] = {0, pawnSide == WHITE ? at("d1") : at("d8"),
                                          pawnSide == WHITE ? at("d8") : at("d1")};
                char fen[96];
                std::string rows[8];
                for (int32_t r = 0; r < 8; ++r) rows[r] = "........";
                rows[rankOf(p)][fileOf(p)] = pawnSide == WHITE ? 'P' : 'p';
                rows[rankOf(kings[WHITE])][fileOf(kings[WHITE])] = 'K';
                rows[rankOf(kings[BLACK])][fileOf(kings[BLACK])] = 'k';
                std::string placement;
                for (int32_t r = 7; r >= 0; --r) {
                    int empty = 0;
                    for (char c : rows[r]) {
                        if (c == '.') { ++empty; continue; }
                        if (empty) placement += char('0' + empty), empty = 0;
                        placement += c;
                    }
                    if (empty) placement += char('0' + empty);
                    if (r) placement += '/';
                }
                snprintf(fen, sizeof fen, "%s w - - 0 1", placement.c_str());
                SCOPED_TRACE(fen);
                setUp(fen);
                const int32_t victim = otherSide[pawnSide];
                const int32_t forward = pawnSide == WHITE ? 1 : -1;
                for (int32_t t = 0; t < 128; ++t) {
                    if (!onBoard(t)) continue;
                    const int32_t dr = rankOf(t) - rankOf(p), df = fileOf(t) - fileOf(p);
                    const int32_t k = kings[pawnSide];
                    const bool byPawn = dr == forward && (df == 1 || df == -1);
                    const bool byKing = t != k && std::abs(rankOf(t) - rankOf(k)) <= 1 &&
                                        std::abs(fileOf(t) - fileOf(k)) <= 1;
                    ASSERT_EQ(byPawn || byKing, squareAttacked(pos, victim, t)) << "square " << t;
                }
            }
        }
    }
}

}  // namespace
