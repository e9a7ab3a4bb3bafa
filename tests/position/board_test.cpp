// The new-game set-up, the full-sum keys and the consistency check.
#include <tuple>

#include "position/position_fixture.h"

namespace {

using NewGameTest = PositionTest;

TEST_F(NewGameTest, MenStandInTheirSlots) {
    EXPECT_EQ((Square{KING, 0, WHITE}), pos.board[4]);
    EXPECT_EQ((Square{KING, 0, BLACK}), pos.board[116]);
    EXPECT_EQ((Square{QUEEN, 1, WHITE}), pos.board[3]);
    EXPECT_EQ((Square{ROOK, 3, BLACK}), pos.board[119]);
    EXPECT_EQ((Square{PAWN, 12, WHITE}), pos.board[20]);
    for (int sq = 8; sq <= 15; ++sq) EXPECT_EQ(emptySquare, pos.board[sq]) << sq;
    for (int sq = 32; sq <= 95; ++sq) EXPECT_EQ(emptySquare, pos.board[sq]) << sq;

    const int32_t white[16] = {4, 3, 0, 7, 2, 5, 1, 6, 16, 17, 18, 19, 20, 21, 22, 23};
    const int32_t black[16] = {116, 115, 112, 119, 114, 117, 113, 118, 96, 97, 98, 99, 100, 101, 102, 103};
    for (int slot = 0; slot < 16; ++slot) {
        EXPECT_EQ(white[slot], pos.pieceList[WHITE][slot]) << slot;
        EXPECT_EQ(black[slot], pos.pieceList[BLACK][slot]) << slot;
    }
    for (int f = 0; f < 8; ++f) EXPECT_EQ(1, pos.pawnFileCount[WHITE][f] * pos.pawnFileCount[BLACK][f]);
    EXPECT_EQ(3900, pos.state.material[WHITE]);
    EXPECT_EQ(3900, pos.state.material[BLACK]);
    EXPECT_EQ(1, pos.state.lastIrreversiblePly);
    EXPECT_EQ(-1, pos.state.epSquare);
    // The sets of men, a byte a file and bit r for rank r: the pawns on the
    // second and seventh ranks, the knights on the b- and g-files.
    EXPECT_EQ(0x0202020202020202u, pos.men[WHITE][PAWN]);
    EXPECT_EQ(0x4040404040404040u, pos.men[BLACK][PAWN]);
    EXPECT_EQ((uint64_t{1} << 8) | (uint64_t{1} << 48), pos.men[WHITE][KNIGHT]);
    EXPECT_EQ(uint64_t{1} << 39, pos.men[BLACK][KING]);
    EXPECT_EQ(0u, pos.men[WHITE][0] | pos.men[BLACK][0] | pos.men[0][KING]);
    EXPECT_TRUE(positionConsistent(pos));
}

TEST_F(NewGameTest, KeysAreFullSumsThatOnlyNewRandomsChange) {
    EXPECT_EQ(fullSum(0), pos.state.transKey);
    EXPECT_EQ(fullSum(1), pos.state.boardHash);
    for (int32_t key : {pos.state.transKey, pos.state.boardHash}) {
        EXPECT_GE(key, 0);
        EXPECT_LT(key, KEY_MODULUS);
    }
    const int32_t t = pos.state.transKey, b = pos.state.boardHash;
    setUpInitialPosition(pos);
    EXPECT_EQ(t, pos.state.transKey);
    EXPECT_EQ(b, pos.state.boardHash);
    fixedRandomSeed = 99;
    drawHashRandoms(newGameSeed());
    setUpInitialPosition(pos);
    EXPECT_NE(t, pos.state.transKey);
    EXPECT_NE(b, pos.state.boardHash);
}

TEST_F(NewGameTest, RandomRowsAreFilledOnTheBoardOnly) {
    int drawn = 0;
    for (int key = 0; key < 2; ++key)
        for (int row = 0; row < 16; ++row)
            for (int sq = 0; sq < 128; ++sq) {
                const int32_t r = hashRandoms[key][row][sq];
                EXPECT_TRUE(r >= 0 && r < 32768);
                if (row >= 14 || !onBoard(sq)) EXPECT_EQ(0, r);
                else drawn += r != 0;
            }
    EXPECT_GT(drawn, 1700);  // 1792 draws; a zero now and then is fine
}

TEST_F(NewGameTest, LeavesPlyAndTheGameRecordAlone) {
    pos.state.ply = 10;
    pos.record[3] = Move{PAWN, 12, 20, 52, 0, -1, 0, 7};
    setUpInitialPosition(pos);
    EXPECT_EQ(10, pos.state.ply);
    EXPECT_EQ(7, pos.record[3].score);
}

TEST_F(NewGameTest, ConsistencyCheckFindsABrokenSlot) {
    ASSERT_TRUE(positionConsistent(pos));
    pos.pieceList[WHITE][6] = 2;  // the b1 knight's slot points at c1
    EXPECT_FALSE(positionConsistent(pos));
    setUpInitialPosition(pos);
    pos.pawnFileCount[BLACK][3] = 2;
    EXPECT_FALSE(positionConsistent(pos));
    setUpInitialPosition(pos);
    pos.board[8] = Square{PAWN, 9, WHITE};  // an off-board cell
    EXPECT_FALSE(positionConsistent(pos));
    // The sets of men: a man missing from his kind's set, one in the set of
    // the wrong kind or side, a square set that no man stands on.
    for (const auto& [side, kind, sq] : {std::tuple{WHITE, KNIGHT, 1}, std::tuple{WHITE, BISHOP, 1},
                                         std::tuple{BLACK, KNIGHT, 1}, std::tuple{BLACK, QUEEN, 0x44}}) {
        setUpInitialPosition(pos);
        pos.men[side][kind] ^= menSquare(sq);
        EXPECT_FALSE(positionConsistent(pos)) << side << " " << kind << " " << sq;
    }
    // A cell of a side holding no kind, or one past the king, though its
    // slot points back to it.
    for (const int32_t kind : {0, KING + 1}) {
        setUpInitialPosition(pos);
        pos.board[1].kind = kind;
        EXPECT_FALSE(positionConsistent(pos)) << kind;
    }
    // A man of no side or with a slot outside the list: the a1 rook's place
    // taken by a man whose side or slot lies one past the end (or, for the
    // slot, one before it), the rook's own slot emptied.
    for (const Square& man : {Square{KNIGHT, -1, BLACK}, Square{KNIGHT, 16, BLACK}, Square{KNIGHT, 1, BLACK + 1}}) {
        setUpInitialPosition(pos);
        pos.pieceList[WHITE][pos.board[0].slot] = -1;
        pos.board[0] = man;
        EXPECT_FALSE(positionConsistent(pos)) << man.side << " " << man.slot;
    }
}

}  // namespace
