// Legal move generation: the side-wide loop, the legality filter through
// which every candidate passes, and the generators of each kind of man.
#pragma once

#include <cstdint>

#include "movegen/move.h"

// Rank on which a pawn of each side promotes.
extern const int32_t promotionRank[3];
// Rank from which a pawn of each side may step two squares.
extern const int32_t pawnStartRank[3];

// Fills `list` with the legal moves of `side`, by slot and in generator order.
void generateMoves(int32_t side, MoveList& list);

// Makes `move`, appends it with its history score when the own king is
// safe, unmakes it and restores the state block. Writes the score into `move`.
void addIfLegal(int32_t side, Move& move, MoveList& list);

// Appends the legal moves of the man on `from`.
void generatePawnMoves(int32_t side, MoveList& list, int32_t from);
void generateKnightMoves(int32_t side, MoveList& list, int32_t from);
void generateKingMoves(int32_t side, MoveList& list, int32_t from);
void generateDiagonalMoves(int32_t side, MoveList& list, int32_t from);
void generateStraightMoves(int32_t side, MoveList& list, int32_t from);

// Writes the move in coordinates into buf (at least 6 bytes): e2e4, and
// e7e8q for a promotion, with the new kind as a small letter.
void formatMove(const Move& m, char* buf);

// Counts the leaves of the legal-move tree to `depth` plies.
uint64_t perft(int32_t side, int32_t depth);
