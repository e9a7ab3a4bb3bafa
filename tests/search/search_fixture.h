// A fresh game from a fixed seed for evaluation and search tests, FEN set-up,
// and a snapshot of the whole position to prove a search leaves it as found.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "position/position.h"
#include "position/position_image.h"
#include "driver/driver.h"
#include "driver/game.h"
#include "search/engine.h"
#include "search/search.h"
#include "search/worker.h"

// Whether `m` is one of the legal moves of `side` now, by from, to and
// special.
inline bool isLegalMove(Position& pos, int32_t side, const Move& m) {
    MoveList list;
    generateMoves(pos, side, list);
    for (int32_t i = 0; i <= list.last; ++i)
        if (list.moves[i].from == m.from && list.moves[i].to == m.to && list.moves[i].special == m.special)
            return true;
    return false;
}

// Every cell, slot, pawn count and state word equal; rootSearch zeroes the
// two placementScore words, which `comparePlacement` false leaves out.
inline void expectSamePosition(const Position& pos, const PositionImage& before, bool comparePlacement = true) {
    const PositionImage after = PositionImage::take(pos);
    for (int sq = 0; sq < 128; ++sq) EXPECT_EQ(before.cells[sq], after.cells[sq]) << "cell " << sq;
    EXPECT_EQ(0, std::memcmp(before.slots, after.slots, sizeof before.slots));
    EXPECT_EQ(0, std::memcmp(before.pawns, after.pawns, sizeof before.pawns));
    PositionState a = before.words;
    PositionState b = after.words;
    if (!comparePlacement) {
        a.placementScore[1] = b.placementScore[1] = 0;
        a.placementScore[2] = b.placementScore[2] = 0;
    }
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << "a state word changed";
}

// An engine of its own for each test, its main worker's position the one
// the test sets up and searches, and the root search run as the protocols
// run it: the settings of the game's play control, the console's limits or
// the test's own.
class SearchTest : public ::testing::Test {
public:
    void SetUp() override {
        current = this;
        fixedRandomSeed = 12345;
        engine->newGame();
        setUpInitialPosition(pos);
        // As at program start, so no test sees tables an earlier one prepared.
        std::memset(tables.placement, 0, sizeof tables.placement);
        std::memset(tables.squareBonus, 0, sizeof tables.squareBonus);
        // The console's limits: a protocol test before may have left its own.
        searchLimits = consoleLimits(NO_TIME_LIMIT, 4);
        thinking.output = {printThinkingLine, printExitLine};
        thinking.rootMoveFilter.count = 0;
        play.timePerMove = NO_TIME_LIMIT;
        play.maxDepth = 4;
        play.multiPv = 1;
        play.strengthLevel = 0;
        play.showStats = 0;
        currentGame.over = 0;
        thinking.resignCount = 0;
        resign = true;
        nodeCount = hitCount = addCount = 0;
    }
    void TearDown() override {
        play.timePerMove = NO_TIME_LIMIT;
        play.showStats = 1;
        play.maxDepth = 4;
        currentGame.over = 0;
        thinking.resignCount = 0;
    }

    // The running test, for the helpers outside the fixture.
    static inline SearchTest* current = nullptr;

    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Worker& worker = engine->worker(0);
    Position& pos = worker.pos;
    EvalTables& tables = engine->evalTables();
    int32_t* const historyTable = worker.history;
    int32_t& nodeCount = worker.nodeCount;
    int32_t& hitCount = worker.hitCount;
    int32_t& addCount = worker.addCount;
    bool& searchActive = worker.active;
    bool& searchAborted = worker.aborted;
    int32_t& rootPassesDone = worker.rootPassesDone;
    uint64_t& searchNodes = worker.searchNodes;
    // The look at the input of the next search, or null.
    void (*lookAtInput)(SearchControl& control) = nullptr;
    StopRequest stopRequest() { return engine->control().stopRequest(); }
    TransTable& table = engine->table();
    // The root of the searches, a copy of pos taken as each starts.
    std::unique_ptr<Position> root = std::make_unique<Position>();
    // The limits of the next search (its depth and seconds come from
    // play.maxDepth and play.timePerMove), and whether it resigns.
    SearchLimits searchLimits{};
    bool resign = true;
    // What the last root search chose, and its line.
    SearchResult lastResult{};
    PvLine& lastRootLine = lastResult.line;

    // Sets up `fen` as a fresh game in phase 0 and returns the side to move.
    int32_t setUpFen(const char* fen) {
        int32_t side = 0;
        char error[160];
        EXPECT_TRUE(setupFromFen(pos, fen, &side, error, sizeof error)) << fen << ": " << error;
        tables.gamePhase = 0;
        return side;
    }

    // Plays a move given in coordinates (e2e4) as the game loop would.
    void playMove(int32_t side, const char* text) {
        MoveList list;
        generateMoves(pos, side, list);
        for (int32_t i = 0; i <= list.last; ++i) {
            char buf[8];
            formatMove(list.moves[i], buf);
            if (std::strcmp(buf, text) == 0) {
                makeMove(pos, side, list.moves[i]);
                return;
            }
        }
        ADD_FAILURE() << "no legal move " << text;
    }

    static std::string moveText(const Move& m) {
        char buf[8];
        formatMove(m, buf);
        return buf;
    }

    // The tree search and the evaluation of the main worker.
    void markSearchRoot() { worker.startSearch(); }
    // A node with no time at all ends the search at its first quiet
    // horizon, as the main thread's search does: its seconds are play.timePerMove.
    int32_t search(int32_t prevSide, int32_t depth, int32_t alpha, int32_t beta, PvLine& pv) {
        searchLimits.secondsPerMove = play.timePerMove;
        worker.clockLimits = &searchLimits;
        const int32_t score = worker.search(prevSide, depth, alpha, beta, pv);
        worker.clockLimits = nullptr;
        return score;
    }
    int32_t evaluate(int32_t side) { return worker.eval.evaluate(pos, side); }
    int32_t evaluateUnrepeated(int32_t side) { return worker.eval.evaluateUnrepeated(pos, side); }
    void seedRandom(uint32_t seed) { worker.eval.random = Random{seed}; }
    int32_t nextRandom() { return worker.eval.random.next(); }
    void prepareEvalTables(int32_t side) {
        worker.ageHistory();
        ::prepareEvalTables(tables, pos, side);
    }

    // The request of a root search of `side` from pos.
    SearchRequest request(int32_t side) {
        root->copyRootFrom(pos);
        SearchRequest r{root.get(), side, searchLimits};
        r.limits.secondsPerMove = play.timePerMove;
        r.limits.depth = std::min(play.maxDepth, MAX_SEARCH_DEPTH);
        r.lines = play.multiPv;
        r.level = play.strengthLevel;
        r.rootMoves = thinking.rootMoveFilter.count > 0 ? &thinking.rootMoveFilter : nullptr;
        r.output = play.showStats ? &thinking.output : nullptr;
        r.lookAtInput = lookAtInput;
        r.prepareEvaluation = false;
        return r;
    }
    // Searches pos for `side` and leaves the move in thinking.currentMove, unless the
    // resignation rule ended the game.
    void rootSearch(int32_t side) { rootSearch(request(side)); }
    void rootSearch(const SearchRequest& r) {
        lastResult = engine->go(r);
        if (resign) applyResignationRule(lastResult);
        if (!currentGame.over) thinking.currentMove = lastResult.move;
    }

    // The table and the threads as the searches use them.
    void clearTransTable() { table.clear(); }
    int64_t transEntries() const { return table.entries(); }
    TransSlot& transSlot(int64_t i) { return table.slot(i); }
    const TransEntry* probeTransTable(int32_t side, int32_t depth) {
        if (!table.probe(pos.state, side, depth, probed)) return nullptr;
        ++hitCount;
        return &probed;
    }
    void storeTransTable(int32_t side, int32_t depth, int32_t score, int32_t alpha, int32_t beta) {
        table.store(pos.state, side, depth, score, alpha, beta);
        ++addCount;
    }
    void generateCaptures(int32_t side, MoveList& list) { worker.generateCaptures(side, list); }
    void listRootMoves(int32_t side, MoveList& list) {
        worker.listRootMoves(side, list, thinking.rootMoveFilter.count > 0 ? &thinking.rootMoveFilter : nullptr);
    }
    void clearForNewGame() { engine->newGame(); }
    bool resizeTransTable(int64_t megabytes) { return engine->setHash(megabytes); }
    int64_t transTableMegabytes() const { return engine->hashMegabytes(); }
    int64_t transSlotIndex(int32_t transKey, int32_t boardHash) const { return table.slotIndex(transKey, boardHash); }
    int32_t transSlotKey(int32_t transKey, int32_t boardHash) const { return table.slotKey(transKey, boardHash); }
    bool setThreadCount(int32_t count) { return engine->setThreads(count); }
    int32_t threadCount() const { return engine->threads(); }
    uint64_t searchNodesTotal() const { return engine->searchNodes(); }
    const ThreadSearchResult& threadSearchResult(int32_t t) { return engine->worker(t).result; }
    const int32_t* threadHistoryTable(int32_t t) { return engine->worker(t).history; }
    TransEntry probed{};

    // Runs rootSearch with the thinking lines on and returns what it printed.
    std::string rootSearchOutput(int32_t side) {
        play.showStats = 1;
        fflush(stdout);
        ::testing::internal::CaptureStdout();
        rootSearch(side);
        fflush(stdout);
        play.showStats = 0;
        return ::testing::internal::GetCapturedStdout();
    }
};
