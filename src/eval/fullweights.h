// The weights of the full evaluation as data: every term's value by name,
// with its middle-game and end-game halves where the term is tapered. The
// engine plays with defaultFullWeights (eval/fulldefaults.h); the tuner
// (tools/tune.cpp) reads and writes other instances.
//
// The piece-square values are built by formulas (a slope towards the
// centre along files and along ranks, an advance, an offset), some thirty
// numbers that a few thousand games can fit without learning their noise
// and that give every table its shape, smooth towards the centre; on top
// of them a correction by square, left and right alike (32 squares a kind),
// which the millions of positions of tens of thousands of games can fit.
// Mobility is a value per square reached and, on top of it, a correction
// by the count of squares.
//
// The struct holds int32_t fields alone, TaperedScore being two of them: a
// tool may copy it to and from an array of int32_t.
#pragma once

#include <cstdint>

// A middle-game and an end-game value, tapered by the material left.
struct TaperedScore {
    int32_t mg;
    int32_t eg;
};

struct FullWeights {
    // Material by kind, 0 none .. 6 king.
    TaperedScore material[7];

    // Piece-square terms. "Centre" counts a square's distance from the
    // board's edge, 0 .. 3, along its file and along its rank; ranks are
    // counted from the man's own back rank.
    TaperedScore pawnAdvance;      // per rank beyond the second
    int32_t pawnCentreMg[4];       // on the fourth and fifth ranks, by the file's distance from the edge
    TaperedScore knightFileCentre;
    TaperedScore knightRankCentre;
    TaperedScore knightOffset;
    TaperedScore bishopFileCentre;
    TaperedScore bishopRankCentre;
    TaperedScore bishopOffset;
    TaperedScore rookSeventh;      // on the seventh rank
    int32_t rookCentreFilesMg;     // on the files c to f
    TaperedScore queenFileCentre;
    TaperedScore queenRankCentre;
    TaperedScore queenOffset;
    int32_t kingFileMg[4];         // by the file's distance from the edge
    int32_t kingRankMg;            // per rank up from the back rank, counted to the fourth
    int32_t kingFileCentreEg;
    int32_t kingRankCentreEg;
    int32_t kingOffsetEg;
    // The correction by square of each kind's values: knight, bishop, rook,
    // queen and king, 32 squares each, at 32 * (kind - KNIGHT) + 4 * rank +
    // the file's distance from the edge (ranks from the own back rank); and
    // the pawn's, at 4 * (rank - 1) + that distance, on the ranks a pawn can
    // stand on.
    TaperedScore pieceSquare[5 * 32];
    TaperedScore pawnSquare[6 * 4];

    // Mobility: per square reached beyond the pivot, a count that is
    // neither shut in nor free.
    TaperedScore mobilityUnit[7];
    int32_t mobilityPivot[7];
    // The correction by the count of squares reached: a knight's at 0 .. 8,
    // a bishop's at 9 + 0 .. 13, a rook's at 23 + 0 .. 14, a queen's at
    // 38 + 0 .. 27 (mobilityStart).
    TaperedScore mobilityCount[66];
    // Weight of an attack on a square next to the enemy king, by attacker;
    // the danger (their sum and the terms below) counts as danger * danger
    // / 8, at most the cap, where two men or more attack.
    int32_t kingAttackWeight[7];
    int32_t kingDangerCap;

    TaperedScore doubledPawn;
    TaperedScore isolatedPawn;
    TaperedScore backwardPawn;
    // A pawn defended by an own pawn or beside one on its rank, by its rank
    // counted from the own side (1 .. 6).
    TaperedScore connectedPawn[8];
    // Passed pawns by rank counted from the own side (1 .. 6), and the extra
    // when the square in front is free.
    TaperedScore passedPawn[8];
    TaperedScore passedFree[8];
    // End game, per rank of the passed pawn: the own king near the square
    // in front of it and the enemy king far from it.
    int32_t passedKingDistance;

    TaperedScore bishopPair;
    // Per own pawn on squares of a bishop's colour, for each bishop.
    TaperedScore bishopPawns;
    // A knight or bishop with an own pawn on the square in front of it.
    TaperedScore minorBehindPawn;
    TaperedScore rookOpenFile;
    TaperedScore rookHalfOpenFile;
    // The king's shield on its first two ranks: an own pawn one rank in
    // front, two ranks in front, or neither, on each file at the king.
    int32_t shieldNear;
    int32_t shieldFar;
    int32_t shieldMissing;

    // Threats: a knight, bishop, rook or queen attacked by an enemy pawn; a
    // rook or queen attacked by a knight or bishop; a queen attacked by a
    // rook; a man other than the king attacked and not defended. Each
    // counts for the attacking side, once a man.
    TaperedScore threatByPawn;
    TaperedScore threatByMinor;
    TaperedScore threatByRook;
    TaperedScore hanging;
    // A knight, bishop, rook or queen that a pawn would attack after a safe
    // step forward (one or two squares), once a man.
    TaperedScore threatByPush;
    // King safety beside the weight of the attacks: by the number of men
    // attacking the squares next to the enemy king (five or more as five),
    // and, by the checking man's kind, per safe check: a square from which
    // a man of that kind gives check, reached by one, neither held by an own
    // man nor attacked by the enemy.
    int32_t kingAttackers[6];
    int32_t safeCheck[7];
    // What else adds to the danger once two men attack: each safe check, by
    // the checking man's kind. Without its queen the side's danger counts
    // queenlessDanger 64ths of itself; in the end game it counts
    // kingDangerEg eighths of itself.
    int32_t checkDanger[7];
    int32_t queenlessDanger;
    int32_t kingDangerEg;
    // Enemy pawns storming the king: on the king's file and those beside
    // it, by their rank counted from the king's side (2 .. 4: its third to
    // fifth rank), each.
    int32_t pawnStorm[8];
    // A knight or bishop on the fourth to sixth rank, defended by an own
    // pawn, on a square no enemy pawn can ever attack.
    TaperedScore knightOutpost;
    TaperedScore bishopOutpost;
    // A rook on the file of an own passed pawn, behind it.
    TaperedScore rookBehindPasser;
    // Space, a middle-game term: the squares of the four centre files on
    // the side's second to fourth ranks that no enemy pawn attacks and no
    // own pawn stands on, those behind an own pawn counted twice, times the
    // side's knights, bishops, rooks and queens, in 32nds.
    int32_t space;

    int32_t tempo;
    // A lead in an ending of one bishop each on squares of opposite colours,
    // with pawns alone beside them, is scaled by this many 64ths.
    int32_t oppositeBishops;

    // A bare king against a rook's worth or more: driven to the edge and
    // corner, the strong king brought near.
    int32_t mateDriveEdge;
    int32_t mateDriveKings;
};

// Where each kind's corrections start in FullWeights::mobilityCount, by
// kind (knight .. queen; the others have none).
inline constexpr int32_t mobilityStart[7] = {0, 0, 0, 9, 23, 38, 0};

// Number of int32_t values in FullWeights.
constexpr int32_t FULL_WEIGHT_COUNT = static_cast<int32_t>(sizeof(FullWeights) / sizeof(int32_t));
static_assert(sizeof(FullWeights) % sizeof(int32_t) == 0, "FullWeights holds int32_t fields alone");
