// The full search: the modern search that runs beside the written one,
// chosen by a setting of the engine. It searches the same positions through
// the same move generators, under the same roles (the main thread's clock,
// input and reports, a helper's part) and fills in the same Deepening, with
// its own table (search/fulltable.h), its own evaluation (eval/fulleval.h)
// and each worker's own state (search/fullworker.h).
//
//   the choice of search         SearchKind, Engine::setSearch()
//   mate scores                  FULL_MATE_BOUND
//   the key of a node            fullNodeKey()
//   a line cut at a draw         lineToThirdRepetition()
#pragma once

#include <cstdint>

#include "position/position.h"
#include "search/search.h"

// Which search the engine plays with.
enum class SearchKind : int32_t { CLASSIC = 0, FULL = 1 };

// Mates are scored by their distance from the root: being mated at ply p
// scores -(MATE_SCORE - p). Scores beyond FULL_MATE_BOUND are mates.
constexpr int32_t FULL_MATE_BOUND = MATE_SCORE - MAX_SEARCH_PLY - 8;

// The full table's key of `pos` with `side` to move: both position keys,
// the side, the castling rights and the en-passant square.
uint64_t fullNodeKey(const Position& pos, Side side);

// How many of the first `length` moves of `line`, played from `pos` with
// `side` to move, come before a position stands for the third time (the
// game before counted), with the move that brings it about: a line that
// runs on past the draw is not the game's. The position is left as it was.
int32_t lineToThirdRepetition(Position& pos, Side side, const Move* line, int32_t length);
