// The base piece-square tables and their preparation for a root position.
#include "search/search_fixture.h"

namespace {

constexpr int32_t sq(const char* name) { return (name[1] - '1') * 16 + (name[0] - 'a'); }

using EvalTablesTest = SearchTest;

TEST_F(EvalTablesTest, BaseTablesHoldTheWeightProducts) {
    struct Case {
        int32_t side, kind;
        const char* square;
        int32_t value;
    } cases[] = {
        {WHITE, KNIGHT, "g1", 0}, {WHITE, KNIGHT, "f3", 9}, {WHITE, PAWN, "e2", 0},  {WHITE, PAWN, "e4", 10},
        {WHITE, ROOK, "d7", 30},  {WHITE, KING, "g1", 9},   {WHITE, KING, "e1", 0},  {WHITE, PAWN, "d8", 100},
        {BLACK, KNIGHT, "f6", 9}, {BLACK, PAWN, "e5", 10},  {BLACK, KING, "g8", 9},  {BLACK, ROOK, "d2", 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, tables.base[c.side][c.kind][sq(c.square)]) << c.side << " " << c.kind << " " << c.square;
    }
    for (int32_t s = 0; s < 3; ++s) {
        for (int32_t k = 0; k < 8; ++k) {
            for (int32_t i = 0; i < 128; ++i) {
                if (s == 0 || k == 0 || k == 7 || !onBoard(i)) {
                    EXPECT_EQ(0, tables.base[s][k][i]);
                }
            }
        }
    }
}

TEST_F(EvalTablesTest, NewGameClearsHistoryAndRestoresTablesChangedByPhases) {
    historyTable[100] = 77;
    pos.state.ply = 21;
    pos.state.material[WHITE] = pos.state.material[BLACK] = 1000;
    prepareEvalTables(BLACK);
    ASSERT_EQ(2, tables.gamePhase);
    ASSERT_EQ(20, tables.base[WHITE][KING][sq("e4")]);
    ASSERT_EQ(10, tables.base[WHITE][QUEEN][sq("d4")]);
    initEvalTables(tables);
    EXPECT_EQ(0, tables.base[WHITE][KING][sq("e1")]);
    EXPECT_EQ(9, tables.base[BLACK][KING][sq("g8")]);
    EXPECT_EQ(5, tables.base[WHITE][QUEEN][sq("d4")]);
    clearForNewGame();
    for (int32_t i = 0; i < HISTORY_SIZE; ++i) EXPECT_EQ(0, historyTable[i]);
}

TEST_F(EvalTablesTest, KingProximity) {
    EXPECT_EQ(8, kingProximity(sq("e4"), sq("e4")));
    EXPECT_EQ(7, kingProximity(sq("f5"), sq("e4")));
    EXPECT_EQ(1, kingProximity(sq("a1"), sq("h8")));
    EXPECT_EQ(0, kingProximity(0x0F, sq("a8")));  // off the board, 15 files away
}

TEST_F(EvalTablesTest, HistoryAgesBySixteenAndStaysDefinedAtTheTop) {
    historyTable[1] = 35;
    historyTable[2] = 15;
    historyTable[3] = INT32_MAX;
    prepareEvalTables(BLACK);
    EXPECT_EQ(2, historyTable[1]);
    EXPECT_EQ(0, historyTable[2]);
    EXPECT_EQ(INT32_MAX / 16, historyTable[3]);
}

TEST_F(EvalTablesTest, InitialPositionWorkingTablesAndSquareBonus) {
    setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const PositionImage before = PositionImage::take(pos);
    prepareEvalTables(WHITE);
    expectSamePosition(pos, before);
    EXPECT_EQ(0, tables.gamePhase);
    EXPECT_EQ(-4, tables.placement[WHITE][KNIGHT][sq("g1")]);
    EXPECT_EQ(12, tables.placement[WHITE][KNIGHT][sq("f3")]);
    for (int32_t f = 0; f < 8; ++f) {
        EXPECT_EQ(1, tables.squareBonus[WHITE][f]) << f;
        EXPECT_EQ(4, tables.squareBonus[WHITE][48 + f]) << f;
        EXPECT_EQ(1, tables.squareBonus[BLACK][112 + f]) << f;
        EXPECT_EQ(4, tables.squareBonus[BLACK][64 + f]) << f;
    }
    EXPECT_EQ(8, tables.squareBonus[WHITE][sq("e8")]);
    EXPECT_EQ(-19, tables.squareBonus[WHITE][sq("c6")]);
    EXPECT_EQ(-19, tables.squareBonus[WHITE][sq("f6")]);
    EXPECT_EQ(8, tables.squareBonus[BLACK][sq("e1")]);
    EXPECT_EQ(-19, tables.squareBonus[BLACK][sq("c3")]);
    EXPECT_EQ(-19, tables.squareBonus[BLACK][sq("f3")]);
    // Pawn and king tables get no bonus.
    EXPECT_EQ(10, tables.placement[WHITE][PAWN][sq("e4")]);
    EXPECT_EQ(9, tables.placement[WHITE][KING][sq("g1")]);
}

// What an enemy move onto a square costs there, by the kind that moves: the
// square's distance term from the enemy king less 5 for a knight or bishop,
// 2 for a rook, 1 for a queen, nothing for the king.
TEST_F(EvalTablesTest, EnemyMovesOntoASquareCostByTheMoversKind) {
    struct { const char* fen; const char* square; int32_t blackBonus; } cases[] = {
        {"4k3/8/8/8/8/8/8/R6K w - - 0 1", "a4", 1 - 2},
        {"4k3/8/8/8/8/8/8/Q6K w - - 0 1", "a4", 1 - 1},
        {"4k3/8/8/8/8/8/8/B6K w - - 0 1", "d4", 4 - 5},
        {"4k3/8/8/8/8/8/8/N6K w - - 0 1", "b3", 2 - 5},
        {"4k3/8/8/8/8/8/8/7K w - - 0 1", "g2", 7},
    };
    for (const auto& c : cases) {
        SetUp();
        setUpFen(c.fen);
        prepareEvalTables(WHITE);
        EXPECT_EQ(c.blackBonus, tables.squareBonus[BLACK][sq(c.square)]) << c.fen;
    }
}

TEST_F(EvalTablesTest, PhaseChanges) {
    struct Case {
        const char* name;
        int32_t phaseBefore, ply, whiteMaterial, blackMaterial, engineSide;
        int32_t phaseAfter, queenD4, kingE4;
        bool homePenalty;
    } cases[] = {
        {"opening stays", 0, 20, 3900, 3900, WHITE, 0, 5, 0, true},
        {"ply 21 enters the middle game", 0, 21, 3900, 3900, WHITE, 1, 10, 0, false},
        {"low material enters the endgame", 1, 40, 1499, 1499, WHITE, 2, 5, 20, false},
        {"opening straight to endgame", 0, 10, 1400, 1400, BLACK, 2, 5, 20, false},
        {"one side at 1500 is no endgame", 0, 10, 1500, 1400, BLACK, 0, 5, 0, true},
        {"the other side at 1500 is no endgame", 0, 10, 1400, 1500, BLACK, 0, 5, 0, true},
        {"engine ahead enters the late endgame", 0, 10, 500, 299, WHITE, 3, 5, 20, false},
        {"engine at 499 is not ahead enough", 0, 10, 499, 299, WHITE, 2, 5, 20, false},
        {"the enemy at 300 is not low enough", 0, 10, 500, 300, WHITE, 2, 5, 20, false},
        {"same material, engine behind", 0, 10, 500, 299, BLACK, 2, 5, 20, false},
        {"late endgame from the middle game", 1, 30, 3900, 299, WHITE, 3, 5, 0, false},
    };
    for (const Case& c : cases) {
        SetUp();
        setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        tables.gamePhase = c.phaseBefore;
        pos.state.ply = c.ply;
        pos.state.material[WHITE] = c.whiteMaterial;
        pos.state.material[BLACK] = c.blackMaterial;
        prepareEvalTables(c.engineSide);
        EXPECT_EQ(c.phaseAfter, tables.gamePhase) << c.name;
        // Only the call that enters the middle game doubles the queens.
        EXPECT_EQ(c.queenD4, tables.base[WHITE][QUEEN][sq("d4")]) << c.name;
        EXPECT_EQ(c.queenD4, tables.base[BLACK][QUEEN][sq("d5")]) << c.name;
        EXPECT_EQ(c.kingE4, tables.base[WHITE][KING][sq("e4")]) << c.name;
        EXPECT_EQ(c.kingE4, tables.base[BLACK][KING][sq("e5")]) << c.name;
        if (c.kingE4 == 20) {
            EXPECT_EQ(1, tables.base[WHITE][KING][sq("a1")]) << c.name;
        }
        const int32_t g1 = tables.placement[WHITE][KNIGHT][sq("g1")] - tables.squareBonus[WHITE][sq("g1")];
        EXPECT_EQ(c.homePenalty ? -5 : 0, g1) << c.name;
    }
}

// FNV-1a over a table's values in order: any value changed, anywhere,
// changes it.
uint64_t fingerprint(const int32_t* values, size_t count) {
    uint64_t h = UINT64_C(14695981039346656037);
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = static_cast<uint32_t>(values[i]);
        for (int byte = 0; byte < 4; ++byte, v >>= 8) h = (h ^ (v & 0xffu)) * UINT64_C(1099511628211);
    }
    return h;
}
template <typename Table>
uint64_t fingerprint(const Table& table) {
    return fingerprint(reinterpret_cast<const int32_t*>(&table), sizeof table / sizeof(int32_t));
}

// Every weight the tables are built from shows in one of these: the rank,
// file and wing weights in the base set of a new game; the queen doubling
// and the centre weights of the endgame king once the phases move on; the
// king distance, the pawn control and every kind's control penalty in the
// square bonus; the home-square penalty in the working set of the opening.
// A position where every kind of both sides has moves makes each count.
TEST_F(EvalTablesTest, EveryTableKeepsItsFingerprint) {
    EXPECT_EQ(UINT64_C(12489432366405680997), fingerprint(tables.base)) << "new game";
    setUpFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    prepareEvalTables(WHITE);
    ASSERT_EQ(0, tables.gamePhase);
    EXPECT_EQ(UINT64_C(11277409719325296872), fingerprint(tables.squareBonus)) << "square bonus";
    EXPECT_EQ(UINT64_C(4823761424567640166), fingerprint(tables.placement)) << "working set";
    pos.state.ply = 21;
    pos.state.material[WHITE] = pos.state.material[BLACK] = 1000;
    prepareEvalTables(WHITE);
    ASSERT_EQ(2, tables.gamePhase);
    EXPECT_EQ(UINT64_C(46550012622733957), fingerprint(tables.base)) << "middle game and endgame";
}

}  // namespace
