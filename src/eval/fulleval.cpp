// The full evaluation. Every term is computed for each side from that side's
// point of view (ranks counted from its own back rank), so a position and its
// colour mirror give the same terms with the sides exchanged.
#include "eval/fulleval.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "eval/fulldefaults.h"
#include "position/reach.h"
#include "position/geometry.h"
#include "position/position.h"

const int32_t exchangeValue[7] = {0, 100, 320, 330, 500, 950, 10000};

// The terms below are small functions, some called once a side; inlined
// into the one evaluation they share the board's facts in registers and
// the calls are saved (a few hundred instructions a leaf). Compilers
// without the attribute make the calls.
#if defined(__GNUC__)
#define EVALUATION_BODY __attribute__((flatten))
#else
#define EVALUATION_BODY
#endif

namespace {

using namespace reach;

// Phase weight of each kind: the taper's measure of the material left.
constexpr int32_t PHASE_WEIGHT[7] = {0, 0, 1, 1, 2, 4, 0};

// ---- Helpers ----

// The rank of sq counted from the back rank of `side`.
constexpr int32_t relativeRank(int32_t side, int32_t sq) { return side == WHITE ? rankOf(sq) : 7 - rankOf(sq); }
// Distance of a file or rank index from the board's edge: 0 .. 3.
constexpr int32_t fromEdge(int32_t i) { return std::min(i, 7 - i); }
inline int32_t kingDistance(int32_t a, int32_t b) {
    return std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rankOf(a) - rankOf(b)));
}
constexpr void add(TaperedScore& s, TaperedScore t, int32_t times = 1) {
    s.mg += t.mg * times;
    s.eg += t.eg * times;
}

// The piece-square value of a man of `kind` of `side` on sq.
// The correction by square of `kind` on rank r (from its own back rank)
// and at fc from the nearer edge; none for a pawn on a rank it never stands on.
constexpr TaperedScore squareCorrection(int32_t kind, int32_t r, int32_t fc, const FullWeights& w) {
    if (kind == PAWN) return r >= 1 && r <= 6 ? w.pawnSquare[4 * (r - 1) + fc] : TaperedScore{0, 0};
    return w.pieceSquare[32 * (kind - KNIGHT) + 4 * r + fc];
}

// The formulas' value of `kind` on `sq`, without the correction.
constexpr TaperedScore shapedPlacement(int32_t kind, int32_t side, int32_t sq, const FullWeights& w) {
    const int32_t f = fileOf(sq), r = relativeRank(side, sq);
    const int32_t fc = fromEdge(f), rc = fromEdge(r);  // 0 at the edge .. 3 in the centre
    const auto centred = [fc, rc](TaperedScore file, TaperedScore rank, TaperedScore offset) {
        return TaperedScore{file.mg * fc + rank.mg * rc + offset.mg, file.eg * fc + rank.eg * rc + offset.eg};
    };
    switch (kind) {
    case PAWN:
        return {w.pawnAdvance.mg * (r - 1) + (r == 3 || r == 4 ? w.pawnCentreMg[fc] : 0), w.pawnAdvance.eg * (r - 1)};
    case KNIGHT:
        return centred(w.knightFileCentre, w.knightRankCentre, w.knightOffset);
    case BISHOP:
        return centred(w.bishopFileCentre, w.bishopRankCentre, w.bishopOffset);
    case ROOK:
        return {(r == 6 ? w.rookSeventh.mg : 0) + (fc >= 2 ? w.rookCentreFilesMg : 0), r == 6 ? w.rookSeventh.eg : 0};
    case QUEEN:
        return centred(w.queenFileCentre, w.queenRankCentre, w.queenOffset);
    case KING:
        return {w.kingFileMg[fc] + w.kingRankMg * std::min(r, 3),
                w.kingFileCentreEg * fc + w.kingRankCentreEg * rc + w.kingOffsetEg};
    default:
        return {0, 0};
    }
}

constexpr TaperedScore placement(int32_t kind, int32_t side, int32_t sq, const FullWeights& w) {
    const TaperedScore shaped = shapedPlacement(kind, side, sq, w);
    const TaperedScore c = squareCorrection(kind, relativeRank(side, sq), fromEdge(fileOf(sq)), w);
    return {shaped.mg + c.mg, shaped.eg + c.eg};
}

// The weights made ready, the material and placement of every man on every
// square summed once instead of at every leaf.
constexpr FullEvalWeights prepared(const FullWeights& w) {
    FullEvalWeights ready{};
    ready.weights = w;
    for (int32_t side = WHITE; side <= BLACK; ++side)
        for (int32_t kind = PAWN; kind <= KING; ++kind)
            for (int32_t sq = 0; sq < 128; ++sq) {
                if (!onBoard(sq)) continue;
                const TaperedScore p = placement(kind, side, sq, w);
                ready.placed[side][kind][fileRankBit(sq)] =
                    packScore({w.material[kind].mg + p.mg, w.material[kind].eg + p.eg});
            }
    for (int32_t kind = KNIGHT; kind <= QUEEN; ++kind) ready.pieceMaterial[kind] = w.material[kind].mg;
    return ready;
}
// The engine's own, made by the compiler.
constexpr FullEvalWeights DEFAULT_WEIGHTS = prepared(defaultFullWeights);

// The dark squares. Bits run 8 * file + rank: a1, a dark square, is bit 0.
constexpr uint64_t DARK = 0xaa55aa55aa55aa55ull;

// The number of squares in a set: one instruction where the build may use
// the processor's population count (LARKSPUR_POPCNT in CMakeLists.txt).
constexpr int32_t countSquares(uint64_t set) { return std::popcount(set); }

// What the men of one side bring to the enemy king: how many attack a
// square next to it, and the weight of all their attacks there.
struct KingDanger {
    int32_t attackers = 0;
    int32_t weight = 0;
};

// What one evaluation gathers about the board before the terms are summed.
struct BoardFacts {
    // The men of each side by kind, bit 8 * file + rank: the byte of a file
    // in men[side][PAWN] holds bit r for a pawn on rank r. The position's
    // own sets, read where they are.
    const uint64_t (*men)[8];
    // All men of each side, and the squares its pawns attack.
    uint64_t allMen[3];
    uint64_t pawnAttacks[3];
    // The squares each side's men attack, by kind (the pawns' and king's
    // from gatherFacts(), the others' from pieceActivity()), and all of them.
    uint64_t attacks[3][7];
    uint64_t attacked[3];
    // The danger each side's pieces bring to the enemy king (pieceActivity()).
    KingDanger danger[3];
    // Material and placement of each side's pieces and king (its pawns'
    // are pawn terms, kept in the pawn cache).
    TaperedScore placed[3];
    int32_t king[3];
    int32_t phase;
    int32_t nonPawnMaterial[3];

    uint64_t pawnBits(int32_t side) const { return men[side][PAWN]; }
    uint32_t pawnRanks(int32_t side, int32_t file) const {
        return static_cast<uint32_t>(men[side][PAWN] >> (8 * file)) & 0xffu;
    }
    int32_t pawns(int32_t side) const { return countSquares(men[side][PAWN]); }
    bool pawnAttacked(int32_t side, int32_t sq) const { return (pawnAttacks[side] >> fileRankBit(sq)) & 1; }
};

// The position keeps its men in sets with the same bits (menBit): they are
// read as they are.
static_assert(menBit(0x25) == fileRankBit(0x25) && menBit(0x72) == fileRankBit(0x72));

// The material and placement of the men in `set`, from their row of the
// prepared table.
PackedScore placedSum(const PackedScore* values, uint64_t set) {
    PackedScore sum = 0;
    for (; set != 0; set &= set - 1) sum += values[static_cast<uint32_t>(std::countr_zero(set))];
    return sum;
}

void gatherSide(const Position& pos, int32_t s, const FullEvalWeights& w, BoardFacts& facts) {
    facts.king[s] = pos.pieceList[s][0];
    const uint64_t* men = pos.men[s];
    PackedScore placed = 0;
    for (int32_t kind = KNIGHT; kind <= QUEEN; ++kind) placed += placedSum(w.placed[s][kind], men[kind]);
    // The king by its square, without a loop (a constructed board may lack it).
    if (men[KING] != 0) placed += w.placed[s][KING][std::countr_zero(men[KING])];
    // Pawns and kings count for neither.
    int32_t phase = 0, nonPawn = 0;
    for (int32_t kind = KNIGHT; kind <= QUEEN; ++kind) {
        const int32_t count = countSquares(men[kind]);
        phase += PHASE_WEIGHT[kind] * count;
        nonPawn += w.pieceMaterial[kind] * count;
    }
    facts.placed[s] = unpackScore(placed);
    facts.allMen[s] = men[PAWN] | men[KNIGHT] | men[BISHOP] | men[ROOK] | men[QUEEN] | men[KING];
    facts.phase += phase;
    facts.nonPawnMaterial[s] = nonPawn;
    // No pawn stands on the first or last rank, so a step forward stays in
    // its file's byte; a step to a side file moves a whole byte.
    const uint64_t ahead = s == WHITE ? men[PAWN] << 1 : men[PAWN] >> 1;
    facts.pawnAttacks[s] = (ahead << 8) | (ahead >> 8);
    facts.attacks[s][PAWN] = facts.pawnAttacks[s];
    facts.attacks[s][KING] = men[KING] != 0 ? SQUARE_SETS.kingZone[std::countr_zero(men[KING])] & ~men[KING] : 0;
    facts.attacked[s] = facts.attacks[s][PAWN] | facts.attacks[s][KING];
}

void gatherFacts(const Position& pos, const FullEvalWeights& w, BoardFacts& facts) {
    facts.men = pos.men;
    facts.phase = 0;
    gatherSide(pos, WHITE, w, facts);
    gatherSide(pos, BLACK, w, facts);
    facts.phase = std::min(facts.phase, FULL_PHASE);
}

// The squares a man of `kind` (knight, bishop, rook or queen) on `bit`
// reaches.
template <int32_t kind>
uint64_t reachOf(int32_t bit, uint64_t occupied) {
    if constexpr (kind == KNIGHT) return SQUARE_SETS.knight[bit];
    else if constexpr (kind == BISHOP) return diagonalReach(bit, occupied);
    else if constexpr (kind == ROOK) return straightReach(bit, occupied);
    else return straightReach(bit, occupied) | diagonalReach(bit, occupied);
}

// Mobility of the men of `kind` in `men` (squares in `free`), their
// attacks on the king's `zone` added to `danger`.
template <int32_t kind>
void addActivity(uint64_t men, uint64_t occupied, uint64_t free, uint64_t zone, const FullWeights& w, TaperedScore& s,
                 KingDanger& danger, uint64_t& attacks) {
    attacks = 0;
    for (; men != 0; men &= men - 1) {
        const uint64_t reach = reachOf<kind>(std::countr_zero(men), occupied);
        attacks |= reach;
        const int32_t reached = countSquares(reach & free);
        add(s, w.mobilityUnit[kind], reached - w.mobilityPivot[kind]);
        add(s, w.mobilityCount[mobilityStart[kind] + reached], 1);
        if ((reach & zone) != 0) {
            ++danger.attackers;
            danger.weight += w.kingAttackWeight[kind] * countSquares(reach & zone);
        }
    }
}

// Mobility of the knights, bishops, rooks and queens of `side` (squares not
// held by its own men nor attacked by enemy pawns). Their attacks go into
// facts.attacks, the danger they bring to the enemy king (the weight of
// every attack on the squares next to it and the number of men that bring
// it) into facts.danger.
TaperedScore pieceActivity(int32_t side, BoardFacts& facts, const FullWeights& w) {
    const int32_t opp = otherSide[side];
    const uint64_t occupied = facts.allMen[WHITE] | facts.allMen[BLACK];
    const uint64_t free = ~(facts.allMen[side] | facts.pawnAttacks[opp]);
    // (A king may be missing from a constructed board.)
    const uint64_t zone = facts.king[opp] >= 0 ? SQUARE_SETS.kingZone[fileRankBit(facts.king[opp])] : 0;
    const uint64_t* men = facts.men[side];
    uint64_t* attacks = facts.attacks[side];
    TaperedScore s{0, 0};
    KingDanger& danger = facts.danger[side];
    danger = KingDanger{};
    addActivity<KNIGHT>(men[KNIGHT], occupied, free, zone, w, s, danger, attacks[KNIGHT]);
    addActivity<BISHOP>(men[BISHOP], occupied, free, zone, w, s, danger, attacks[BISHOP]);
    addActivity<ROOK>(men[ROOK], occupied, free, zone, w, s, danger, attacks[ROOK]);
    addActivity<QUEEN>(men[QUEEN], occupied, free, zone, w, s, danger, attacks[QUEEN]);
    facts.attacked[side] |= attacks[KNIGHT] | attacks[BISHOP] | attacks[ROOK] | attacks[QUEEN];
    return s;
}

// True when no enemy pawn stands ahead of the pawn of `side` on sq, on its
// file or the files beside it.
bool isPassed(int32_t side, int32_t sq, const BoardFacts& facts) {
    const int32_t opp = otherSide[side];
    const int32_t f = fileOf(sq), r = rankOf(sq);
    // Ranks strictly ahead of r, from `side`'s point of view.
    const uint32_t ahead = side == WHITE ? (0xffu << (r + 1)) & 0xffu : (1u << r) - 1;
    for (int32_t g = std::max(f - 1, 0); g <= std::min(f + 1, 7); ++g) {
        if (facts.pawnRanks(opp, g) & ahead) return false;
    }
    return true;
}

// True when no own pawn on a neighbouring file stands level with or behind
// the pawn on sq, and an enemy pawn guards the square in front of it.
bool isBackward(int32_t side, int32_t sq, const BoardFacts& facts) {
    const int32_t f = fileOf(sq), r = rankOf(sq);
    const uint32_t levelOrBehind = side == WHITE ? (1u << (r + 1)) - 1 : (0xffu << r) & 0xffu;
    for (int32_t g = f - 1; g <= f + 1; g += 2) {
        if (g >= 0 && g <= 7 && (facts.pawnRanks(side, g) & levelOrBehind)) return false;
    }
    const int32_t front = sq + pawnForward[side];
    return onBoard(front) && facts.pawnAttacked(otherSide[side], front);
}

// The terms of `side`'s pawns that depend on the pawns alone, their
// material and placement with them; its passed pawns into *passed (bits as
// pawnBits).
TaperedScore pawnsAlone(int32_t side, const BoardFacts& facts, const FullEvalWeights& ready, uint64_t* passed) {
    const FullWeights& w = ready.weights;
    TaperedScore s = unpackScore(placedSum(ready.placed[side][PAWN], facts.pawnBits(side)));
    *passed = 0;
    // Bits run 8 * file + rank: a file aside is a byte.
    const uint64_t pawns = facts.pawnBits(side);
    for (uint64_t c = pawns & (facts.pawnAttacks[side] | (pawns << 8) | (pawns >> 8)); c != 0; c &= c - 1) {
        const int32_t bit = std::countr_zero(c);
        add(s, w.connectedPawn[side == WHITE ? (bit & 7) : 7 - (bit & 7)]);
    }
    for (int32_t f = 0; f < 8; ++f) {
        const uint32_t ranks = facts.pawnRanks(side, f);
        if (ranks == 0) continue;
        const int32_t count = countSquares(ranks);
        if (count > 1) add(s, w.doubledPawn, count - 1);
        const bool neighbours = (f > 0 && facts.pawnRanks(side, f - 1)) || (f < 7 && facts.pawnRanks(side, f + 1));
        if (!neighbours) add(s, w.isolatedPawn, count);
        for (uint32_t left = ranks; left != 0; left &= left - 1) {
            const int32_t sq = std::countr_zero(left) * 16 + f;
            if (isBackward(side, sq, facts)) add(s, w.backwardPawn);
            if (!isPassed(side, sq, facts)) continue;
            add(s, w.passedPawn[relativeRank(side, sq)]);
            *passed |= uint64_t{1} << (8 * f + rankOf(sq));
        }
    }
    return s;
}

// The terms of passed pawns that depend on the other men: the square in
// front free, the kings near it.
TaperedScore passedPawnSurroundings(const Position& pos, int32_t side, const BoardFacts& facts, const FullWeights& w,
                                    uint64_t passed) {
    TaperedScore s{0, 0};
    const int32_t opp = otherSide[side];
    for (; passed != 0; passed &= passed - 1) {
        const int32_t bit = std::countr_zero(passed);
        const int32_t sq = (bit & 7) * 16 + (bit >> 3);
        const int32_t r = relativeRank(side, sq);
        const int32_t front = sq + pawnForward[side];
        if (!onBoard(front)) continue;
        if (pos.board[front].side == 0) add(s, w.passedFree[r]);
        // The rooks on the pawn's file, on the ranks behind it.
        const uint32_t behind = side == WHITE ? (1u << (bit & 7)) - 1 : (0xfeu << (bit & 7)) & 0xffu;
        const uint32_t rooks = static_cast<uint32_t>(facts.men[side][ROOK] >> (bit & ~7)) & behind;
        add(s, w.rookBehindPasser, countSquares(rooks));
        const int32_t kings = kingDistance(front, facts.king[opp]) - kingDistance(front, facts.king[side]);
        s.eg += w.passedKingDistance * r * kings;
    }
    return s;
}

// Both sides' pawn terms, White's less Black's, from the cache when the
// same pawns were scored before.
TaperedScore pawnStructure(const Position& pos, const BoardFacts& facts, const FullEvalWeights& ready,
                           PawnCache* cache) {
    const FullWeights& weights = ready.weights;
    const uint64_t white = facts.pawnBits(WHITE), black = facts.pawnBits(BLACK);
    PawnCacheEntry scratch{};
    PawnCacheEntry& e = cache ? cache->entries[pawnsHash(white, black) >> (64 - PawnCache::BITS)] : scratch;
    if (!cache || e.pawns[0] != white || e.pawns[1] != black) {
        uint64_t passed[3];
        const TaperedScore w = pawnsAlone(WHITE, facts, ready, &passed[WHITE]);
        const TaperedScore b = pawnsAlone(BLACK, facts, ready, &passed[BLACK]);
        e = {{white, black}, {w.mg - b.mg, w.eg - b.eg}, passed[WHITE] | passed[BLACK]};
    }
    TaperedScore s = e.score;
    const TaperedScore w = passedPawnSurroundings(pos, WHITE, facts, weights, e.passed & white);
    const TaperedScore b = passedPawnSurroundings(pos, BLACK, facts, weights, e.passed & black);
    s.mg += w.mg - b.mg;
    s.eg += w.eg - b.eg;
    return s;
}

// The files of a king on each file and those beside it, as their squares on
// the first rank; a missing king's file (fileOf(-1), 15) has none.
constexpr auto SHELTER_FILES = [] {
    std::array<uint64_t, 16> files{};
    for (int32_t f = 0; f < 8; ++f)
        for (int32_t g = std::max(f - 1, 0); g <= std::min(f + 1, 7); ++g) files[f] |= uint64_t{1} << (8 * g);
    return files;
}();

// Enemy pawns on the king's file and those beside it, on its third to fifth
// rank, by rank (FullWeights::pawnStorm).
int32_t pawnStorm(int32_t side, const BoardFacts& facts, const FullWeights& w) {
    const int32_t k = facts.king[side];
    const uint64_t files = SHELTER_FILES[fileOf(k)], theirs = facts.men[otherSide[side]][PAWN];
    int32_t sum = 0;
    for (int32_t r = 2; r <= 4; ++r) {
        const int32_t rank = side == WHITE ? r : 7 - r;
        sum += w.pawnStorm[r] * countSquares((theirs >> rank) & files);
    }
    return sum;
}

// Own pawns in front of a king on its first two ranks: one rank ahead earns
// more than two, a file beside the king with neither costs. The files are
// counted together: each rank's pawns shifted down to the first rank. The
// enemy's storming pawns count wherever the king stands.
int32_t kingShelter(int32_t side, const BoardFacts& facts, const FullWeights& w) {
    const int32_t k = facts.king[side];
    const int32_t storm = pawnStorm(side, facts, w);
    if (relativeRank(side, k) > 1) return w.shieldMissing * 2 + storm;
    // Both ranks ahead of a king on its first two ranks are on the board.
    const int32_t forward = side == WHITE ? 1 : -1;
    const int32_t near = rankOf(k) + forward, far = near + forward;
    const uint64_t files = SHELTER_FILES[fileOf(k)], pawns = facts.men[side][PAWN];
    const uint64_t nearFiles = (pawns >> near) & files;
    const uint64_t farFiles = (pawns >> far) & files & ~nearFiles;
    const int32_t nearCount = countSquares(nearFiles), farCount = countSquares(farFiles);
    const int32_t missing = countSquares(files) - nearCount - farCount;
    return w.shieldNear * nearCount + w.shieldFar * farCount + w.shieldMissing * missing + storm;
}

// The squares the pawns of `side` would attack after a step forward, one
// square or two from their first rank, onto a square that is empty, that no
// enemy pawn attacks and that the side holds or the enemy does not. A step
// onto the last rank promotes instead. Bits run 8 * file + rank: a step
// forward is one bit, a file aside a byte.
uint64_t pushAttacks(int32_t side, const BoardFacts& facts) {
    const int32_t opp = otherSide[side];
    const uint64_t empty = ~(facts.allMen[WHITE] | facts.allMen[BLACK]);
    const uint64_t pawns = facts.men[side][PAWN];
    constexpr uint64_t RANK = 0x0101010101010101ull;
    uint64_t steps;
    if (side == WHITE) {
        const uint64_t one = (pawns << 1) & empty & ~(RANK << 7);
        steps = one | (((one & (RANK << 2)) << 1) & empty);
    } else {
        const uint64_t one = (pawns >> 1) & empty & ~RANK;
        steps = one | (((one & (RANK << 5)) >> 1) & empty);
    }
    steps &= ~facts.pawnAttacks[opp] & (facts.attacked[side] | ~facts.attacked[opp]);
    const uint64_t ahead = side == WHITE ? steps << 1 : steps >> 1;
    return (ahead << 8) | (ahead >> 8);
}

// The enemy men that `side` threatens: those its pawns attack, rooks and
// queens its minor pieces attack, queens its rooks attack, men attacked and
// not defended, and men a pawn's safe step would attack. Read once both
// sides' attacks are known.
TaperedScore threats(int32_t side, const BoardFacts& facts, const FullWeights& w) {
    const int32_t opp = otherSide[side];
    const uint64_t* theirs = facts.men[opp];
    const uint64_t* attacks = facts.attacks[side];
    const uint64_t pieces = theirs[KNIGHT] | theirs[BISHOP] | theirs[ROOK] | theirs[QUEEN];
    const uint64_t majors = theirs[ROOK] | theirs[QUEEN];
    TaperedScore s{0, 0};
    add(s, w.threatByPawn, countSquares(attacks[PAWN] & pieces));
    add(s, w.threatByMinor, countSquares((attacks[KNIGHT] | attacks[BISHOP]) & majors));
    add(s, w.threatByRook, countSquares(attacks[ROOK] & theirs[QUEEN]));
    add(s, w.hanging, countSquares(facts.attacked[side] & ~facts.attacked[opp] & (pieces | theirs[PAWN])));
    add(s, w.threatByPush, countSquares(pushAttacks(side, facts) & pieces));
    return s;
}

// The safe checks `side` has against the enemy king, by the checking man's
// kind: squares a knight, bishop, rook or queen of its own reaches and
// would give check from, neither held by its own men nor attacked by the
// enemy.
std::array<int32_t, 7> safeChecks(int32_t side, const BoardFacts& facts) {
    const int32_t opp = otherSide[side];
    std::array<int32_t, 7> checks{};
    if (facts.king[opp] < 0) return checks;
    const int32_t bit = fileRankBit(facts.king[opp]);
    const uint64_t occupied = facts.allMen[WHITE] | facts.allMen[BLACK];
    const uint64_t safe = ~(facts.allMen[side] | facts.attacked[opp]);
    const uint64_t* attacks = facts.attacks[side];
    const uint64_t diagonal = diagonalReach(bit, occupied) & safe;
    const uint64_t straight = straightReach(bit, occupied) & safe;
    checks[KNIGHT] = countSquares(SQUARE_SETS.knight[bit] & safe & attacks[KNIGHT]);
    checks[BISHOP] = countSquares(diagonal & attacks[BISHOP]);
    checks[ROOK] = countSquares(straight & attacks[ROOK]);
    checks[QUEEN] = countSquares((diagonal | straight) & attacks[QUEEN]);
    return checks;
}

// The attack of `side` on the enemy king, read once both sides' attacks
// are known: by the number of attackers and the safe checks, and, where
// two men or more attack, the danger, which grows with its square (see
// FullWeights::kingAttackWeight and checkDanger).
TaperedScore kingAttack(int32_t side, const BoardFacts& facts, const FullWeights& w) {
    const KingDanger& danger = facts.danger[side];
    const std::array<int32_t, 7> checks = safeChecks(side, facts);
    TaperedScore s{w.kingAttackers[std::min(danger.attackers, 5)], 0};
    int32_t units = danger.weight;
    for (int32_t kind = KNIGHT; kind <= QUEEN; ++kind) {
        s.mg += w.safeCheck[kind] * checks[kind];
        units += w.checkDanger[kind] * checks[kind];
    }
    if (danger.attackers < 2) return s;
    if (facts.men[side][QUEEN] == 0) units = units * w.queenlessDanger / 64;
    units = std::max(units, 0);
    s.mg += std::min(units * units / 8, w.kingDangerCap);
    s.eg += units * w.kingDangerEg / 8;
    return s;
}

// The squares at or behind (from `side`'s point of view) those in `set`,
// file by file: how far the attacks of pawns that advance can reach.
constexpr uint64_t spanBehind(int32_t side, uint64_t set) {
    if (side == WHITE) {
        set |= (set >> 1) & 0x7f7f7f7f7f7f7f7full;
        set |= (set >> 2) & 0x3f3f3f3f3f3f3f3full;
        return set | ((set >> 4) & 0x0f0f0f0f0f0f0f0full);
    }
    set |= (set << 1) & 0xfefefefefefefefeull;
    set |= (set << 2) & 0xfcfcfcfcfcfcfcfcull;
    return set | ((set << 4) & 0xf0f0f0f0f0f0f0f0ull);
}

// Knights and bishops of `side` on its outposts: the fourth to sixth rank,
// defended by its pawns, out of reach of every enemy pawn.
TaperedScore outposts(int32_t side, const BoardFacts& facts, const FullWeights& w) {
    const int32_t opp = otherSide[side];
    const uint64_t ranks = side == WHITE ? 0x3838383838383838ull : 0x1c1c1c1c1c1c1c1cull;
    const uint64_t squares = ranks & facts.pawnAttacks[side] & ~spanBehind(side, facts.pawnAttacks[opp]);
    TaperedScore s{0, 0};
    add(s, w.knightOutpost, countSquares(facts.men[side][KNIGHT] & squares));
    add(s, w.bishopOutpost, countSquares(facts.men[side][BISHOP] & squares));
    return s;
}

// The space term of `side` (FullWeights::space).
int32_t space(int32_t side, const BoardFacts& facts, const FullWeights& w) {
    constexpr uint64_t WHITE_AREA = 0x00000e0e0e0e0000ull, BLACK_AREA = 0x0000707070700000ull;
    const int32_t opp = otherSide[side];
    const uint64_t pawns = facts.men[side][PAWN];
    const uint64_t safe = (side == WHITE ? WHITE_AREA : BLACK_AREA) & ~pawns & ~facts.pawnAttacks[opp];
    const int32_t area = countSquares(safe) + countSquares(safe & spanBehind(side, pawns));
    const uint64_t* men = facts.men[side];
    const int32_t pieces = countSquares(men[KNIGHT] | men[BISHOP] | men[ROOK] | men[QUEEN]);
    return w.space * area * pieces / 32;
}

TaperedScore pieceTerms(int32_t side, const BoardFacts& facts, const FullWeights& w) {
    TaperedScore s{0, 0};
    if (countSquares(facts.men[side][BISHOP]) >= 2) add(s, w.bishopPair);
    const uint64_t pawns = facts.men[side][PAWN], bishops = facts.men[side][BISHOP];
    const int32_t darkBishops = countSquares(bishops & DARK), lightBishops = countSquares(bishops & ~DARK);
    add(s, w.bishopPawns, darkBishops * countSquares(pawns & DARK) + lightBishops * countSquares(pawns & ~DARK));
    // A pawn one rank ahead of a minor piece: one bit up for White, down for Black.
    const uint64_t minors = facts.men[side][KNIGHT] | bishops;
    add(s, w.minorBehindPawn, countSquares(minors & (side == WHITE ? pawns >> 1 : pawns << 1)));
    const int32_t opp = otherSide[side];
    for (uint64_t rooks = facts.men[side][ROOK]; rooks != 0; rooks &= rooks - 1) {
        const int32_t f = std::countr_zero(rooks) >> 3;
        if (facts.pawnRanks(side, f) != 0) continue;
        add(s, facts.pawnRanks(opp, f) == 0 ? w.rookOpenFile : w.rookHalfOpenFile);
    }
    s.mg += kingShelter(side, facts, w) + space(side, facts, w);
    add(s, kingAttack(side, facts, w));
    return s;
}

// The terms of `side` once both sides' activity is known.
TaperedScore sideTotal(int32_t side, const BoardFacts& facts, const FullWeights& w, TaperedScore activity) {
    TaperedScore s = facts.placed[side];
    const TaperedScore terms[] = {activity, pieceTerms(side, facts, w), threats(side, facts, w),
                                  outposts(side, facts, w)};
    for (const TaperedScore& t : terms) add(s, t);
    return s;
}

// True when each side has one bishop and no other piece, the two on
// squares of opposite colours.
bool oppositeBishopsOnly(const BoardFacts& facts) {
    for (int32_t s = WHITE; s <= BLACK; ++s) {
        const uint64_t* men = facts.men[s];
        if ((men[KNIGHT] | men[ROOK] | men[QUEEN]) != 0 || countSquares(men[BISHOP]) != 1) return false;
    }
    return ((facts.men[WHITE][BISHOP] & DARK) != 0) != ((facts.men[BLACK][BISHOP] & DARK) != 0);
}

// A side ahead without pawns needs more than a minor piece's worth to win:
// its lead is scaled down. A side far ahead drives the bare king to the
// edge and brings its own king near.
int32_t endgameAdjusted(int32_t whiteScore, const BoardFacts& facts, const FullWeights& w) {
    if (whiteScore == 0) return 0;
    const int32_t strong = whiteScore > 0 ? WHITE : BLACK;
    const int32_t weak = otherSide[strong];
    const int32_t lead = facts.nonPawnMaterial[strong] - facts.nonPawnMaterial[weak];
    if (facts.pawns(strong) == 0 && lead <= w.material[BISHOP].mg) return whiteScore / 8;
    if (oppositeBishopsOnly(facts)) return whiteScore * w.oppositeBishops / 64;
    if (facts.pawns(weak) == 0 && facts.nonPawnMaterial[weak] == 0 && lead >= w.material[ROOK].mg) {
        const int32_t k = facts.king[weak];
        const int32_t drive = w.mateDriveEdge * (6 - fromEdge(fileOf(k)) - fromEdge(rankOf(k))) +
                              w.mateDriveKings * (7 - kingDistance(k, facts.king[strong]));
        return whiteScore + (strong == WHITE ? drive : -drive);
    }
    return whiteScore;
}

}  // namespace

FullEvalWeights prepareWeights(const FullWeights& w) { return prepared(w); }

EVALUATION_BODY int32_t fullEvaluate(const Position& pos, int32_t side, const FullEvalWeights& ready, PawnCache* cache) {
    const FullWeights& w = ready.weights;
    BoardFacts facts;
    gatherFacts(pos, ready, facts);
    const TaperedScore whiteActivity = pieceActivity(WHITE, facts, w);
    const TaperedScore blackActivity = pieceActivity(BLACK, facts, w);
    const TaperedScore white = sideTotal(WHITE, facts, w, whiteActivity);
    const TaperedScore black = sideTotal(BLACK, facts, w, blackActivity);
    const TaperedScore pawns = pawnStructure(pos, facts, ready, cache);
    const int32_t mg = white.mg - black.mg + pawns.mg;
    const int32_t eg = white.eg - black.eg + pawns.eg;
    const int32_t tapered = (mg * facts.phase + eg * (FULL_PHASE - facts.phase)) / FULL_PHASE;
    const int32_t whiteScore = endgameAdjusted(tapered, facts, w);
    return (side == WHITE ? whiteScore : -whiteScore) + w.tempo;
}

int32_t fullEvaluate(const Position& pos, int32_t side, PawnCache* cache) {
    return fullEvaluate(pos, side, DEFAULT_WEIGHTS, cache);
}

int32_t fullGamePhase(const Position& pos) {
    BoardFacts facts;
    gatherFacts(pos, DEFAULT_WEIGHTS, facts);
    return facts.phase;
}

bool hasPieces(const Position& pos, int32_t side) {
    for (int32_t slot = 1; slot < 16; ++slot) {
        const int32_t sq = pos.pieceList[side][slot];
        if (sq >= 0 && pos.board[sq].kind != PAWN) return true;
    }
    return false;
}
