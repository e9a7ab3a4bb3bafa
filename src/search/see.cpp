// The exchange on one square, played out on sets of squares rather than on
// the board: the attackers are found once from the square, each man that
// leaves clears its square, and the sliders behind it are looked up again.
// The board is only read.
#include "search/see.h"

#include <algorithm>
#include <bit>
#include <initializer_list>

#include "eval/fulleval.h"
#include "position/geometry.h"
#include "position/position.h"
#include "position/reach.h"

namespace {

// The pawns of `side` that attack t: those one rank behind it, beside its file.
uint64_t pawnsAttacking(const Position& pos, int32_t side, int32_t t) {
    const int32_t behind = t - pawnForward[side];
    uint64_t squares = 0;
    for (const int32_t p : {behind - 1, behind + 1})
        if (onBoard(p)) squares |= reach::squareBit(p);
    return squares & pos.men[side][PAWN];
}

// Of the men `candidates` of one kind, the one that takes first: for pawns
// the one on the lower file, for others the one in the lowest slot. Which
// goes first matters when another man stands behind one of them.
uint64_t firstTaker(const Position& pos, uint64_t candidates, int32_t kind) {
    const uint64_t lowest = candidates & (0 - candidates);
    if (kind == PAWN || candidates == lowest) return lowest;
    uint64_t first = lowest;
    int32_t firstSlot = 16;
    for (; candidates != 0; candidates &= candidates - 1) {
        const int32_t bit = std::countr_zero(candidates);
        const int32_t slot = pos.board[(bit & 7) << 4 | bit >> 3].slot;
        if (slot < firstSlot) {
            firstSlot = slot;
            first = uint64_t{1} << bit;
        }
    }
    return first;
}

}  // namespace

int32_t staticExchange(const Position& pos, int32_t side, const Move& move) {
    using namespace reach;
    const int32_t t = move.to;
    const int32_t bit = fileRankBit(t);
    const auto& men = pos.men;
    uint64_t occupied = 0;
    for (int32_t kind = PAWN; kind <= KING; ++kind) occupied |= men[WHITE][kind] | men[BLACK][kind];
    occupied &= ~squareBit(move.from);
    if (move.special == -1) occupied &= ~squareBit(t - pawnForward[side]);
    const uint64_t diagonal = men[WHITE][BISHOP] | men[WHITE][QUEEN] | men[BLACK][BISHOP] | men[BLACK][QUEEN];
    const uint64_t straight = men[WHITE][ROOK] | men[WHITE][QUEEN] | men[BLACK][ROOK] | men[BLACK][QUEEN];
    uint64_t attackers = (diagonalReach(bit, occupied) & diagonal) | (straightReach(bit, occupied) & straight) |
                         (SQUARE_SETS.knight[bit] & (men[WHITE][KNIGHT] | men[BLACK][KNIGHT])) |
                         (SQUARE_SETS.kingZone[bit] & (men[WHITE][KING] | men[BLACK][KING])) |
                         pawnsAttacking(pos, WHITE, t) | pawnsAttacking(pos, BLACK, t);
    attackers &= occupied;
    int32_t gain[40];
    gain[0] = exchangeValue[move.captured];
    int32_t onSquare = exchangeValue[move.piece];
    if (move.special >= KNIGHT) {
        gain[0] += exchangeValue[move.special] - exchangeValue[PAWN];
        onSquare = exchangeValue[move.special];
    }
    int32_t mover = otherSide[side];
    int32_t d = 0;
    while (d < 38) {
        // The least valuable man of the side to take.
        int32_t kind = PAWN;
        uint64_t taker = 0;
        for (; kind <= KING; ++kind)
            if ((taker = attackers & men[mover][kind]) != 0) break;
        if (taker == 0) break;
        ++d;
        // What the side that takes now stands to have if the other stops here.
        gain[d] = onSquare - gain[d - 1];
        if (std::max(-gain[d - 1], gain[d]) < 0) break;
        occupied ^= firstTaker(pos, taker, kind);
        // The men behind it on its line join in; a knight stands on none.
        if (kind != KNIGHT)
            attackers |= (diagonalReach(bit, occupied) & diagonal) | (straightReach(bit, occupied) & straight);
        attackers &= occupied;
        onSquare = exchangeValue[kind];
        mover = otherSide[mover];
    }
    while (d > 0) {
        gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
        --d;
    }
    return gain[0];
}
