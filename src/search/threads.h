// What the root search and the tree know of the other searching threads:
// the helper threads of a search on several threads run the root loop of
// root.cpp from their own copy of the root, and hear of the end of the
// search through the poll.
#pragma once

#include <cstdint>

#include "movegen/move.h"
#include "search/search.h"

// Set on a helper thread: it keeps no clock, reads no input, prints nothing
// and chooses no move.
extern thread_local constinit bool helperThread;
// 0 on the main thread, 1 on the first helper, and so on.
extern thread_local constinit int32_t searchThreadIndex;

// ---- The main thread's side ----

// True while a search runs with helper threads.
bool helpersSearching();
// Starts the counts of a search afresh and, when `wake`, wakes the helpers
// for the search of `side` from the main thread's position and waits until
// each has copied it.
void startHelpers(int32_t side, bool wake);
// Tells the helpers to stop, without waiting: at once when `discard`,
// otherwise once their first pass over the root moves is done.
void signalHelpers(bool discard);
// Tells the helpers to stop as signalHelpers does and waits until all are
// idle.
void stopHelpers(bool discard);
// The main thread's part of the poll while helpers search: publishes its
// node count, and sets stopRequest or searchAborted when the nodes summed
// over the threads reach the limit or a helper has finished the search.
void pollWithHelpers();
// The deepest result of a helper once all are idle: false when no helper
// finished an iteration deeper than `depth`.
bool deeperHelperResult(int32_t depth, ThreadSearchResult& result, PvLine& line);

// Tells the helpers the depth of the main thread's iteration.
void publishMainDepth(int32_t depth);

// ---- A helper's side ----

// The depth of a helper's next iteration: the one it would search, or,
// when the main thread has gone further, the main thread's, every second
// helper one ply beyond it.
int32_t helperIterationDepth(int32_t next);

// Runs a helper's iterative deepening over `list` from `firstDepth` to
// `lastDepth` and leaves its deepest finished iteration in `result` and `line`.
void searchAsHelper(int32_t side, MoveList& list, int32_t firstDepth, int32_t lastDepth, ThreadSearchResult& result,
                    PvLine& line);
// The main thread's result of its last search.
ThreadSearchResult mainThreadSearchResult();
// The root moves of `side` as rootSearch lists them: legal, filtered,
// captures first.
void listRootMoves(int32_t side, MoveList& list);

// The helper's part of the poll: publishes its node count and cuts its
// search once the main thread has stopped it.
void pollAsHelper();
