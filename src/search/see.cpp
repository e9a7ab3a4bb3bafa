// The exchange on one square, played out on a set of removed men rather than
// on the board: the board is only read.
#include "search/see.h"

#include <algorithm>
#include <bit>

#include "eval/fulleval.h"
#include "position/geometry.h"
#include "position/position.h"

namespace {

// The men that have left the board in the exchange so far, by square.
struct RemovedSet {
    uint64_t bits[2] = {0, 0};
    bool has(int32_t sq) const { return (bits[sq >> 6] >> (sq & 63)) & 1u; }
    void add(int32_t sq) { bits[sq >> 6] |= uint64_t{1} << (sq & 63); }
};

// True when the man of `kind` on a, not removed, attacks t through squares
// that are empty or removed.
bool attacksThrough(const Position& pos, int32_t kind, int32_t a, int32_t t, const RemovedSet& removed) {
    const AttackEntry& e = attackEntry(a - t);
    if ((e.kindMask & (1 << kind)) == 0) return false;
    if (kind == KNIGHT || kind == KING) return true;
    for (int32_t s = t + e.step; s != a; s += e.step) {
        if (pos.board[s].side != 0 && !removed.has(s)) return false;
    }
    return true;
}

// The square of the least valuable man of `side` that attacks t, or -1;
// `aligned` holds the slots of the men that share a line or a knight's jump
// with t (alignedSlots), the only ones that can.
int32_t leastValuableAttacker(const Position& pos, int32_t side, int32_t t, const RemovedSet& removed, uint32_t aligned) {
    // Pawns first: they stand one rank behind t, as seen from `side`.
    const int32_t behind = t - pawnForward[side];
    for (const int32_t p : {behind - 1, behind + 1}) {
        if (onBoard(p) && pos.board[p].side == side && pos.board[p].kind == PAWN && !removed.has(p)) return p;
    }
    int32_t best = -1, bestValue = 0;
    for (; aligned != 0; aligned &= aligned - 1) {
        const int32_t a = pos.pieceList[side][std::countr_zero(aligned)];
        if (removed.has(a)) continue;
        const int32_t kind = pos.board[a].kind;
        if (kind == PAWN || (best >= 0 && exchangeValue[kind] >= bestValue)) continue;
        if (attacksThrough(pos, kind, a, t, removed)) {
            best = a;
            bestValue = exchangeValue[kind];
        }
    }
    return best;
}

}  // namespace

int32_t staticExchange(const Position& pos, int32_t side, const Move& move) {
    const int32_t t = move.to;
    RemovedSet removed;
    removed.add(move.from);
    int32_t gain[40];
    gain[0] = exchangeValue[move.captured];
    int32_t onSquare = exchangeValue[move.piece];
    if (move.special >= KNIGHT) {
        gain[0] += exchangeValue[move.special] - exchangeValue[PAWN];
        onSquare = exchangeValue[move.special];
    }
    if (move.special == -1) removed.add(t - pawnForward[side]);
    const uint32_t aligned[3] = {0, alignedSlots(pos, WHITE, t), alignedSlots(pos, BLACK, t)};
    int32_t mover = otherSide[side];
    int32_t d = 0;
    while (d < 38) {
        const int32_t a = leastValuableAttacker(pos, mover, t, removed, aligned[mover]);
        if (a < 0) break;
        ++d;
        // What the side that takes now stands to have if the other stops here.
        gain[d] = onSquare - gain[d - 1];
        if (std::max(-gain[d - 1], gain[d]) < 0) break;
        removed.add(a);
        onSquare = exchangeValue[pos.board[a].kind];
        mover = otherSide[mover];
    }
    while (d > 0) {
        gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
        --d;
    }
    return gain[0];
}
