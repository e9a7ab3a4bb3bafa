// One search thread's own state and its search: the position it searches,
// its history counters, its counters of nodes and hits, its lines and its
// stack of plies, the alpha-beta search of the tree and the iterative
// deepening over the root moves. How the main thread and the helpers differ
// is a SearchRole: the main thread keeps the clock, looks at the input and
// reports; a helper only searches, and follows the main thread's depth.
#pragma once

#include <cstdint>

#include "eval/eval.h"
#include "movegen/move.h"
#include "position/position.h"
#include "search/fullworker.h"
#include "search/search.h"
#include "search/transtable.h"

class Worker;
struct Deepening;

// What one stack frame of the search keeps for its ply: nothing yet; the
// place of what a node hands its children (killer moves, a null move).
struct PlyFrame {};

// What one root pass over the moves finished: its depth, its score and best
// move, and how many root moves it scored out of how many it had.
struct ThreadSearchResult {
    int32_t completedDepth;  // 0 when no iteration finished
    int32_t score;
    Move move;
    int32_t movesScored;
    int32_t rootMoves;
};

// How a worker's search differs by its part in the search.
class SearchRole {
public:
    virtual ~SearchRole() = default;
    // Every POLL_INTERVAL nodes (a quarter of it on several threads) and
    // after each root move: the clock, the node limit, the input, the other
    // threads; sets w.aborted when the search must end now.
    virtual void poll(Worker& w) = 0;
    // The depth of the iteration about to start, from the one the worker
    // would search next.
    virtual int32_t iterationDepth(Worker& w, const Deepening& d) = 0;
    // Before and after each root move.
    virtual void beforeRootMove(Worker& w, const Deepening& d) = 0;
    virtual void afterRootMove(Worker& w, Deepening& d) = 0;
    // The iteration's lines, as far as they go.
    virtual void report(Worker& w, const Deepening& d, SearchWindow started) = 0;
    // A stop was asked for: no further iteration starts.
    virtual bool stopAsked(const Worker& w) const = 0;
    // The clock has no room for a further iteration: its soft limit is
    // spent or, when `fitsToo`, the next depth would not fit.
    virtual bool clockEnds(const Worker& w, const Deepening& d, bool fitsToo) const = 0;
};

// One thread's iterative deepening over its root moves.
struct Deepening {
    Side side;
    MoveList* list;
    int32_t firstDepth;
    int32_t lastDepth;
    // Root lines scored exactly in every iteration, and how many of them are
    // reported; 1 is the search of one best line in an aspiration window.
    int32_t lines;
    int32_t shownLines;
    // The current iteration's line, depth and best score, root moves searched.
    PvLine rootLine;
    int32_t iterationDepth;
    int32_t best;
    int32_t searched;
    int32_t elapsed;  // what the soft rule last measured (main thread)
    // The score a move must not fall below for the clock to break the
    // iteration off.
    int32_t lastScore;
    SearchWindow window;
    bool researched;
    bool failLowResearch;
    Move bestMove;
    bool haveBestMove;
    // The score the resignation rule judges: a pass cut before its first
    // root move finished leaves the last finished one's.
    int32_t finalScore;
    // The deepest pass finished over every root move.
    ThreadSearchResult finished;
    PvLine finishedLine;
};

// The best lines of an iteration searched for several lines, best first,
// each with its exact score.
struct RootLines {
    int32_t count;
    int32_t scores[MAX_ROOT_LINES];
    PvLine lines[MAX_ROOT_LINES];
};

class Worker {
public:
    // Worker `index` (0 the main thread) of an engine whose table and
    // evaluation tables these are.
    Worker(int32_t index, TransTable& table, const EvalTables& evalTables);

    // Fail-soft negamax score of the node reached by a move of `prevSide`.
    int32_t search(Side prevSide, int32_t depth, int32_t alpha, int32_t beta, PvLine& pv);
    // Fills `list` with the legal captures of `side` and sorts it.
    void generateCaptures(Side side, MoveList& list);

    // Makes the position the root from which distances are counted: a node
    // MAX_SEARCH_PLY plies from it returns its static evaluation. Also
    // starts the counts and the stop state of a search afresh.
    void startSearch();
    // The root moves of `side` as the root search lists them: legal,
    // filtered, captures first.
    void listRootMoves(Side side, MoveList& list, const RootMoveFilter* filter);
    // The role the search plays from now on, and how many nodes lie
    // between its polls; without a role (a test's search) nothing is polled.
    void setRole(SearchRole* role, int32_t pollInterval);
    // Runs the iterative deepening `d` under the role set.
    void deepen(Deepening& d);
    // Old successes fade so that the coming search's findings dominate.
    void ageHistory();
    void clearHistory();

    const int32_t index;
    Position pos;
    int32_t history[HISTORY_SIZE];
    Evaluator eval;
    // Horizon nodes entered, the nodes at the distance bound included;
    // probes that hit and entries written. Each wraps around instead of
    // overflowing.
    int32_t nodeCount = 0;
    int32_t hitCount = 0;
    int32_t addCount = 0;
    // Nodes counted by the running search, never wrapping.
    uint64_t searchNodes = 0;
    // Set once a stop has cut the running search: every node then returns
    // at once, unmaking its move and storing nothing.
    bool aborted = false;
    // Root passes over the whole move list finished by the running search;
    // a request to stop and play waits for the first.
    int32_t rootPassesDone = 0;
    // Cleared to end the main thread's search after its current root move
    // (the soft clock, no time at all).
    bool active = true;
    // The main thread's limits, read at the horizon for a search with no
    // time at all; null on a helper.
    const SearchLimits* clockLimits = nullptr;
    // Exact table scores inside the window are searched, not taken.
    bool fullLines = false;
    // The lines of the running iteration and of the last one that scored
    // every root move, when several are searched.
    RootLines currentLines;
    RootLines finishedLines;
    // One frame for each ply from the root.
    PlyFrame plies[MAX_SEARCH_PLY + 4];
    // What the last search finished, read between searches.
    ThreadSearchResult result{};
    PvLine resultLine{};
    // The full search's state of this thread; its deepening runs in place
    // of deepen's when the engine has chosen it.
    FullWorker full;

private:
    friend class FullWorker;
    void poll();
    void countNode();
    void addHistory(const Move& m, int32_t increment);
    void prefetchSlotAfter(Side side, const Move& move);
    void pawnCaptures(Side side, MoveList& list, int32_t sq, struct LazySafety* lazy);
    void addCapture(Side side, MoveList& list, int32_t from, int32_t t, int32_t special, LazySafety* lazy);
    bool probe(Side side, int32_t depth, TransEntry& entry);
    void store(Side side, int32_t depth, int32_t moveScore, int32_t alpha, int32_t beta);
    bool standPat(Side side, int32_t distance, int32_t& alpha, int32_t beta, int32_t& best, MoveList& list);
    bool scoreMove(Side side, int32_t depth, int32_t& alpha, int32_t beta, int32_t& moveScore, PvLine& childPv);
    void startDeepening(Deepening& d);
    void searchRootMoves(Deepening& d);
    bool chooseNextIteration(Deepening& d, SearchWindow started);

    TransTable& table_;
    SearchRole* role_ = nullptr;
    int32_t pollCountdown_ = POLL_INTERVAL;
    int32_t pollInterval_ = POLL_INTERVAL;
    // ply of the root position; distances from the root are measured from it.
    int32_t rootPly_ = 0;
};
