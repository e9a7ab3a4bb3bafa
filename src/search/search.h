// Search: what a search is asked (a SearchRequest) and what it gives back (a
// SearchResult), what it tells while it runs (the thinking lines) and the one
// control through which its input callback may stop it. The engine that runs
// searches is in search/engine.h, a search thread's own state and its tree
// search in search/worker.h, the table in search/transtable.h.
#pragma once

#include <atomic>
#include <cstdint>

#include "movegen/move.h"
#include "position/position.h"
#include "search/clock.h"
#include "search/transtable.h"

// Score of a side to move that is checkmated, negated: at any distance.
constexpr int32_t MATE_SCORE = 10000;
// A search that ends at -800 or below finds its position hopeless.
constexpr bool hopelessScore(int32_t score) { return score <= -800; }
// Root moves whose lines the search finds with exact scores and reports,
// best first; 1 is the search of a single best line.
constexpr int32_t MAX_ROOT_LINES = 64;
// Most threads a search may use, the main thread included.
constexpr int32_t MAX_SEARCH_THREADS = 1024;
// Nodes between two looks at the clock, the node limit and the input.
constexpr int32_t POLL_INTERVAL = 4096;

// A line, deepest move at moves[1], the node's own move at moves[count].
struct PvLine {
    int32_t count;
    Move moves[MAX_SEARCH_PLY + 4];
};

// ---- While the search runs ----

// What the root search tells after each iteration, re-searches included.
struct IterationReport {
    int32_t depth;
    int32_t score;
    int32_t elapsed;    // what the soft rule measured: seconds, or ms on the clock
    int64_t elapsedMs;  // since the search was asked for
    const PvLine* line;
    Bound bound = BOUND_EXACT;  // exact, or the bound a failed window proved
    int32_t lineIndex = 1;      // 1 for the best line, 2 for the next (several lines)
    // The iteration was broken off before every root move was searched: only
    // the depth before it is finished.
    bool cut = false;
    int32_t nodeCount = 0;  // the main thread's horizon nodes, wrapping at 2^32
    uint64_t nodes = 0;     // nodes of the search so far, summed over its threads
};
// Where the thinking lines and the exit line go: the protocol in use
// prints them.
struct SearchOutput {
    void (*iteration)(const IterationReport& report);
    void (*exit)(int32_t depth, int32_t searched);
};
// Where the main thread's running iteration stands: its depth, the root
// moves it has searched and the moves it has, and the move it searches now
// (xboard's status line).
struct RootProgress {
    int32_t depth;
    int32_t searched;
    int32_t total;
    Move move;
};

// The running search as its input callback sees it, on the main thread:
// how it was asked to stop, its clock, and where it stands. stop() may also
// come from another thread.
class SearchControl {
public:
    StopRequest stopRequest() const { return static_cast<StopRequest>(stop_.load(std::memory_order_relaxed)); }
    // Play the best move found so far (unless the search is already
    // abandoned), or abandon the search.
    void stop(StopRequest request);
    // Takes up a clock in the middle of the search (a ponder hit): the
    // budget counts from now, and the search plays once it is spent.
    void startClock(const MoveBudget& budget);
    // Lowers (or raises) the node limit of the running search.
    void limitNodes(uint64_t nodes) { limits_.nodeLimit = nodes; }
    const SearchLimits& limits() const { return limits_; }
    RootProgress progress() const { return progress_; }
    // Nodes counted so far, summed over the threads.
    uint64_t nodes() const;
    int64_t elapsedMs() const { return limits_.elapsedMs(); }

private:
    friend class Engine;
    friend class MainRole;
    std::atomic<int32_t> stop_{STOP_NONE};
    SearchLimits limits_{};
    RootProgress progress_{};
    const class Engine* engine_ = nullptr;
};

// ---- A search asked for, and its result ----

// The root moves a search may choose from, when not all: each is matched by
// from, to and special. Empty (count 0) means every legal move.
struct RootMoveFilter {
    int32_t count;
    Move moves[MOVE_LIST_CAPACITY];
};

struct SearchRequest {
    // The root position, with the record of the game that led to it, and
    // its side to move; read as the search starts.
    const Position* root;
    Side side;
    SearchLimits limits;
    // Lines scored exactly and reported (1..MAX_ROOT_LINES), and the level:
    // 0 for full strength, else LEVEL_MIN_ELO..LEVEL_MAX_ELO.
    int32_t lines = 1;
    int32_t level = 0;
    // The root moves to choose from; null for all.
    const RootMoveFilter* rootMoves = nullptr;
    // Called on the main thread after every root move and every few
    // thousand nodes: looks at the input that came, and may stop the search
    // through the control. Null when the search looks at no input.
    void (*lookAtInput)(SearchControl& control) = nullptr;
    // The thinking lines and the exit line; null for a silent search.
    const SearchOutput* output = nullptr;
    // The evaluation tables are fitted to the root, and the main thread's
    // history aged, before the search (until the game's last phase); a test
    // of the search on tables of its own leaves them as they are.
    bool prepareEvaluation = true;
};

struct SearchResult {
    // The move chosen (noMove when the side has none), and the reply the
    // principal line expects to it (noMove when the line has none).
    Move move;
    Move ponder;
    // The score the search ended at, and the deepest iteration finished over
    // every root move.
    int32_t score;
    int32_t depth;
    // The principal line of the move chosen.
    PvLine line;
    // Nodes summed over the threads, and the main thread's counters.
    uint64_t nodes;
    int32_t nodeCount;
    int32_t hitCount;
    int32_t addCount;
    // How the search was stopped; a search abandoned chose no move.
    StopRequest stop;
    // The score was hopeless: the session decides whether to resign.
    bool hopeless;
};

// ---- The root window ----

// The root window; every one built below has alpha < beta.
struct SearchWindow {
    int32_t alpha;
    int32_t beta;
};
// The re-search after an iteration failed low with `best`.
SearchWindow failLowWindow(int32_t best);
// The re-search after an iteration failed high with `best`.
SearchWindow failHighWindow(int32_t best);
// The window of the next depth around `best`.
SearchWindow nextDepthWindow(int32_t best);
// alpha after a root move scored `score` above it: stays below beta.
int32_t raisedRootAlpha(int32_t score, int32_t beta);
// True when a pass's best score lies inside the window it was searched in.
// A mate found is exact however the window failed high: no score lies
// beyond it, the search scores a mate alike at every distance, and it ends
// there, so no exact line of the depth would follow. (Being mated fails
// low, and the re-search that follows gives the exact line.)
bool scoreInWindow(int32_t best, int32_t alpha, int32_t beta);
