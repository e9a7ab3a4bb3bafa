// The weights the full evaluation plays with: tuned by larkspur-tune
//
//   817028 positions (quiet: filter, step 2, seed 1), K 1.1527
//   from positions-part1.txt positions-part3.txt positions-part4.txt; held out positions-part2.txt
//   mean squared error 0.0902977 before, 0.0896562 after
//   on 86352 positions of other games 0.0889117 before, 0.0886028 after
//
// larkspur-tune writes a file of this form (tools/tune.sh).
#pragma once

#include "eval/fullweights.h"

inline constexpr FullWeights defaultFullWeights = {
    .material = {{0, 0}, {73, 101}, {324, 294}, {341, 328}, {456, 544}, {1004, 974}, {0, 0}},
    .pawnAdvance = {3, 2},
    .pawnCentreMg = {-6, -6, -2, 16},
    .knightFileCentre = {8, 8},
    .knightRankCentre = {6, 14},
    .knightOffset = {-24, -18},
    .bishopFileCentre = {2, 2},
    .bishopRankCentre = {4, 6},
    .bishopOffset = {-10, -12},
    .rookSeventh = {34, 29},
    .rookCentreFilesMg = 18,
    .queenFileCentre = {2, 11},
    .queenRankCentre = {-2, 19},
    .queenOffset = {-6, -15},
    .kingFileMg = {10, 22, 2, 0},
    .kingRankMg = -7,
    .kingFileCentreEg = 6,
    .kingRankCentreEg = 6,
    .kingOffsetEg = -30,
    .mobilityUnit = {{0, 0}, {0, 0}, {6, 4}, {5, 5}, {6, 4}, {5, 0}, {0, 0}},
    .mobilityPivot = {0, 0, 4, 6, 6, 12, 0},
    .kingAttackWeight = {0, 0, 4, 4, 5, 7, 0},
    .kingDangerCap = 510,
    .doubledPawn = {-10, -14},
    .isolatedPawn = {-6, -11},
    .backwardPawn = {-12, -6},
    .passedPawn = {{0, 0}, {3, 0}, {10, 11}, {5, 23}, {30, 47}, {64, 86}, {94, 128}, {0, 0}},
    .passedFree = {{0, 0}, {6, 4}, {4, 3}, {0, 14}, {14, 26}, {26, 49}, {34, 74}, {0, 0}},
    .passedKingDistance = 6,
    .bishopPair = {24, 50},
    .rookOpenFile = {25, 14},
    .rookHalfOpenFile = {16, 13},
    .shieldNear = 14,
    .shieldFar = 2,
    .shieldMissing = -6,
    .tempo = 0,
    .mateDriveEdge = 10,
    .mateDriveKings = 4,
};
