// Search: the transposition table, the alpha-beta search with its horizon
// nodes and capture search, and the root search with time control.
#pragma once

#include <cstdint>

#include "eval/eval.h"
#include "movegen/move.h"
#include "position/position.h"

// ---- Settings and results shared with the game loop ----

constexpr int32_t NO_TIME_LIMIT = 33554432;

// Seconds the root search may use for a move.
extern int32_t timePerMove;
// Deepest iteration allowed.
extern int32_t maxDepth;
// Thinking lines and the exit line are printed while set.
extern int32_t showStats;
// Set by the game loop before a search; cleared to end it.
extern int32_t searchActive;
// The game has ended; the root search then chooses no move.
extern int32_t gameOver;
// The move the game loop acts on next.
extern Move currentMove;
// Horizon nodes entered (the nodes at the distance bound included). Counts
// on modulo 2^32 rather than overflowing.
extern int32_t nodeCount;
// Full-width nodes entered (not reset by the game loop; the bench reads it).
extern int64_t fullWidthCount;
// Consecutive searches that ended at -800 or below.
extern int32_t resignCount;

// ---- Transposition table ----

#pragma pack(push, 1)
// One slot: the move's outcome, keyed by the position after the move.
struct TransEntry {
    int32_t key;    // boardHash after the move
    int32_t score;  // for the side that moved, encoded by bound
    int16_t depth;  // remaining depth of the searching node; -100 when empty
    int8_t side;    // the side that moved
    int8_t bound;   // 0 exact, 1 upper, 2 lower; 99 when empty
};
#pragma pack(pop)
static_assert(sizeof(TransEntry) == 12, "TransEntry is packed into 12 bytes");

constexpr int32_t TRANS_TABLE_SIZE = KEY_MODULUS;

// The table, slot transKey for each position.
extern TransEntry transTable[TRANS_TABLE_SIZE];
// Probes that found a usable entry.
extern int32_t hitCount;
// Entries written.
extern int32_t addCount;

// Empties every slot.
void clearTransTable();
// Looks up the position after a move by `side` at a node of `depth`; on a
// hit counts it and returns the entry, otherwise returns nullptr.
const TransEntry* probeTransTable(int32_t side, int32_t depth);
// Records the searched move's score with its bound.
void storeTransTable(int32_t side, int32_t depth, int32_t moveScore, int32_t alpha, int32_t beta);

// ---- Alpha-beta search ----

// A line, deepest move at moves[1], the node's own move at moves[count].
struct PvLine {
    int32_t count;
    Move moves[MAX_SEARCH_PLY + 4];
};

// Marks the current position as the root of the coming search: the distance
// of a node from the root is state.ply minus the ply marked here, and a node
// at MAX_SEARCH_PLY returns its static evaluation. rootSearch calls it; a
// caller of search() outside rootSearch calls it first.
void markSearchRoot();

// Fail-soft negamax score of the node reached by a move of `prevSide`.
int32_t search(int32_t prevSide, int32_t depth, int32_t alpha, int32_t beta, PvLine& pv);

// Fills `list` with the legal captures of `side` and sorts it.
void generateCaptures(int32_t side, MoveList& list);
// Appends the legal captures of the pawn on sq.
void generatePawnCaptures(int32_t side, MoveList& list, int32_t sq);

// ---- Root search ----

// Chooses the move of `side` into currentMove, printing the thinking lines.
// When no move has become best (or no iteration ran), the first move of the
// ordered root list is chosen, so a side with a legal move always gets one.
void rootSearch(int32_t side);

// The root window between iterations. `best` is the iteration's best score,
// `startAlpha` the window's lower end at the start of the iteration and
// `window` the window searched; the function sets the next window and
// `researched`/`failLowResearch` (and, on a fail low, sets searchActive
// again) and returns what happens next.
struct SearchWindow {
    int32_t alpha;
    int32_t beta;
};
enum class WindowStep { RepeatDepth, MateFound, TimeTest };
WindowStep nextSearchWindow(int32_t best, int32_t startAlpha, SearchWindow& window, bool& researched,
                            bool& failLowResearch, int32_t& iterationDepth);
// The root move loop's raise of alpha after a move scored `score` better than
// the iteration's best: alpha never reaches beta.
void raiseRootAlpha(int32_t score, SearchWindow& window);

// ---- Bench ----

// One bench position: a name and its FEN text.
struct BenchPosition {
    const char* name;
    const char* fen;
};
extern const BenchPosition benchPositions[];
extern const int32_t benchPositionCount;
constexpr int32_t BENCH_DEFAULT_DEPTH = 5;
constexpr int64_t BENCH_SEED = 20261222;

// Result of one bench search.
struct BenchResult {
    int64_t nodes; // nodeCount plus fullWidthCount
    Move move;     // the chosen move
    int32_t score; // its search score
};
// Sets up the game state from scratch with the fixed seed, sets up position
// `index`, runs the root preparation and a root search to `depth` with no
// time limit and the thinking lines off, and returns what it counted.
BenchResult runBenchPosition(int32_t index, int32_t depth);
