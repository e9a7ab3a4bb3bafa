// Legal move generation: the order of each generator, castling conditions,
// pins, and the legality filter's line test against the full test.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "position/position_fixture.h"
#include "support/reference_positions.h"
#include "support/reference_rules.h"

namespace {

using MoveGenTest = PositionTest;

// The moves one generator appends for the man on `from`, in order.
template <typename Generator>
std::string generated(Generator generator, int32_t side, int32_t from) {
    Position& pos = *PositionTest::current;
    MoveList list;
    list.last = -1;
    generator(pos, side, list, from, nullptr);
    return PositionTest::listText(list);
}

TEST_F(MoveGenTest, InitialPositionBySlotThenGenerator) {
    EXPECT_EQ("b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4",
              movesText(WHITE));
    EXPECT_EQ("b8c6 b8a6 g8h6 g8f6 a7a6 a7a5 b7b6 b7b5 c7c6 c7c5 d7d6 d7d5 e7e6 e7e5 f7f6 f7f5 g7g6 g7g5 h7h6 h7h5",
              movesText(BLACK));
    MoveList list;
    generateMoves(pos, WHITE, list);
    for (int i = 0; i <= list.last; ++i) {
        EXPECT_EQ(0, list.moves[i].captured);
        EXPECT_EQ(-1, list.moves[i].capturedSlot);
        EXPECT_EQ(0, list.moves[i].special);
        EXPECT_EQ(0, list.moves[i].score);
    }
}

TEST_F(MoveGenTest, EachGeneratorKeepsItsOrder) {
    struct Case {
        const char* fen;
        int32_t from;
        void (*generator)(Position&, Side, MoveList&, int32_t, const KingSafety*);
        const char* moves;
    } cases[] = {
        {"7k/8/8/8/8/8/8/N6K w - - 0 1", 0, generateKnightMoves, "a1b3 a1c2"},
        {"7N/8/8/8/8/8/8/K6k w - - 0 1", 119, generateKnightMoves, "h8g6 h8f7"},
        {"4k3/8/8/8/8/8/3PPP2/R3K2R w KQ - 0 1", 4, generateKingMoves, "e1f1 e1d1 e1g1 e1c1"},
        {"rnbqkb1r/pppppppp/7n/8/8/8/PPP1PPPP/RNBQKBNR w KQkq - 0 1", 2, generateDiagonalMoves,
         "c1d2 c1e3 c1f4 c1g5 c1h6"},
        {"7k/8/8/8/8/2K5/8/R7 w - - 0 1", 0, generateStraightMoves,
         "a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 a1b1 a1c1 a1d1 a1e1 a1f1 a1g1 a1h1"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", 97, generatePawnMoves, "b7b8n b7b8b b7b8r b7b8q"},
        {"rnb1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", 97, generatePawnMoves,
         "b7a8n b7a8b b7a8r b7a8q b7c8n b7c8b b7c8r b7c8q"},
        {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", 20, generatePawnMoves, "e2e3"},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", 20, generatePawnMoves, ""},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 16, generatePawnMoves, "a2a3 a2a4"},
        {"4k3/p7/8/8/8/8/8/4K3 b - - 0 1", 96, generatePawnMoves, "a7a6 a7a5"},
    };
    for (const Case& c : cases) {
        const int32_t side = setUp(c.fen);
        EXPECT_EQ(c.moves, generated(c.generator, side, c.from)) << c.fen;
    }
}

TEST_F(MoveGenTest, CapturesAndCastlingCarryTheirFields) {
    setUp("rnbqkb1r/pppppppp/7n/8/8/8/PPP1PPPP/RNBQKBNR w KQkq - 0 1");
    const Move takesKnight = find(WHITE, "c1h6");
    EXPECT_EQ(KNIGHT, takesKnight.captured);
    EXPECT_EQ(7, takesKnight.capturedSlot);
    setUp("4k3/8/8/8/8/8/3PPP2/R3K2R w KQ - 0 1");
    for (const char* castle : {"e1g1", "e1c1"}) {
        const Move m = find(WHITE, castle);
        EXPECT_EQ(0, m.special);
        EXPECT_EQ(0, m.captured);
        EXPECT_EQ(-1, m.capturedSlot);
    }
}

TEST_F(MoveGenTest, QueenSlidesDiagonalsFirst) {
    setUp("k7/8/8/8/3Q4/8/8/7K w - - 0 1");
    MoveList list;
    list.last = -1;
    generateDiagonalMoves(pos, WHITE, list, 51);
    EXPECT_EQ(12, list.last);
    generateStraightMoves(pos, WHITE, list, 51);
    EXPECT_EQ(26, list.last);
    int32_t queenMoves = 0;
    generateMoves(pos, WHITE, list);
    for (int i = 0; i <= list.last; ++i) queenMoves += list.moves[i].piece == QUEEN;
    EXPECT_EQ(27, queenMoves);
}

TEST_F(MoveGenTest, CastlingConditions) {
    struct { const char* fen; bool kingside; bool queenside; } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
        {"4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", false, false},  // in check
        {"4k3/5r2/8/8/8/8/8/R3K2R w KQ - 0 1", false, true},   // f1 attacked
        {"4k3/6r1/8/8/8/8/8/R3K2R w KQ - 0 1", false, true},   // g1 attacked
        {"4k3/3r4/8/8/8/8/8/R3K2R w KQ - 0 1", true, false},   // d1 attacked
        {"4k3/2r5/8/8/8/8/8/R3K2R w KQ - 0 1", true, false},   // c1 attacked
        {"4k3/1r6/8/8/8/8/8/R3K2R w KQ - 0 1", true, true},    // only b1 attacked
        {"4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", false, false},  // b1 and g1 occupied
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", false, false},     // no rights
        {"r3k2r/8/8/8/8/8/8/R3K2R b kq - 0 1", true, true},
    };
    for (const auto& c : cases) {
        const int32_t side = setUp(c.fen);
        const std::string moves = " " + movesText(side) + " ";
        const bool white = side == WHITE;
        EXPECT_EQ(c.kingside, moves.find(white ? " e1g1 " : " e8g8 ") != std::string::npos) << c.fen;
        EXPECT_EQ(c.queenside, moves.find(white ? " e1c1 " : " e8c8 ") != std::string::npos) << c.fen;
    }
}

TEST_F(MoveGenTest, KingSafetyDecidesEveryMove) {
    struct { const char* fen; const char* from; const char* moves; } cases[] = {
        // a rook pinned on its file keeps the file up to the pinning rook
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2", "e2e3 e2e4 e2e5 e2e6 e2e7"},
        // kings never stand side by side
        {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", "d3", "d3e3 d3c2 d3d2 d3e2 d3c3"},
        // a king does not step back along the line of the rook that checks it
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1", "e1e2 e1f2 e1d2"},
        // en passant that opens the rank to the king is dropped
        {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 2", "b5", "b5b6"},
        // a bishop pinned on a file has no move; one pinned on a diagonal keeps it
        {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e2", ""},
        {"4k3/8/8/8/7b/8/5B2/4K3 w - - 0 1", "f2", "f2g3 f2h4"},
    };
    for (const auto& c : cases) {
        const int32_t side = setUp(c.fen);
        MoveList list;
        generateMoves(pos, side, list);
        std::string moves;
        for (int i = 0; i <= list.last; ++i) {
            const std::string t = text(list.moves[i]);
            if (t.compare(0, 2, c.from) != 0) continue;
            if (!moves.empty()) moves += ' ';
            moves += t;
        }
        EXPECT_EQ(c.moves, moves) << c.fen;
    }
}

// The side-wide check test looks at the pawn squares beside the king's file
// on its own: a king on the b- or g-file checked by a pawn on the edge file,
// or a king on the edge checked from the file beside it, must leave the
// side only the moves that answer the check, as the reference finds them.
TEST_F(MoveGenTest, ChecksAtTheBoardsEdgeLeaveOnlyTheAnswers) {
    const char* fens[] = {
        "4k3/8/8/8/8/8/7p/1N4K1 w - - 0 1",   // h2 checks g1
        "4k3/8/8/8/8/8/p7/1K4N1 w - - 0 1",   // a2 checks b1
        "4k3/8/8/8/8/8/6p1/1N5K w - - 0 1",   // g2 checks h1
        "4k3/8/8/8/8/8/1p6/K5N1 w - - 0 1",   // b2 checks a1
        "1n4k1/7P/8/8/8/8/8/4K3 b - - 0 1",   // h7 checks g8
        "1k4n1/P7/8/8/8/8/8/4K3 b - - 0 1",   // a7 checks b8
        "7k/6P1/8/8/8/8/8/1n2K3 b - - 0 1",   // g7 checks h8
        "k7/1P6/8/8/8/8/8/4K1n1 b - - 0 1",   // b7 checks a8
        "4k3/8/8/8/8/1N6/2K5/n7 w - - 0 1",   // a knight in the corner checks c2
    };
    for (const char* fen : fens) {
        const int32_t side = setUp(fen);
        MoveList list;
        generateMoves(pos, side, list);
        std::vector<std::string> engine;
        for (int i = 0; i <= list.last; ++i) engine.push_back(text(list.moves[i]));
        reference::RefBoard ref;
        ASSERT_TRUE(ref.setFen(fen)) << fen;
        std::vector<std::string> expected;
        for (const reference::RefMove& m : ref.legalMoves()) expected.push_back(reference::moveText(m));
        std::sort(engine.begin(), engine.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, engine) << fen;
        EXPECT_EQ(static_cast<int32_t>(expected.size()), countMoves(pos, side)) << fen;
    }
}

TEST_F(MoveGenTest, EnPassantLastsOneMove) {
    setUp("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
    makeMove(pos, BLACK, find(BLACK, "d7d5"));
    const Move ep = find(WHITE, "e5d6");
    EXPECT_EQ((Move{PAWN, 12, 68, 83, PAWN, 11, -1, 0}), ep);
    makeMove(pos, WHITE, find(WHITE, "e1e2"));
    makeMove(pos, BLACK, find(BLACK, "e8e7"));
    EXPECT_EQ(std::string::npos, movesText(WHITE).find("e5d6"));
}

TEST_F(MoveGenTest, MostCrowdedPositionFitsTheList) {
    setUp("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    MoveList list;
    generateMoves(pos, WHITE, list);
    EXPECT_EQ(217, list.last);
}

TEST_F(MoveGenTest, NoMovesGivesAnEmptyList) {
    setUp("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    MoveList list;
    generateMoves(pos, WHITE, list);
    EXPECT_EQ(-1, list.last);
    sortByCaptureThenScore(list);
    EXPECT_EQ(-1, list.last);
}

// The filter tests only the line through the square a man leaves when it
// knows the king is out of check; the full test against every enemy man
// must agree on every move of every position two plies into each
// reference position, and generation must leave each position as it was.
void slowGenerate(int32_t side, MoveList& list) {
    Position& pos = *PositionTest::current;
    list.last = -1;
    for (int slot = 0; slot < 16; ++slot) {
        const int32_t sq = pos.pieceList[side][slot];
        if (sq < 0) continue;
        switch (pos.board[sq].kind) {
        case PAWN: generatePawnMoves(pos, side, list, sq); break;
        case KNIGHT: generateKnightMoves(pos, side, list, sq); break;
        case BISHOP: generateDiagonalMoves(pos, side, list, sq); break;
        case ROOK: generateStraightMoves(pos, side, list, sq); break;
        case QUEEN:
            generateDiagonalMoves(pos, side, list, sq);
            generateStraightMoves(pos, side, list, sq);
            break;
        case KING: generateKingMoves(pos, side, list, sq); break;
        }
    }
}

void compareGenerators(int32_t side, int depth) {
    Position& pos = *PositionTest::current;
    const PositionImage before = PositionImage::take(pos);
    MoveList fast, slow;
    generateMoves(pos, side, fast);
    ASSERT_TRUE(PositionImage::take(pos) == before);
    slowGenerate(side, slow);
    ASSERT_EQ(slow.last, fast.last);
    for (int i = 0; i <= fast.last; ++i) ASSERT_EQ(slow.moves[i], fast.moves[i]);
    if (depth == 0) return;
    for (int i = 0; i <= fast.last; ++i) {
        makeMove(pos, side, fast.moves[i]);
        compareGenerators(otherSide[side], depth - 1);
        unmakeMove(pos, side, fast.moves[i]);
        pos.state = before.words;
    }
}

// Sets up each position of perft-positions.tsv in turn and calls
// visit(side to move) on it; returns how many there were.
template <typename Visit>
int forEachReferencePosition(Visit visit) {
    return forEachReferenceFen([&](const std::string& fen) { visit(PositionTest::setUp(fen.c_str())); });
}

TEST_F(MoveGenTest, LineTestAgreesWithTheFullTest) {
    EXPECT_EQ(37, forEachReferencePosition([](int32_t side) { compareGenerators(side, 2); }));
}

// A perft counts its last ply with countMoves instead of a list: the count
// must be the list's length in every position two plies into each reference
// position (checks, pins, en passant, castling and promotions among them),
// and counting must leave the position as it was.
void compareCount(int32_t side, int depth) {
    Position& pos = *PositionTest::current;
    const PositionImage before = PositionImage::take(pos);
    MoveList list;
    generateMoves(pos, side, list);
    ASSERT_EQ(list.last + 1, countMoves(pos, side));
    ASSERT_TRUE(PositionImage::take(pos) == before);
    if (depth == 0) return;
    for (int i = 0; i <= list.last; ++i) {
        makeMove(pos, side, list.moves[i]);
        compareCount(otherSide[side], depth - 1);
        unmakeMove(pos, side, list.moves[i]);
        pos.state = before.words;
    }
}

TEST_F(MoveGenTest, CountIsTheLengthOfTheList) {
    EXPECT_EQ(37, forEachReferencePosition([](int32_t side) { compareCount(side, 2); }));
    // No move at all: mate and stalemate.
    setUp("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    EXPECT_EQ(0, countMoves(pos, WHITE));
    setUp("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(0, countMoves(pos, BLACK));
}

// The attack tests and the pin search look only at the slots alignedSlots
// gives: it must hold each man that the attack table sees on a line or a
// jump from the square, in whichever slot it stands, and nothing else, and
// no empty slot. The side-wide loop visits the slots occupiedSlots gives.
TEST_F(MoveGenTest, SlotMasksAgreeWithTheList) {
    for (int32_t sq = 0; sq < 128; ++sq) {
        if (!onBoard(sq)) continue;
        for (int32_t a = 0; a < 128; ++a) {
            if (!onBoard(a) || a == sq) continue;
            for (int slot = 0; slot < 16; ++slot) {
                for (int32_t& s : pos.pieceList[BLACK]) s = -1;
                pos.pieceList[BLACK][slot] = a;
                const uint32_t expected = attackEntry(a - sq).kindMask != 0 ? 1u << slot : 0u;
                ASSERT_EQ(expected, alignedSlots(pos, BLACK, sq)) << "square " << sq << ", man on " << a << ", slot " << slot;
                ASSERT_EQ(1u << slot, occupiedSlots(pos, BLACK)) << "man on " << a << ", slot " << slot;
            }
        }
        for (int32_t& s : pos.pieceList[BLACK]) s = -1;
        ASSERT_EQ(0u, alignedSlots(pos, BLACK, sq));
        ASSERT_EQ(0u, occupiedSlots(pos, BLACK));
    }
    setUpInitialPosition(pos);
    EXPECT_EQ(0xffffu, occupiedSlots(pos, WHITE));
}

TEST(MoveOrderTest, CapturesByKindTakenThenScore) {
    MoveList list;
    list.last = -1;
    appendMove(list, Move{KNIGHT, 6, 1, 18, 0, -1, 0, 3});
    appendMove(list, Move{PAWN, 12, 20, 37, PAWN, 9, 0, 1});
    appendMove(list, Move{KNIGHT, 7, 6, 21, 0, -1, 0, 9});
    appendMove(list, Move{PAWN, 11, 67, 84, PAWN, 12, -1, 5});
    appendMove(list, Move{ROOK, 2, 0, 112, QUEEN, 1, 0, 0});
    sortByCaptureThenScore(list);
    const int32_t order[] = {112, 84, 37, 21, 18};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(order[i], list.moves[i].to) << i;
    sortByScore(list);
    EXPECT_EQ(21, list.moves[0].to);
    EXPECT_EQ(112, list.moves[4].to);
}

// Moves of equal keys keep the order in which they were generated, in lists
// short and long.
TEST(MoveOrderTest, EqualKeysKeepTheirOrder) {
    for (int32_t n : {2, 5, 16, 17, 40, 218}) {
        MoveList list;
        list.last = -1;
        for (int32_t i = 0; i < n; ++i) {
            // Keys repeat every three moves; every seventh is a capture.
            const int32_t captured = i % 7 == 0 ? PAWN : 0;
            appendMove(list, Move{KNIGHT, 6, i, 0, captured, captured ? 8 : -1, 0, (i % 3) * 10});
        }
        sortByCaptureThenScore(list);
        for (int32_t i = 1; i < n; ++i) {
            const Move& a = list.moves[i - 1];
            const Move& b = list.moves[i];
            ASSERT_TRUE(a.captured > b.captured || (a.captured == b.captured && a.score > b.score) ||
                        (a.captured == b.captured && a.score == b.score && a.from < b.from))
                << n << " " << i;
        }
        sortByScore(list);
        for (int32_t i = 1; i < n; ++i) {
            const Move& a = list.moves[i - 1];
            const Move& b = list.moves[i];
            ASSERT_TRUE(a.score > b.score || (a.score == b.score && a.captured >= b.captured)) << n << " " << i;
        }
    }
}

// Root moves carry their search scores, which may be below zero: a score
// below zero must sort below every score of zero or more.
TEST(MoveOrderTest, NegativeScoresSortBelowTheOthers) {
    const int32_t scores[] = {-5, 3, INT32_MIN, 0, -1, INT32_MAX, -10000};
    MoveList list;
    list.last = -1;
    for (int32_t i = 0; i < 7; ++i) appendMove(list, Move{KNIGHT, 6, i, 0, 0, -1, 0, scores[i]});
    sortByScore(list);
    const int32_t byScore[] = {INT32_MAX, 3, 0, -1, -5, -10000, INT32_MIN};
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(byScore[i], list.moves[i].score) << i;
    list.moves[2].captured = PAWN;  // the 0
    sortByCaptureThenScore(list);
    const int32_t byCapture[] = {0, INT32_MAX, 3, -1, -5, -10000, INT32_MIN};
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(byCapture[i], list.moves[i].score) << i;
}

TEST(MoveOrderTest, HistoryIndexIsDestinationMajor) {
    EXPECT_EQ(0, square64(0));
    EXPECT_EQ(7, square64(7));
    EXPECT_EQ(56, square64(112));
    EXPECT_EQ(63, square64(119));
    EXPECT_EQ(28 * 64 + 12, historyIndex(20, 52));
}

TEST(MoveTextTest, CoordinatesWithSmallPromotionLetter) {
    char buf[8];
    formatMove(Move{PAWN, 12, 100, 116, 0, -1, QUEEN, 0}, buf);
    EXPECT_STREQ("e7e8q", buf);
    formatMove(Move{PAWN, 8, 16, 0, 0, -1, KNIGHT, 0}, buf);
    EXPECT_STREQ("a2a1n", buf);
    formatMove(Move{KING, 0, 4, 6, 0, -1, 0, 0}, buf);
    EXPECT_STREQ("e1g1", buf);
}

}  // namespace

// The check a move gives, told from the board before it, is the attack on
// the enemy king after it, for every move three plies into each reference
// position, and the position stays as it was.
void compareCheck(int32_t side, int depth) {
    Position& pos = *PositionTest::current;
    const PositionImage before = PositionImage::take(pos);
    MoveList list;
    generateMoves(pos, side, list);
    for (int i = 0; i <= list.last; ++i) {
        const Move& m = list.moves[i];
        const bool told = moveGivesCheck(pos, side, m);
        ASSERT_TRUE(PositionImage::take(pos) == before);
        makeMove(pos, side, m);
        ASSERT_EQ(squareAttacked(pos, otherSide[side], pos.pieceList[otherSide[side]][0]), told)
            << PositionTest::text(m);
        if (depth > 0) compareCheck(otherSide[side], depth - 1);
        unmakeMove(pos, side, m);
        pos.state = before.words;
    }
}

TEST_F(MoveGenTest, CheckToldFromTheBoardIsTheCheckAfterTheMove) {
    EXPECT_EQ(37, forEachReferencePosition([](int32_t side) { compareCheck(side, 2); }));
}

// The ways a move gives check or just fails to, one position each.
TEST_F(MoveGenTest, CheckToldFromTheBoardInEachWay) {
    struct {
        const char* fen;
        const char* move;
        bool check;
    } cases[] = {
        {"8/1P6/8/8/8/8/8/1k2K3 w - - 0 1", "b7b8q", true},        // the file back over the square left
        {"8/1P6/8/8/8/8/8/1k2K3 w - - 0 1", "b7b8r", true},
        {"8/1P6/8/8/8/8/8/1k2K3 w - - 0 1", "b7b8b", false},
        {"8/1P6/8/8/8/8/8/1k2K3 w - - 0 1", "b7b8n", false},
        {"1r6/P7/2k5/8/8/8/8/4K3 w - - 0 1", "a7b8n", true},       // a capture promoting to a knight
        {"1r6/P7/3k4/8/8/8/8/4K3 w - - 0 1", "a7b8n", false},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", true},          // along the rank
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a7", false},
        {"4k3/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2b5", true},         // along the diagonal
        {"4k3/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2h5", true},
        {"4k3/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2f3", false},
        {"4k3/8/2p5/8/8/8/4B3/4K3 w - - 0 1", "e2b5", false},      // a man between
        {"4k3/8/3P4/8/8/8/8/4K3 w - - 0 1", "d6d7", true},         // a pawn
        {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", "e5e6", false},
        {"k7/8/P7/8/8/8/8/4K3 w - - 0 1", "a6a7", false},         // no wrap round the board's edge
        {"7k/8/8/8/8/8/8/N3K3 w - - 0 1", "a1b3", false},          // a knight
        {"8/8/8/8/8/k7/8/N3K3 w - - 0 1", "a1c2", true},
        {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", "e2c3", true},       // uncovered from behind
        {"4k3/8/8/8/4P3/8/8/4R1K1 w - - 0 1", "e4e5", false},      // along the line: still between
        {"4R3/8/8/8/8/8/4P3/4k1K1 w - - 0 1", "e2e3", false},      // the same, the other way
        {"4k3/8/8/8/8/4N3/4p3/4R1K1 w - - 0 1", "e3c4", false},    // another man still between
        {"4k3/8/8/8/8/4N3/7K/4r3 w - - 0 1", "e3c4", false},      // the man behind is the enemy's
        {"4k3/8/8/8/8/4N3/8/4B1K1 w - - 0 1", "e3c4", false},      // and cannot move along the line
        {"3k4/8/8/8/8/8/3K4/3R4 w - - 0 1", "d2c2", true},         // the king uncovers a rook
        {"8/8/8/1k1pP2R/8/8/8/4K3 w - d6 0 1", "e5d6", true},      // en passant opens the rank
        {"8/8/8/k2pP3/8/8/8/4K3 w - d6 0 1", "e5d6", false},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},          // castling: the rook checks
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        const int32_t side = setUp(c.fen);
        const Move m = find(side, c.move);
        ASSERT_NE(-1, m.from);
        EXPECT_EQ(c.check, moveGivesCheck(pos, side, m));
    }
}
