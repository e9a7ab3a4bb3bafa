// Playing levels below full strength: a level is a number on the Elo scale,
// measured in matches at 10+0.1 (doc/levels/); the search for a level is
// smaller (fewer nodes) and the move is drawn among the best few lines, with
// a weight that falls with the line's loss against the best, more freely at
// lower levels.
#pragma once

#include <cstdint>

#include "movegen/move.h"
#include "search/fullsearch.h"

// The range of levels, in Elo, as measured at 10+0.1. Each search has its
// own calibration: the full search's full strength is the top of the range
// a front end is offered; the written search's is lower, and its levels
// above that play it at full strength.
constexpr int32_t LEVEL_MIN_ELO = 800;
constexpr int32_t LEVEL_MAX_ELO = 2100;
constexpr int32_t CLASSIC_LEVEL_MAX_ELO = 1700;
// The top of the range of `kind`.
constexpr int32_t levelMaxElo(SearchKind kind) {
    return kind == SearchKind::FULL ? LEVEL_MAX_ELO : CLASSIC_LEVEL_MAX_ELO;
}

// How a search at a level runs and chooses.
struct LevelPlan {
    uint64_t nodeLimit;  // nodes for the whole search; 0 for no limit of its own
    int32_t lines;       // root lines scored exactly, among which the move is drawn
    int32_t spread;      // score units a line may lose for half the weight of the best
};
// The plan of a level (LEVEL_MIN_ELO..levelMaxElo(kind)) for the search
// that plays it.
LevelPlan planForLevel(int32_t elo, SearchKind kind);

// One line the root search found: its move and exact score.
struct LevelLine {
    Move move;
    int32_t score;
};
// The draws' own generator, apart from the one that makes the hash keys, so
// that a level leaves the keys and the search as they would be.
struct LevelDraws {
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    // Seeds the draws; a new game seeds them from its seed or the clock.
    void seed(uint64_t seed);
    uint64_t next();
};

// Draws the index of the line to play among `count` lines, best first, with
// the weight of the level's plan; a forced mate is never passed over above
// the lowest level.
int32_t pickLevelLine(const LevelLine* lines, int32_t count, int32_t elo, SearchKind kind, LevelDraws& draws);
