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

namespace {

// The walk from the king at k along `step` reaches `to` over empty squares,
// `from` counting as empty: the man arriving on `to` sees the king.
inline bool lineReaches(const Square* board, int32_t k, int32_t step, int32_t from, int32_t to) {
    int32_t s = k + step;
    while (s != to && (board[s].side == 0 || s == from)) s += step;
    return s == to;
}

// A slider of `side` stands behind `from` on a line to the king at k, with
// nothing else between, and `to` off the part of the line between them.
inline bool discoveredBy(const Square* board, int32_t side, int32_t k, int32_t from, int32_t to) {
    const AttackEntry& line = attackEntry(from - k);
    constexpr int32_t SLIDER_BITS = (1 << BISHOP) | (1 << ROOK);
    if ((line.kindMask & SLIDER_BITS) == 0) return false;
    int32_t s = k + line.step;
    for (; s != from; s += line.step) {
        if (board[s].side != 0 || s == to) return false;
    }
    do {
        s += line.step;
        if (!onBoard(s) || s == to) return false;
    } while (board[s].side == 0);
    return board[s].side == side && (attackEntry(s - k).kindMask & (1 << board[s].kind)) != 0;
}

}  // namespace

bool moveGivesCheck(Position& pos, Side side, const Move& move) {
    const int32_t from = move.from, to = move.to;
    const int32_t opp = otherSide[side];
    if (move.special == -1 || (move.piece == KING && (to - from == 2 || from - to == 2))) {
        const PositionState saved = pos.state;
        makeMove(pos, side, move);
        const bool check = squareAttacked(pos, opp, pos.pieceList[opp][0]);
        unmakeMove(pos, side, move);
        pos.state = saved;
        return check;
    }
    const Square* board = pos.board;
    const int32_t k = pos.pieceList[opp][0];
    const int32_t kind = move.special > 0 ? move.special : move.piece;
    if (kind == PAWN) {
        const int32_t ahead = to + pawnForward[side];
        if (k == ahead - 1 || k == ahead + 1) return true;
    } else {
        const AttackEntry& e = attackEntry(to - k);
        if ((e.kindMask & (1 << kind)) != 0 &&
            (kind == KNIGHT || kind == KING || lineReaches(board, k, e.step, from, to)))
            return true;
    }
    return discoveredBy(board, side, k, from, to);
}
