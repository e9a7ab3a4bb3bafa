// Playing levels below full strength: a level is a number on the Elo scale,
// measured in matches at 10+0.1 (doc/levels/); the search for a level is
// smaller (fewer nodes) and the move is drawn among the best few lines, with
// a weight that falls with the line's loss against the best, more freely at
// lower levels.
#pragma once

#include <cstdint>

#include "movegen/move.h"

// The range of levels, in Elo; the top is the engine's full strength, as
// measured at 10+0.1.
constexpr int32_t LEVEL_MIN_ELO = 800;
constexpr int32_t LEVEL_MAX_ELO = 1700;

// How a search at a level runs and chooses.
struct LevelPlan {
    uint64_t nodeLimit;  // nodes for the whole search; 0 for no limit of its own
    int32_t lines;       // root lines scored exactly, among which the move is drawn
    int32_t spread;      // score units a line may lose for half the weight of the best
};
// The plan of a level (LEVEL_MIN_ELO..LEVEL_MAX_ELO).
LevelPlan planForLevel(int32_t elo);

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
int32_t pickLevelLine(const LevelLine* lines, int32_t count, int32_t elo, LevelDraws& draws);
