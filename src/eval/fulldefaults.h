// The weights the full evaluation plays with: tuned by larkspur-tune
//
//   2379107 positions (quiet: filter, step 2, seed 1), K 1.2284
//   from positions-part1.txt positions-part2.txt positions-part3.txt; held out positions-part4.txt
//   tuned alone: material pawnAdvance pawnCentreMg knightFileCentre knightRankCentre bishopFileCentre bishopRankCentre rookSeventh rookCentreFilesMg queenFileCentre queenRankCentre kingFileMg kingRankMg kingFileCentreEg kingRankCentreEg mobilityUnit kingAttackWeight kingDangerCap doubledPawn isolatedPawn backwardPawn passedPawn passedFree passedKingDistance bishopPair rookOpenFile rookHalfOpenFile shieldNear shieldFar shieldMissing threatByPawn threatByMinor threatByRook hanging kingAttackers safeCheck knightOutpost bishopOutpost rookBehindPasser tempo
//   mean squared error 0.0864344 before, 0.0861360 after
//   on 797759 positions of other games 0.0854400 before, 0.0852787 after
//
// and then the new terms alone:
//
//   1671646 positions (quiet: filter, step 4, seed 1), K 1.3440
//   from deep-part41.txt deep-part42.txt; held out deep-part43.txt
//   tuned alone: threatByPush space oppositeBishops
//   mean squared error 0.0773948 before, 0.0767956 after
//   on 834761 positions of other games 0.0774944 before, 0.0768165 after
//
// and then the danger to the king and its shield alone (and the squares next
// to the king held by its king or queen alone, which stayed at 0 and were
// left out):
//
//   1000000 positions (quiet: filter, step 2, seed 1), K 1.3862
//   from deep-part41.txt deep-part42.txt; held out deep-part43.txt
//   tuned alone: kingAttackWeight kingDangerCap kingAttackers safeCheck checkDanger queenlessDanger kingDangerEg pawnStorm shieldNear shieldFar shieldMissing
//   mean squared error 0.0767175 before, 0.0766560 after
//   on 834530 positions of other games 0.0768056 before, 0.0767254 after
//
// and then connected pawns, a bishop's own pawns on its colour and minor
// pieces behind pawns alone:
//
//   1000000 positions (quiet: filter, step 2, seed 1), K 1.3776
//   from deep-part41.txt deep-part42.txt; held out deep-part43.txt
//   tuned alone: connectedPawn bishopPawns minorBehindPawn
//   mean squared error 0.0766100 before, 0.0763803 after
//   on 834597 positions of other games 0.0767110 before, 0.0765409 after
//
// larkspur-tune writes a file of this form (tools/tune.sh).
#pragma once

#include "eval/fullweights.h"

inline constexpr FullWeights defaultFullWeights = {
    .material = {{0, 0}, {75, 93}, {324, 292}, {343, 336}, {442, 558}, {1024, 984}, {0, 0}},
    .pawnAdvance = {1, 4},
    .pawnCentreMg = {-2, -6, 0, 18},
    .knightFileCentre = {6, 8},
    .knightRankCentre = {6, 14},
    .knightOffset = {-24, -18},
    .bishopFileCentre = {2, 0},
    .bishopRankCentre = {4, 6},
    .bishopOffset = {-10, -12},
    .rookSeventh = {30, 31},
    .rookCentreFilesMg = 16,
    .queenFileCentre = {2, 9},
    .queenRankCentre = {-2, 29},
    .queenOffset = {-6, -15},
    .kingFileMg = {14, 26, 8, 0},
    .kingRankMg = -3,
    .kingFileCentreEg = 6,
    .kingRankCentreEg = 0,
    .kingOffsetEg = -30,
    .pieceSquare = {{16, -28}, {4, 12}, {4, -8}, {-12, 20}, {20, -24}, {8, 4}, {8, -8}, {12, -8},
        {-8, 12}, {12, 0}, {0, 4}, {4, 8}, {4, -4}, {4, 0}, {4, -4}, {12, -12},
        {28, -28}, {0, -12}, {20, -4}, {8, 0}, {28, -8}, {20, -8}, {4, 8}, {24, -8},
        {-12, 8}, {-48, 8}, {0, -8}, {-4, -4}, {-68, -20}, {-32, 60}, {-120, 28}, {44, -24},
        {4, -4}, {4, 4}, {-4, 12}, {8, -4}, {16, -4}, {16, -4}, {16, -4}, {4, -12},
        {-4, -4}, {4, -4}, {8, -12}, {-4, 8}, {4, -16}, {-24, 4}, {0, 4}, {12, 0},
        {-8, -12}, {0, 8}, {4, -16}, {16, 0}, {-28, 16}, {-32, 16}, {24, 4}, {12, 4},
        {-24, 28}, {-16, 4}, {-28, 12}, {-8, 0}, {-20, -8}, {-56, 8}, {-88, 20}, {12, -16},
        {0, -4}, {-4, 4}, {4, -12}, {0, -12}, {-16, -8}, {12, -12}, {-8, -12}, {-16, -8},
        {-4, 8}, {-8, 8}, {-8, -4}, {-28, 8}, {-8, 8}, {0, 16}, {-4, 8}, {-20, 16},
        {0, 16}, {-4, 12}, {8, 20}, {-12, 16}, {16, 20}, {52, 8}, {-12, 16}, {40, 0},
        {-16, -4}, {0, -4}, {-32, 8}, {-4, -4}, {16, 24}, {40, 12}, {16, 16}, {32, 8},
        {28, -36}, {12, -64}, {-4, -60}, {4, -24}, {-16, 24}, {8, -36}, {8, -36}, {4, -36},
        {0, -20}, {0, 8}, {-4, -8}, {-4, -20}, {-8, -20}, {4, -20}, {-16, 4}, {-12, 24},
        {12, -20}, {-20, 0}, {8, 8}, {-12, 8}, {4, 12}, {-4, 44}, {-12, 56}, {4, 36},
        {-36, 72}, {-4, 48}, {12, 48}, {4, 52}, {-44, 84}, {4, 72}, {-84, 120}, {68, 40},
        {-8, 4}, {12, -4}, {-4, 4}, {4, -8}, {-20, 20}, {-12, 16}, {0, 12}, {-12, 8},
        {-28, 16}, {16, 4}, {4, 8}, {-4, 4}, {0, 8}, {0, 0}, {36, 0}, {16, 0},
        {4, -16}, {120, -12}, {80, -4}, {36, 0}, {12, -16}, {120, -12}, {28, 16}, {112, -28},
        {68, -28}, {36, 0}, {120, -24}, {104, -44}, {-120, -120}, {72, -76}, {108, -52}, {104, -76}},
    .pawnSquare = {{-12, -4}, {8, 0}, {4, 8}, {-4, 0}, {-8, -8}, {-4, -4}, {4, -8}, {0, 0},
        {-16, 4}, {-4, 4}, {4, -8}, {-4, -8}, {-8, 4}, {0, -4}, {8, -12}, {-8, -8},
        {24, -8}, {-8, -4}, {20, -16}, {24, -12}, {64, -60}, {40, 24}, {72, -36}, {120, -48}},
    .mobilityUnit = {{0, 0}, {0, 0}, {6, 4}, {3, 7}, {4, 4}, {5, -4}, {0, 0}},
    .mobilityPivot = {0, 0, 4, 6, 6, 12, 0},
    .mobilityCount = {{-4, -60}, {4, -24}, {4, 0}, {4, 0}, {4, 4}, {4, 4}, {4, 0}, {8, -12},
        {12, -36}, {-12, -28}, {4, -24}, {4, -12}, {8, -4}, {8, 4}, {4, 8}, {4, 0},
        {-4, 4}, {0, -4}, {-8, -4}, {8, -20}, {-16, 4}, {36, -44}, {-88, 4}, {-4, -16},
        {4, 0}, {4, 0}, {4, 12}, {0, 12}, {-4, 16}, {-4, 12}, {-4, 12}, {-8, 16},
        {-8, 12}, {-8, 8}, {-8, 8}, {-16, 8}, {-12, -8}, {-12, 0}, {16, -68}, {12, -44},
        {12, -88}, {8, -52}, {4, -16}, {0, 8}, {0, 0}, {0, 12}, {0, 16}, {0, 24},
        {-4, 32}, {-8, 52}, {-12, 40}, {-20, 56}, {-20, 68}, {-20, 60}, {-28, 64}, {-40, 64},
        {-20, 44}, {12, 16}, {8, -4}, {68, -80}, {112, -108}, {20, -120}, {-44, -120}, {-120, -120},
        {-120, -120}, {-120, -120}},
    .kingAttackWeight = {0, 0, 4, 4, 5, 7, 0},
    .kingDangerCap = 514,
    .doubledPawn = {-8, -10},
    .isolatedPawn = {-8, -13},
    .backwardPawn = {-2, -12},
    .connectedPawn = {{0, 0}, {4, -2}, {4, 6}, {4, 4}, {8, 12}, {18, 18}, {18, 18}, {0, 0}},
    .passedPawn = {{0, 0}, {-7, -2}, {-2, 3}, {-3, 17}, {18, 43}, {56, 76}, {114, 128}, {0, 0}},
    .passedFree = {{0, 0}, {0, 12}, {-4, 11}, {8, 20}, {6, 38}, {30, 69}, {54, 94}, {0, 0}},
    .passedKingDistance = 6,
    .bishopPair = {22, 52},
    .bishopPawns = {-2, -4},
    .minorBehindPawn = {4, 10},
    .rookOpenFile = {35, 2},
    .rookHalfOpenFile = {18, 7},
    .shieldNear = 10,
    .shieldFar = 4,
    .shieldMissing = -10,
    .threatByPawn = {44, 22},
    .threatByMinor = {40, 14},
    .threatByRook = {50, 29},
    .hanging = {14, 26},
    .threatByPush = {8, 14},
    .kingAttackers = {0, 6, 20, 54, 44, 50},
    .safeCheck = {0, 0, 38, 10, 38, 22, 0},
    .checkDanger = {0, 0, 6, 6, 4, 4, 0},
    .queenlessDanger = 48,
    .kingDangerEg = -6,
    .pawnStorm = {0, 0, -20, -4, 0, 0, 0, 0},
    .knightOutpost = {32, 16},
    .bishopOutpost = {16, 6},
    .rookBehindPasser = {4, 36},
    .space = 6,
    .tempo = 6,
    .oppositeBishops = 23,
    .mateDriveEdge = 10,
    .mateDriveKings = 4,
};
