// The weights the full evaluation plays with: tuned by larkspur-tune
//
//   819775 positions (quiet: filter, step 2, seed 1), K 1.1999
//   from positions-part1.txt positions-part3.txt positions-part4.txt; held out positions-part2.txt
//   mean squared error 0.0892225 before, 0.0889712 after
//   on 86638 positions of other games 0.0881980 before, 0.0881289 after
//
// larkspur-tune writes a file of this form (tools/tune.sh).
#pragma once

#include "eval/fullweights.h"

inline constexpr FullWeights defaultFullWeights = {
    .material = {{0, 0}, {71, 93}, {326, 290}, {345, 334}, {446, 552}, {1014, 984}, {0, 0}},
    .pawnAdvance = {3, 4},
    .pawnCentreMg = {-6, -8, -2, 16},
    .knightFileCentre = {6, 8},
    .knightRankCentre = {4, 14},
    .knightOffset = {-24, -18},
    .bishopFileCentre = {2, 0},
    .bishopRankCentre = {4, 6},
    .bishopOffset = {-10, -12},
    .rookSeventh = {30, 31},
    .rookCentreFilesMg = 20,
    .queenFileCentre = {2, 7},
    .queenRankCentre = {-2, 25},
    .queenOffset = {-6, -15},
    .kingFileMg = {4, 18, 2, 0},
    .kingRankMg = -3,
    .kingFileCentreEg = 6,
    .kingRankCentreEg = 2,
    .kingOffsetEg = -30,
    .mobilityUnit = {{0, 0}, {0, 0}, {6, 4}, {5, 5}, {6, 4}, {5, -2}, {0, 0}},
    .mobilityPivot = {0, 0, 4, 6, 6, 12, 0},
    .kingAttackWeight = {0, 0, 4, 4, 5, 7, 0},
    .kingDangerCap = 520,
    .doubledPawn = {-8, -10},
    .isolatedPawn = {-6, -11},
    .backwardPawn = {-12, -6},
    .passedPawn = {{0, 0}, {1, -2}, {8, 11}, {3, 21}, {28, 45}, {60, 82}, {104, 118}, {0, 0}},
    .passedFree = {{0, 0}, {8, 10}, {6, 5}, {2, 18}, {12, 30}, {30, 59}, {44, 84}, {0, 0}},
    .passedKingDistance = 6,
    .bishopPair = {14, 44},
    .rookOpenFile = {25, 12},
    .rookHalfOpenFile = {14, 13},
    .shieldNear = 14,
    .shieldFar = 2,
    .shieldMissing = -6,
    .threatByPawn = {44, 22},
    .threatByMinor = {38, 20},
    .threatByRook = {40, 19},
    .hanging = {18, 20},
    .kingAttackers = {0, -2, 6, 20, 6, 16},
    .safeCheck = {0, 0, 24, 14, 26, 22, 0},
    .knightOutpost = {30, 12},
    .bishopOutpost = {20, -4},
    .rookBehindPasser = {-4, 26},
    .tempo = 6,
    .mateDriveEdge = 10,
    .mateDriveKings = 4,
};
