// What a man reaches, for the full evaluation and the capture list: sets
// of squares as 64-bit words, bit 8 * file + rank (as Position::men), built
// by the compiler.
//
//   fileRankBit(), squareBit()     a board square's bit
//   SQUARE_SETS                    rays, knight jumps, a king's zone
//   walkedReach()                  a slider's reach, walked ray by ray: the
//                                  reference the tables are built from
//   straightReach()                a rook's reach: a lookup on its file and
//                                  one on its rank
//   diagonalReach()                a bishop's reach: one multiplication and
//                                  one lookup for both diagonals
//
// Every lookup is checked against the walk where it is built.
#pragma once

#include <bit>
#include <cstdint>

#include "position/geometry.h"
#include "position/position.h"

namespace reach {

// The bit of a board square in a 64-bit set of squares: 8 * file + rank,
// so that a file is one byte and a step north adds 1.
constexpr int32_t fileRankBit(int32_t sq) { return (fileOf(sq) << 3) | rankOf(sq); }
constexpr uint64_t squareBit(int32_t sq) { return uint64_t{1} << fileRankBit(sq); }

// The squares of the board's edge: the a- and h-files (the first and last
// bytes) and the first and last ranks (the low and high bit of each byte).
constexpr uint64_t EDGE_BITS = 0xff000000000000ffull | 0x8181818181818181ull;

// The sets of squares the mobility and king-attack terms read, bits as
// fileRankBit, indexed by a square's bit.
struct SquareSets {
    // The squares along each direction of RAY_STEP, the square itself left
    // out.
    uint64_t ray[8][64];
    uint64_t knight[64];
    // A king's square and the squares next to it.
    uint64_t kingZone[64];
};
// The directions as 0x88 steps: north, east, north-east and south-east,
// along which the bits rise; south, west, south-west and north-west, along
// which they fall. Rook lines are 0, 1, 4, 5; diagonals 2, 3, 6, 7.
constexpr int32_t RAY_STEP[8] = {+16, +1, +17, -15, -16, -1, -17, +15};
constexpr uint32_t ROOK_RAYS = 0x33, BISHOP_RAYS = 0xcc;

constexpr SquareSets buildSquareSets() {
    SquareSets sets{};
    for (int32_t sq = 0; sq < 128; ++sq) {
        if (!onBoard(sq)) continue;
        const int32_t bit = fileRankBit(sq);
        for (int32_t d = 0; d < 8; ++d)
            for (int32_t to = sq + RAY_STEP[d]; onBoard(to); to += RAY_STEP[d]) sets.ray[d][bit] |= squareBit(to);
        sets.kingZone[bit] = squareBit(sq);
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t jump = sq + stepTable[KNIGHT_STEPS + i], step = sq + stepTable[KING_STEPS + i];
            if (onBoard(jump)) sets.knight[bit] |= squareBit(jump);
            if (onBoard(step)) sets.kingZone[bit] |= squareBit(step);
        }
    }
    return sets;
}
inline constexpr SquareSets SQUARE_SETS = buildSquareSets();

// The squares a slider on `bit` reaches along the directions in `rays`
// (bit d for direction d), each up to and with the first man in the way,
// walked ray by ray: what the tables below are built from and checked
// against.
constexpr uint64_t walkedReach(int32_t bit, uint64_t occupied, uint32_t rays) {
    uint64_t reach = 0;
    for (; rays != 0; rays &= rays - 1) {
        const int32_t d = std::countr_zero(rays);
        const uint64_t ray = SQUARE_SETS.ray[d][bit];
        const uint64_t blockers = ray & occupied;
        if (blockers == 0) {
            reach |= ray;
            continue;
        }
        const int32_t nearest = d < 4 ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
        reach |= ray & ~SQUARE_SETS.ray[d][nearest];
    }
    return reach;
}

// ---- Files and ranks ----

// A rook's reach by table lookups, a line at a time. On each line the men
// on its six inner squares are gathered into a 6-bit index: a file is one
// byte of the set; the squares of a rank lie a byte apart, and a
// multiplication stacks them into the top six bits. None of the product's
// terms overlap, so nothing carries.
struct LineTables {
    // The reach along a line of eight squares from place p, by the men on
    // the inner six (bit i for place i + 1).
    uint8_t reach[8][64];
    // The same along a rank, from file f, by the index of its men: bit 8g
    // for each file g reached.
    uint64_t rankReach[8][64];
};
constexpr uint64_t FILE_A_BITS = 0x0101010101010101ull;  // the first rank's square of every file
constexpr uint64_t STACK_RANK = 0x0080402010080400ull;
constexpr int32_t rankIndex(uint64_t rankMen) { return static_cast<int32_t>((rankMen * STACK_RANK) >> 58); }

constexpr LineTables buildLineTables() {
    LineTables t{};
    for (int32_t p = 0; p < 8; ++p)
        for (int32_t inner = 0; inner < 64; ++inner) {
            const uint32_t men = static_cast<uint32_t>(inner) << 1;
            uint32_t reach = 0;
            for (int32_t q = p + 1; q < 8; ++q)
                if (reach |= 1u << q; (men >> q) & 1) break;
            for (int32_t q = p - 1; q >= 0; --q)
                if (reach |= 1u << q; (men >> q) & 1) break;
            t.reach[p][inner] = static_cast<uint8_t>(reach);
            uint64_t spread = 0, rankMen = 0;
            for (int32_t g = 0; g < 8; ++g) {
                if ((reach >> g) & 1) spread |= uint64_t{1} << (8 * g);
                if ((men >> g) & 1) rankMen |= uint64_t{1} << (8 * g);
            }
            t.rankReach[p][rankIndex(rankMen)] = spread;
        }
    return t;
}
inline constexpr LineTables LINE_TABLES = buildLineTables();

constexpr uint64_t fileReach(int32_t bit, uint64_t occupied) {
    const int32_t base = bit & ~7;
    return uint64_t{LINE_TABLES.reach[bit & 7][(occupied >> (base + 1)) & 63]} << base;
}
constexpr uint64_t rankReach(int32_t bit, uint64_t occupied) {
    const int32_t rank = bit & 7;
    return LINE_TABLES.rankReach[bit >> 3][rankIndex((occupied >> rank) & FILE_A_BITS)] << rank;
}
constexpr uint64_t straightReach(int32_t bit, uint64_t occupied) {
    return fileReach(bit, occupied) | rankReach(bit, occupied);
}

// ---- Diagonals ----

// A bishop's reach on both diagonals by one lookup. The men that can stop
// it stand on its diagonals off the edge (a man on the edge ends a ray
// where the board ends it anyway); a multiplier of the square's own takes
// every set of them to a distinct index, the top bits of the product, into
// the square's block of the table: about 5,000 entries in all, where the
// rook's lines would need some twenty times as many.
struct BishopSquare {
    uint64_t blockers;    // the diagonals' squares off the edge
    uint64_t multiplier;
    uint32_t offset;      // the first entry of the square's block
    uint32_t shift;       // 64 less the number of blockers
};
// The multipliers, by a square's bit: found by a random search (sparse
// numbers, a fixed seed) for one with no two sets of blockers of different
// reach on the same index; buildBishopTables() proves it for each.
inline constexpr uint64_t BISHOP_MULTIPLIER[64] = {
    0x8008029802002200ull, 0x4291040808802804ull, 0x0008180040800300ull, 0x00088a0202aa1050ull,
    0x000410a800000000ull, 0x0009100804040009ull, 0x0801140121080011ull, 0xa040808400824000ull,
    0x000008a004040048ull, 0x0600200440808114ull, 0x2020410401204403ull, 0x000404106200c001ull,
    0x0100011040800026ull, 0x00080088200a0820ull, 0x0008004804642080ull, 0x4000004402981800ull,
    0x0710002220020088ull, 0x2010808202020402ull, 0x8010080844002820ull, 0x800c000124028000ull,
    0x0002000422010040ull, 0x6438402200422000ull, 0x0010a1004c0c2000ull, 0x000a00e109010190ull,
    0x08022010400414c0ull, 0x8428022220240101ull, 0x0008088004040010ull, 0x0008080000220020ull,
    0x0421010000104000ull, 0x219102082500a000ull, 0x0018008042120150ull, 0x02108020a09c0402ull,
    0x301c202000890208ull, 0xa004022000080100ull, 0x100c024100881200ull, 0x8000080800460a00ull,
    0x1004010804440040ull, 0x420c920080041000ull, 0x05018c0114440100ull, 0x00040100308a0080ull,
    0x0020821042801000ull, 0x0202026120001c02ull, 0x0002001044000800ull, 0x20aa844200800801ull,
    0x0000012011001200ull, 0x0860209008808042ull, 0x0008100080a80200ull, 0x0808020050420201ull,
    0x00051c0104c00000ull, 0x0000840108820022ull, 0x000a461842080004ull, 0x2400400914880002ull,
    0x00040040102481b4ull, 0x2104a14202020060ull, 0x0004081041020060ull, 0x00a0840082005100ull,
    0x0000412210101482ull, 0x0108504208042210ull, 0x000020044c040405ull, 0x4140050206051401ull,
    0x0122008051820200ull, 0x0082800428109100ull, 0x9104042454440401ull, 0x141e200c00820848ull,
};
// Entries of every square's block: 2 to the power of its blockers, summed.
constexpr int32_t BISHOP_ENTRIES = 5248;

struct BishopTables {
    BishopSquare square[64];
    uint64_t reach[BISHOP_ENTRIES];
    // True when every set of blockers of every square found its own reach.
    bool sound;
};

constexpr uint32_t bishopIndex(const BishopSquare& s, uint64_t occupied) {
    return s.offset + static_cast<uint32_t>(((occupied & s.blockers) * s.multiplier) >> s.shift);
}

// Each set of blockers of each square, counted up through them, stores its
// walked reach at its index; an index met twice must hold the same reach
// (a bishop always reaches a square, so 0 is an entry not yet written).
constexpr BishopTables buildBishopTables() {
    BishopTables t{};
    t.sound = true;
    uint32_t next = 0;
    for (int32_t bit = 0; bit < 64; ++bit) {
        BishopSquare& s = t.square[bit];
        s.blockers = walkedReach(bit, 0, BISHOP_RAYS) & ~EDGE_BITS;
        s.multiplier = BISHOP_MULTIPLIER[bit];
        s.offset = next;
        s.shift = 64 - static_cast<uint32_t>(std::popcount(s.blockers));
        next += uint32_t{1} << (64 - s.shift);
        if (next > BISHOP_ENTRIES) return t.sound = false, t;
        for (uint64_t men = 0;; men = (men - s.blockers) & s.blockers) {
            const uint64_t reach = walkedReach(bit, men, BISHOP_RAYS);
            uint64_t& entry = t.reach[bishopIndex(s, men)];
            if (entry != 0 && entry != reach) t.sound = false;
            entry = reach;
            if (men == s.blockers) break;
        }
    }
    t.sound = t.sound && next == BISHOP_ENTRIES;
    return t;
}
inline constexpr BishopTables BISHOP_TABLES = buildBishopTables();
static_assert(BISHOP_TABLES.sound);

constexpr uint64_t diagonalReach(int32_t bit, uint64_t occupied) {
    return BISHOP_TABLES.reach[bishopIndex(BISHOP_TABLES.square[bit], occupied)];
}

// ---- Checks ----

// Every placement of men on each line through each square, the square's
// own man with them, reaches as the walk does: lines 0 and 1 are a file and
// a rank (directions 0 and 4, 1 and 5), lines 2 and 3 the diagonals (2 and
// 6, 3 and 7), looked up with the other diagonal full of men.
constexpr uint64_t tableReach(int32_t line, int32_t bit, uint64_t occupied) {
    switch (line) {
    case 0: return fileReach(bit, occupied);
    case 1: return rankReach(bit, occupied);
    case 2: return diagonalReach(bit, occupied | SQUARE_SETS.ray[3][bit] | SQUARE_SETS.ray[7][bit]);
    default: return diagonalReach(bit, occupied | SQUARE_SETS.ray[2][bit] | SQUARE_SETS.ray[6][bit]);
    }
}
// One line through the squares firstBit .. lastBit - 1: each check is a
// constant evaluation of its own, within the step limit that compilers set
// for one (clang's is about a million).
constexpr bool lineTablesAgree(int32_t line, int32_t firstBit, int32_t lastBit) {
    for (int32_t bit = firstBit; bit < lastBit; ++bit) {
        // The directions d and d + 4 of RAY_STEP.
        const uint32_t rays = 0x11u << line;
        const uint64_t squares = walkedReach(bit, 0, rays);
        // The other diagonal's first squares, reached with it full.
        const uint64_t across = line < 2 ? 0 : walkedReach(bit, ~uint64_t{0}, BISHOP_RAYS & ~rays);
        // Every subset of the line's squares, counted up through them.
        for (uint64_t men = 0;; men = (men - squares) & squares) {
            const uint64_t occupied = men | uint64_t{1} << bit;
            if (tableReach(line, bit, occupied) != (walkedReach(bit, occupied, rays) | across)) return false;
            if (men == squares) break;
        }
    }
    return true;
}
static_assert(lineTablesAgree(0, 0, 32));
static_assert(lineTablesAgree(0, 32, 64));
static_assert(lineTablesAgree(1, 0, 32));
static_assert(lineTablesAgree(1, 32, 64));
static_assert(lineTablesAgree(2, 0, 32));
static_assert(lineTablesAgree(2, 32, 64));
static_assert(lineTablesAgree(3, 0, 32));
static_assert(lineTablesAgree(3, 32, 64));

}  // namespace reach
