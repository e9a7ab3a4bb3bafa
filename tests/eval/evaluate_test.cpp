// The leaf evaluation: the structural terms of each phase, what they leave
// in placementScore, the late-endgame king term and the repetition draw.
#include "search/search_fixture.h"

namespace {

using EvaluateTest = SearchTest;

TEST_F(EvaluateTest, InitialPositionScoresZeroToFour) {
    setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    bool seen[5] = {};
    for (int i = 0; i < 200; ++i) {
        pos.state.placementScore[WHITE] = pos.state.placementScore[BLACK] = 0;
        const int32_t score = evaluate(WHITE);
        ASSERT_GE(score, 0);
        ASSERT_LE(score, 4);
        seen[score] = true;
        // Each king earns 3 * 4 from the pawns in front of it, nothing else.
        EXPECT_EQ(12, pos.state.placementScore[WHITE]);
        EXPECT_EQ(12, pos.state.placementScore[BLACK]);
    }
    for (bool s : seen) EXPECT_TRUE(s);
}

// What one evaluation adds to each side's placementScore, by phase.
TEST_F(EvaluateTest, StructuralTermsByPhase) {
    struct Case {
        const char* name;
        const char* fen;
        int32_t phase;
        int32_t whiteTerms, blackTerms;
    } cases[] = {
        // The knight on d2 stands between bishop c1 and queen h6.
        {"bishop line, opening", "4k3/8/7q/8/8/8/3N4/2B4K w - - 0 1", 0, 5, 0},
        {"bishop line, middle game", "4k3/8/7q/8/8/8/3N4/2B4K w - - 0 1", 1, 5 - 50, -50},
        {"bishop line, endgame", "4k3/8/7q/8/8/8/3N4/2B4K w - - 0 1", 2, 0, 0},
        // The lines count through men: a knight on d7 shields the king.
        {"bishop lines to king and rook", "r3k2r/3N4/8/1B1B4/8/8/8/7K w - - 0 1", 0, 5 + 5, 0},
        // The h-file rook stands in the last slot the lines look at.
        {"bishop line to the h-file rook", "r3k2r/8/8/8/3B4/8/8/7K w - - 0 1", 0, 5, 0},
        {"king file with enemy pawn only", "4k3/6p1/8/8/8/8/8/6K1 w - - 0 1", 1, -10, -50 - 20},
        {"king file without pawns", "4k3/8/8/8/8/8/8/6K1 w - - 0 1", 1, -50, -50},
        {"king file with both pawns", "4k3/6p1/8/8/8/8/5PP1/6K1 w - - 0 1", 1, 4 + 4, -50 - 20},
        {"shelter one rank in front", "4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", 0, 12, 0},
        {"shelter two ranks in front", "4k3/8/8/8/8/5PPP/8/6K1 w - - 0 1", 0, 6, 0},
        {"shelter in the endgame", "4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", 2, 0, 0},
        // The files beside a king next to the edge: a- and c-pawns count for
        // a king on b1, the a-pawns beside b8 as well; a king on the edge has
        // one neighbouring file.
        {"shelter of kings on the b-file", "1k6/pp6/8/8/8/P7/1PP5/1K6 w - - 0 1", 0, 4 + 4 + 2, 4 + 4},
        {"shelter of kings on the edge", "7k/6pp/8/8/8/PP6/8/K7 w - - 0 1", 0, 2 + 2, 4 + 4},
        {"two pawns on the c-file", "4k3/8/8/8/8/2P5/1PP5/7K w - - 0 1", 2, -10, 0},
        {"three pawns on the c-file", "4k3/8/8/8/2P5/2P5/1PP5/7K w - - 0 1", 2, -15, 0},
        {"isolated d-pawn", "4k3/8/8/8/8/8/3P4/7K w - - 0 1", 2, -20, 0},
        {"two isolated d-pawns", "4k3/8/8/8/8/3P4/3P4/7K w - - 0 1", 2, -40 - 10, 0},
        {"lone a-pawn is not isolated", "4k3/8/8/8/8/8/P7/7K w - - 0 1", 2, 0, 0},
        {"isolated b- and d-pawns", "4k3/8/8/8/8/8/1P1P4/7K w - - 0 1", 2, -40, 0},
        {"late endgame adds nothing", "4k3/8/8/8/8/3P4/3P4/7K w - - 0 1", 3, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        setUpFen(c.fen);
        tables.gamePhase = c.phase;
        pos.state.placementScore[WHITE] = pos.state.placementScore[BLACK] = 0;
        evaluate(WHITE);
        EXPECT_EQ(c.whiteTerms, pos.state.placementScore[WHITE]) << c.name;
        EXPECT_EQ(c.blackTerms, pos.state.placementScore[BLACK]) << c.name;
    }
}

TEST_F(EvaluateTest, TermsStayInPlacementScoreAndAddUp) {
    setUpFen("4k3/8/8/8/8/2P5/1PP5/7K w - - 0 1");
    tables.gamePhase = 2;
    pos.state.placementScore[WHITE] = pos.state.placementScore[BLACK] = 0;
    evaluate(WHITE);
    EXPECT_EQ(-10, pos.state.placementScore[WHITE]);
    evaluate(BLACK);
    EXPECT_EQ(-20, pos.state.placementScore[WHITE]);
}

TEST_F(EvaluateTest, ScoreIsMaterialPlusPlacementPlusNoise) {
    setUpFen("4k3/8/8/8/8/8/3P4/Q6K w - - 0 1");
    tables.gamePhase = 2;
    const int32_t material = pos.state.material[WHITE] - pos.state.material[BLACK];
    pos.state.placementScore[WHITE] = 7;
    pos.state.placementScore[BLACK] = 3;
    seedRandom(99);
    const int32_t noise = nextRandom() % 5;
    seedRandom(99);
    EXPECT_EQ(material + 7 - 20 - 3 + noise, evaluate(WHITE));
    pos.state.placementScore[WHITE] = 7;
    seedRandom(99);
    EXPECT_EQ(-(material + 7 - 20 - 3) + noise, evaluate(BLACK));
}

TEST_F(EvaluateTest, LateEndgameKingTerm) {
    setUpFen("k7/8/8/8/4K3/8/8/1R6 w - - 0 1");
    tables.gamePhase = 3;
    EXPECT_EQ(60, endgameKingTerm(pos, WHITE));  // distance 4, enemy king on the edge
    const int32_t material = pos.state.material[WHITE] - pos.state.material[BLACK];
    // No noise: the same value on every call.
    EXPECT_EQ(material + 60, evaluate(WHITE));
    EXPECT_EQ(material + 60, evaluate(WHITE));
    // Black's term is computed for Black: king e4 is 4 from the edge... 1 from it.
    EXPECT_EQ(80 - 5 * 4 - 10 * 3, endgameKingTerm(pos, BLACK));
    EXPECT_EQ(-material + 30, evaluate(BLACK));
    EXPECT_NE(-evaluate(WHITE), evaluate(BLACK));

    setUpFen("8/8/8/8/8/2k5/8/K7 w - - 0 1");
    EXPECT_EQ(70, endgameKingTerm(pos, BLACK));  // two steps apart, the enemy king in the corner
    // The enemy king on the h-file and on the eighth rank stands on the
    // edge as much as on the a-file.
    setUpFen("8/8/8/7k/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(80 - 5 * 7, endgameKingTerm(pos, WHITE));
    setUpFen("4k3/8/8/8/4K3/8/8/8 w - - 0 1");
    EXPECT_EQ(80 - 5 * 4, endgameKingTerm(pos, WHITE));
    EXPECT_EQ(80 - 5 * 4 - 10 * 3, endgameKingTerm(pos, BLACK));
}

TEST_F(EvaluateTest, RepeatedPositionIsADrawWhateverTheMaterial) {
    // Black has no queen.
    setUpFen("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    playMove(WHITE, "g1f3");
    playMove(BLACK, "g8f6");
    playMove(WHITE, "f3g1");
    EXPECT_EQ(1, repetitionCount(pos));
    EXPECT_GT(evaluate(WHITE), 500);
    playMove(BLACK, "f6g8");
    EXPECT_EQ(2, repetitionCount(pos));
    EXPECT_EQ(0, evaluate(WHITE));
    // Before the last irreversible move nothing counts.
    pos.state.lastIrreversiblePly = pos.state.ply - 2;
    EXPECT_EQ(1, repetitionCount(pos));
    EXPECT_GT(evaluate(WHITE), 500);
    pos.state.lastIrreversiblePly = pos.state.ply + 1;
    EXPECT_EQ(0, repetitionCount(pos));
}

// The keys hold no side to move: the same men on the same squares with the
// other side to move must not count, which stepping two plies at a time
// ensures. White's king walks a triangle in three moves while Black's goes
// out and back in two.
TEST_F(EvaluateTest, SamePlacementWithTheOtherSideToMoveIsNoRepetition) {
    setUpFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    playMove(WHITE, "e1e2");
    playMove(BLACK, "e8e7");
    playMove(WHITE, "e2d2");
    playMove(BLACK, "e7e8");
    playMove(WHITE, "d2e1");
    EXPECT_EQ(1, repetitionCount(pos));
    EXPECT_EQ(1, repetitionCount(pos, true));
}

}  // namespace
