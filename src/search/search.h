// Search: the transposition table, the alpha-beta search with its horizon
// nodes and capture search, and the root search with time control.
#pragma once

#include <cstdint>

#include "movegen/move.h"
#include "position/position.h"
#include "search/clock.h"

// ---- Settings and results shared with the game loop ----

constexpr int32_t NO_TIME_LIMIT = 33554432;
// Score of a side to move that is checkmated, negated: at any distance.
constexpr int32_t MATE_SCORE = 10000;

// Seconds the root search may use for a move.
extern int32_t timePerMove;
// Deepest iteration allowed.
extern int32_t maxDepth;
// Root moves whose lines the search finds with exact scores and reports,
// best first (1 to MAX_ROOT_LINES); 1 is the search of a single best line.
extern int32_t multiPv;
constexpr int32_t MAX_ROOT_LINES = 64;
// Thinking lines and the exit line are printed while set.
extern int32_t showStats;
// Set by the game loop before a search; cleared to end it.
extern int32_t searchActive;
// The game has ended; the root search then chooses no move.
extern int32_t gameOver;
// The move the game loop acts on next.
extern Move currentMove;
// Horizon nodes entered, the nodes at the distance bound included; wraps
// around instead of overflowing.
extern thread_local constinit int32_t nodeCount;
// Consecutive searches that ended at -800 or below.
extern int32_t resignCount;
// Set once a stop request has cut the running search: every node then
// returns at once, unmaking its move and storing nothing.
extern thread_local constinit bool searchAborted;
// Root passes over the whole move list finished by the running search; a
// request to stop and play waits for the first.
extern thread_local constinit int32_t rootPassesDone;
// Nodes between two looks at the clock, the node limit and the input.
constexpr int32_t POLL_INTERVAL = 4096;
// Looks at the deadline, the node limit and the protocol's input, and cuts
// the search when a stop request may be carried out. The tree calls it every
// POLL_INTERVAL nodes, the root after every root move.
void pollSearchLimits();

// ---- Transposition table ----

// One entry as a probe reads it: the move's outcome, keyed by the position
// after the move.
struct TransEntry {
    int32_t key;    // the part of the keys the slot does not fix: boardHash at the default size
    int32_t score;  // for the side that moved, encoded by bound
    int16_t depth;  // remaining depth of the searching node; -100 when empty
    int8_t side;    // the side that moved
    int8_t bound;   // 0 exact, 1 upper, 2 lower; 99 when empty
};
static_assert(sizeof(TransEntry) == 12, "TransEntry is 12 bytes");

// One entry as the table holds it: three words, each written and read on
// its own, so several threads may store into one slot at once without a
// lock. The check word is the key XOR-ed with the other two words: a slot
// whose words come from two different stores fails the test and is never
// taken for an entry.
struct TransSlot {
    uint32_t check;  // key ^ score ^ meta
    uint32_t score;
    uint32_t meta;   // depth in the low 16 bits, then side, then bound
};
static_assert(sizeof(TransSlot) == 12, "TransSlot is 12 bytes");

// The slot's words as an entry, and back.
TransEntry decodeTransSlot(const TransSlot& slot);
TransSlot encodeTransSlot(const TransEntry& entry);

// Entries of the default table: one for each transKey.
constexpr int32_t TRANS_TABLE_SIZE = KEY_MODULUS;
// Table sizes in megabytes of 10^6 bytes: the default holds exactly
// TRANS_TABLE_SIZE entries. The largest, a terabyte, is far beyond any
// machine the engine runs on and keeps every slot index and key in range.
constexpr int64_t TRANS_DEFAULT_MB = 24;
constexpr int64_t TRANS_MIN_MB = 1;
constexpr int64_t TRANS_MAX_MB = sizeof(void*) >= 8 ? INT64_C(1048576) : INT64_C(2047);

// The table in use and its number of entries. Both change only in
// resizeTransTable, never while a search runs.
extern TransSlot* transTable;
extern int64_t transEntries;

// True when the slot is transKey itself: the default table on one thread.
// Shared by several threads the default table is indexed by both keys: by
// transKey alone it crowds positions of the threads' trees into the same
// slots, and four threads reached a depth hardly sooner than one.
extern bool transIndexDirect;
// Tells the table whether several threads share it (set with the thread
// count); the table is emptied when that changes its index.
void shareTransTable(bool shared);

// The slot of the position with these keys. The default table indexes by
// transKey alone on one thread and, on several, by transKey shifted by a
// spread of boardHash (its entry's key is boardHash either way); any other
// size by both keys as one number below KEY_MODULUS^2, whose quotient by
// the size is the entry's key.
inline int64_t transSlotIndex(int32_t transKey, int32_t boardHash) {
    if (transIndexDirect) return transKey;
    if (transEntries == TRANS_TABLE_SIZE) {
        const uint32_t spread = (static_cast<uint32_t>(boardHash) * 2654435761u) >> 8;
        return static_cast<int64_t>((static_cast<uint32_t>(transKey) + spread) % TRANS_TABLE_SIZE);
    }
    const uint64_t both = static_cast<uint64_t>(boardHash) * KEY_MODULUS + static_cast<uint64_t>(transKey);
    return static_cast<int64_t>(both % static_cast<uint64_t>(transEntries));
}
// The key an entry of the position with these keys holds.
inline int32_t transSlotKey(int32_t transKey, int32_t boardHash) {
    if (transEntries == TRANS_TABLE_SIZE) return boardHash;
    const uint64_t both = static_cast<uint64_t>(boardHash) * KEY_MODULUS + static_cast<uint64_t>(transKey);
    return static_cast<int32_t>(both / static_cast<uint64_t>(transEntries));
}

// Makes a table of `megabytes` (TRANS_MIN_MB..TRANS_MAX_MB), empty. Returns
// false and keeps the old table, contents and all, when the size is out of
// range or the memory cannot be had. The default size goes back to the
// table the program starts with, which costs no allocation.
bool resizeTransTable(int64_t megabytes);
// The size of the table in use, in megabytes.
int64_t transTableMegabytes();

// Probes that found a usable entry (wraps around instead of overflowing).
extern thread_local constinit int32_t hitCount;
// Entries written (wraps around instead of overflowing).
extern thread_local constinit int32_t addCount;

// Empties every slot.
void clearTransTable();
// A search on several threads fills slots that the log of filled slots
// does not see: the next clear then empties every slot.
void forgetFilledSlots();
// Looks up the position after a move by `side` at a node of `depth`; on a
// hit counts it and returns a copy of the entry, which stays valid until the
// thread's next probe; otherwise returns nullptr.
const TransEntry* probeTransTable(int32_t side, int32_t depth);
// Records the searched move's score with its bound.
void storeTransTable(int32_t side, int32_t depth, int32_t moveScore, int32_t alpha, int32_t beta);

// ---- Alpha-beta search ----

// A line, deepest move at moves[1], the node's own move at moves[count].
struct PvLine {
    int32_t count;
    Move moves[MAX_SEARCH_PLY + 4];
};

// Makes the current position the root from which distances are counted: a
// node MAX_SEARCH_PLY plies from it returns its static evaluation.
// rootSearch calls it; a caller of search outside rootSearch calls it first.
void markSearchRoot();

// Fail-soft negamax score of the node reached by a move of `prevSide`.
int32_t search(int32_t prevSide, int32_t depth, int32_t alpha, int32_t beta, PvLine& pv);

// Fills `list` with the legal captures of `side` and sorts it.
void generateCaptures(int32_t side, MoveList& list);
// Appends the legal captures of the pawn on sq.
void generatePawnCaptures(int32_t side, MoveList& list, int32_t sq);

// ---- Root search ----

// What the root search tells after each iteration, re-searches included.
// What a score of a thinking line is: exact, or a bound from a failed window.
enum ScoreBound : int32_t { SCORE_EXACT, SCORE_LOWER, SCORE_UPPER };
struct IterationReport {
    int32_t depth;
    int32_t score;
    int32_t elapsed;    // what the soft rule measured: seconds, or ms on the clock
    int64_t elapsedMs;  // since the search was asked for
    const PvLine* line;
    ScoreBound bound = SCORE_EXACT;
    int32_t lineIndex = 1;  // 1 for the best line, 2 for the next (several lines)
    // The iteration was broken off before every root move was searched: only
    // the depth before it is finished.
    bool cut = false;
};
// How the thinking lines and the exit line are printed; the protocol in use
// sets them. The start values print the console's lines.
struct SearchOutput {
    void (*iteration)(const IterationReport& report);
    void (*exit)(int32_t depth, int32_t searched);
};
extern SearchOutput searchOutput;
// The console's lines: "depth score seconds nodes pv" and "Exit move = d.n".
void printThinkingLine(const IterationReport& report);
void printExitLine(int32_t depth, int32_t searched);
// The root moves a search may choose from, when not all: each is matched by
// from, to and special. Empty (count 0) means every legal move.
struct RootMoveFilter {
    int32_t count;
    Move moves[MOVE_LIST_CAPACITY];
};
extern RootMoveFilter rootMoveFilter;
// The principal line of the last iteration the root search reported.
extern PvLine lastRootLine;
// Where the main thread's running iteration stands: its depth, the root
// moves it has searched and the moves it has, and the move it searches now
// (xboard's status line).
struct RootProgress {
    int32_t depth;
    int32_t searched;
    int32_t total;
    Move move;
};
extern RootProgress rootProgress;

// Chooses the move of `side` into currentMove, printing the thinking lines.
// When no move has become best (or no iteration ran) the first move of the
// ordered root list is chosen, so a side with a legal move always gets one.
void rootSearch(int32_t side);

// ---- Threads ----

// Most threads a search may use, the main thread included.
constexpr int32_t MAX_SEARCH_THREADS = 1024;
// Sets the number of threads every search uses from now on (1 to
// MAX_SEARCH_THREADS): the helper threads are made or ended here, never by
// a search, and sleep between searches. Returns false and changes nothing
// when the count is out of range, a search runs, or a thread cannot be made.
bool setThreadCount(int32_t count);
// The number of threads searches use.
int32_t threadCount();
// Nodes the running search has counted so far, or the last one counted in
// all, summed over its threads: what a protocol reports as nodes and nps.
// At one thread it is searchNodes.
uint64_t searchNodesTotal();
// Forgets everything a new game must not inherit from the searches of the
// last one: empties the transposition table and every thread's history.
void clearForNewGame();

// What one thread's last search finished: its deepest iteration over every
// root move, that iteration's score and best move, and how many root moves
// it scored out of how many it had.
struct ThreadSearchResult {
    int32_t completedDepth;  // 0 when no iteration finished
    int32_t score;
    Move move;
    int32_t movesScored;
    int32_t rootMoves;
};
// The result of thread `index` (0 the main thread) in the last search;
// read between searches only.
ThreadSearchResult threadSearchResult(int32_t index);
// The history table of thread `index` (0 the main thread); read between
// searches only.
const int32_t* threadHistoryTable(int32_t index);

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
// Counts a search that ended at -800 or below, resigning at the third in a
// row; a better one resets the count.
void applyResignationRule(int32_t finalScore);
