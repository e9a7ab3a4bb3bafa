// Evaluation: the piece-square tables, their preparation for each root
// position, and the score of a leaf.
#pragma once

#include <cstdint>

// Base value of a man of [side][kind] on each 0x88 square.
extern int32_t basePlacementTable[3][8][128];
// Working copy read by makeMove; rebuilt before every engine search.
extern int32_t placementTable[3][8][128];
// Per-side bonus of each square, added to the knight..queen tables.
extern int32_t squareBonus[3][128];
// 0 opening, 1 middle game, 2 endgame, 3 late endgame.
extern int32_t gamePhase;

// Clears historyTable and builds the base tables.
void initEvalTables();

// Ages the history counters, advances the game phase and rebuilds the
// working tables for the current root position; `engineSide` is the side
// the engine plays.
void prepareEvalTables(int32_t engineSide);

// 8 minus the king-step distance of sq from k, never below 0.
int32_t kingProximity(int32_t sq, int32_t k);

// Score of the current position for `side`. Adds its structural terms into
// the live placementScore words and leaves them there.
int32_t evaluate(int32_t side);
// evaluate without the repetition draw, for a caller that has just found the
// position not repeated.
int32_t evaluateUnrepeated(int32_t side);

// Times the current position has occurred with the same side to move since
// the last capture or pawn move, itself included (0 when ply is below
// lastIrreversiblePly), told by transKey. A claim made to the outside asks
// for boardHash to agree as well: two placements share a transKey about once
// in 60,000 comparisons, and a false claim loses the game.
int32_t repetitionCount(bool confirmWithBoardHash = false);

// Late-endgame term for `side`: kings close together, enemy king on the edge.
int32_t endgameKingTerm(int32_t side);
