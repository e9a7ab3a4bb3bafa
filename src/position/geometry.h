// Board geometry: the step lists, the attack table indexed by square
// difference, and the two attack tests built on them.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "position/position.h"

// The 24 steps in four groups, walked in this order by the generators.
inline constexpr int32_t stepTable[24] = {
    // rook steps: north, east, south, west
    +16, +1, -16, -1,
    // king steps, clockwise from north
    +16, +17, +1, -17, -16, -15, -1, +15,
    // bishop steps: north-west, north-east, south-west, south-east
    +15, +17, -17, -15,
    // knight jumps
    +31, +33, +18, -14, -31, -33, -18, +14,
};
constexpr int ROOK_STEPS = 0;    // +16, +1, -16, -1
constexpr int KING_STEPS = 4;    // the eight king steps
constexpr int BISHOP_STEPS = 12; // +15, +17, -17, -15
constexpr int KNIGHT_STEPS = 16; // the eight knight jumps

// One pawn step forward for each side.
//                                       -  White  Black
inline constexpr int32_t pawnForward[3] = {0, +16, -16};

// For a difference d = attacker - target: which kinds attack along it
// (bit 1 << kind) and the unit step from the target toward the attacker.
struct AttackEntry {
    int32_t kindMask;
    int32_t step;
};

struct AttackTable {
    AttackEntry entries[256];
};

// The entries of every difference, built by the compiler.
constexpr AttackTable buildAttackTable() {
    AttackTable table{};
    const auto add = [&](int32_t difference, int32_t bits, int32_t step) {
        AttackEntry& e = table.entries[difference + 128];
        e.kindMask += bits;
        e.step = step;
    };
    for (int i = 0; i < 8; ++i) add(stepTable[KNIGHT_STEPS + i], 1 << KNIGHT, stepTable[KNIGHT_STEPS + i]);
    for (int i = 0; i < 8; ++i) add(stepTable[KING_STEPS + i], 1 << KING, stepTable[KING_STEPS + i]);
    for (int i = 0; i < 4; ++i)
        for (int n = 1; n <= 7; ++n)
            add(n * stepTable[BISHOP_STEPS + i], (1 << BISHOP) | (1 << QUEEN), stepTable[BISHOP_STEPS + i]);
    for (int i = 0; i < 4; ++i)
        for (int n = 1; n <= 7; ++n)
            add(n * stepTable[ROOK_STEPS + i], (1 << ROOK) | (1 << QUEEN), stepTable[ROOK_STEPS + i]);
    return table;
}

// Entry d + 128 for every difference d in -128..127.
inline constexpr AttackTable attackTableEntries = buildAttackTable();
inline constexpr const AttackEntry* attackTable = attackTableEntries.entries;

inline const AttackEntry& attackEntry(int32_t difference) { return attackTable[difference + 128]; }

// True when the knight, bishop, rook, queen or king on a attacks square t.
bool manAttacks(const Position& pos, int32_t a, int32_t t);

// manAttacks for a caller that knows the man's kind (board[a].kind).
inline bool kindAttacks(const Position& pos, int32_t kind, int32_t a, int32_t t) {
    const Square* board = pos.board;
    const AttackEntry& e = attackEntry(a - t);
    if ((e.kindMask & (1 << kind)) == 0) return false;
    if (kind == KNIGHT || kind == KING) return true;
    // A slider: the line from the target toward the attacker must be clear.
    int32_t s = t + e.step;
    while (board[s].side == 0) s += e.step;
    return s == a;
}

#if defined(__SSE2__)
// The 16 squares of `side`'s piece list as bytes, in one register: 0x88
// squares fit in a byte as they are, and an empty slot's -1 stays -1.
inline __m128i slotBytes(const Position& pos, Side side) {
    const __m128i* slots = reinterpret_cast<const __m128i*>(pos.pieceList[side]);
    const __m128i low = _mm_packs_epi32(_mm_loadu_si128(slots), _mm_loadu_si128(slots + 1));
    const __m128i high = _mm_packs_epi32(_mm_loadu_si128(slots + 2), _mm_loadu_si128(slots + 3));
    return _mm_packs_epi16(low, high);
}
#endif

// The slots of `side` that hold a man: bit i stands for pieceList[side][i].
inline uint32_t occupiedSlots(const Position& pos, Side side) {
#if defined(__SSE2__)
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(slotBytes(pos, side), _mm_set1_epi8(-1))));
#else
    uint32_t occupied = 0;
    for (int slot = 0; slot < 16; ++slot) {
        if (pos.pieceList[side][slot] >= 0) occupied |= 1u << slot;
    }
    return occupied;
#endif
}

// The slots of `side`'s men that may attack square sq: bit i stands for
// pieceList[side][i]. Every man that shares a rank, file, diagonal or
// knight's jump with sq is in it (and so every man whose attackEntry toward
// sq has a kind bit); empty slots are not. The attack tests scan only these,
// instead of testing all 16 slots one by one.
inline uint32_t alignedSlots(const Position& pos, Side side, int32_t sq) {
#if defined(__SSE2__)
    const __m128i squares = slotBytes(pos, side);
    const __m128i live = _mm_cmpgt_epi8(squares, _mm_set1_epi8(-1));
    // Rank and file differences from sq, and their sizes.
    const __m128i ranks = _mm_and_si128(_mm_srli_epi16(squares, 4), _mm_set1_epi8(0x0f));
    const __m128i files = _mm_and_si128(squares, _mm_set1_epi8(0x07));
    const __m128i dr = _mm_sub_epi8(ranks, _mm_set1_epi8(static_cast<char>(rankOf(sq))));
    const __m128i df = _mm_sub_epi8(files, _mm_set1_epi8(static_cast<char>(fileOf(sq))));
    const __m128i zero = _mm_setzero_si128();
    const __m128i drSign = _mm_cmpgt_epi8(zero, dr);
    const __m128i dfSign = _mm_cmpgt_epi8(zero, df);
    const __m128i adr = _mm_sub_epi8(_mm_xor_si128(dr, drSign), drSign);
    const __m128i adf = _mm_sub_epi8(_mm_xor_si128(df, dfSign), dfSign);
    // A line: the same rank, the same file, or sizes alike (a diagonal).
    const __m128i line = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(adr, zero), _mm_cmpeq_epi8(adf, zero)),
                                      _mm_cmpeq_epi8(adr, adf));
    // A knight's jump: sizes 1 and 2, which sum to 3 with neither 0.
    const __m128i jump = _mm_andnot_si128(_mm_cmpeq_epi8(_mm_min_epu8(adr, adf), zero),
                                          _mm_cmpeq_epi8(_mm_add_epi8(adr, adf), _mm_set1_epi8(3)));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(live, _mm_or_si128(line, jump))));
#else
    const AttackEntry* towardSq = attackTable + 128 - sq;
    uint32_t aligned = 0;
    for (int slot = 0; slot < 16; ++slot) {
        const int32_t a = pos.pieceList[side][slot];
        if (a >= 0 && towardSq[a].kindMask != 0) aligned |= 1u << slot;
    }
    return aligned;
#endif
}

// True when any man of the enemy of `side` attacks square sq.
bool squareAttacked(const Position& pos, Side side, int32_t sq);

// True when `move`, a legal move of `side`, leaves the enemy king attacked:
// squareAttacked on that king after makeMove, told from the board before the
// move by the man arriving on `to` and the line through `from`. En passant
// and castling, which move or take a second man, are made, tested and
// taken back; the position is left as it was.
bool moveGivesCheck(Position& pos, Side side, const Move& move);
