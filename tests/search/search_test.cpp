// The alpha-beta search below the root: mate and stalemate, the draw tests,
// the horizon nodes and their captures, history counters, the distance
// bound, and the position left as found.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "search/search_fixture.h"
#include "support/reference_positions.h"

namespace {

constexpr int32_t INF = 20000;

class SearchNodeTest : public SearchTest {
protected:
    // The static score a node of `side` should find in the position `root`,
    // drawn from the same point of the random sequence. Leaves `root` in state
    // (a horizon node leaves its terms in placementScore; its caller would put
    // them back) and the generator reseeded.
    int32_t staticScore(int32_t side, uint32_t seed, const PositionState root) {
        pos.state = root;
        seedRandom(seed);
        const int32_t e = evaluate(side);
        pos.state = root;
        seedRandom(seed);
        return e;
    }

    // Stores an entry for the position after `move` as the move loop would.
    void storeAfter(int32_t side, const Move& move, int32_t depth, int32_t moveScore, int32_t alpha, int32_t beta) {
        const PositionState saved = pos.state;
        makeMove(pos, side, move);
        storeTransTable(side, depth, moveScore, alpha, beta);
        unmakeMove(pos, side, move);
        pos.state = saved;
    }

    // Sum and largest cell of the history counters.
    std::pair<int64_t, int32_t> historyTotals() {
        int64_t sum = 0;
        int32_t top = 0;
        for (int32_t i = 0; i < HISTORY_SIZE; ++i) {
            sum += historyTable[i];
            top = std::max(top, historyTable[i]);
        }
        return {sum, top};
    }
};

TEST_F(SearchNodeTest, MatedSideScoresMinusTenThousandAtFullWidthNodesOnly) {
    setUpFen("R2k4/8/3K4/8/8/8/8/8 b - - 1 1");
    markSearchRoot();
    PvLine pv;
    for (int32_t depth : {3, 1, 0}) {
        EXPECT_EQ(-10000, search(WHITE, depth, -10000, 10000, pv)) << depth;
        EXPECT_EQ(0, pv.count);
    }
    // Inside the capture search mate goes unseen: the side stands pat.
    const int32_t e = staticScore(BLACK, 8, pos.state);
    EXPECT_EQ(e, search(WHITE, -1, -INF, INF, pv));
    EXPECT_NE(-10000, e);
}

TEST_F(SearchNodeTest, StalemateScoresZero) {
    setUpFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    markSearchRoot();
    PvLine pv;
    EXPECT_EQ(0, search(WHITE, 2, -10000, 10000, pv));
    EXPECT_EQ(0, pv.count);
}

TEST_F(SearchNodeTest, MoveThatRepeatsAPositionScoresZeroUnsearched) {
    // Black has no queen and saves itself only by repeating.
    setUpFen("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    playMove(WHITE, "g1f3");
    playMove(BLACK, "g8f6");
    playMove(WHITE, "f3g1");
    MoveList moves;
    generateMoves(pos, BLACK, moves);
    markSearchRoot();
    PvLine pv;
    EXPECT_EQ(0, search(WHITE, 1, -10000, 10000, pv));
    ASSERT_EQ(1, pv.count);
    EXPECT_EQ("f6g8", moveText(pv.moves[1]));
    // Every other move was searched and stored; the repetition was neither.
    EXPECT_EQ(moves.last, addCount);
    EXPECT_EQ(0, hitCount);

    // A repetition only before the last irreversible move does not count.
    pos.state.lastIrreversiblePly = pos.state.ply;
    EXPECT_LT(search(WHITE, 1, -10000, 10000, pv), -500);
}

TEST_F(SearchNodeTest, FiftyMoveRuleAtOneHundredPlies) {
    PvLine pv;
    // After a quiet move 99 plies since the last pawn move or capture: searched.
    setUpFen("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 98 60");
    markSearchRoot();
    EXPECT_LT(search(WHITE, 1, -10000, 10000, pv), -500);
    // 100 plies: every quiet move is a draw, so the first one tried stays
    // the line.
    setUpFen("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 99 60");
    MoveList ordered;
    generateMoves(pos, BLACK, ordered);
    sortByCaptureThenScore(ordered);
    markSearchRoot();
    EXPECT_EQ(0, search(WHITE, 1, -10000, 10000, pv));
    ASSERT_EQ(1, pv.count);
    EXPECT_EQ(ordered.moves[0], pv.moves[1]);
}

TEST_F(SearchNodeTest, HorizonStandsPatAtOrAboveBetaWithoutCaptures) {
    setUpFen("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    markSearchRoot();
    const PositionState root = pos.state;
    PvLine pv;
    const int32_t e = staticScore(WHITE, 3, root);
    for (int32_t beta : {e, e - 50}) {
        nodeCount = 0;
        staticScore(WHITE, 3, root);
        EXPECT_EQ(e, search(BLACK, 0, -INF, beta, pv)) << beta;
        EXPECT_EQ(1, nodeCount);
        EXPECT_EQ(0, addCount);
    }
    // Below beta the capture of the pawn is searched and found.
    staticScore(WHITE, 3, root);
    EXPECT_GT(search(BLACK, 0, -INF, INF, pv), e + 80);
    EXPECT_EQ(1, addCount);
    ASSERT_EQ(1, pv.count);
    EXPECT_EQ("e4d5", moveText(pv.moves[1]));
}

TEST_F(SearchNodeTest, HorizonWithoutCapturesReturnsTheEvaluationWhateverTheWindow) {
    setUpFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    markSearchRoot();
    const PositionState root = pos.state;
    PvLine pv;
    const int32_t e = staticScore(WHITE, 5, root);
    const int32_t windows[][2] = {{-INF, INF}, {e + 100, e + 200}, {e - 200, e - 100}, {e, e + 1}, {e - 1, e}};
    for (const auto& w : windows) {
        staticScore(WHITE, 5, root);
        EXPECT_EQ(e, search(BLACK, 0, w[0], w[1], pv)) << w[0] << " " << w[1];
        EXPECT_EQ(0, pv.count);
    }
}

TEST_F(SearchNodeTest, HorizonBelowAlphaStillSearchesCapturesAndFailsLow) {
    // Qxd5 loses the queen to cxd5.
    setUpFen("4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1");
    markSearchRoot();
    PvLine pv;
    const int32_t e = staticScore(WHITE, 6, pos.state);
    EXPECT_EQ(e, search(BLACK, 0, e + 50, e + 60, pv));
    EXPECT_EQ(2, addCount);  // the queen's capture and the recapture
    EXPECT_EQ(0, pv.count);
}

TEST_F(SearchNodeTest, ZeroTimeRuleFiresOnlyInsideTheWindow) {
    setUpFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    markSearchRoot();
    const PositionState root = pos.state;
    PvLine pv;
    const int32_t e = staticScore(WHITE, 7, root);
    struct Case {
        int32_t alpha, beta;
        bool fires;
    } cases[] = {{e - 10, e + 10, true}, {e - 1, e + 1, true}, {e, e + 10, false},
                 {e - 10, e, false},    {e + 1, e + 10, false}, {e - 10, e - 1, false}};
    for (const Case& c : cases) {
        play.timePerMove = 0;
        searchActive = 1;
        staticScore(WHITE, 7, root);
        EXPECT_EQ(e, search(BLACK, 0, c.alpha, c.beta, pv));
        EXPECT_EQ(c.fires ? 0 : 1, searchActive) << c.alpha - e << " " << c.beta - e;
    }
    play.timePerMove = -5;
    searchActive = 1;
    staticScore(WHITE, 7, root);
    search(BLACK, 0, e - 10, e + 10, pv);
    EXPECT_EQ(0, searchActive);
}

TEST_F(SearchNodeTest, CapturePromotionsEnPassantPinsAndOrder) {
    MoveList list;
    setUpFen("1n1n4/2P5/8/8/8/7k/8/4K3 w - - 0 1");
    generateCaptures(WHITE, list);
    ASSERT_EQ(7, list.last);
    int32_t promotions[6] = {};
    for (int32_t i = 0; i <= list.last; ++i) {
        EXPECT_EQ(KNIGHT, list.moves[i].captured);
        EXPECT_NE(std::string("c7c8"), moveText(list.moves[i]).substr(0, 4));
        ++promotions[list.moves[i].special];
    }
    for (int32_t kind = KNIGHT; kind <= QUEEN; ++kind) EXPECT_EQ(2, promotions[kind]) << kind;

    setUpFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
    generateCaptures(WHITE, list);
    ASSERT_EQ(0, list.last);
    EXPECT_EQ("e5d6", moveText(list.moves[0]));
    EXPECT_EQ(-1, list.moves[0].special);
    EXPECT_EQ(PAWN, list.moves[0].captured);

    // The knight is pinned to its king.
    setUpFen("4k3/4r3/8/8/8/2p5/4N3/4K3 w - - 0 1");
    generateCaptures(WHITE, list);
    EXPECT_EQ(-1, list.last);
    setUpFen("4k3/8/8/8/8/2p5/4N3/4K3 w - - 0 1");
    generateCaptures(WHITE, list);
    EXPECT_EQ(0, list.last);

    setUpFen("4k3/8/8/3q4/4P3/8/1p6/Q3K3 w - - 0 1");
    generateCaptures(WHITE, list);
    ASSERT_EQ(1, list.last);
    EXPECT_EQ("e4d5", moveText(list.moves[0]));
    EXPECT_EQ("a1b2", moveText(list.moves[1]));
}

// The full search's capture list is built another way, from the kind taken
// down, and must be the capture search's list move for move: in every
// position two plies into each reference position (pins, checks, en passant
// and capture promotions among them), with history scores that reorder
// captures of one kind.
void compareCaptureLists(SearchNodeTest& test, int32_t side, int32_t depth) {
    Position& pos = test.pos;
    MoveList written, sorted;
    test.generateCaptures(side, written);
    generateSortedCaptures(pos, side, sorted, kingSafety(pos, side));
    ASSERT_EQ(written.last, sorted.last);
    for (int32_t i = 0; i <= written.last; ++i) ASSERT_EQ(written.moves[i], sorted.moves[i]) << i;
    if (depth == 0) return;
    MoveList moves;
    generateMoves(pos, side, moves);
    const PositionState saved = pos.state;
    for (int32_t i = 0; i <= moves.last; ++i) {
        makeMove(pos, side, moves.moves[i]);
        compareCaptureLists(test, otherSide[side], depth - 1);
        unmakeMove(pos, side, moves.moves[i]);
        pos.state = saved;
    }
}

TEST_F(SearchNodeTest, TheSortedCaptureListIsTheCaptureSearchsList) {
    EXPECT_EQ(37, forEachReferenceFen([this](const std::string& fen) {
        const int32_t side = setUpFen(fen.c_str());
        for (int32_t i = 0; i < HISTORY_SIZE; ++i) historyTable[i] = (i * 7919) % 13;
        compareCaptureLists(*this, side, 2);
    }));
}

TEST_F(SearchNodeTest, HistoryIncrementsForNewBestAndCutOffMoves) {
    // Black's replies capture nothing, so only the node searched adds.
    const char* fen = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    setUpFen(fen);
    markSearchRoot();
    MoveList moves;
    generateMoves(pos, WHITE, moves);
    sortByCaptureThenScore(moves);
    const int32_t first = historyIndex(moves.moves[0].from, moves.moves[0].to);
    PvLine pv;
    // The first move cuts off at depth 1: new best and cut-off, 2 + 2.
    search(BLACK, 1, -INF, -INF + 1, pv);
    EXPECT_EQ(4, historyTable[first]);
    EXPECT_EQ(4, historyTotals().first);

    SetUp();
    setUpFen(fen);
    markSearchRoot();
    search(BLACK, 2, -INF, INF, pv);  // depth 2 adds 4 at the node, 2 at its children
    ASSERT_GE(pv.count, 1);
    EXPECT_GE(historyTable[historyIndex(pv.moves[pv.count].from, pv.moves[pv.count].to)], 4);

    // A cell near the top of its range saturates instead of turning negative,
    // also when deep nodes add 2^30 and more. Kg6, sorted first by its
    // counter, cuts off at once (stalemate below depth 1, the queen up at 1).
    for (int32_t depth : {1, 30, 31, 40}) {
        SetUp();
        setUpFen("7k/5Q2/8/6K1/8/8/8/8 w - - 0 1");
        markSearchRoot();
        const int32_t kg6 = historyIndex(0x46, 0x56);
        historyTable[kg6] = INT32_MAX - 1;
        EXPECT_GE(search(BLACK, depth, -INF, -INF + 1, pv), -INF + 1);  // a cut-off
        EXPECT_EQ(INT32_MAX, historyTable[kg6]) << depth;
    }
}

// A capture that becomes the best move of a horizon node earns 1, the
// increment of depth 0; the replies below it capture nothing.
TEST_F(SearchNodeTest, HorizonCaptureThatBecomesBestEarnsOne) {
    setUpFen("4k3/8/8/p7/8/8/8/R3K3 w - - 0 1");
    markSearchRoot();
    PvLine pv;
    search(BLACK, 0, -INF, INF, pv);
    EXPECT_EQ(1, historyTable[historyIndex(0x00, 0x40)]);
    EXPECT_EQ(1, historyTotals().first);
}

// The root searches its moves without the draw tests of the move loop, so a
// horizon node one ply below it must find the repetition itself; deeper
// nodes may skip it because their parent has just looked.
TEST_F(SearchNodeTest, RootChildThatRepeatsScoresZeroAtTheHorizon) {
    // Black has no queen.
    setUpFen("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    playMove(WHITE, "g1f3");
    playMove(BLACK, "g8f6");
    playMove(WHITE, "f3g1");
    markSearchRoot();
    playMove(BLACK, "f6g8");
    ASSERT_EQ(2, repetitionCount(pos));
    PvLine pv;
    EXPECT_EQ(0, search(BLACK, 0, -INF, INF, pv));
}

TEST_F(SearchNodeTest, LowerBoundHitAtBetaScoresTheRestWithoutSearch) {
    setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    markSearchRoot();
    MoveList moves;
    generateMoves(pos, WHITE, moves);
    sortByCaptureThenScore(moves);
    storeAfter(WHITE, moves.moves[0], 5, 500, 0, 100);  // lower bound 499
    addCount = 0;
    PvLine pv;
    // The first move raises alpha to 499, past beta; every later move misses
    // the table and scores 0 unsearched; the node returns after its loop.
    EXPECT_EQ(499, search(BLACK, 1, -50, 50, pv));
    EXPECT_EQ(1, hitCount);
    EXPECT_EQ(0, addCount);
    ASSERT_EQ(1, pv.count);
    EXPECT_EQ(moves.moves[0], pv.moves[1]);

    // A later move whose exact entry beats the raised alpha cuts off.
    storeAfter(WHITE, moves.moves[3], 5, 600, 0, 1000);
    hitCount = addCount = 0;
    EXPECT_EQ(600, search(BLACK, 1, -50, 50, pv));
    EXPECT_EQ(2, hitCount);
    EXPECT_EQ(0, addCount);
    EXPECT_EQ(moves.moves[3], pv.moves[1]);
    // An upper-bound hit narrows the move's window; below alpha it scores
    // the entry unsearched.
    clearTransTable();
    storeAfter(WHITE, moves.moves[0], 5, -3000, -2000, 1000);  // upper bound -2999
    hitCount = addCount = 0;
    search(BLACK, 1, -50, 50, pv);
    EXPECT_EQ(1, hitCount);
    EXPECT_EQ(moves.last, addCount);
}

TEST_F(SearchNodeTest, NodeAtTheDistanceBoundReturnsItsStaticScore) {
    setUpFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    markSearchRoot();
    const PositionState root = pos.state;
    PvLine pv;
    // Pretend the line from the root is MAX_SEARCH_PLY plies long.
    pos.state.ply += MAX_SEARCH_PLY;
    pos.state.lastIrreversiblePly = pos.state.ply;
    pos.plyHistory[pos.state.ply] = pos.state;
    const int32_t e = staticScore(WHITE, 9, pos.state);
    EXPECT_EQ(e, search(BLACK, 6, -10000, 10000, pv));
    EXPECT_EQ(0, pv.count);
    EXPECT_EQ(1, nodeCount);
    EXPECT_EQ(0, addCount);
    // One ply nearer the node still searches, and its children stop.
    pos.state = root;
    pos.state.ply += MAX_SEARCH_PLY - 1;
    pos.state.lastIrreversiblePly = pos.state.ply;
    pos.plyHistory[pos.state.ply] = pos.state;
    nodeCount = 0;
    search(BLACK, 6, -10000, 10000, pv);
    EXPECT_GT(addCount, 0);
    EXPECT_EQ(addCount, nodeCount);
    EXPECT_LE(pv.count, 1);
    pos.state = root;
}

TEST_F(SearchNodeTest, SearchesLeaveThePositionExactlyAsFound) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2",
    };
    for (const char* fen : fens) {
        SetUp();
        const int32_t side = setUpFen(fen);
        pos.state.placementScore[WHITE] = 17;
        pos.state.placementScore[BLACK] = -3;
        const PositionImage before = PositionImage::take(pos);
        markSearchRoot();
        PvLine pv;
        search(otherSide[side], 3, -10000, 10000, pv);
        expectSamePosition(pos, before);
        play.maxDepth = 4;
        rootSearch(side);
        expectSamePosition(pos, before, false);
        EXPECT_EQ(0, pos.state.placementScore[WHITE]) << fen;
        EXPECT_EQ(0, pos.state.placementScore[BLACK]) << fen;
    }
}

TEST_F(SearchNodeTest, AnyTableContentsNeverGiveAChildAnEmptyWindow) {
    const int32_t side = setUpFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    play.maxDepth = 3;
    rootSearch(side);
    // Every entry written now hits at any depth with an arbitrary bound and
    // score, so every narrowing and raising branch of the move loop is taken.
    uint32_t lcg = 1;
    int32_t corrupted = 0;
    for (int64_t i = 0; i < transEntries(); ++i) {
        TransEntry e = decodeTransSlot(transSlot(i));
        if (e.bound == 99) continue;
        lcg = lcg * 1103515245u + 12345u;
        e.depth = 100;
        e.bound = static_cast<int8_t>((lcg >> 8) % 4);
        e.score = static_cast<int32_t>((lcg >> 12) % 24001) - 12000;
        transSlot(i) = encodeTransSlot(e);
        ++corrupted;
    }
    ASSERT_GT(corrupted, 1000);
    const PositionImage before = PositionImage::take(pos);
    const int32_t windows[][2] = {{-10000, 10000}, {-900, 10000}, {-60, 40}, {9990, 10000}, {-10000, -890}, {-1, 0}};
    PvLine pv;
    for (const auto& w : windows) {
        markSearchRoot();
        search(otherSide[side], 3, w[0], w[1], pv);
        expectSamePosition(pos, before);
    }
    play.maxDepth = 4;
    rootSearch(side);
    expectSamePosition(pos, before, false);
}

using SearchDeathTest = SearchTest;

TEST_F(SearchDeathTest, EmptyWindowEndsTheProcess) {
    setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    markSearchRoot();
    PvLine pv;
    EXPECT_DEATH(search(BLACK, 2, 5, 5, pv), "");
}

}  // namespace
