// Making and unmaking moves: exact round trips for every kind of move, the
// keys after each kind, and the words a move sets.
#include <array>
#include <random>
#include <vector>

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
    Position& pos = *PositionTest::current;
    for (int key = 0; key < 2; ++key) {
        const int32_t actual = key == 0 ? pos.state.transKey : pos.state.boardHash;
        ASSERT_GE(actual, 0);
        ASSERT_LT(actual, KEY_MODULUS);
        int64_t expected = 0;
        if (keys == Keys::Castling) {
            const bool kingside = m.to > m.from;
            const int32_t corner = kingside ? m.to + 1 : m.to - 2;
            const int32_t passed = kingside ? m.to - 1 : m.to + 1;
            const Square rook = pos.board[passed];
            pos.board[corner] = rook;
            pos.board[passed] = emptySquare;
            expected = PositionTest::fullSum(key);
            pos.board[passed] = rook;
            pos.board[corner] = emptySquare;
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
        const PositionImage before = PositionImage::take(pos);

        makeMove(pos, side, m);
        EXPECT_TRUE(positionConsistent(pos));
        EXPECT_EQ(before.words.ply + 1, pos.state.ply);
        EXPECT_EQ(0, std::memcmp(&pos.plyHistory[pos.state.ply], &pos.state, sizeof pos.state));
        expectKeysAfter(m, side, c.keys, before.words.epSquare);

        unmakeMove(pos, side, m);
        pos.state = before.words;
        EXPECT_TRUE(PositionImage::take(pos) == before);
    }
}

TEST_F(MakeMoveTest, DoubleStepThenKnightMove) {
    const int32_t ply = pos.state.ply;
    const Move e4 = find(WHITE, "e2e4");
    EXPECT_EQ((Move{PAWN, 12, 20, 52, 0, -1, 0, 0}), e4);
    const int32_t placement = pos.state.placementScore[WHITE];
    makeMove(pos, WHITE, e4);
    EXPECT_EQ(52, pos.state.epSquare);
    EXPECT_EQ(ply + 1, pos.state.lastIrreversiblePly);
    EXPECT_EQ(3900, pos.state.material[WHITE]);
    EXPECT_EQ(3900, pos.state.material[BLACK]);
    EXPECT_EQ(placement + placementTable[WHITE][PAWN][52] - placementTable[WHITE][PAWN][20], pos.state.placementScore[WHITE]);
    makeMove(pos, BLACK, find(BLACK, "g8f6"));
    EXPECT_EQ(-1, pos.state.epSquare);
    EXPECT_EQ(ply + 1, pos.state.lastIrreversiblePly);
}

TEST_F(MakeMoveTest, PawnArrivingBesideEnemyPiecesEarnsTheForkBonus) {
    struct { const char* fen; int32_t bonus; } cases[] = {
        {"4k3/8/8/2n1b3/8/3P4/8/4K3 w - - 0 1", 50},  // knight and bishop
        {"4k3/8/8/2n1p3/8/3P4/8/4K3 w - - 0 1", 10},  // a pawn does not count
        {"4k3/8/8/2N1p3/8/3P4/8/4K3 w - - 0 1", 0},   // nor does an own man
    };
    for (const auto& c : cases) {
        setUp(c.fen);
        const int32_t before = pos.state.placementScore[WHITE];
        makeMove(pos, WHITE, find(WHITE, "d3d4"));
        EXPECT_EQ(before + placementTable[WHITE][PAWN][51] - placementTable[WHITE][PAWN][35] + c.bonus,
                  pos.state.placementScore[WHITE]) << c.fen;
    }
}

TEST_F(MakeMoveTest, CastlingMovesTheRookAndEarnsItsBonus) {
    setUp("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const int32_t before = pos.state.placementScore[WHITE];
    const int32_t lastIrreversible = pos.state.lastIrreversiblePly;
    makeMove(pos, WHITE, find(WHITE, "e1g1"));
    EXPECT_EQ((Square{ROOK, 3, WHITE}), pos.board[5]);
    EXPECT_EQ(emptySquare, pos.board[7]);
    EXPECT_EQ(5, pos.pieceList[WHITE][3]);
    EXPECT_EQ(before + placementTable[WHITE][KING][6] - placementTable[WHITE][KING][4] + 20, pos.state.placementScore[WHITE]);
    EXPECT_EQ(0, pos.state.castleKingside[WHITE] + pos.state.castleQueenside[WHITE]);
    EXPECT_EQ(2, pos.state.castleKingside[BLACK] + pos.state.castleQueenside[BLACK]);
    EXPECT_EQ(lastIrreversible, pos.state.lastIrreversiblePly);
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
        makeMove(pos, side, find(side, c.move));
        EXPECT_EQ(c.rights[0], pos.state.castleKingside[WHITE]);
        EXPECT_EQ(c.rights[1], pos.state.castleQueenside[WHITE]);
        EXPECT_EQ(c.rights[2], pos.state.castleKingside[BLACK]);
        EXPECT_EQ(c.rights[3], pos.state.castleQueenside[BLACK]);
    }
}

TEST_F(MakeMoveTest, LongCastlingStaysLegalAfterTheOtherRookLeavesTheFile) {
    setUp("r3k2r/8/8/R7/8/8/8/R3K2R w KQkq - 0 1");
    makeMove(pos, WHITE, find(WHITE, "a5b5"));
    makeMove(pos, BLACK, find(BLACK, "e8e7"));
    makeMove(pos, WHITE, find(WHITE, "b5b6"));
    makeMove(pos, BLACK, find(BLACK, "e7e8"));
    EXPECT_NE(std::string::npos, movesText(WHITE).find("e1c1"));
}

TEST_F(MakeMoveTest, PromotingCaptureCountsMaterialAndFiles) {
    setUp("1r5k/P7/8/8/8/8/8/K7 w - - 0 1");
    makeMove(pos, WHITE, find(WHITE, "a7b8q"));
    EXPECT_EQ(3900 - 500 - 500 - 340 * 4 - 940 - 106 * 8, pos.state.material[BLACK]);
    EXPECT_EQ((Square{QUEEN, 8, WHITE}), pos.board[113]);
    EXPECT_EQ(0, pos.pawnFileCount[WHITE][0]);
    EXPECT_EQ(0, pos.pawnFileCount[WHITE][1]);
    EXPECT_EQ(3900 - 1000 - 680 - 680 - 940 - 106 * 7 + 840, pos.state.material[WHITE]);
    EXPECT_EQ(pos.state.ply, pos.state.lastIrreversiblePly);
}

TEST_F(MakeMoveTest, EnPassantTakesThePawnBesideAndAHundred) {
    setUp("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    const Move ep = find(WHITE, "e5f6");
    EXPECT_EQ(-1, ep.special);
    EXPECT_EQ(PAWN, ep.captured);
    EXPECT_EQ(13, ep.capturedSlot);
    const int32_t material = pos.state.material[BLACK];
    makeMove(pos, WHITE, ep);
    EXPECT_EQ(emptySquare, pos.board[69]);
    EXPECT_EQ(material - 100, pos.state.material[BLACK]);
    EXPECT_EQ(0, pos.pawnFileCount[BLACK][5]);
    EXPECT_EQ(0, pos.pawnFileCount[WHITE][4]);
    EXPECT_EQ(2, pos.pawnFileCount[WHITE][5]);
    EXPECT_EQ(-1, pos.pieceList[BLACK][13]);
}

// Whole move trees from rich positions: after every make and every unmake
// the running words must equal a fresh count over the board. The count
// carries a ledger of what the running words keep on purpose and a recount
// does not see: a promoted man keeps the pawn's placement of its promotion
// square and earns 100 less a pawn's value; en passant costs 100 and the
// placement of the pawn as if it stood on the capture square, and the keys
// count it there; castling earns its bonus instead of the rook's placement
// and the keys keep the rook on its corner; a pawn arriving beside enemy
// men earns the fork bonus. Everything else is the plain recount.
struct Ledger {
    int64_t material[3] = {};
    int64_t placement[3] = {};
    int64_t keys[2] = {};
};

struct TreeEvents {
    int castlings = 0, enPassants = 0, promotions = 0, promotedTaken = 0, nodes = 0;
};

struct Recount {
    int64_t material[3] = {};
    int64_t placement[3] = {};
    int64_t keys[2] = {};
    int32_t pawns[3][8] = {};

    static Recount take() {
        const Position& pos = *PositionTest::current;
        const PlacementTable& placementTable = *pos.placement;
        Recount r;
        for (int sq = 0; sq < 128; ++sq) {
            if (!onBoard(sq)) continue;
            const Square& cell = pos.board[sq];
            for (int key = 0; key < 2; ++key) r.keys[key] += hashRandoms[key][pieceCode(cell)][sq];
            if (cell.side == 0) continue;
            r.material[cell.side] += pieceValue[cell.kind];
            r.placement[cell.side] += placementTable[cell.side][cell.kind][sq];
            if (cell.kind == PAWN) ++r.pawns[cell.side][fileOf(sq)];
        }
        return r;
    }
};

// The first word that differs from the recount with the ledger, or "".
std::string runningWordsMismatch(const Ledger& ledger) {
    const Position& pos = *PositionTest::current;
    const Recount r = Recount::take();
    for (int s = WHITE; s <= BLACK; ++s) {
        if (pos.state.material[s] != r.material[s] + ledger.material[s])
            return "material of side " + std::to_string(s) + ": " + std::to_string(pos.state.material[s]) +
                   " against " + std::to_string(r.material[s] + ledger.material[s]);
        if (pos.state.placementScore[s] != r.placement[s] + ledger.placement[s])
            return "placement of side " + std::to_string(s) + ": " + std::to_string(pos.state.placementScore[s]) +
                   " against " + std::to_string(r.placement[s] + ledger.placement[s]);
        for (int f = 0; f < 8; ++f)
            if (pos.pawnFileCount[s][f] != r.pawns[s][f])
                return "pawns of side " + std::to_string(s) + " on file " + std::to_string(f);
    }
    if (pos.state.transKey != reduce(r.keys[0] + ledger.keys[0])) return "transKey";
    if (pos.state.boardHash != reduce(r.keys[1] + ledger.keys[1])) return "boardHash";
    return "";
}

class MoveTreeWalk {
public:
    explicit MoveTreeWalk(TreeEvents& events) : events_(events) {}

    // Walks every line `depth` plies deep from the current position.
    void run(int32_t side, int depth) {
        const Position& pos = *PositionTest::current;
        const Recount r = Recount::take();
        Ledger ledger;
        for (int s = WHITE; s <= BLACK; ++s) {
            ledger.material[s] = pos.state.material[s] - r.material[s];
            ledger.placement[s] = pos.state.placementScore[s] - r.placement[s];
        }
        ledger.keys[0] = pos.state.transKey - r.keys[0];
        ledger.keys[1] = pos.state.boardHash - r.keys[1];
        std::array<bool, 128> promoted{};
        walk(side, depth, ledger, promoted);
    }

private:
    void walk(int32_t side, int depth, const Ledger& ledger, const std::array<bool, 128>& promoted) {
        Position& pos = *PositionTest::current;
        const PlacementTable& placementTable = *pos.placement;
        const int32_t opp = otherSide[side];
        MoveList list;
        generateMoves(pos, side, list);
        const PositionImage before = PositionImage::take(pos);
        for (int i = 0; i <= list.last && !failed_; ++i) {
            const Move& m = list.moves[i];
            Ledger next = ledger;
            std::array<bool, 128> nextPromoted = promoted;
            const int32_t takenSq = m.special == -1 ? before.words.epSquare : m.to;
            const Square taken = pos.board[takenSq];
            if (m.special > 0) {
                next.material[side] += pieceValue[PAWN] - 100;
                next.placement[side] += placementTable[side][PAWN][m.to] - placementTable[side][m.special][m.to];
                ++events_.promotions;
            }
            if (taken.side == opp) {
                next.placement[opp] +=
                    placementTable[opp][taken.kind][takenSq] - placementTable[opp][taken.kind][m.to];
                if (promoted[takenSq]) ++events_.promotedTaken;
            }
            if (m.special == -1) {
                next.material[opp] += pieceValue[PAWN] - 100;
                const int32_t pawn = opp == BLACK ? PAWN + 6 : PAWN;
                for (int key = 0; key < 2; ++key)
                    next.keys[key] += hashRandoms[key][0][m.to] - hashRandoms[key][pawn][m.to] +
                                      hashRandoms[key][pawn][takenSq] - hashRandoms[key][0][takenSq];
                ++events_.enPassants;
            }
            if (m.piece == KING && (m.to - m.from == 2 || m.from - m.to == 2)) {
                const int32_t corner = m.to > m.from ? m.to + 1 : m.to - 2;
                const int32_t passed = m.to > m.from ? m.to - 1 : m.to + 1;
                const int32_t rook = side == BLACK ? ROOK + 6 : ROOK;
                next.placement[side] +=
                    20 - placementTable[side][ROOK][passed] + placementTable[side][ROOK][corner];
                for (int key = 0; key < 2; ++key)
                    next.keys[key] += hashRandoms[key][rook][corner] - hashRandoms[key][0][corner] +
                                      hashRandoms[key][0][passed] - hashRandoms[key][rook][passed];
                ++events_.castlings;
            }
            nextPromoted[m.to] = promoted[m.from] || m.special > 0;
            nextPromoted[m.from] = false;
            if (m.special == -1) nextPromoted[takenSq] = false;

            path_.push_back(m);
            makeMove(pos, side, m);
            ++events_.nodes;
            if (m.piece == PAWN) {
                const int32_t ahead = m.to + pawnForward[side];
                int forks = 0;
                for (const int32_t sq : {ahead - 1, ahead + 1})
                    forks += onBoard(sq) && pos.board[sq].side == opp && pos.board[sq].kind > PAWN;
                next.placement[side] += forks == 2 ? 50 : forks * 10;
            }
            check(next, "after making");
            if (depth > 1 && !failed_) walk(opp, depth - 1, next, nextPromoted);
            unmakeMove(pos, side, m);
            pos.state = before.words;
            if (!failed_ && !(PositionImage::take(pos) == before)) fail("position changed by the round trip");
            check(ledger, "after unmaking");
            path_.pop_back();
        }
    }

    void check(const Ledger& ledger, const char* when) {
        if (failed_) return;
        const std::string mismatch = runningWordsMismatch(ledger);
        if (!mismatch.empty()) fail(std::string(when) + ": " + mismatch);
    }

    void fail(const std::string& what) {
        std::string line;
        for (const Move& m : path_) line += PositionTest::text(m) + " ";
        ADD_FAILURE() << what << " after the line " << line;
        failed_ = true;
    }

    TreeEvents& events_;
    std::vector<Move> path_;
    bool failed_ = false;
};

TEST_F(MakeMoveTest, RunningWordsEqualARecountAlongWholeMoveTrees) {
    struct { const char* fen; int depth; } starts[] = {
        // Castling both ways for both sides, en passant for Black, promotions.
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
        // Promotions of both sides and captures of the promoted men.
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 4},
        // En passant for White at once.
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 3},
    };
    TreeEvents events;
    for (const auto& start : starts) {
        SCOPED_TRACE(start.fen);
        const int32_t side = setUp(start.fen);
        // A running placement sum other than zero at the root.
        pos.state.placementScore[WHITE] = 37;
        pos.state.placementScore[BLACK] = -91;
        pos.plyHistory[pos.state.ply] = pos.state;
        MoveTreeWalk(events).run(side, start.depth);
    }
    EXPECT_GT(events.castlings, 100);
    EXPECT_GT(events.enPassants, 10);
    EXPECT_GT(events.promotions, 1000);
    EXPECT_GT(events.promotedTaken, 100);
}

// The key makeMove will leave, told without making the move: the search
// fetches each child's table slot with it, so a wrong key there costs only
// speed and no search result shows it.
TEST_F(MakeMoveTest, KeyAfterAMoveIsTheKeyMakeMoveLeaves) {
    const char* starts[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    };
    for (const char* fen : starts) {
        SCOPED_TRACE(fen);
        const int32_t side = setUp(fen);
        MoveList list;
        generateMoves(pos, side, list);
        const PositionImage before = PositionImage::take(pos);
        for (int i = 0; i <= list.last; ++i) {
            const Move& m = list.moves[i];
            const int32_t predicted = transKeyAfter(pos, side, m);
            makeMove(pos, side, m);
            EXPECT_EQ(pos.state.transKey, predicted) << text(m);
            // And one ply deeper, from the position the move reached.
            MoveList replies;
            generateMoves(pos, otherSide[side], replies);
            const PositionImage reached = PositionImage::take(pos);
            for (int j = 0; j <= replies.last; ++j) {
                const int32_t next = transKeyAfter(pos, otherSide[side], replies.moves[j]);
                makeMove(pos, otherSide[side], replies.moves[j]);
                EXPECT_EQ(pos.state.transKey, next) << text(m) << " " << text(replies.moves[j]);
                unmakeMove(pos, otherSide[side], replies.moves[j]);
                pos.state = reached.words;
            }
            unmakeMove(pos, side, m);
            pos.state = before.words;
        }
    }
}

// A key that the move carries onto the modulus or just past it, up or down,
// comes back into 0 .. KEY_MODULUS - 1 exactly, in makeMove and in the key
// told beforehand. The keys are set by hand so that the sum meets each edge.
TEST_F(MakeMoveTest, KeysWrapExactlyAtTheModulus) {
    const int32_t side = setUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    MoveList list;
    generateMoves(pos, side, list);
    const PositionState start = pos.state;
    int32_t rising = 0, falling = 0;
    for (int i = 0; i <= list.last; ++i) {
        const Move& m = list.moves[i];
        // The change the move makes to each key, away from both edges.
        pos.state.transKey = pos.state.boardHash = KEY_MODULUS / 2;
        const int32_t change[2] = {transKeyAfter(pos, side, m) - KEY_MODULUS / 2,
                                   boardHashAfter(pos, side, m) - KEY_MODULUS / 2};
        ASSERT_NE(change[0], 0) << text(m);
        (change[0] > 0 ? rising : falling) += 1;
        for (const int32_t target : {KEY_MODULUS - 1, 0, 1}) {
            SCOPED_TRACE(text(m) + " to " + std::to_string(target));
            pos.state = start;
            pos.state.transKey = reduce(int64_t{target} - change[0]);
            pos.state.boardHash = reduce(int64_t{target} - change[1]);
            EXPECT_EQ(transKeyAfter(pos, side, m), target);
            EXPECT_EQ(boardHashAfter(pos, side, m), target);
            makeMove(pos, side, m);
            EXPECT_EQ(pos.state.transKey, target);
            EXPECT_EQ(pos.state.boardHash, target);
            unmakeMove(pos, side, m);
        }
    }
    pos.state = start;
    // Both edges are met: some moves raise the key and some lower it.
    EXPECT_GT(rising, 0);
    EXPECT_GT(falling, 0);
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
            generateMoves(pos, side, list);
            if (list.last < 0) break;
            const PositionImage before = PositionImage::take(pos);
            for (int i = 0; i <= list.last; ++i) {
                makeMove(pos, side, list.moves[i]);
                ASSERT_TRUE(positionConsistent(pos)) << text(list.moves[i]);
                ASSERT_TRUE(pos.state.transKey >= 0 && pos.state.transKey < KEY_MODULUS);
                ASSERT_TRUE(pos.state.boardHash >= 0 && pos.state.boardHash < KEY_MODULUS);
                unmakeMove(pos, side, list.moves[i]);
                pos.state = before.words;
                ASSERT_TRUE(PositionImage::take(pos) == before) << text(list.moves[i]);
            }
            makeMove(pos, side, list.moves[random() % (list.last + 1)]);
            side = otherSide[side];
        }
    }
}

}  // namespace
