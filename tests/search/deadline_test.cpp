// Stopping a search: the hard deadline, the node limit, "move now" and an
// abandoned search. A cut search returns soon, plays a legal move, and
// leaves the position, the table and the history counters exactly as they
// stood when the stop was seen; the first pass over the root moves always
// finishes.
#include <chrono>
#include <cstring>
#include <vector>

#include "search/search_fixture.h"

namespace {

// A middlegame with captures, pins, checks and castling on both sides.
const char* const middlegame = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Every cell, slot and state word as the search found them; a search
// measures placement from its root, so those two words end at zero.
void expectAsAnySearchLeavesIt(const Position& pos, PositionImage before) {
    before.words.placementScore[WHITE] = 0;
    before.words.placementScore[BLACK] = 0;
    expectSamePosition(pos, before);
}

// How the poll hook stops a search: by moving the deadline to now, by
// lowering the node limit to the nodes counted, by "move now", or by
// abandoning it.
enum class Cut { NONE, DEADLINE, NODE_LIMIT, MOVE_NOW, ABANDON };

// What the search's own poll hook sees and does. It counts the polls; at
// the first poll past `cutAfterNodes` nodes that finds the search at least
// `cutPlies` below the root it cuts the search; at poll `snapshotAt` it
// copies the table and the history counters and abandons the search.
struct PollProbe {
    int64_t polls = 0;
    Cut cut = Cut::NONE;
    uint64_t cutAfterNodes = 0;
    int32_t cutPlies = 0;
    int32_t rootPly = 0;
    int64_t cutPoll = 0;  // the poll that cut, 0 before it
    int64_t snapshotAt = 0;
    std::vector<TransEntry> table;
    std::vector<int32_t> history;
};
PollProbe probe;
// The engine whose search the probe looks at.
Engine* probedEngine = nullptr;

// Every entry of the table as a probe would read it.
std::vector<TransEntry> tableEntries(TransTable& table) {
    std::vector<TransEntry> entries;
    entries.reserve(static_cast<size_t>(table.entries()));
    for (int64_t i = 0; i < table.entries(); ++i) entries.push_back(decodeTransSlot(table.slot(i)));
    return entries;
}

void probePoll(SearchControl& control) {
    ++probe.polls;
    const Worker& w = probedEngine->worker(0);
    if (probe.cut != Cut::NONE && probe.cutPoll == 0 && w.searchNodes >= probe.cutAfterNodes &&
        w.pos.state.ply - probe.rootPly >= probe.cutPlies) {
        probe.cutPoll = probe.polls;
        switch (probe.cut) {
        case Cut::DEADLINE: control.startClock({0, 0}); break;
        case Cut::NODE_LIMIT: control.limitNodes(w.searchNodes); break;
        case Cut::MOVE_NOW: control.stop(STOP_AND_PLAY); break;
        case Cut::ABANDON: control.stop(STOP_AND_DISCARD); break;
        case Cut::NONE: break;
        }
    }
    if (probe.polls == probe.snapshotAt) {
        probe.table = tableEntries(probedEngine->table());
        probe.history.assign(w.history, w.history + HISTORY_SIZE);
        control.stop(STOP_AND_DISCARD);
    }
}

// The iterations a search reports, and its exit line.
struct Report {
    int32_t depth, score, lineLength;
    Move root;
};
std::vector<Report> reports;
int32_t exitDepth, exitSearched;

void recordIteration(const IterationReport& r) {
    reports.push_back({r.depth, r.score, r.line->count, r.line->count > 0 ? r.line->moves[r.line->count] : noMove});
}
void recordExit(int32_t depth, int32_t searched) {
    exitDepth = depth;
    exitSearched = searched;
}

class DeadlineTest : public SearchTest {
protected:
    void TearDown() override {
        thinking.output = {printThinkingLine, printExitLine};
        SearchTest::TearDown();
    }

    // The same search every time: the position, an empty table, no history,
    // the random sequence at the same point, and the limits given.
    int32_t prepare(const SearchLimits& limits, int32_t depth = 30) {
        const int32_t side = setUpFen(middlegame);
        clearTransTable();
        worker.clearHistory();
        seedRandom(4321);
        searchLimits = limits;
        lookAtInput = probePoll;
        probedEngine = engine.get();
        probe.polls = probe.cutPoll = probe.snapshotAt = 0;
        probe.cut = Cut::NONE;
        probe.cutAfterNodes = 0;
        probe.cutPlies = 0;
        probe.rootPly = pos.state.ply;
        play.maxDepth = depth;
        searchActive = 1;
        currentGame.over = 0;
        thinking.resignCount = 0;
        play.showStats = 1;
        thinking.output = {recordIteration, recordExit};
        reports.clear();
        return side;
    }

    SearchLimits unlimited() { return clockLimits({-1, -1}); }
};

TEST_F(DeadlineTest, AFewMillisecondsEndADeepSearchSoonWithALegalMove) {
    struct Case {
        MoveBudget budget;
        bool deadline;  // the hard limit must be what stopped it
    };
    const Case cases[] = {
        {{-1, 5}, true},
        {{5, 5}, false},
        // 0.5 s on the clock.
        {planMoveBudget({500, 0, 0, -1}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.budget.targetMs << "/" << c.budget.hardMs);
        const int32_t side = prepare(clockLimits(c.budget));
        const PositionImage before = PositionImage::take(pos);
        const auto start = std::chrono::steady_clock::now();
        rootSearch(side);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // Generous: the tree looks at the clock every few thousand nodes.
        EXPECT_LT(ms, 500);
        EXPECT_TRUE(isLegalMove(pos, side, thinking.currentMove));
        expectAsAnySearchLeavesIt(pos, before);
        ASSERT_FALSE(reports.empty());
        EXPECT_LT(reports.back().depth, 30);
        if (c.deadline) {
            EXPECT_EQ(stopRequest(), STOP_AND_PLAY);
        }
    }
}

// Whatever stops the search, the table and the history counters after it
// are exactly those of the same search, run undisturbed, at the poll where
// the stop was seen: the nodes that unwind after it store and count
// nothing. The undisturbed run is copied at that poll. The stop comes deep
// in the tree, so a whole line of nodes unwinds.
TEST_F(DeadlineTest, ACutSearchLeavesTheTableAsItStoodAtTheStop) {
    struct Case {
        const char* what;
        Cut cut;
    };
    const Case cases[] = {
        {"deadline", Cut::DEADLINE},
        {"node limit", Cut::NODE_LIMIT},
        {"move now", Cut::MOVE_NOW},
        {"abandoned", Cut::ABANDON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The node limit only guards against a search that runs on.
        SearchLimits limits = clockLimits({-1, MAX_CLOCK_MS});
        limits.nodeLimit = 20000000;
        int32_t side = prepare(limits);
        probe.cut = c.cut;
        probe.cutAfterNodes = 300000;  // well past the first pass
        probe.cutPlies = 3;
        const PositionImage before = PositionImage::take(pos);
        rootSearch(side);
        ASSERT_GT(probe.cutPoll, 0);
        ASSERT_TRUE(searchAborted);
        ASSERT_GT(rootPassesDone, 0);
        // Nothing was looked at after the stop.
        EXPECT_EQ(probe.polls, probe.cutPoll);
        expectAsAnySearchLeavesIt(pos, before);
        if (c.cut != Cut::ABANDON) {
            EXPECT_EQ(stopRequest(), STOP_AND_PLAY);
            EXPECT_TRUE(isLegalMove(pos, side, thinking.currentMove));
        }
        const int64_t stopPoll = probe.cutPoll;
        const std::vector<TransEntry> cutTable = tableEntries(table);
        const std::vector<int32_t> cutHistory(historyTable, historyTable + HISTORY_SIZE);
        const std::vector<Report> cutReports = reports;

        limits = clockLimits({-1, -1});
        limits.nodeLimit = 20000000;
        side = prepare(limits);
        probe.snapshotAt = stopPoll;
        rootSearch(side);
        ASSERT_EQ(probe.table.size(), cutTable.size());
        int32_t stored = 0;
        for (int32_t i = 0; i < TRANS_TABLE_SIZE; ++i) {
            const TransEntry& a = cutTable[i];
            const TransEntry& b = probe.table[i];
            // An empty slot keeps whatever key and score it had.
            if (a.bound == 99 && b.bound == 99) continue;
            ++stored;
            ASSERT_TRUE(a.key == b.key && a.score == b.score && a.depth == b.depth && a.side == b.side &&
                        a.bound == b.bound)
                << "slot " << i << " (key/score/depth/bound): cut search " << a.key << "/" << a.score << "/"
                << a.depth << "/" << int(a.bound) << ", at the stop " << b.key << "/" << b.score << "/"
                << b.depth << "/" << int(b.bound);
        }
        EXPECT_GT(stored, 1000);
        EXPECT_TRUE(cutHistory == probe.history);
        // The iterations finished before the stop were the undisturbed run's.
        ASSERT_FALSE(cutReports.empty());
        ASSERT_GE(reports.size(), cutReports.size() - 1);
        for (size_t i = 0; i + 1 < cutReports.size(); ++i) {
            EXPECT_EQ(cutReports[i].depth, reports[i].depth) << i;
            EXPECT_EQ(cutReports[i].score, reports[i].score) << i;
            EXPECT_EQ(cutReports[i].root, reports[i].root) << i;
        }
    }
}

// The node limit ends the search at the first look at the count past it,
// and the same search stops at the same node every time, whatever search
// ran before it.
TEST_F(DeadlineTest, ANodeLimitStopsAtTheSameNodeEveryTime) {
    SearchLimits limits = unlimited();
    limits.nodeLimit = 300000;
    int32_t side = prepare(limits);
    const PositionImage before = PositionImage::take(pos);
    rootSearch(side);
    EXPECT_TRUE(searchAborted);
    EXPECT_GE(searchNodes, 300000u);
    EXPECT_LT(searchNodes, 300000u + POLL_INTERVAL);
    EXPECT_TRUE(isLegalMove(pos, side, thinking.currentMove));
    expectAsAnySearchLeavesIt(pos, before);
    const uint64_t nodes = searchNodes;
    const Move played = thinking.currentMove;

    // Another search in between changes nothing.
    limits.nodeLimit = 0;
    prepare(limits, 2);
    rootSearch(side);
    limits.nodeLimit = 300000;
    side = prepare(limits);
    rootSearch(side);
    EXPECT_EQ(searchNodes, nodes);
    EXPECT_EQ(thinking.currentMove, played);
}

// The first pass over the root moves finishes whatever the limits say, and
// chooses as a search to depth 1 does.
TEST_F(DeadlineTest, DepthOneAlwaysFinishes) {
    int32_t side = prepare(unlimited(), 1);
    rootSearch(side);
    ASSERT_EQ(reports.size(), 1u);
    const Report depthOne = reports[0];
    const Move chosen = thinking.currentMove;
    const int32_t searchedAtDepthOne = exitSearched;
    MoveList list;
    generateMoves(pos, side, list);
    ASSERT_EQ(searchedAtDepthOne, list.last + 1);

    struct Case {
        const char* what;
        MoveBudget budget;
        uint64_t nodeLimit;
        Cut cut;  // at the first poll
    };
    const Case cases[] = {
        {"hard limit 0", {-1, 0}, 0, Cut::NONE},
        {"1 ms target, hard limit 0", {1, 0}, 0, Cut::NONE},
        {"node limit 1", {-1, -1}, 1, Cut::NONE},
        {"move now at once", {-1, -1}, 0, Cut::MOVE_NOW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchLimits limits = clockLimits(c.budget);
        limits.nodeLimit = c.nodeLimit;
        side = prepare(limits);
        probe.cut = c.cut;
        const PositionImage before = PositionImage::take(pos);
        rootSearch(side);
        EXPECT_EQ(stopRequest(), STOP_AND_PLAY);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].depth, 1);
        EXPECT_EQ(reports[0].score, depthOne.score);
        EXPECT_EQ(reports[0].root, depthOne.root);
        EXPECT_EQ(exitSearched, searchedAtDepthOne);
        EXPECT_EQ(thinking.currentMove, chosen);
        expectAsAnySearchLeavesIt(pos, before);
    }
}

}  // namespace
