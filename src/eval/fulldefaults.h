// The weights the full evaluation plays with: tuned by larkspur-tune
//
//   100341 positions (quiet: filter, step 2, seed 1), K 1.0677
//   from positions-part1.txt; held out positions-part2.txt
//   mean squared error 0.0914551 before, 0.0888986 after
//   on 86460 positions of other games 0.0904475 before, 0.0890445 after
//
// larkspur-tune writes a file of this form (tools/tune.sh).
#pragma once

#include "eval/fullweights.h"

inline constexpr FullWeights defaultFullWeights = {
    .material = {{0, 0}, {81, 111}, {324, 304}, {335, 318}, {466, 534}, {994, 964}, {0, 0}},
    .pawnAdvance = {-1, 4},
    .pawnCentreMg = {-4, -4, 0, 16},
    .knightFileCentre = {12, 10},
    .knightRankCentre = {10, 10},
    .knightOffset = {-24, -18},
    .bishopFileCentre = {8, 4},
    .bishopRankCentre = {6, 6},
    .bishopOffset = {-10, -12},
    .rookSeventh = {24, 19},
    .rookCentreFilesMg = 8,
    .queenFileCentre = {6, 9},
    .queenRankCentre = {6, 9},
    .queenOffset = {-6, -15},
    .kingFileMg = {20, 26, 6, 0},
    .kingRankMg = -11,
    .kingFileCentreEg = 6,
    .kingRankCentreEg = 10,
    .kingOffsetEg = -30,
    .mobilityUnit = {{0, 0}, {0, 0}, {4, 4}, {7, 9}, {6, 6}, {5, -2}, {0, 0}},
    .mobilityPivot = {0, 0, 4, 6, 6, 12, 0},
    .kingAttackWeight = {0, 0, 2, 6, 5, 7, 0},
    .kingDangerCap = 500,
    .doubledPawn = {-6, -16},
    .isolatedPawn = {-6, -11},
    .backwardPawn = {-12, -6},
    .passedPawn = {{0, 0}, {1, 6}, {4, 15}, {11, 21}, {28, 41}, {54, 76}, {84, 126}, {0, 0}},
    .passedFree = {{0, 0}, {-4, -2}, {-2, 5}, {0, 6}, {12, 16}, {16, 39}, {24, 64}, {0, 0}},
    .passedKingDistance = 6,
    .bishopPair = {34, 54},
    .rookOpenFile = {29, 12},
    .rookHalfOpenFile = {16, 9},
    .shieldNear = 10,
    .shieldFar = 2,
    .shieldMissing = -8,
    .tempo = 6,
    .mateDriveEdge = 10,
    .mateDriveKings = 4,
};
