// The attack tests.
#include "position/geometry.h"

#include <bit>

#include "position/position.h"

bool manAttacks(const Position& pos, int32_t a, int32_t t) { return kindAttacks(pos, pos.board[a].kind, a, t); }

bool squareAttacked(const Position& pos, Side side, int32_t sq) {
    const Square* board = pos.board;
    const int32_t opp = otherSide[side];
    const int32_t ahead = sq + pawnForward[side];
    if (onBoard(ahead - 1) && board[ahead - 1].side == opp && board[ahead - 1].kind == PAWN) return true;
    if (onBoard(ahead + 1) && board[ahead + 1].side == opp && board[ahead + 1].kind == PAWN) return true;
    // Most enemy men share no line or jump with sq at all; only the others
    // are looked at.
    const int32_t* slots = pos.pieceList[opp];
    for (uint32_t aligned = alignedSlots(pos, opp, sq); aligned != 0; aligned &= aligned - 1) {
        if (manAttacks(pos, slots[std::countr_zero(aligned)], sq)) return true;
    }
    return false;
}
