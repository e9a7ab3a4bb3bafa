// Legal move generation: the side-wide loop, the legality filter through
// which every candidate passes, and the generators of each kind of man.
#pragma once

#include <cstdint>

#include "movegen/move.h"
#include "position/position.h"

// Rank on which a pawn of each side promotes.
//                                         -  White Black
inline constexpr int32_t promotionRank[3] = {0, 7, 0};
// Rank from which a pawn of each side may step two squares.
inline constexpr int32_t pawnStartRank[3] = {0, 1, 6};

// Fills `list` with the legal moves of `side`, by slot and in generator order.
void generateMoves(Position& pos, Side side, MoveList& list);

// What the legality filter may know of the mover's king before the first
// candidate of a position: its square and whether it stands in check.
struct KingSafety {
    int32_t king;
    int32_t inCheck;
};

// The king's square and check state of `side` in the position.
KingSafety kingSafety(Position& pos, Side side);

// generateMoves for a caller that has already tested the king: `safety`
// must be that of `side` in the position.
void generateMoves(Position& pos, Side side, MoveList& list, const KingSafety& safety);

// The number of legal moves of `side`: the length of the list that
// generateMoves would fill, found without building the list. (A constructed
// position with more moves than a list holds gets its full count.)
int32_t countMoves(Position& pos, Side side);

// Makes `move`, appends it with its history score when the own king is
// safe, unmakes it and restores the state block. Writes the score into `move`.
// Without `safety` the king is tested against every enemy man; with the
// safety of the current position, a move that is no king move and no en
// passant, made while not in check, can only expose the king along the line
// through the square it leaves, and only that line is looked at.
void addIfLegal(Position& pos, Side side, Move& move, MoveList& list, const KingSafety* safety = nullptr);

// Fills `list` with the legal captures of `side` (en passant and capture
// promotions among them), sorted as sortByCaptureThenScore sorts: by the
// kind taken, then by history score, and otherwise by the taker's slot, a
// pawn's capture to the left before its capture to the right, promotions
// knight first, en passant after a pawn's other captures. Found from the
// enemy men aligned with each own man, not by testing every pair.
// `kingNow` must be the safety of `side` in the position.
void generateSortedCaptures(Position& pos, Side side, MoveList& list, const KingSafety& kingNow);

// Append the legal moves of the man on `from`; `safety`, when given, must be
// that of the current position.
void generatePawnMoves(Position& pos, Side side, MoveList& list, int32_t from, const KingSafety* safety = nullptr);
void generateKnightMoves(Position& pos, Side side, MoveList& list, int32_t from, const KingSafety* safety = nullptr);
void generateKingMoves(Position& pos, Side side, MoveList& list, int32_t from, const KingSafety* safety = nullptr);
void generateDiagonalMoves(Position& pos, Side side, MoveList& list, int32_t from, const KingSafety* safety = nullptr);
void generateStraightMoves(Position& pos, Side side, MoveList& list, int32_t from, const KingSafety* safety = nullptr);

// Writes the move in coordinates into buf (at least 6 bytes): e2e4, and
// e7e8q for a promotion, with the new kind as a small letter.
void formatMove(const Move& m, char* buf);

// Counts the leaves of the legal-move tree to `depth` plies, the last ply
// by countMoves.
uint64_t perft(Position& pos, Side side, int32_t depth);
