// The FEN set-up's validator: each position no game can reach is refused
// with the reason that names it and leaves the position as it was, while
// odd positions that a game does reach are set up.
#include <string>

#include "movegen/movegen.h"
#include "position/position_fixture.h"

namespace {

using FenRefusal = PositionTest;

TEST_F(FenRefusal, EachImpossiblePositionIsRefusedWithItsReason) {
    struct Case {
        const char* fen;
        const char* reason;
    };
    const Case cases[] = {
        {"", "no placement field"},
        {"4k3/8/8/8/8/8/8/4K3", "no side to move"},
        {"4k3/8/8/8/8/8/8/4K3 w", "no castling field"},
        {"4k3/8/8/8/8/8/8/4K3 w -", "no en-passant field"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0", "half-move clock without a move number"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 x", "text after the last field"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 1001 1", "bad half-move clock"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", "bad move number"},
        {"4k3/8/8/8/8/8/8/4K3 w - - -1 1", "bad half-move clock"},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", "side to move must be w or b"},
        {"4k3/8/8/8/8/8/8/4K3 w Kx - 0 1", "bad castling rights"},
        {"4k3/8/8/8/8/8/8/4K3 w - e9 0 1", "bad en-passant square"},
        {"4k3/8/8/8/8/8/8/4K3 w - e 0 1", "bad en-passant square"},
        {"4k3/8/8/8/8/8/8/4K3 w - e63 0 1", "bad en-passant square"},
        {"4k3/8/8/8/8/8/8/4K3 w - i6 0 1", "bad en-passant square"},
        {"4k3/8/8/8/8/8/8/4K3 w - e0 0 1", "bad en-passant square"},
        // The corners of the square's letters read, and the rank decides.
        {"4k3/8/8/8/8/8/8/4K3 w - a1 0 1", "en-passant square on the wrong rank"},
        {"4k3/8/8/8/8/8/8/4K3 w - h8 0 1", "en-passant square on the wrong rank"},
        {"4k3/8/8/8/8/8/8/4K3 w KK - 0 1", "bad castling rights"},
        {"4k3/8/8/8/8/8/8/4K3 w -K - 0 1", "bad castling rights"},
        {"4k3/8/8/8/8/8/8/4K3 white - - 0 1", "side to move must be w or b"},
        {"4k3/8/8/8/8/8/8/4K2 w - - 0 1", "a rank with fewer than eight files"},
        {"4k3/8/8/8/8/8/8/4K4 w - - 0 1", "a rank with more than eight files"},
        {"4k3/8/8/8/8/8/8/4K3N w - - 0 1", "a rank with more than eight files"},
        {"4k3/8/8/8/8/8/8/8/4K3 w - - 0 1", "more than eight ranks"},
        {"4k3/8/8/8/8/8/4K3 w - - 0 1", "fewer than eight ranks"},
        {"4k3/8/8/8/8/8/8/4X3 w - - 0 1", "bad piece letter"},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", "each side needs exactly one king"},
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "each side needs exactly one king"},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "each side needs exactly one king"},
        {"4k3/8/8/8/8/P7/PPPPPPPP/RNBQKBNR w - - 0 1", "more than 16 men of a side"},
        {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", "more than 8 pawns of a side"},
        {"4k3/8/8/8/8/8/QPPPPPPP/QNBQKBNR w - - 0 1", "more promoted men than missing pawns"},
        {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", "pawn on the first or last rank"},
        {"p3k3/8/8/8/8/8/8/4K3 w - - 0 1", "pawn on the first or last rank"},
        // The side that just moved cannot have left its king in check.
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "side not to move is in check"},
        {"4k3/4r3/8/8/8/8/8/4K3 b - - 0 1", "side not to move is in check"},
        {"4k3/8/8/8/8/8/5p2/4K3 w - - 0 1", ""},  // white to move in check: fine
        {"4k3/3P4/8/8/8/8/8/4K3 w - - 0 1", "side not to move is in check"},
        {"4k3/8/8/8/8/8/3p4/4K3 b - - 0 1", "side not to move is in check"},
        {"4k3/8/3N4/8/8/8/8/4K3 w - - 0 1", "side not to move is in check"},
        {"4k3/8/8/1B6/8/8/8/4K3 w - - 0 1", "side not to move is in check"},
        {"4k3/8/8/8/Q7/8/8/6K1 w - - 0 1", "side not to move is in check"},
        {"4k3/8/8/8/8/8/8/4Q1K1 w - - 0 1", "side not to move is in check"},
        {"8/8/8/8/8/8/3k4/3K4 w - - 0 1", "side not to move is in check"},
        // A slider on each of the eight lines from the king.
        {"4R3/8/8/4k3/8/8/8/K7 w - - 0 1", "side not to move is in check"},
        {"8/8/8/4k3/8/8/8/K3R3 w - - 0 1", "side not to move is in check"},
        {"8/8/8/4k2R/8/8/8/K7 w - - 0 1", "side not to move is in check"},
        {"8/8/8/R3k3/8/8/8/K7 w - - 0 1", "side not to move is in check"},
        {"1B6/8/8/4k3/8/8/8/K7 w - - 0 1", "side not to move is in check"},
        {"7Q/8/8/4k3/8/8/8/K7 w - - 0 1", "side not to move is in check"},
        {"8/8/8/4k3/8/8/1B6/7K w - - 0 1", "side not to move is in check"},
        {"8/8/8/4k3/8/8/7Q/K7 w - - 0 1", "side not to move is in check"},
        // Men that attack no king: a pawn that stands ahead of it or on its
        // file, a slider behind another man or on a line it does not move
        // along.
        {"8/8/3P4/4k3/8/8/8/4K3 w - - 0 1", ""},
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", ""},
        {"4k3/4n3/8/8/8/8/8/4R1K1 w - - 0 1", ""},
        {"4k3/8/8/1R6/8/8/8/6K1 w - - 0 1", ""},
        {"4k3/8/8/8/8/8/8/4B1K1 w - - 0 1", ""},
        // En passant: on the sixth rank for White to move, the third for Black,
        // empty, an enemy pawn beyond it, its start square empty.
        {"4k3/8/8/4pP2/8/8/8/4K3 w - e3 0 1", "en-passant square on the wrong rank"},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d6 0 1", "en-passant square on the wrong rank"},
        {"4k3/8/4n3/4pP2/8/8/8/4K3 w - e6 0 1", "en-passant square is not empty"},
        {"4k3/8/8/5P2/8/8/8/4K3 w - e6 0 1", "no pawn beyond the en-passant square"},
        {"4k3/8/8/4nP2/8/8/8/4K3 w - e6 0 1", "no pawn beyond the en-passant square"},
        {"4k3/8/8/4PP2/8/8/8/4K3 w - e6 0 1", "no pawn beyond the en-passant square"},
        {"4k3/4b3/8/4pP2/8/8/8/4K3 w - e6 0 1", "en-passant pawn's start square is not empty"},
        {"4k3/8/8/8/3Pp3/8/3N4/4K3 b - d3 0 1", "en-passant pawn's start square is not empty"},
    };
    makeMove(pos, WHITE, find(WHITE, "e2e4"));
    PositionImage before = PositionImage::take(pos);
    for (const Case& c : cases) {
        int32_t side = 7;
        char error[160] = "";
        const bool accepted = setupFromFen(pos, c.fen, &side, error, sizeof error);
        if (c.reason[0] == '\0') {
            EXPECT_TRUE(accepted) << c.fen << ": " << error;
            // Back to the position the refusals must leave alone.
            setUpInitialPosition(pos);
            makeMove(pos, WHITE, find(WHITE, "e2e4"));
            before = PositionImage::take(pos);
            continue;
        }
        EXPECT_FALSE(accepted) << c.fen;
        EXPECT_STREQ(error, c.reason) << c.fen;
        EXPECT_EQ(7, side) << c.fen;
        EXPECT_TRUE(PositionImage::take(pos) == before) << c.fen;
    }
}

// Odd but reachable: every one is set up, keeps the board sound and plays.
TEST_F(FenRefusal, OddPositionsThatGamesReachAreSetUp) {
    struct Case {
        const char* fen;
        uint64_t perft2;
    };
    const Case cases[] = {
        // A king in a corner: the castling rights without king and rook at
        // home are dropped, not refused.
        {"k7/8/8/8/8/8/8/7K w KQkq - 0 1", 9},
        // En passant allowed by the FEN though taking would expose the king
        // along the fifth rank: the generator refuses the capture itself.
        {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", 0},
        // Seven queens of a side after six promotions.
        {"4k3/8/8/8/8/8/8/QQQQKQQQ w - - 0 1", 0},
        // Both clocks at their largest values.
        {"4k3/8/8/8/8/8/8/4K3 b - - 1000 5000", 25},
        // Four fields, the clocks left out.
        {"4k3/8/8/8/8/8/8/4K3 w - -", 25},
    };
    for (const Case& c : cases) {
        int32_t side = 0;
        char error[160] = "";
        ASSERT_TRUE(setupFromFen(pos, c.fen, &side, error, sizeof error)) << c.fen << ": " << error;
        const uint64_t leaves = perft(pos, side, 2);
        if (c.perft2 != 0) {
            EXPECT_EQ(leaves, c.perft2) << c.fen;
        }
        EXPECT_GT(leaves, 0u) << c.fen;
    }
}

TEST_F(FenRefusal, TheEnPassantCaptureThatWouldExposeTheKingIsNotGenerated) {
    int32_t side = 0;
    char error[160] = "";
    ASSERT_TRUE(setupFromFen(pos, "8/8/8/KPp4r/8/8/8/7k w - c6 0 1", &side, error, sizeof error)) << error;
    MoveList list;
    generateMoves(pos, side, list);
    for (int i = 0; i <= list.last; ++i) EXPECT_NE(list.moves[i].special, -1) << "b5xc6 exposes the king";
    EXPECT_EQ(list.last + 1, 4);  // b6, Ka4, Ka6, Kb6 (b4 is the pawn's)
}

}  // namespace
