// The full search's tree: principal variation search with the table's move
// first, null-move pruning with verification, late-move reductions, reverse
// futility and futility pruning on a static score corrected by what earlier
// searches found, the check extension and the singular extension (a
// table's move that alone holds the score), and a capture search that skips
// losing and hopeless captures. Mates count their distance.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "eval/fulleval.h"
#include "movegen/movegen.h"
#include "position/geometry.h"
#include "search/fullsearch.h"
#include "search/fullworker.h"
#include "search/see.h"
#include "search/worker.h"

namespace {

// ---- Techniques a test build may leave out ----

// A build made with -DLARKSPUR_FULL_WITHOUT=MASK leaves out the techniques of
// MASK, so that a match can measure each against the build that has it.
#ifndef LARKSPUR_FULL_WITHOUT
#define LARKSPUR_FULL_WITHOUT 0
#endif
constexpr unsigned WITHOUT = LARKSPUR_FULL_WITHOUT;
constexpr bool NULL_MOVE = (WITHOUT & 1u) == 0;
constexpr bool REDUCTIONS = (WITHOUT & 2u) == 0;
constexpr bool REVERSE_FUTILITY = (WITHOUT & 4u) == 0;
constexpr bool FUTILITY = (WITHOUT & 8u) == 0;
constexpr bool LATE_MOVE_PRUNING = (WITHOUT & 16u) == 0;
constexpr bool EXCHANGE_PRUNING = (WITHOUT & 32u) == 0;
constexpr bool ITERATIVE_REDUCTION = (WITHOUT & 64u) == 0;
constexpr bool ORDERING_MEMORY = (WITHOUT & 128u) == 0;  // killers, counter moves, history
constexpr bool RAZORING = (WITHOUT & 256u) == 0;
constexpr bool TABLE_CORRECTED_EVAL = (WITHOUT & 512u) == 0;
// Late losing captures reduced too, and every late move more while the score is not improving.
constexpr bool LMR_REFINED = (WITHOUT & 1024u) == 0;
constexpr bool CORRECTION = (WITHOUT & 2048u) == 0;
constexpr bool SINGULAR = (WITHOUT & 4096u) == 0;

// ---- Settings of the pruning and reductions ----

constexpr int32_t REVERSE_FUTILITY_DEPTH = 7;
constexpr int32_t REVERSE_FUTILITY_MARGIN = 75;
constexpr int32_t FUTILITY_DEPTH = 6;
constexpr int32_t FUTILITY_BASE = 100;
constexpr int32_t FUTILITY_PER_DEPTH = 90;
constexpr int32_t LATE_MOVE_DEPTH = 5;
constexpr int32_t RAZOR_DEPTH = 2;
constexpr int32_t RAZOR_MARGIN = 250;
constexpr int32_t NULL_MOVE_DEPTH = 3;
// From this depth a null move's cut-off is checked by a search without null moves.
constexpr int32_t NULL_VERIFY_DEPTH = 10;
constexpr int32_t SEE_PRUNE_DEPTH = 6;
constexpr int32_t SINGULAR_DEPTH = 8;
constexpr int32_t DELTA_MARGIN = 200;
constexpr int32_t HISTORY_LIMIT = 16384;
constexpr int32_t CORRECTION_GRAIN = 256;
constexpr int32_t CORRECTION_LIMIT = 96 * CORRECTION_GRAIN;
constexpr int32_t CORRECTION_MAX_WEIGHT = 16;
constexpr int32_t CORRECTION_WEIGHT_SCALE = 256;
// The static score of a node in check, which has none: stored so, and
// never read back as a score.
constexpr int32_t NO_EVAL = -FULL_INFINITY;

constexpr int32_t TT_MOVE_ORDER = 1 << 30;
constexpr int32_t GOOD_CAPTURE_ORDER = 1 << 29;
constexpr int32_t KILLER_ORDER = 1 << 28;
constexpr int32_t COUNTER_ORDER = 1 << 27;
constexpr int32_t BAD_CAPTURE_ORDER = -(1 << 20);
// What FullMoves::exchange holds of a move whose exchange is not yet known:
// one ordered as a good capture until the exchange is found, and any other.
constexpr int32_t EXCHANGE_PENDING = -FULL_INFINITY - 1;
constexpr int32_t EXCHANGE_UNKNOWN = -FULL_INFINITY - 2;
// The picking sorts the moves left after this many picks, when at least
// this many are left and no exchange is still to be found.
constexpr int32_t SORT_AFTER_PICKS = 2;
constexpr int32_t SORT_AT_LEAST = 8;

// Reductions of late quiet moves by depth and move number.
struct ReductionTable {
    int8_t r[64][64];
};
const ReductionTable reductions = [] {
    ReductionTable t{};
    for (int32_t d = 1; d < 64; ++d)
        for (int32_t m = 1; m < 64; ++m) t.r[d][m] = static_cast<int8_t>(0.75 + std::log(d) * std::log(m) / 2.25);
    return t;
}();

inline int32_t reductionFor(int32_t depth, int32_t moveNumber) {
    return reductions.r[std::min(depth, 63)][std::min(moveNumber, 63)];
}

// ---- Keys and scores ----

// The node's key, drawn afresh from the board: a 64-bit word for each man on
// each square, each set of castling rights, each en-passant square and the
// side to move, XOR-ed together. The position's own keys are two sums of
// 15-bit draws below 2,000,000; between the millions of nodes a table holds
// they agree for different positions once in every few thousand searches,
// and a node in check then lent its entry to one that was not.
struct NodeKeys {
    uint64_t man[16][128];
    uint64_t rights[16];
    uint64_t enPassant[129];
    uint64_t black;
};
constexpr uint64_t mixKey(uint64_t& state) {
    uint64_t z = state += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
constexpr NodeKeys drawNodeKeys() {
    NodeKeys keys{};
    uint64_t state = 0x4C61726B73707572ull;
    for (auto& code : keys.man)
        for (uint64_t& k : code) k = mixKey(state);
    for (uint64_t& k : keys.rights) k = mixKey(state);
    for (uint64_t& k : keys.enPassant) k = mixKey(state);
    keys.black = mixKey(state);
    return keys;
}
constexpr NodeKeys nodeKeys = drawNodeKeys();

inline uint64_t rightsKey(const PositionState& state) {
    return nodeKeys.rights[(state.castleKingside[WHITE] | state.castleQueenside[WHITE] << 1 |
                            state.castleKingside[BLACK] << 2 | state.castleQueenside[BLACK] << 3) & 15];
}

uint64_t nodeKey(const Position& pos, int32_t side) {
    const PositionState& state = pos.state;
    uint64_t k = side == BLACK ? nodeKeys.black : 0;
    for (int32_t s = WHITE; s <= BLACK; ++s) {
        for (int32_t slot = 0; slot < 16; ++slot) {
            const int32_t sq = pos.pieceList[s][slot];
            if (sq >= 0) k ^= nodeKeys.man[pieceCode(pos.board[sq])][sq];
        }
    }
    return k ^ rightsKey(state) ^ nodeKeys.enPassant[state.epSquare + 1];
}

// The castling rights after `move` by `side`, as makeMove leaves them, in
// rightsKey's index: a king move ends both of its side's, a rook leaving its
// own corner that corner's, and a capture on a corner that corner owner's.
inline int32_t rightsAfter(const PositionState& before, int32_t side, const Move& move) {
    int32_t rights = before.castleKingside[WHITE] | before.castleQueenside[WHITE] << 1 |
                     before.castleKingside[BLACK] << 2 | before.castleQueenside[BLACK] << 3;
    const int32_t shift = side == WHITE ? 0 : 2;
    if (move.piece == KING) {
        rights &= ~(3 << shift);
    } else if (move.piece == ROOK) {
        const int32_t homeRank = side == WHITE ? 0 : 112;
        if (move.from == homeRank) rights &= ~(2 << shift);
        else if (move.from == homeRank + 7) rights &= ~(1 << shift);
    }
    if (move.captured > 0) {
        switch (move.to) {
        case 0: rights &= ~2; break;
        case 7: rights &= ~1; break;
        case 112: rights &= ~8; break;
        case 119: rights &= ~4; break;
        default: break;
        }
    }
    return rights & 15;
}

// The key after `move` by `side`, from the key and the state before it:
// what nodeKey would compute afresh once the move is made, at the cost of a
// few words, and known before it is made, so that the table's bucket can be
// fetched while the move is made. Castling moves the rook too, en passant
// takes the pawn beside `to`.
uint64_t keyAfter(uint64_t key, const PositionState& before, int32_t side, const Move& move) {
    const int32_t opp = otherSide[side];
    const int32_t arriving = move.special > 0 ? move.special : move.piece;
    uint64_t k = key ^ nodeKeys.black ^ nodeKeys.man[pieceCode({move.piece, 0, side})][move.from] ^
                 nodeKeys.man[pieceCode({arriving, 0, side})][move.to];
    if (move.captured > 0) {
        const int32_t where = move.special == -1 ? before.epSquare : move.to;
        k ^= nodeKeys.man[pieceCode({move.captured, 0, opp})][where];
    }
    if (move.piece == KING && (move.to - move.from == 2 || move.from - move.to == 2)) {
        const bool kingside = move.to > move.from;
        const int32_t rookFrom = kingside ? move.to + 1 : move.to - 2, rookTo = kingside ? move.from + 1 : move.from - 1;
        const uint64_t* rook = nodeKeys.man[pieceCode({ROOK, 0, side})];
        k ^= rook[rookFrom] ^ rook[rookTo];
    }
    // A pawn's double step, and no other move, leaves an en-passant square.
    const int32_t epAfter = move.piece == PAWN && (move.to ^ move.from) == 32 ? move.to : -1;
    return k ^ rightsKey(before) ^ nodeKeys.rights[rightsAfter(before, side, move)] ^
           nodeKeys.enPassant[before.epSquare + 1] ^ nodeKeys.enPassant[epAfter + 1];
}

// A mate is stored as its distance from the node, and read back from the
// distance of the node that finds it.
inline int32_t scoreToTable(int32_t score, int32_t ply) {
    return score >= FULL_MATE_BOUND ? score + ply : score <= -FULL_MATE_BOUND ? score - ply : score;
}
inline int32_t scoreFromTable(int32_t score, int32_t ply) {
    return score >= FULL_MATE_BOUND ? score - ply : score <= -FULL_MATE_BOUND ? score + ply : score;
}

// Whether a stored score with its bound settles a node searched in alpha..beta.
inline bool boundHolds(FullBound bound, int32_t score, int32_t alpha, int32_t beta) {
    return bound == FullBound::EXACT || (bound == FullBound::LOWER && score >= beta) ||
           (bound == FullBound::UPPER && score <= alpha);
}

inline bool isQuiet(const Move& m) { return m.captured == 0 && m.special <= 0; }

// The static score as the pruning weighs it: the table's score instead,
// where its bound says the true score lies beyond the static one on that side.
inline int32_t correctedEval(int32_t staticEval, const FullEntry& entry, int32_t ttScore) {
    if (!TABLE_CORRECTED_EVAL || entry.bound == FullBound::NONE || std::abs(ttScore) >= FULL_MATE_BOUND) return staticEval;
    const bool beyond = entry.bound == FullBound::EXACT || (entry.bound == FullBound::LOWER ? ttScore > staticEval
                                                                                             : ttScore < staticEval);
    return beyond ? ttScore : staticEval;
}

inline void addHistory(int32_t& cell, int32_t bonus) {
    cell += bonus - cell * std::abs(bonus) / HISTORY_LIMIT;
}

inline int32_t historyBonus(int32_t depth) { return std::min(depth * depth * 16, 1600); }

// The index of the first of the highest of keys[from..last], from <= last:
// the move a selection by strict comparison picks. Four keys at a time, the
// last four overlapping the ones before when the count is no multiple of four.
inline int32_t firstHighest(const int32_t* keys, int32_t from, int32_t last) {
    const int32_t* p = keys + from;
    const int32_t n = last - from + 1;
#if defined(__SSE2__)
    if (n >= 4) {
        const auto load = [p](int32_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)); };
        const auto higher = [](__m128i a, __m128i b) {
            const __m128i greater = _mm_cmpgt_epi32(a, b);
            return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
        };
        __m128i high = load(0);
        for (int32_t k = 4; k < n; k += 4) high = higher(load(std::min(k, n - 4)), high);
        // The highest into every word: the halves swapped, then the words of each half.
        high = higher(_mm_shuffle_epi32(high, 0x4e), high);
        high = higher(_mm_shuffle_epi32(high, 0xb1), high);
        // The four keys an overlapping block shares with the one before
        // were no match there, so its first match is a new one.
        for (int32_t k = 0;; k += 4) {
            const int32_t at = std::min(k, n - 4);
            const int32_t hits = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(load(at), high)));
            if (hits != 0) return from + at + std::countr_zero(static_cast<uint32_t>(hits));
        }
    }
#endif
    int32_t best = 0;
    for (int32_t j = 1; j < n; ++j)
        if (p[j] > p[best]) best = j;
    return from + best;
}

// Plays a move that passes: the side changes, the board does not. No
// repetition reaches back over it.
inline void makeNullMove(Position& pos) {
    pos.state.epSquare = -1;
    ++pos.state.ply;
    pos.state.lastIrreversiblePly = pos.state.ply;
    pos.plyHistory[pos.state.ply] = pos.state;
}

// Past the fifty-move point the game is drawn, unless the move that reached
// it mated.
inline bool fiftyMovesDrawn(Position& pos, int32_t side, bool inCheck) {
    if (pos.state.ply - pos.state.lastIrreversiblePly < 100) return false;
    if (!inCheck) return true;
    MoveList evasions;
    generateMoves(pos, side, evasions, KingSafety{pos.pieceList[side][0], 1});
    return evasions.last >= 0;
}

}  // namespace

// The moves from `from` on by order, highest first; each is named by the
// place it holds now, and at[] follows it from place to place.
void FullMoves::sortFrom(int32_t from) {
    uint64_t keys[MOVE_LIST_CAPACITY];
    const int32_t count = list.last - from + 1;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t place = from + k;
        name[place] = at[place] = static_cast<uint8_t>(place);
        // The order with its sign bit turned and every bit flipped: higher
        // orders give lower keys.
        const uint32_t descending = static_cast<uint32_t>(order[place]) ^ 0x7fffffffu;
        keys[k] = static_cast<uint64_t>(descending) << 32 | static_cast<uint32_t>(place);
    }
    std::sort(keys, keys + count);
    for (int32_t k = 0; k < count; ++k) sorted[k] = static_cast<uint8_t>(keys[k]);
    sortedCount = count;
    sortedNext = groupEnd = 0;
}

// What the scan would pick at place i. The scan takes the first, by place,
// of the highest order left; the moves of one order are taken one after
// another, the one in front being swapped out to the place of each, and no
// move of the same order stands in front (it would be the first). So each
// run of equal orders, put by place as the runs before left them, comes out
// in that sequence.
void FullMoves::pickSorted(int32_t i) {
    if (sortedNext == groupEnd) {
        const int32_t o = order[at[sorted[sortedNext]]];
        int32_t end = sortedNext + 1;
        while (end < sortedCount && order[at[sorted[end]]] == o) ++end;
        for (int32_t k = sortedNext + 1; k < end; ++k) {
            const uint8_t who = sorted[k];
            int32_t j = k;
            for (; j > sortedNext && at[sorted[j - 1]] > at[who]; --j) sorted[j] = sorted[j - 1];
            sorted[j] = who;
        }
        groupEnd = end;
    }
    const uint8_t who = sorted[sortedNext++];
    const int32_t place = at[who];
    if (place == i) return;
    swap(i, place);
    at[name[place]] = static_cast<uint8_t>(place);
    at[who] = static_cast<uint8_t>(i);
}

uint64_t fullNodeKey(const Position& pos, Side side) { return nodeKey(pos, side); }

void FullWorker::clear() {
    std::memset(history_, 0, sizeof history_);
    std::memset(followUp_, 0, sizeof followUp_);
    std::memset(counter_, 0, sizeof counter_);
    std::memset(correction_, 0, sizeof correction_);
}

// ---- The static score's correction ----

int16_t& FullWorker::correctionCell(int32_t side) {
    return correction_[side][pawnsHash(pos_->men[WHITE][PAWN], pos_->men[BLACK][PAWN]) >> 50];
}

int32_t FullWorker::correctedStatic(int32_t side, int32_t raw) {
    if (!CORRECTION) return raw;
    return std::clamp(raw + correctionCell(side) / CORRECTION_GRAIN, -FULL_MATE_BOUND + 1, FULL_MATE_BOUND - 1);
}

// A node's score moves the mean toward what it found, the more the deeper
// it searched; only where its bound says the score lies on that side of
// the static score.
void FullWorker::learnCorrection(int32_t side, int32_t staticEval, int32_t best, int32_t depth, FullBound bound) {
    if (!CORRECTION || std::abs(best) >= FULL_MATE_BOUND) return;
    if ((bound == FullBound::LOWER && best <= staticEval) || (bound == FullBound::UPPER && best >= staticEval)) return;
    int16_t& cell = correctionCell(side);
    const int32_t weight = std::min(depth + 1, CORRECTION_MAX_WEIGHT);
    const int32_t target = std::clamp((best - staticEval) * CORRECTION_GRAIN, -CORRECTION_LIMIT, CORRECTION_LIMIT);
    cell = static_cast<int16_t>((cell * (CORRECTION_WEIGHT_SCALE - weight) + target * weight) / CORRECTION_WEIGHT_SCALE);
}

int64_t FullWorker::memorySum() const {
    int64_t sum = 0;
    for (const auto& side : history_)
        for (const int32_t cell : side) sum += std::abs(cell);
    for (const auto& code : counter_)
        for (const PackedMove m : code) sum += m != NO_PACKED_MOVE ? 1 : 0;
    for (const auto& code : followUp_)
        for (const FollowUp& table : code)
            for (const auto& row : table)
                for (const int16_t cell : row) sum += std::abs(cell);
    for (const auto& side : correction_)
        for (const int16_t cell : side) sum += std::abs(cell);
    return sum;
}

void FullWorker::poll() {
    pollCountdown_ = pollEvery_;
    w_->poll();
}

// The worker's counts of hits and entries written, as the protocols'
// statistics show them; each wraps around instead of overflowing.
bool FullWorker::probe(uint64_t key, FullEntry& entry) {
    if (!table_->probe(key, entry)) return false;
    w_->hitCount = static_cast<int32_t>(static_cast<uint32_t>(w_->hitCount) + 1);
    return true;
}

void FullWorker::store(uint64_t key, PackedMove move, int32_t score, int32_t eval, int32_t depth, FullBound bound,
                       bool pv) {
    table_->store(key, move, score, eval, depth, bound, pv);
    w_->addCount = static_cast<int32_t>(static_cast<uint32_t>(w_->addCount) + 1);
}

inline void FullWorker::countNode() {
    w_->nodeCount = static_cast<int32_t>(static_cast<uint32_t>(w_->nodeCount) + 1);
    ++w_->searchNodes;
}

void FullWorker::updateLine(int32_t ply, const Move& move) {
    pv_[ply][ply] = move;
    const int32_t childLength = pvLength_[ply + 1];
    for (int32_t i = ply + 1; i < childLength; ++i) pv_[ply][i] = pv_[ply + 1][i];
    pvLength_[ply] = std::max(childLength, ply + 1);
}

void FullWorker::scoreMoves(int32_t side, FullMoves& moves, PackedMove ttMove, int32_t ply) {
    const FullPly& here = stack_[ply];
    const PackedMove counter = ply > 0 ? counter_[stack_[ply - 1].movedCode][stack_[ply - 1].movedTo] : NO_PACKED_MOVE;
    MoveList& list = moves.list;
    moves.pending = 0;
    moves.sortedCount = 0;
    moves.tableMove = -1;
    for (int32_t i = 0; i <= list.last; ++i) {
        Move& m = list.moves[i];
        const PackedMove packed = packMove(m);
        moves.exchange[i] = EXCHANGE_UNKNOWN;
        if (packed == ttMove) {
            m.score = TT_MOVE_ORDER;
            moves.tableMove = i;
        } else if (!isQuiet(m)) {
            // A capture of a man worth less than the taker is good only when
            // the exchange says so; that is found when the capture comes up
            // for picking, and most never do.
            const int32_t gain = exchangeValue[m.captured] + (m.special >= KNIGHT ? exchangeValue[m.special] : 0);
            const int32_t order = gain * 8 - m.piece;
            const bool underpromotion = m.special >= KNIGHT && m.special != QUEEN;
            if (!underpromotion && m.special != QUEEN && exchangeValue[m.captured] < exchangeValue[m.piece]) {
                moves.exchange[i] = EXCHANGE_PENDING;
                ++moves.pending;
            }
            m.score = (underpromotion ? BAD_CAPTURE_ORDER : GOOD_CAPTURE_ORDER) + order;
        } else if (packed == here.killers[0]) {
            m.score = KILLER_ORDER;
        } else if (packed == here.killers[1]) {
            m.score = KILLER_ORDER - 1;
        } else if (packed == counter) {
            m.score = COUNTER_ORDER;
        } else {
            m.score = quietHistory(side, m, ply);
        }
        moves.order[i] = m.score;
    }
}

// The exchange of moves[i], found once.
int32_t FullWorker::exchangeAt(int32_t side, FullMoves& moves, int32_t i) {
    if (moves.exchange[i] <= EXCHANGE_PENDING) {
        moves.pending -= moves.exchange[i] == EXCHANGE_PENDING ? 1 : 0;
        moves.exchange[i] = staticExchange(*pos_, side, moves.list.moves[i]);
    }
    return moves.exchange[i];
}

// Swaps the best-ordered of moves[i..last] into place i. A capture still
// ordered as good on trust is first tested by the exchange; one that loses
// drops among the bad captures, and the choice is made again. The order
// is the one the exchange known beforehand would give: the trusted score is
// never below the true one, so a capture picked at its true score is the
// first of the best.
void FullWorker::pickNext(int32_t side, FullMoves& moves, int32_t i) {
    if (moves.sortedCount > 0) {
        moves.pickSorted(i);
        return;
    }
    // The table's move is the one of the highest order: no scan finds another.
    if (i == 0 && moves.tableMove >= 0) {
        moves.swap(0, moves.tableMove);
        return;
    }
    MoveList& list = moves.list;
    int32_t best;
    for (;;) {
        best = firstHighest(moves.order, i, list.last);
        if (moves.exchange[best] != EXCHANGE_PENDING) break;
        if (exchangeAt(side, moves, best) >= 0) break;
        moves.order[best] = list.moves[best].score += BAD_CAPTURE_ORDER - GOOD_CAPTURE_ORDER;
    }
    moves.swap(i, best);
    // A node that has come this far with many moves left mostly goes through
    // them all: the rest are sorted once instead of scanned for each pick.
    if (i >= SORT_AFTER_PICKS && moves.pending == 0 && list.last - i >= SORT_AT_LEAST) moves.sortFrom(i + 1);
}

// Picks the move after the one about to be searched, and fetches its
// child's table bucket while that search runs: the next pick depends on
// nothing the search changes, and a bucket fetched just before its probe
// leaves the probe waiting on memory.
// Its child's key is kept for the move's own turn.
void FullWorker::pickAhead(int32_t side, FullMoves& moves, int32_t i, uint64_t key, PickedAhead& ahead) {
    pickNext(side, moves, i);
    ahead.key = keyAfter(key, pos_->state, side, moves.list.moves[i]);
    table_->prefetch(ahead.key);
    ahead.picked = true;
}

// Brings the move of place i to the front of the rest, unless it was
// picked ahead.
inline void FullWorker::pickAt(int32_t side, FullMoves& moves, int32_t i, PickedAhead& ahead) {
    ahead.keyKnown = ahead.picked;
    if (!ahead.picked) pickNext(side, moves, i);
    ahead.picked = false;
}

// Sets the key of the child of moves[i] (of the node at `ply`, key `key`)
// and picks the move after it ahead; before the move is made.
inline void FullWorker::enterChild(int32_t side, FullMoves& moves, int32_t i, int32_t ply, uint64_t key,
                            PickedAhead& ahead) {
    if (ahead.keyKnown) {
        stack_[ply + 1].key = ahead.key;
    } else {
        stack_[ply + 1].key = keyAfter(key, pos_->state, side, moves.list.moves[i]);
        table_->prefetch(stack_[ply + 1].key);
    }
    if (i < moves.list.last) pickAhead(side, moves, i + 1, key, ahead);
}

void FullWorker::rewardQuiet(int32_t side, const Move& best, const PackedMove* quiets, int32_t quietCount,
                             int32_t depth, int32_t ply) {
    FullPly& here = stack_[ply];
    const PackedMove packed = packMove(best);
    if (here.killers[0] != packed) {
        here.killers[1] = here.killers[0];
        here.killers[0] = packed;
    }
    if (ply > 0) counter_[stack_[ply - 1].movedCode][stack_[ply - 1].movedTo] = packed;
    const int32_t bonus = historyBonus(depth);
    addHistory(historyCell(side, best), bonus);
    rewardFollowUp(ply, pieceCode({best.piece, 0, side}), best.to, bonus);
    // The quiet moves tried before it failed here: they lose what it gains.
    for (int32_t i = 0; i < quietCount; ++i) {
        const int32_t from = static_cast<int32_t>(quiets[i] & 127), to = static_cast<int32_t>(quiets[i] >> 7 & 127);
        addHistory(history_[side][historyIndex(from, to)], -bonus);
        rewardFollowUp(ply, pieceCode(pos_->board[from]), to, -bonus);
    }
}

// Moves the follow-up history of a man (by its code) going to `to` at `ply`
// after the moves one and two plies before; the table of no man stays 0.
void FullWorker::rewardFollowUp(int32_t ply, int32_t code, int32_t to, int32_t bonus) {
    const int32_t at = square64(to);
    for (int32_t back = 1; back <= 2; ++back) {
        if (!followsMove(ply, back)) continue;
        int16_t& cell = followUp(ply, back)[code][at];
        cell = static_cast<int16_t>(cell + bonus - cell * std::abs(bonus) / HISTORY_LIMIT);
    }
}

bool FullWorker::nullMoveCutoff(int32_t side, int32_t depth, int32_t beta, int32_t ply, int32_t staticEval,
                                bool cutNode, int32_t* score) {
    const int32_t reduction = 3 + depth / 4 + std::min((staticEval - beta) / 200, 3);
    const PositionState saved = pos_->state;
    stack_[ply].movedCode = 0;
    stack_[ply].movedTo = 0;
    makeNullMove(*pos_);
    stack_[ply + 1].key = stack_[ply].key ^ nodeKeys.black ^ nodeKeys.enPassant[saved.epSquare + 1] ^ nodeKeys.enPassant[0];
    int32_t s = -search(otherSide[side], depth - 1 - reduction, -beta, -beta + 1, ply + 1, false, !cutNode);
    pos_->state = saved;
    if (w_->aborted || s < beta) return false;
    if (s >= FULL_MATE_BOUND) s = beta;
    // Deep enough for zugzwang to matter, the same side searches on without
    // null moves for a few plies: only a cut-off found that way stands.
    if (depth >= NULL_VERIFY_DEPTH && nullMinPly_ == 0) {
        nullMinPly_ = ply + 3 * (depth - reduction) / 4;
        const int32_t v = search(side, depth - reduction, beta - 1, beta, ply, false, false);
        nullMinPly_ = 0;
        if (w_->aborted || v < beta) return false;
    }
    *score = s;
    return true;
}

// Whether the table's move is singular: all the others, searched to half
// the depth, fail below the table's score less a margin. Where even
// without it the node would fail high, *score is the cut-off the node
// returns (several moves reach beta: the node cuts without the full search).
bool FullWorker::singularTest(int32_t side, int32_t depth, int32_t beta, int32_t ply, bool inCheck, bool cutNode,
                              PackedMove ttMove, int32_t ttScore, int32_t* score) {
    const int32_t singularBeta = std::max(ttScore - 2 * depth, -FULL_MATE_BOUND + 1);
    stack_[ply].excluded = ttMove;
    const int32_t s = search(side, (depth - 1) / 2, singularBeta - 1, singularBeta, ply, inCheck, cutNode);
    stack_[ply].excluded = NO_PACKED_MOVE;
    // The line that search left at this ply is not the node's.
    pvLength_[ply] = ply;
    if (w_->aborted || s < singularBeta) return !w_->aborted;
    if (singularBeta >= beta) *score = singularBeta;
    return false;
}

bool FullWorker::prunedWhole(int32_t side, int32_t depth, int32_t beta, int32_t ply, int32_t staticEval,
                             bool improving, bool cutNode, int32_t* score) {
    // Razoring: so far below alpha at the horizon that only a capture could
    // help, the capture search decides.
    const int32_t alpha = beta - 1;
    if (RAZORING && depth <= RAZOR_DEPTH && staticEval + RAZOR_MARGIN * depth <= alpha) {
        const int32_t s = quiesce(side, alpha, beta, ply, false);
        if (w_->aborted || s <= alpha) {
            *score = s;
            return true;
        }
    }
    // Reverse futility: far enough above beta near the horizon, no move
    // will bring the score below it.
    if (REVERSE_FUTILITY && depth <= REVERSE_FUTILITY_DEPTH && std::abs(beta) < FULL_MATE_BOUND &&
        staticEval - REVERSE_FUTILITY_MARGIN * (depth - (improving ? 1 : 0)) >= beta) {
        *score = staticEval;
        return true;
    }
    return NULL_MOVE && depth >= NULL_MOVE_DEPTH && staticEval >= beta && ply >= nullMinPly_ &&
           stack_[ply - 1].movedCode != 0 && hasPieces(*pos_, side) &&
           nullMoveCutoff(side, depth, beta, ply, staticEval, cutNode, score);
}

// A late quiet move, or a late capture that loses by the exchange, is
// searched less deeply: more so away from the principal lines (the one
// searched now and those its nodes were once on), in a node
// expected to cut, and where the side's score is not improving.
int32_t FullWorker::lateMoveReduction(int32_t side, const Move& move, int32_t depth, int32_t ply, int32_t moveNumber,
                                      bool onPvLine, bool cutNode, bool givesCheck, bool improving) {
    const bool quiet = isQuiet(move);
    int32_t r = reductionFor(depth, moveNumber) + (onPvLine ? 0 : 1) + (cutNode ? 1 : 0) - (givesCheck ? 1 : 0);
    if (LMR_REFINED) r += improving ? 0 : 1;
    if (quiet) r -= (move.score >= COUNTER_ORDER ? 1 : 0) + quietHistory(side, move, ply) / 12288;
    return std::clamp(r, 0, depth - 2);
}

int32_t FullWorker::search(int32_t side, int32_t depth, int32_t alpha, int32_t beta, int32_t ply, bool inCheck,
                           bool cutNode) {
    if (--pollCountdown_ <= 0) poll();
    pvLength_[ply] = ply;
    if (w_->aborted) return 0;
    // The check extension.
    if (inCheck) ++depth;
    if (depth <= 0) return quiesce(side, alpha, beta, ply, inCheck);
    countNode();
    const bool pvNode = beta - alpha > 1;
    if (ply > 0) {
        // A repetition is told by both keys: by the first alone, different
        // placements meet about once in 60,000 comparisons, and a search makes millions.
        if (fiftyMovesDrawn(*pos_, side, inCheck) || repetitionCount(*pos_, true) >= 2) return 0;
        if (ply >= MAX_SEARCH_PLY - 2) return inCheck ? 0 : fullEvaluate(*pos_, side, &pawns_);
        // No line from here can beat a mate already found nearer the root.
        alpha = std::max(alpha, -MATE_SCORE + ply);
        beta = std::min(beta, MATE_SCORE - ply - 1);
        if (alpha >= beta) return alpha;
    }
    const uint64_t key = stack_[ply].key;
    assert(key == nodeKey(*pos_, side));
    // A search leaving a move out is none of the table's business: it
    // neither reads nor writes the node's entry.
    const PackedMove excluded = stack_[ply].excluded;
    FullEntry entry{};
    const bool hit = excluded == NO_PACKED_MOVE && probe(key, entry);
    const PackedMove ttMove = hit ? entry.move : NO_PACKED_MOVE;
    const int32_t ttScore = hit ? scoreFromTable(entry.score, ply) : 0;
    if (hit && !pvNode && entry.depth >= depth && boundHolds(entry.bound, ttScore, alpha, beta)) return ttScore;
    const bool onPvLine = pvNode || (hit && entry.pv);

    // The table keeps the evaluation's own score; the correction is the searcher's.
    const int32_t rawEval = inCheck                      ? NO_EVAL
                            : hit && entry.eval != NO_EVAL ? entry.eval
                                                           : fullEvaluate(*pos_, side, &pawns_);
    const int32_t staticEval = inCheck ? NO_EVAL : correctedStatic(side, rawEval);
    stack_[ply].staticEval = staticEval;
    stack_[ply + 2].killers[0] = stack_[ply + 2].killers[1] = NO_PACKED_MOVE;
    const bool improving = !inCheck && ply >= 2 && staticEval > stack_[ply - 2].staticEval;
    const int32_t eval = hit && !inCheck ? correctedEval(staticEval, entry, ttScore) : staticEval;

    if (!pvNode && !inCheck && ply > 0 && excluded == NO_PACKED_MOVE) {
        int32_t score = 0;
        if (prunedWhole(side, depth, beta, ply, eval, improving, cutNode, &score)) return score;
        if (w_->aborted) return 0;
    }
    // Without a move from the table a node worth searching deeply is first
    // searched a ply less: the next visit finds the move.
    if (ITERATIVE_REDUCTION && depth >= 4 && ttMove == NO_PACKED_MOVE && (pvNode || cutNode) &&
        excluded == NO_PACKED_MOVE)
        --depth;
    // A table's move that alone holds the score is searched a ply deeper.
    bool singular = false;
    if (SINGULAR && ply > 0 && ply < 2 * rootDepth_ && depth >= SINGULAR_DEPTH && ttMove != NO_PACKED_MOVE &&
        excluded == NO_PACKED_MOVE && entry.depth >= depth - 3 && entry.bound != FullBound::UPPER &&
        std::abs(ttScore) < FULL_MATE_BOUND) {
        int32_t score = -FULL_INFINITY;
        singular = singularTest(side, depth, beta, ply, inCheck, cutNode, ttMove, ttScore, &score);
        if (w_->aborted) return 0;
        if (score != -FULL_INFINITY) return score;
    }

    FullMoves moves;
    MoveList& list = moves.list;
    generateMoves(*pos_, side, list, KingSafety{pos_->pieceList[side][0], inCheck ? 1 : 0});
    if (list.last < 0) return inCheck ? -MATE_SCORE + ply : 0;
    scoreMoves(side, moves, ttMove, ply);

    const int32_t alphaAtStart = alpha;
    const int32_t opp = otherSide[side];
    int32_t best = -FULL_INFINITY;
    Move bestMove{};
    bool haveBest = false;
    PackedMove quiets[64];
    int32_t quietCount = 0;
    int32_t moveNumber = 0;
    PickedAhead ahead;
    for (int32_t i = 0; i <= list.last; ++i) {
        pickAt(side, moves, i, ahead);
        const Move& move = list.moves[i];
        if (excluded != NO_PACKED_MOVE && packMove(move) == excluded) continue;
        const bool quiet = isQuiet(move);
        const bool prunable = ply > 0 && !inCheck && best > -FULL_MATE_BOUND;
        // Losing captures near the horizon are left out.
        if (EXCHANGE_PRUNING && prunable && !quiet && depth <= SEE_PRUNE_DEPTH && move.score < 0 &&
            exchangeAt(side, moves, i) < -100 * depth)
            continue;
        // So are quiet moves that give no check: late ones away from the
        // principal line, and those that leave the score hopelessly below
        // alpha. The check is told from the board, and a pruned move is never made.
        const bool givesCheck = moveGivesCheck(*pos_, side, move);
        if (prunable && quiet && !givesCheck &&
            ((LATE_MOVE_PRUNING && !pvNode && depth <= LATE_MOVE_DEPTH &&
              quietCount >= (3 + depth * depth) / (improving ? 1 : 2)) ||
             (FUTILITY && depth <= FUTILITY_DEPTH && eval + FUTILITY_BASE + FUTILITY_PER_DEPTH * depth <= alpha)))
            continue;
        const PositionState saved = pos_->state;
        enterChild(side, moves, i, ply, key, ahead);
        makeMove(*pos_, side, move);
        assert(givesCheck == squareAttacked(*pos_, opp, pos_->pieceList[opp][0]));
        ++moveNumber;
        stack_[ply].movedCode = pieceCode(pos_->board[move.to]);
        stack_[ply].movedTo = move.to;
        const int32_t newDepth = depth - 1 + (singular && packMove(move) == ttMove ? 1 : 0);
        int32_t score;
        if (moveNumber == 1) {
            score = -search(opp, newDepth, -beta, -alpha, ply + 1, givesCheck, false);
        } else {
            const bool reducible = quiet || (LMR_REFINED && move.score < 0);
            const int32_t r = REDUCTIONS && depth >= 3 && reducible && moveNumber > 1 + (pvNode ? 1 : 0)
                                  ? lateMoveReduction(side, move, depth, ply, moveNumber, onPvLine, cutNode, givesCheck,
                                                      improving)
                                  : 0;
            score = -search(opp, newDepth - r, -alpha - 1, -alpha, ply + 1, givesCheck, true);
            if (score > alpha && r > 0) score = -search(opp, newDepth, -alpha - 1, -alpha, ply + 1, givesCheck, !cutNode);
            if (score > alpha && score < beta) score = -search(opp, newDepth, -beta, -alpha, ply + 1, givesCheck, false);
        }
        unmakeMove(*pos_, side, move);
        pos_->state = saved;
        if (w_->aborted) return 0;
        if (score > best) {
            best = score;
            if (score > alpha) {
                bestMove = move;
                haveBest = true;
                updateLine(ply, move);
                alpha = score;
                if (score >= beta) {
                    if (ORDERING_MEMORY && quiet) rewardQuiet(side, move, quiets, quietCount, depth, ply);
                    break;
                }
            }
        }
        if (quiet && quietCount < 64) quiets[quietCount++] = packMove(move);
    }
    // Every move was pruned: the node stands on its static score. Without
    // the move left out, nothing else holds.
    if (moveNumber == 0) return excluded != NO_PACKED_MOVE ? alpha : staticEval;
    if (excluded != NO_PACKED_MOVE) return best;
    const FullBound bound = best >= beta ? FullBound::LOWER : best > alphaAtStart ? FullBound::EXACT : FullBound::UPPER;
    if (!inCheck && (!haveBest || isQuiet(bestMove))) learnCorrection(side, staticEval, best, depth, bound);
    store(key, haveBest ? packMove(bestMove) : ttMove, scoreToTable(best, ply), rawEval, depth, bound, onPvLine);
    return best;
}

int32_t FullWorker::quiesce(int32_t side, int32_t alpha, int32_t beta, int32_t ply, bool inCheck) {
    if (--pollCountdown_ <= 0) poll();
    pvLength_[ply] = ply;
    if (w_->aborted) return 0;
    countNode();
    if (ply >= MAX_SEARCH_PLY - 2) return inCheck ? 0 : fullEvaluate(*pos_, side, &pawns_);
    // No line goes on past the fifty-move point.
    if (fiftyMovesDrawn(*pos_, side, inCheck)) return 0;
    const uint64_t key = stack_[ply].key;
    assert(key == nodeKey(*pos_, side));
    FullEntry entry{};
    const bool hit = probe(key, entry);
    const bool onPvLine = beta - alpha > 1 || (hit && entry.pv);
    if (hit && beta - alpha == 1 && boundHolds(entry.bound, scoreFromTable(entry.score, ply), alpha, beta))
        return scoreFromTable(entry.score, ply);
    FullMoves moves;
    MoveList& list = moves.list;
    int32_t best;
    int32_t standPat = -FULL_INFINITY;
    int32_t rawEval = NO_EVAL;
    if (inCheck) {
        generateMoves(*pos_, side, list, KingSafety{pos_->pieceList[side][0], 1});
        if (list.last < 0) return -MATE_SCORE + ply;
        scoreMoves(side, moves, hit ? entry.move : NO_PACKED_MOVE, ply);
        best = -FULL_INFINITY;
    } else {
        rawEval = hit && entry.eval != NO_EVAL ? entry.eval : fullEvaluate(*pos_, side, &pawns_);
        standPat = correctedStatic(side, rawEval);
        // The table's score stands instead where its bound says the truth
        // lies beyond the static score.
        if (hit) standPat = correctedEval(standPat, entry, scoreFromTable(entry.score, ply));
        if (standPat >= beta) return standPat;
        alpha = std::max(alpha, standPat);
        generateSortedCaptures(*pos_, side, list, KingSafety{pos_->pieceList[side][0], 0});
        scoreMoves(side, moves, hit ? entry.move : NO_PACKED_MOVE, ply);
        best = standPat;
    }
    const int32_t alphaAtStart = alpha;
    const int32_t opp = otherSide[side];
    Move bestMove{};
    bool haveBest = false;
    PickedAhead ahead;
    for (int32_t i = 0; i <= list.last; ++i) {
        pickAt(side, moves, i, ahead);
        const Move& move = list.moves[i];
        if (!inCheck) {
            // Losing captures, and captures that could not bring the score
            // near alpha even winning the man outright, are not searched.
            if (move.score < 0) break;
            if (move.special < KNIGHT && standPat + exchangeValue[move.captured] + DELTA_MARGIN <= alpha) {
                // The captures after this one take no more, and a promotion
                // gains at least a queen: unless this is the table's move,
                // out of order, or takes a queen, none of them can count.
                if (move.score != TT_MOVE_ORDER && exchangeValue[move.captured] < exchangeValue[QUEEN]) break;
                continue;
            }
        }
        const PositionState saved = pos_->state;
        enterChild(side, moves, i, ply, key, ahead);
        const bool givesCheck = moveGivesCheck(*pos_, side, move);
        makeMove(*pos_, side, move);
        assert(givesCheck == squareAttacked(*pos_, opp, pos_->pieceList[opp][0]));
        const int32_t score = -quiesce(opp, -beta, -alpha, ply + 1, givesCheck);
        unmakeMove(*pos_, side, move);
        pos_->state = saved;
        if (w_->aborted) return 0;
        if (score > best) {
            best = score;
            if (score > alpha) {
                alpha = score;
                bestMove = move;
                haveBest = true;
                updateLine(ply, move);
                if (score >= beta) break;
            }
        }
    }
    const FullBound bound = best >= beta ? FullBound::LOWER : best > alphaAtStart ? FullBound::EXACT : FullBound::UPPER;
    store(key, haveBest ? packMove(bestMove) : NO_PACKED_MOVE, scoreToTable(best, ply), rawEval, 0, bound, onPvLine);
    return best;
}

int32_t FullWorker::searchRoot(FullRootMove* moves, int32_t first, int32_t count, int32_t depth, int32_t alpha,
                               int32_t beta) {
    const int32_t side = rootSide_;
    const int32_t opp = otherSide[side];
    const bool inCheck = squareAttacked(*pos_, side, pos_->pieceList[side][0]);
    stack_[0].staticEval = inCheck ? -FULL_INFINITY : correctedStatic(side, fullEvaluate(*pos_, side, &pawns_));
    stack_[0].key = nodeKey(*pos_, side);
    rootDepth_ = depth;
    pvLength_[0] = 0;
    rootSearched_ = 0;
    int32_t best = -FULL_INFINITY;
    for (int32_t i = first; i < count; ++i) {
        const Move move = moves[i].move;
        d_->searched = rootSearched_;
        if (w_->role_ != nullptr) w_->role_->beforeRootMove(*w_, *d_);
        const PositionState saved = pos_->state;
        makeMove(*pos_, side, move);
        const bool givesCheck = squareAttacked(*pos_, opp, pos_->pieceList[opp][0]);
        stack_[0].movedCode = pieceCode(pos_->board[move.to]);
        stack_[0].movedTo = move.to;
        stack_[1].key = keyAfter(stack_[0].key, saved, side, move);
        int32_t score;
        if (i == first) {
            score = -search(opp, depth - 1, -beta, -alpha, 1, givesCheck, false);
        } else {
            score = -search(opp, depth - 1, -alpha - 1, -alpha, 1, givesCheck, true);
            if (score > alpha && score < beta) score = -search(opp, depth - 1, -beta, -alpha, 1, givesCheck, false);
        }
        unmakeMove(*pos_, side, move);
        pos_->state = saved;
        if (w_->aborted) break;
        ++rootSearched_;
        moves[i].score = -FULL_INFINITY;
        if (i == first || score > alpha) {
            // The new best goes first; the moves it passes keep their order.
            FullRootMove chosen = moves[i];
            chosen.score = score;
            for (int32_t j = i; j > first; --j) moves[j] = moves[j - 1];
            moves[first] = chosen;
            updateLine(0, move);
            best = score;
            if (score > alpha) alpha = score;
            if (score >= beta) break;
        }
        d_->searched = rootSearched_;
        if (w_->role_ != nullptr) w_->role_->afterRootMove(*w_, *d_);
        w_->poll();
        if (w_->aborted) break;
    }
    return best;
}
