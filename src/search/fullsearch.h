// The full search: the modern search that runs beside the written one,
// chosen by a setting. It plays the same game state through the same move
// generators and reports through the same outputs, with its own table
// (search/fulltable.h), its own evaluation (eval/fulleval.h) and the state
// of each thread in its worker (search/fullworker.h).
//
//   the choice of search         SearchKind, searchKind, fullSearchPlays()
//   the root on the main thread  fullRootSearch()
//   the root on a helper         fullSearchAsHelper()
//   a new game                   clearFullSearch()
//   the key of a node            fullNodeKey()
#pragma once

#include <cstdint>

#include "movegen/move.h"
#include "search/search.h"

// Which search the engine plays with.
enum class SearchKind : int32_t { CLASSIC = 0, FULL = 1 };
// The search in force; the console starts with CLASSIC, UCI and xboard
// choose FULL when they begin.
extern SearchKind searchKind;
// Whether the next search is the full one: the full search is chosen and no
// playing level is in force. The levels are measured with the written
// search, so a level plays it whichever search is chosen.
bool fullSearchPlays();

// Mates are scored by their distance from the root: being mated at ply p
// scores -(MATE_SCORE - p). Scores beyond FULL_MATE_BOUND are mates.
constexpr int32_t FULL_MATE_BOUND = MATE_SCORE - MAX_SEARCH_PLY - 8;

// The contract of rootSearch(side), for the full search: the move into
// currentMove, the lines through searchOutput, lastRootLine, the exit line,
// the resignation rule, several lines and helper threads.
void fullRootSearch(int32_t side);

// A helper thread's part: iterative deepening over `list` from `firstDepth`
// to `lastDepth`, its deepest finished iteration into `result` and `line`.
void fullSearchAsHelper(int32_t side, MoveList& list, int32_t firstDepth, int32_t lastDepth,
                        ThreadSearchResult& result, PvLine& line);

// The full table's key of the current position with `side` to move: both
// position keys, the side, the castling rights and the en-passant square.
uint64_t fullNodeKey(int32_t side);

// Forgets what a new game must not inherit: empties the table, and every
// worker clears its history, killers and counter moves before its next search.
void clearFullSearch();
