// The search on several threads: it finds what one thread finds, every
// thread scores every root move, stops of every kind reach every thread,
// the node limit counts them all, the count can change in any order between
// searches, and a new game forgets every thread's history.
#include <chrono>
#include <initializer_list>

#include "../../bench/bench.h"
#include "search/search_fixture.h"
#include "search/threads.h"

namespace {

// Black mates in three: 1...Bc5+ 2.Kxc5 Qb6+ 3.Kd5 Qd6#.
const char* const mateInThree = "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1";
const char* const middlegame = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

class ThreadsTest : public SearchTest {
protected:
    void TearDown() override {
        EXPECT_TRUE(setThreadCount(1));
        SearchTest::TearDown();
    }
    // Searches `fen` as the game loop does, on the clock with `limits`.
    int32_t searchOnClock(const char* fen, SearchLimits limits, int32_t depth = 31) {
        const int32_t side = setUpFen(fen);
        prepareEvalTables(side);
        searchLimits = limits;
        play.maxDepth = depth;
        searchActive = 1;
        thinking.currentMove = noMove;
        rootSearch(side);
        return side;
    }
};

// The protocols show a score this close to the mate score as a mate, in
// as many moves as the reported line takes to give it: a table bound taken
// on the way costs a mate score a point now and then.
constexpr int32_t MATE_BAND = 100;

// The last thinking line the search reported, as a protocol would show it.
int32_t reportedScore = 0;
PvLine reportedLine{};
void keepReport(const IterationReport& report) {
    reportedScore = report.score;
    reportedLine = *report.line;
}
void noExitLine(int32_t, int32_t) {}

// Whether `side`, to move, is mated within `plies` whatever it plays, or
// mates within `plies` whatever the defence. The position is left as found.
bool matedWithin(int32_t side, int32_t plies);
bool matesWithin(int32_t side, int32_t plies) {
    Position& pos = SearchTest::current->pos;
    if (plies <= 0) return false;
    MoveList list;
    generateMoves(pos, side, list);
    for (int32_t i = 0; i <= list.last; ++i) {
        const PositionState saved = pos.state;
        makeMove(pos, side, list.moves[i]);
        const bool mates = matedWithin(otherSide[side], plies - 1);
        unmakeMove(pos, side, list.moves[i]);
        pos.state = saved;
        if (mates) return true;
    }
    return false;
}
bool matedWithin(int32_t side, int32_t plies) {
    Position& pos = SearchTest::current->pos;
    MoveList list;
    generateMoves(pos, side, list);
    if (list.last < 0) return squareAttacked(pos, side, pos.pieceList[side][0]);
    for (int32_t i = 0; i <= list.last; ++i) {
        const PositionState saved = pos.state;
        makeMove(pos, side, list.moves[i]);
        const bool mates = matesWithin(otherSide[side], plies - 1);
        unmakeMove(pos, side, list.moves[i]);
        pos.state = saved;
        if (!mates) return false;
    }
    return true;
}

// Whether `line`, played from the current position by `side`, is legal and
// leads where the side that began it mates within `plies` in all. The table
// may have cut the line short, so what it leaves out is searched out.
bool lineMatesWithin(int32_t side, const PvLine& line, int32_t plies) {
    Position& pos = SearchTest::current->pos;
    bool result = false;
    int32_t played = 0;
    Move moves[MAX_SEARCH_PLY + 4];
    PositionState saved[MAX_SEARCH_PLY + 4];
    for (int32_t i = line.count; i >= 0 && played <= plies; --i) {
        if (i == 0) {
            result = played % 2 == 0 ? matesWithin(side, plies - played) : matedWithin(side, plies - played);
            break;
        }
        MoveList list;
        generateMoves(pos, side, list);
        const Move& m = line.moves[i];
        int32_t index = -1;
        for (int32_t j = 0; j <= list.last && index < 0; ++j)
            if (list.moves[j].from == m.from && list.moves[j].to == m.to && list.moves[j].special == m.special) index = j;
        if (index < 0) break;
        moves[played] = list.moves[index];
        saved[played] = pos.state;
        makeMove(pos, side, moves[played]);
        side = otherSide[side];
        ++played;
    }
    unmakeMoves(pos, side, moves, saved, played);
    return result;
}

TEST_F(ThreadsTest, FourThreadsFindTheMateInThreeAndShowItAsMateInThree) {
    setUpFen(mateInThree);
    ASSERT_TRUE(matesWithin(BLACK, 5));
    ASSERT_FALSE(matesWithin(BLACK, 3));
    ASSERT_TRUE(setThreadCount(4));
    EXPECT_EQ(4, threadCount());
    for (int32_t depth : {6, 8}) {
        SCOPED_TRACE(depth);
        clearForNewGame();
        play.showStats = 1;
        thinking.output = {keepReport, noExitLine};
        reportedScore = 0;
        reportedLine.count = 0;
        const int32_t side = searchOnClock(mateInThree, clockLimits({-1, -1}), depth);
        EXPECT_EQ(BLACK, side);
        EXPECT_EQ("f8c5", moveText(thinking.currentMove));
        EXPECT_GE(thinking.currentMove.score, MATE_SCORE - MATE_BAND);
        // The last line reported: a mate score, and a line that mates in
        // three moves of the mating side, five plies, where no mate in two
        // exists.
        EXPECT_GE(reportedScore, MATE_SCORE - MATE_BAND);
        EXPECT_LE(reportedScore, MATE_SCORE);
        ASSERT_GE(reportedLine.count, 1);
        EXPECT_EQ("f8c5", moveText(reportedLine.moves[reportedLine.count]));
        EXPECT_TRUE(lineMatesWithin(side, reportedLine, 5));
        EXPECT_TRUE(lineMatesWithin(side, lastRootLine, 5));
    }
}

// The best move by far, the promotion to a queen, is the last the root
// lists: a thread whose loop stops one move short promotes to a rook.
TEST_F(ThreadsTest, EveryThreadFindsTheBestMoveListedLast) {
    const char* const promotion = "8/P7/8/8/8/4k3/8/7K w - - 0 1";
    for (int32_t threads : {1, 4}) {
        for (int32_t depth : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, depth " << depth);
            ASSERT_TRUE(setThreadCount(threads));
            clearForNewGame();
            const int32_t side = setUpFen(promotion);
            MoveList list;
            listRootMoves(side, list);
            ASSERT_GE(list.last, 1);
            ASSERT_EQ("a7a8q", moveText(list.moves[list.last])) << "the queen must be listed last";
            searchOnClock(promotion, clockLimits({-1, -1}), depth);
            EXPECT_EQ("a7a8q", moveText(thinking.currentMove));
            for (int32_t t = 0; t < threads; ++t) EXPECT_EQ("a7a8q", moveText(threadSearchResult(t).move)) << "thread " << t;
        }
    }
}

// A root move left out of any thread's loop, or of a helper's own list,
// shows here at once: each thread's deepest finished iteration has scored
// every legal move (or every move of the filter).
TEST_F(ThreadsTest, EveryThreadScoresEveryRootMove) {
    for (int32_t threads : {1, 4}) {
        ASSERT_TRUE(setThreadCount(threads));
        for (int32_t depth : {1, 2, 3}) {
            for (bool filtered : {false, true}) {
                SCOPED_TRACE(testing::Message() << threads << " threads, depth " << depth << (filtered ? ", filtered" : ""));
                const int32_t side = setUpFen(middlegame);
                MoveList legal;
                generateMoves(pos, side, legal);
                thinking.rootMoveFilter.count = 0;
                if (filtered) {
                    // The last three legal moves and the first.
                    for (int32_t i : {legal.last - 2, legal.last - 1, legal.last, 0})
                        thinking.rootMoveFilter.moves[thinking.rootMoveFilter.count++] = legal.moves[i];
                }
                const int32_t expected = filtered ? thinking.rootMoveFilter.count : legal.last + 1;
                clearForNewGame();
                searchOnClock(middlegame, clockLimits({-1, -1}), depth);
                thinking.rootMoveFilter.count = 0;
                for (int32_t t = 0; t < threads; ++t) {
                    const ThreadSearchResult r = threadSearchResult(t);
                    EXPECT_GE(r.completedDepth, 1) << "thread " << t;
                    EXPECT_LE(r.completedDepth, depth) << "thread " << t;
                    EXPECT_EQ(expected, r.rootMoves) << "thread " << t;
                    EXPECT_EQ(expected, r.movesScored) << "thread " << t;
                    EXPECT_TRUE(isLegalMove(pos, side, r.move)) << "thread " << t;
                }
                EXPECT_TRUE(isLegalMove(pos, side, thinking.currentMove));
            }
        }
    }
}

// A stop ends the search within one poll interval of every thread: what
// is asserted is far looser than that, so that a loaded machine never fails
// it.
constexpr int64_t GENEROUS_MS = 3000;

int32_t pollsUntilStop = 0;
StopRequest stopToSend = STOP_NONE;
void stopAfterSomePolls(SearchControl& control) {
    if (--pollsUntilStop == 0) control.stop(stopToSend);
}

TEST_F(ThreadsTest, StopsAndTheDeadlineEndEveryThreadAtOnce) {
    ASSERT_TRUE(setThreadCount(4));
    // The hard deadline.
    {
        const int64_t start = clockMs();
        const int32_t side = searchOnClock(middlegame, clockLimits({100, 150}));
        const int64_t took = clockMs() - start;
        EXPECT_TRUE(isLegalMove(pos, side, thinking.currentMove));
        EXPECT_LT(took, 150 + GENEROUS_MS);
    }
    // "Move now" and an abandoned search, sent through the input poll.
    for (StopRequest request : {STOP_AND_PLAY, STOP_AND_DISCARD}) {
        SearchLimits limits = clockLimits({-1, -1});
        lookAtInput = stopAfterSomePolls;
        pollsUntilStop = 200;
        stopToSend = request;
        const int64_t start = clockMs();
        const int32_t side = searchOnClock(middlegame, limits);
        const int64_t took = clockMs() - start;
        EXPECT_LE(pollsUntilStop, 0) << "the search ended before the stop";
        EXPECT_LT(took, GENEROUS_MS);
        if (request == STOP_AND_PLAY) {
            EXPECT_TRUE(isLegalMove(pos, side, thinking.currentMove));
        }
        // Every helper is idle again: a new count can be set at once.
        EXPECT_TRUE(setThreadCount(3));
        EXPECT_TRUE(setThreadCount(4));
    }
}

TEST_F(ThreadsTest, NodeLimitCountsEveryThread) {
    for (int32_t threads : {1, 2, 4}) {
        ASSERT_TRUE(setThreadCount(threads));
        for (uint64_t limit : {UINT64_C(50000), UINT64_C(400000)}) {
            SearchLimits limits = clockLimits({-1, -1});
            limits.nodeLimit = limit;
            clearForNewGame();
            const int32_t side = searchOnClock(middlegame, limits);
            EXPECT_TRUE(isLegalMove(pos, side, thinking.currentMove));
            const uint64_t total = searchNodesTotal();
            EXPECT_GE(total, limit) << threads << " threads";
            // Each thread runs on at most to its next poll.
            EXPECT_LE(total, limit + POLL_INTERVAL * static_cast<uint64_t>(threads)) << threads << " threads";
            if (threads == 1) {
                EXPECT_EQ(searchNodes, total);
            } else {
                EXPECT_GT(total, searchNodes);
            }
        }
    }
}

TEST_F(ThreadsTest, NewGameClearForgetsEveryThreadsHistory) {
    ASSERT_TRUE(setThreadCount(4));
    searchOnClock(middlegame, clockLimits({-1, -1}), 4);
    const auto historySum = [this](int32_t t) {
        const int32_t* h = threadHistoryTable(t);
        int64_t sum = 0;
        for (int32_t i = 0; i < 4096; ++i) sum += h[i];
        return sum;
    };
    for (int32_t t = 0; t < 4; ++t) EXPECT_GT(historySum(t), 0) << "thread " << t;
    int64_t filled = 0;
    for (int64_t i = 0; i < transEntries(); ++i) filled += decodeTransSlot(transSlot(i)).bound != 99;
    EXPECT_GT(filled, 0);
    clearForNewGame();
    for (int32_t t = 0; t < 4; ++t) EXPECT_EQ(0, historySum(t)) << "thread " << t;
    for (int64_t i = 0; i < transEntries(); ++i) ASSERT_EQ(99, decodeTransSlot(transSlot(i)).bound) << "slot " << i;
}

// Each thread's result, which the engine plays when that thread went
// deepest, carries the line of its move, for either search; and a side with
// a single move wakes the helpers as well.
TEST_F(ThreadsTest, EveryThreadsResultLineBeginsWithItsMove) {
    ASSERT_TRUE(setThreadCount(4));
    const struct {
        SearchKind search;
        const char* fen;
    } cases[] = {
        {SearchKind::CLASSIC, middlegame},
        {SearchKind::FULL, middlegame},
        {SearchKind::CLASSIC, "7k/8/8/8/8/8/1r6/K7 w - - 0 1"},
        {SearchKind::FULL, "7k/8/8/8/8/8/1r6/K7 w - - 0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        engine->setSearch(c.search);
        clearForNewGame();
        const int32_t side = searchOnClock(c.fen, clockLimits({-1, -1}), 5);
        for (int32_t t = 0; t < 4; ++t) {
            SCOPED_TRACE(t);
            const Worker& w = engine->worker(t);
            EXPECT_GE(w.result.completedDepth, 1);
            EXPECT_TRUE(isLegalMove(pos, side, w.result.move)) << moveText(w.result.move);
            ASSERT_GE(w.resultLine.count, 1);
            EXPECT_EQ(moveText(w.resultLine.moves[w.resultLine.count]), moveText(w.result.move));
        }
    }
    engine->setSearch(SearchKind::CLASSIC);
}

TEST_F(ThreadsTest, CountChangesBetweenSearchesInAnyOrder) {
    EXPECT_FALSE(setThreadCount(0));
    EXPECT_FALSE(setThreadCount(MAX_SEARCH_THREADS + 1));
    EXPECT_EQ(1, threadCount());
    for (int32_t threads : {1, 4, 2, 1, 3, 8, 1}) {
        SCOPED_TRACE(threads);
        ASSERT_TRUE(setThreadCount(threads));
        EXPECT_EQ(threads, threadCount());
        clearForNewGame();
        const int32_t side = searchOnClock(mateInThree, clockLimits({-1, -1}), 6);
        EXPECT_GE(thinking.currentMove.score, MATE_SCORE - MATE_BAND);
        EXPECT_EQ("f8c5", moveText(thinking.currentMove));
        EXPECT_TRUE(isLegalMove(pos, side, thinking.currentMove));
        for (int32_t t = 0; t < threads; ++t) EXPECT_GE(threadSearchResult(t).completedDepth, 1) << "thread " << t;
    }
    // One thread after helpers came and went is the written search.
    int64_t total = 0;
    for (int32_t i = 0; i < benchPositionCount; ++i) total += runBenchPosition(*engine, *root, i, 3).nodes;
    EXPECT_EQ(28546, total);
}

}  // namespace
