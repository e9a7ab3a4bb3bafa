// Evaluation: the piece-square tables, their preparation for each root
// position, and the score of a leaf.
#pragma once

#include <cstdint>

#include "position/position.h"

// The tables of one game: the base set built at a new game and changed as
// the game passes its phases, and the working set fitted to each root
// position, which makeMove reads.
struct EvalTables {
    // Base value of a man of [side][kind] on each 0x88 square.
    PlacementTable base;
    // Working copy read by makeMove; rebuilt before every engine search.
    PlacementTable placement;
    // Per-side bonus of each square, added to the knight..queen tables.
    int32_t squareBonus[3][128];
    // 0 opening, 1 middle game, 2 endgame, 3 late endgame.
    int32_t gamePhase;
};

// Builds the base tables of a new game, in the opening phase.
void initEvalTables(EvalTables& tables);

// Advances the game phase and rebuilds the working tables for the root
// position `root`; `engineSide` is the side the engine plays.
void prepareEvalTables(EvalTables& tables, Position& root, Side engineSide);

// 8 minus the king-step distance of sq from k, never below 0.
int32_t kingProximity(int32_t sq, int32_t k);

// Late-endgame term for `side`: kings close together, enemy king on the edge.
int32_t endgameKingTerm(const Position& pos, Side side);

// The evaluation of one search thread: the game's tables, its own noise and
// the pawn penalties of its last leaf.
class Evaluator {
public:
    // Score of the position for `side`. Adds its structural terms into the
    // live placementScore words and leaves them there.
    int32_t evaluate(Position& pos, Side side);
    // evaluate without the repetition draw, for a caller that has just found
    // the position not repeated.
    int32_t evaluateUnrepeated(Position& pos, Side side);

    const EvalTables* tables = nullptr;
    Random random;

private:
    void addPawnStructure(Position& pos);

    // The pawn counts of each side at its last evaluation and their penalty:
    // the pawns seldom change from one leaf to the next. No count is ever -1.
    int32_t lastPawnCounts_[3][8] = {{-1}, {-1}, {-1}};
    int32_t lastPawnPenalty_[3] = {};
};
