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

// The level in force: 0 for full strength, else LEVEL_MIN_ELO..LEVEL_MAX_ELO.
extern int32_t strengthLevel;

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
// Draws the index of the line to play among `count` lines, best first, with
// the weight of the level's plan; a forced mate is never passed over above
// the lowest level.
int32_t pickLevelLine(const LevelLine* lines, int32_t count, int32_t elo);

// Seeds the draws of levels; the run seeds them from the clock, tests with
// a fixed number.
void seedLevels(uint64_t seed);
