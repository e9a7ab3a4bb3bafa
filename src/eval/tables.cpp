// The piece-square tables: the base set built at a new game, and the working
// set fitted to each root position before the engine searches.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "position/position.h"

namespace {

// Weight of each rank counted from the side's own back rank (column r = 0).
constexpr int32_t rankWeights[6][8] = {
    //  r=0  1  2  3  4  5   6   7
    {0, 0, 1, 2, 4, 6, 10, 20},  // pawn
    {0, 1, 3, 3, 5, 7, 5, 2},    // knight
    {0, 1, 1, 3, 4, 4, 3, 1},    // bishop
    {1, 1, 2, 3, 4, 5, 6, 7},    // rook
    {0, 0, 1, 1, 2, 2, 3, 4},    // queen
    {3, 2, 1, 1, 1, 1, 2, 3},    // king
};

//                                  a  b  c  d  e  f  g  h
constexpr int32_t fileWeights[8] = {1, 2, 3, 5, 5, 3, 2, 1};

// The endgame king wants the centre: weight of ranks 1 to 8.
constexpr int32_t centreWeights[8] = {1, 2, 3, 4, 4, 3, 2, 1};

// What one enemy move onto a square costs a man standing there, by the
// kind of the enemy man that moves: none, pawn, knight, bishop, rook,
// queen, king.
constexpr int32_t controlPenalty[7] = {0, 0, 5, 5, 2, 1, 0};

constexpr int32_t HOME_SQUARE_PENALTY = 5;
constexpr int32_t PAWN_CONTROL_PENALTY = 10;

// Black's table of a kind is White's turned by half a circle.
void mirrorForBlack(PlacementTable& basePlacementTable, int32_t kind) {
    for (int32_t sq = 0; sq < 128; ++sq) {
        if (onBoard(sq)) basePlacementTable[BLACK][kind][119 - sq] = basePlacementTable[WHITE][kind][sq];
    }
}

void buildEndgameKingTables(PlacementTable& basePlacementTable) {
    for (int32_t r = 0; r < 8; ++r) {
        for (int32_t f = 0; f < 8; ++f) basePlacementTable[WHITE][KING][16 * r + f] = centreWeights[r] * fileWeights[f];
    }
    mirrorForBlack(basePlacementTable, KING);
}

void subtractPieceControl(int32_t (*squareBonus)[128], Position& pos, Side side) {
    MoveList list;
    generateMoves(pos, side, list);
    for (int32_t i = 0; i <= list.last; ++i) {
        const Move& m = list.moves[i];
        squareBonus[otherSide[side]][m.to] -= controlPenalty[m.piece];
    }
}

}  // namespace

void initEvalTables(EvalTables& tables) {
    PlacementTable& basePlacementTable = tables.base;
    tables.gamePhase = 0;
    for (int32_t kind = PAWN; kind <= QUEEN; ++kind) {
        for (int32_t r = 0; r < 8; ++r) {
            for (int32_t f = 0; f < 8; ++f) {
                basePlacementTable[WHITE][kind][16 * r + f] = rankWeights[kind - 1][r] * fileWeights[f];
            }
        }
    }
    // The king stays on the wings: 4 3 2 0 0 2 3 4 across the files.
    for (int32_t r = 0; r < 8; ++r) {
        for (int32_t f = 0; f < 8; ++f) {
            basePlacementTable[WHITE][KING][16 * r + f] = rankWeights[5][r] * (5 - fileWeights[f]);
        }
    }
    for (int32_t kind = PAWN; kind <= KING; ++kind) mirrorForBlack(basePlacementTable, kind);
}

int32_t kingProximity(int32_t sq, int32_t k) {
    const int32_t distance = std::max(std::abs(rankOf(sq) - rankOf(k)), std::abs(fileOf(sq) - fileOf(k)));
    return std::max(8 - distance, 0);
}

void prepareEvalTables(EvalTables& tables, Position& root, Side engineSide) {
    PlacementTable& basePlacementTable = tables.base;
    PlacementTable& placementTable = tables.placement;
    int32_t (*squareBonus)[128] = tables.squareBonus;
    int32_t& gamePhase = tables.gamePhase;
    const PositionState& state = root.state;
    if (state.ply > 20 && gamePhase <= 0) {
        for (int32_t side = WHITE; side <= BLACK; ++side) {
            for (int32_t sq = 0; sq < 128; ++sq) {
                if (onBoard(sq)) basePlacementTable[side][QUEEN][sq] *= 2;
            }
        }
        gamePhase = 1;
    }
    if (state.material[WHITE] < 1500 && state.material[BLACK] < 1500 && gamePhase < 2) {
        buildEndgameKingTables(basePlacementTable);
        gamePhase = 2;
    }
    if (state.material[engineSide] >= 500 && state.material[otherSide[engineSide]] < 300) gamePhase = 3;

    for (int32_t side = 0; side < 3; ++side) {
        for (int32_t kind = 0; kind < 8; ++kind) {
            for (int32_t sq = 0; sq < 128; ++sq) placementTable[side][kind][sq] = basePlacementTable[side][kind][sq];
        }
    }

    // Developing the minor pieces is worth something only in the opening.
    if (gamePhase == 0) {
        placementTable[WHITE][KNIGHT][1] -= HOME_SQUARE_PENALTY;    // b1
        placementTable[WHITE][KNIGHT][6] -= HOME_SQUARE_PENALTY;    // g1
        placementTable[WHITE][BISHOP][2] -= HOME_SQUARE_PENALTY;    // c1
        placementTable[WHITE][BISHOP][5] -= HOME_SQUARE_PENALTY;    // f1
        placementTable[BLACK][KNIGHT][113] -= HOME_SQUARE_PENALTY;  // b8
        placementTable[BLACK][KNIGHT][118] -= HOME_SQUARE_PENALTY;  // g8
        placementTable[BLACK][BISHOP][114] -= HOME_SQUARE_PENALTY;  // c8
        placementTable[BLACK][BISHOP][117] -= HOME_SQUARE_PENALTY;  // f8
    }

    for (int32_t sq = 0; sq < 128; ++sq) {
        squareBonus[WHITE][sq] = kingProximity(sq, root.pieceList[BLACK][0]);
        squareBonus[BLACK][sq] = kingProximity(sq, root.pieceList[WHITE][0]);
    }
    for (int32_t p = 0; p < 128; ++p) {
        if (root.board[p].kind != PAWN) continue;
        const int32_t side = root.board[p].side;
        for (const int32_t target : {p + pawnForward[side] - 1, p + pawnForward[side] + 1}) {
            if (onBoard(target)) squareBonus[otherSide[side]][target] -= PAWN_CONTROL_PENALTY;
        }
    }
    subtractPieceControl(squareBonus, root, WHITE);
    subtractPieceControl(squareBonus, root, BLACK);

    for (int32_t side = WHITE; side <= BLACK; ++side) {
        for (int32_t kind = KNIGHT; kind <= QUEEN; ++kind) {
            for (int32_t sq = 0; sq < 128; ++sq) placementTable[side][kind][sq] += squareBonus[side][sq];
        }
    }
}
