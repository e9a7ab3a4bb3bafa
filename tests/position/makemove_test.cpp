// Making and unmaking moves: exact round trips for every kind of move, the
// keys after each kind, and the words a move sets.
#include <random>

#include "position/position_fixture.h"

namespace {

using MakeMoveTest = PositionTest;

int32_t reduce(int64_t key) { return static_cast<int32_t>(((key % KEY_MODULUS) + KEY_MODULUS) % KEY_MODULUS); }

enum class Keys { FullSum, Castling, EnPassant };

struct MoveCase {
    const char* fen;
    const char* move;
    Keys keys;
};

// The keys after `m`: the full sum of the board, except that castling still
// counts the rook on its corner and en passant counts the taken pawn as if
// it had stood on the capture square.
void expectKeysAfter(const Move& m, int32_t side, Keys keys, int32_t epBefore) {
    for (int key = 0; key < 2; ++key) {
        const int32_t actual = key == 0 ? state.transKey : state.boardHash;
        ASSERT_GE(actual, 0);
        ASSERT_LT(actual, KEY_MODULUS);
        int64_t expected = 0;
        if (keys == Keys::Castling) {
            const bool kingside = m.to > m.from;
            const int32_t corner = kingside ? m.to + 1 : m.to - 2;
            const int32_t passed = kingside ? m.to - 1 : m.to + 1;
            const Square rook = board[passed];
            board[corner] = rook;
            board[passed] = emptySquare;
            expected = PositionTest::fullSum(key);
            board[passed] = rook;
            board[corner] = emptySquare;
        } else {
            expected = PositionTest::fullSum(key);
            if (keys == Keys::EnPassant) {
                const int32_t pawn = otherSide[side] == BLACK ? PAWN + 6 : PAWN;
                expected += hashRandoms[key][0][m.to] - hashRandoms[key][pawn][m.to] +
                            hashRandoms[key][pawn][epBefore] - hashRandoms[key][0][epBefore];
            }
        }
        EXPECT_EQ(reduce(expected), actual) << "key " << key;
    }
}

TEST_F(MakeMoveTest, EveryKindOfMoveRoundTripsExactly) {
    const MoveCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", Keys::FullSum},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", Keys::FullSum},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "e4d5", Keys::FullSum},
        {"rnbqkbnr/ppp1pppp/8/3P4/8/2N5/PPPP1PPP/R1BQKBNR b KQkq - 0 2", "d8d5", Keys::FullSum},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", Keys::EnPassant},
        {"rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2", "e4d3", Keys::EnPassant},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", Keys::Castling},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", Keys::Castling},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", Keys::Castling},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", Keys::Castling},
        {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7a8n", Keys::FullSum},
        {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7a8b", Keys::FullSum},
        {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7a8r", Keys::FullSum},
        {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7a8q", Keys::FullSum},
        {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7b8n", Keys::FullSum},
        {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7b8b", Keys::FullSum},
        {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7b8r", Keys::FullSum},
        {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7b8q", Keys::FullSum},
        {"k7/8/8/8/8/8/p7/1R5K b - - 0 1", "a2b1q", Keys::FullSum},
        {"k7/8/8/8/8/8/p7/1R5K b - - 0 1", "a2a1n", Keys::FullSum},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        const int32_t side = setUp(c.fen);
        const Move m = find(side, c.move);
        const PositionImage before = PositionImage::take();

        makeMove(side, m);
        EXPECT_TRUE(positionConsistent());
        EXPECT_EQ(before.words.ply + 1, state.ply);
        EXPECT_EQ(0, std::memcmp(&plyHistory[state.ply], &state, sizeof state));
        expectKeysAfter(m, side, c.keys, before.words.epSquare);

        unmakeMove(side, m);
        state = before.words;
        EXPECT_TRUE(PositionImage::take() == before);
    }
}

TEST_F(MakeMoveTest, DoubleStepThenKnightMove) {
    const int32_t ply = state.ply;
    const Move e4 = find(WHITE, "e2e4");
    EXPECT_EQ((Move{PAWN, 12, 20, 52, 0, -1, 0, 0}), e4);
    const int32_t placement = state.placementScore[WHITE];
    makeMove(WHITE, e4);
    EXPECT_EQ(52, state.epSquare);
    EXPECT_EQ(ply + 1, state.lastIrreversiblePly);
    EXPECT_EQ(3900, state.material[WHITE]);
    EXPECT_EQ(3900, state.material[BLACK]);
    EXPECT_EQ(placement + placementTable[WHITE][PAWN][52] - placementTable[WHITE][PAWN][20], state.placementScore[WHITE]);
    makeMove(BLACK, find(BLACK, "g8f6"));
    EXPECT_EQ(-1, state.epSquare);
    EXPECT_EQ(ply + 1, state.lastIrreversiblePly);
}

TEST_F(MakeMoveTest, PawnArrivingBesideEnemyPiecesEarnsTheForkBonus) {
    struct { const char* fen; int32_t bonus; } cases[] = {
        {"4k3/8/8/2n1b3/8/3P4/8/4K3 w - - 0 1", 50},  // knight and bishop
        {"4k3/8/8/2n1p3/8/3P4/8/4K3 w - - 0 1", 10},  // a pawn does not count
        {"4k3/8/8/2N1p3/8/3P4/8/4K3 w - - 0 1", 0},   // nor does an own man
    };
    for (const auto& c : cases) {
        setUp(c.fen);
        const int32_t before = state.placementScore[WHITE];
        makeMove(WHITE, find(WHITE, "d3d4"));
        EXPECT_EQ(before + placementTable[WHITE][PAWN][51] - placementTable[WHITE][PAWN][35] + c.bonus,
                  state.placementScore[WHITE]) << c.fen;
    }
}

TEST_F(MakeMoveTest, CastlingMovesTheRookAndEarnsItsBonus) {
    setUp("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const int32_t before = state.placementScore[WHITE];
    const int32_t lastIrreversible = state.lastIrreversiblePly;
    makeMove(WHITE, find(WHITE, "e1g1"));
    EXPECT_EQ((Square{ROOK, 3, WHITE}), board[5]);
    EXPECT_EQ(emptySquare, board[7]);
    EXPECT_EQ(5, pieceList[WHITE][3]);
    EXPECT_EQ(before + placementTable[WHITE][KING][6] - placementTable[WHITE][KING][4] + 20, state.placementScore[WHITE]);
    EXPECT_EQ(0, state.castleKingside[WHITE] + state.castleQueenside[WHITE]);
    EXPECT_EQ(2, state.castleKingside[BLACK] + state.castleQueenside[BLACK]);
    EXPECT_EQ(lastIrreversible, state.lastIrreversiblePly);
}

TEST_F(MakeMoveTest, CastlingRightsFallOnlyToTheirOwnKingAndRooks) {
    struct { const char* fen; const char* move; int32_t rights[4]; } cases[] = {
        // rights after the move: White short, White long, Black short, Black long
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", {0, 0, 1, 1}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a2", {1, 0, 1, 1}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h5", {0, 1, 1, 1}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", {1, 0, 1, 0}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h1", {0, 1, 0, 1}},
        // A second rook leaving the a- or h-file keeps the right of the corner rook.
        {"r3k2r/8/8/R7/7R/8/8/R3K2R w KQkq - 0 1", "a5b5", {1, 1, 1, 1}},
        {"r3k2r/8/8/R7/7R/8/8/R3K2R w KQkq - 0 1", "h4g4", {1, 1, 1, 1}},
        // A capture on a corner clears that corner's right, whatever is taken.
        {"r3k2r/8/6N1/8/8/8/8/R3K2R w KQkq - 0 1", "g6h8", {1, 1, 0, 1}},
        {"r3k2r/8/8/8/8/8/6b1/R3K2R w KQkq - 0 1", "h1g1", {0, 1, 1, 1}},
        {"r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1", "g2h1", {0, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        const int32_t side = setUp(c.fen);
        makeMove(side, find(side, c.move));
        EXPECT_EQ(c.rights[0], state.castleKingside[WHITE]);
        EXPECT_EQ(c.rights[1], state.castleQueenside[WHITE]);
        EXPECT_EQ(c.rights[2], state.castleKingside[BLACK]);
        EXPECT_EQ(c.rights[3], state.castleQueenside[BLACK]);
    }
}

TEST_F(MakeMoveTest, LongCastlingStaysLegalAfterTheOtherRookLeavesTheFile) {
    setUp("r3k2r/8/8/R7/8/8/8/R3K2R w KQkq - 0 1");
    makeMove(WHITE, find(WHITE, "a5b5"));
    makeMove(BLACK, find(BLACK, "e8e7"));
    makeMove(WHITE, find(WHITE, "b5b6"));
    makeMove(BLACK, find(BLACK, "e7e8"));
    EXPECT_NE(std::string::npos, movesText(WHITE).find("e1c1"));
}

TEST_F(MakeMoveTest, PromotingCaptureCountsMaterialAndFiles) {
    setUp("1r5k/P7/8/8/8/8/8/K7 w - - 0 1");
    makeMove(WHITE, find(WHITE, "a7b8q"));
    EXPECT_EQ(3900 - 500 - 500 - 340 * 4 - 940 - 106 * 8, state.material[BLACK]);
    EXPECT_EQ((Square{QUEEN, 8, WHITE}), board[113]);
    EXPECT_EQ(0, pawnFileCount[WHITE][0]);
    EXPECT_EQ(0, pawnFileCount[WHITE][1]);
    EXPECT_EQ(3900 - 1000 - 680 - 680 - 940 - 106 * 7 + 840, state.material[WHITE]);
    EXPECT_EQ(state.ply, state.lastIrreversiblePly);
}

TEST_F(MakeMoveTest, EnPassantTakesThePawnBesideAndAHundred) {
    setUp("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    const Move ep = find(WHITE, "e5f6");
    EXPECT_EQ(-1, ep.special);
    EXPECT_EQ(PAWN, ep.captured);
    EXPECT_EQ(13, ep.capturedSlot);
    const int32_t material = state.material[BLACK];
    makeMove(WHITE, ep);
    EXPECT_EQ(emptySquare, board[69]);
    EXPECT_EQ(material - 100, state.material[BLACK]);
    EXPECT_EQ(0, pawnFileCount[BLACK][5]);
    EXPECT_EQ(0, pawnFileCount[WHITE][4]);
    EXPECT_EQ(2, pawnFileCount[WHITE][5]);
    EXPECT_EQ(-1, pieceList[BLACK][13]);
}

// Random games from a fixed seed: every legal move of every position on the
// way is made and taken back, and must leave the position exactly as it was.
TEST_F(MakeMoveTest, RandomGamesRoundTripEveryLegalMove) {
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    };
    std::mt19937 random(7);
    for (const char* fen : starts) {
        SCOPED_TRACE(fen);
        int32_t side = setUp(fen);
        for (int ply = 0; ply < 120; ++ply) {
            MoveList list;
            generateMoves(side, list);
            if (list.last < 0) break;
            const PositionImage before = PositionImage::take();
            for (int i = 0; i <= list.last; ++i) {
                makeMove(side, list.moves[i]);
                ASSERT_TRUE(positionConsistent()) << text(list.moves[i]);
                ASSERT_TRUE(state.transKey >= 0 && state.transKey < KEY_MODULUS);
                ASSERT_TRUE(state.boardHash >= 0 && state.boardHash < KEY_MODULUS);
                unmakeMove(side, list.moves[i]);
                state = before.words;
                ASSERT_TRUE(PositionImage::take() == before) << text(list.moves[i]);
            }
            makeMove(side, list.moves[random() % (list.last + 1)]);
            side = otherSide[side];
        }
    }
}

}  // namespace
