// Step lists, the attack table and the attack tests.
#include "position/geometry.h"

#include <bit>

#include "position/position.h"

const int32_t stepTable[24] = {
    // rook steps: north, east, south, west
    +16, +1, -16, -1,
    // king steps, clockwise from north
    +16, +17, +1, -17, -16, -15, -1, +15,
    // bishop steps: north-west, north-east, south-west, south-east
    +15, +17, -17, -15,
    // knight jumps
    +31, +33, +18, -14, -31, -33, -18, +14,
};

//                             -   White  Black
const int32_t pawnForward[3] = {0, +16, -16};

AttackEntry attackTable[256];

namespace {

constexpr int32_t KNIGHT_BIT = 1 << KNIGHT;
constexpr int32_t BISHOP_BIT = 1 << BISHOP;
constexpr int32_t ROOK_BIT = 1 << ROOK;
constexpr int32_t QUEEN_BIT = 1 << QUEEN;
constexpr int32_t KING_BIT = 1 << KING;

void addAttack(int32_t difference, int32_t bits, int32_t step) {
    AttackEntry& e = attackTable[difference + 128];
    e.kindMask += bits;
    e.step = step;
}

}  // namespace

void buildGeometryTables() {
    for (AttackEntry& e : attackTable) e = {0, 0};
    for (int i = 0; i < 8; ++i) addAttack(stepTable[KNIGHT_STEPS + i], KNIGHT_BIT, stepTable[KNIGHT_STEPS + i]);
    for (int i = 0; i < 8; ++i) addAttack(stepTable[KING_STEPS + i], KING_BIT, stepTable[KING_STEPS + i]);
    for (int i = 0; i < 4; ++i)
        for (int n = 1; n <= 7; ++n)
            addAttack(n * stepTable[BISHOP_STEPS + i], BISHOP_BIT | QUEEN_BIT, stepTable[BISHOP_STEPS + i]);
    for (int i = 0; i < 4; ++i)
        for (int n = 1; n <= 7; ++n)
            addAttack(n * stepTable[ROOK_STEPS + i], ROOK_BIT | QUEEN_BIT, stepTable[ROOK_STEPS + i]);
}

bool manAttacks(int32_t a, int32_t t) { return kindAttacks(board[a].kind, a, t); }

bool squareAttacked(int32_t side, int32_t sq) {
    const int32_t opp = otherSide[side];
    const int32_t ahead = sq + pawnForward[side];
    if (onBoard(ahead - 1) && board[ahead - 1].side == opp && board[ahead - 1].kind == PAWN) return true;
    if (onBoard(ahead + 1) && board[ahead + 1].side == opp && board[ahead + 1].kind == PAWN) return true;
    // Most enemy men share no line or jump with sq at all; only the others
    // are looked at.
    const int32_t* slots = pieceList[opp];
    for (uint32_t aligned = alignedSlots(opp, sq); aligned != 0; aligned &= aligned - 1) {
        if (manAttacks(slots[std::countr_zero(aligned)], sq)) return true;
    }
    return false;
}
