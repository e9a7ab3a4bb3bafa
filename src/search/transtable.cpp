// The transposition table: one direct-mapped slot per transKey, holding the
// outcome of the last move searched into that position.
#include "search/search.h"

TransEntry transTable[TRANS_TABLE_SIZE];
thread_local constinit int32_t hitCount;
thread_local constinit int32_t addCount;

namespace {

constexpr int16_t EMPTY_DEPTH = -100;  // below every depth a probe asks for
constexpr int8_t EMPTY_BOUND = 99;

// Slots filled since the table was last emptied. Every new game empties the
// table, and a short game fills a few thousand of its two million slots, so
// emptying those alone saves writing 24 MB. A long search fills more than
// the log holds; from then on only the count grows, to LOG_SIZE + 1, and the
// next clear empties every slot.
constexpr int32_t LOG_SIZE = 1 << 16;
int32_t filledSlots[LOG_SIZE];
// Starts past the log: what the table holds before its first clear is unknown.
int32_t filledCount = LOG_SIZE + 1;

// Counters of a long search wrap around instead of overflowing.
void countOne(int32_t& counter) { counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1); }

void empty(TransEntry& e) {
    e.depth = EMPTY_DEPTH;
    e.bound = EMPTY_BOUND;
}

}  // namespace

void clearTransTable() {
    if (filledCount <= LOG_SIZE) {
        for (int32_t i = 0; i < filledCount; ++i) empty(transTable[filledSlots[i]]);
    } else {
        for (TransEntry& e : transTable) empty(e);
    }
    filledCount = 0;
}

const TransEntry* probeTransTable(int32_t side, int32_t depth) {
    const TransEntry& e = transTable[state.transKey];
    if (e.depth < depth || e.key != state.boardHash || e.side != side) return nullptr;
    countOne(hitCount);
    return &e;
}

void storeTransTable(int32_t side, int32_t depth, int32_t moveScore, int32_t alpha, int32_t beta) {
    TransEntry& e = transTable[state.transKey];
    if (e.bound == EMPTY_BOUND && filledCount <= LOG_SIZE) {
        if (filledCount < LOG_SIZE) filledSlots[filledCount] = state.transKey;
        ++filledCount;
    }
    e.key = state.boardHash;
    e.side = static_cast<int8_t>(side);
    e.depth = static_cast<int16_t>(depth);
    // Bounds are kept one point looser than the score that proved them.
    if (moveScore <= alpha) {
        e.bound = 1;
        e.score = moveScore + 1;
    } else if (moveScore >= beta) {
        e.bound = 2;
        e.score = moveScore - 1;
    } else {
        e.bound = 0;
        e.score = moveScore;
    }
    countOne(addCount);
}
