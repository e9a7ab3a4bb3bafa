// Set-up from FEN text: slots as a new game gives them, the state words it
// derives, and refusal of bad text without any change.
#include "position/position_fixture.h"

namespace {

using FenTest = PositionTest;

TEST_F(FenTest, InitialPositionMatchesANewGame) {
    pos.state.ply = 0;
    const PositionImage fresh = PositionImage::take(pos);
    EXPECT_EQ(WHITE, setUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    PositionImage fromFen = PositionImage::take(pos);
    // The set-up starts counting plies at the move number; a new game's
    // oddities (last irreversible ply 1) are its own.
    fromFen.words.lastIrreversiblePly = fresh.words.lastIrreversiblePly;
    fromFen.words.placementScore[1] = fresh.words.placementScore[1];
    fromFen.words.placementScore[2] = fresh.words.placementScore[2];
    EXPECT_TRUE(fromFen == fresh);
}

TEST_F(FenTest, ExtraMenTakeFreeSlotsPawnSlotsFirst) {
    // Two white queens and a doubled c-pawn; Black has lost its a-pawn.
    setUp("4k3/1pp5/8/8/8/2P5/2P5/Q2QK3 w - - 0 1");
    EXPECT_EQ(1, pos.board[0].slot);   // the queen nearer the a-file owns the queen's slot
    EXPECT_EQ(10, pos.board[34].slot);  // the first c-pawn read owns the c slot
    EXPECT_EQ(8, pos.board[18].slot);   // the other takes the first free pawn slot
    EXPECT_EQ(9, pos.board[3].slot);    // and the second queen the next one
    EXPECT_EQ(2, pos.pawnFileCount[WHITE][2]);
    EXPECT_TRUE(positionConsistent(pos));
    // Material as the moves would have counted it: one pawn promoted to a
    // queen (+840), the other men lost at their value.
    EXPECT_EQ(3900 - 1000 - 680 - 680 + 840 - 106 * 5, pos.state.material[WHITE]);
}

TEST_F(FenTest, CastlingRightsNeedKingAndRookAtHome) {
    setUp("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(4, pos.state.castleKingside[WHITE] + pos.state.castleQueenside[WHITE] + pos.state.castleKingside[BLACK] +
                     pos.state.castleQueenside[BLACK]);
    setUp("1r2k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1");
    EXPECT_EQ(0, pos.state.castleKingside[WHITE] + pos.state.castleQueenside[WHITE]);
    EXPECT_EQ(1, pos.state.castleKingside[BLACK]);
    EXPECT_EQ(0, pos.state.castleQueenside[BLACK]);
}

TEST_F(FenTest, EnPassantFieldNamesThePawnThatStepped) {
    setUp("rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2");
    EXPECT_EQ(51, pos.state.epSquare);  // the pawn on d4
    setUp("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    EXPECT_EQ(69, pos.state.epSquare);
    // A capture that would expose the king does not make the field wrong.
    setUp("8/8/8/KPp4r/8/8/8/7k w - c6 0 1");
    EXPECT_EQ(66, pos.state.epSquare);
    EXPECT_EQ(std::string::npos, movesText(WHITE).find("b5c6"));
}

TEST_F(FenTest, ClocksSetPlyAndTheLastIrreversiblePly) {
    setUp("4k3/8/8/8/8/8/8/4K2R b - - 37 60");
    EXPECT_EQ(119, pos.state.ply);
    EXPECT_EQ(82, pos.state.lastIrreversiblePly);
    EXPECT_EQ(-1, pos.plyHistory[100].transKey);  // no position before the set-up
    EXPECT_EQ(0, std::memcmp(&pos.plyHistory[119], &pos.state, sizeof pos.state));
    setUp("4k3/8/8/8/8/8/8/4K2R w - - 90 1");
    EXPECT_EQ(90, pos.state.ply);
    EXPECT_EQ(0, pos.state.lastIrreversiblePly);
    setUp("4k3/8/8/8/8/8/8/4K2R w - -");
    EXPECT_EQ(0, pos.state.ply);
}

TEST_F(FenTest, BadTextIsRefusedAndChangesNothing) {
    const char* bad[] = {
        "",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",             // seven ranks
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // nine files
        "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // nine men on a rank
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",    // no such man
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",    // no such side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1",    // bad right
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KK - 0 1",      // a right twice
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1",   // bad square
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1",    // bad clock
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 99999999999999999999",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 junk",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQQBNR w KQkq - 0 1",    // no white king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w KQkq - 0 1",    // two white kings
        "rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // seventeen men
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNP w KQkq - 0 1",    // pawn on rank 1
        "Pnbqkbnr/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQkq - 0 1",    // pawn on rank 8
    };
    makeMove(pos, WHITE, find(WHITE, "e2e4"));
    const PositionImage before = PositionImage::take(pos);
    for (const char* fen : bad) {
        int32_t side = 7;
        char error[160] = "";
        EXPECT_FALSE(setupFromFen(pos, fen, &side, error, sizeof error)) << fen;
        EXPECT_NE('\0', error[0]) << fen;
        EXPECT_EQ(7, side);
        EXPECT_TRUE(PositionImage::take(pos) == before) << fen;
    }
    EXPECT_FALSE(setupFromFen(pos, nullptr, nullptr, nullptr, 0));
}

}  // namespace
