// Board geometry: the step lists, the attack table indexed by square
// difference, and the two attack tests built on them.
#pragma once

#include <cstdint>

#include "position/position.h"

// The 24 steps in four groups, walked in this order by the generators.
extern const int32_t stepTable[24];
constexpr int ROOK_STEPS = 0;    // +16, +1, -16, -1
constexpr int KING_STEPS = 4;    // the eight king steps
constexpr int BISHOP_STEPS = 12; // +15, +17, -17, -15
constexpr int KNIGHT_STEPS = 16; // the eight knight jumps

// One pawn step forward for each side.
extern const int32_t pawnForward[3];

// For a difference d = attacker - target: which kinds attack along it
// (bit 1 << kind) and the unit step from the target toward the attacker.
struct AttackEntry {
    int32_t kindMask;
    int32_t step;
};

// Entry d + 128 for every difference d in -128..127.
extern AttackEntry attackTable[256];

inline const AttackEntry& attackEntry(int32_t difference) { return attackTable[difference + 128]; }

// Fills attackTable.
void buildGeometryTables();

// True when the knight, bishop, rook, queen or king on a attacks square t.
bool manAttacks(int32_t a, int32_t t);

// manAttacks for a caller that knows the man's kind (board[a].kind).
inline bool kindAttacks(int32_t kind, int32_t a, int32_t t) {
    const AttackEntry& e = attackEntry(a - t);
    if ((e.kindMask & (1 << kind)) == 0) return false;
    if (kind == KNIGHT || kind == KING) return true;
    // A slider: the line from the target toward the attacker must be clear.
    int32_t s = t + e.step;
    while (board[s].side == 0) s += e.step;
    return s == a;
}

// True when any man of the enemy of `side` attacks square sq.
bool squareAttacked(int32_t side, int32_t sq);
