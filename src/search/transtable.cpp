// The transposition table: direct-mapped slots holding the outcome of the
// last move searched into each position, shared by every searching thread
// without a lock, and its size.
#include <algorithm>
#include <atomic>
#include <new>

#include "search/transtable.h"

namespace {

constexpr int16_t EMPTY_DEPTH = -100;  // below every depth a probe asks for
constexpr int8_t EMPTY_BOUND = 99;
constexpr int64_t BYTES_PER_MB = 1000000;

// Every word is read and written whole, without ordering: a torn entry is
// told by its check word.
uint32_t load(const uint32_t& word) {
    // The cast is there only to build the atomic_ref on a non-const word; nothing but a load
    // follows, so the slot stays unchanged.
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(word)).load(std::memory_order_relaxed);
}
void store(uint32_t& word, uint32_t value) { std::atomic_ref<uint32_t>(word).store(value, std::memory_order_relaxed); }

// Each field goes through its own unsigned width first, so a negative depth cannot spread its sign
// bits over side and bound: depth -100, side 0 and bound 99 pack to 0x6300FF9C.
constexpr uint32_t packMeta(int32_t depth, int32_t side, int32_t bound) {
    return static_cast<uint32_t>(static_cast<uint16_t>(depth)) | static_cast<uint32_t>(static_cast<uint8_t>(side)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bound)) << 24;
}
// The narrowing to int16_t brings the sign back: 0xFF9C reads as -100.
constexpr int16_t metaDepth(uint32_t meta) { return static_cast<int16_t>(meta & 0xffffu); }
constexpr int8_t metaSide(uint32_t meta) { return static_cast<int8_t>(meta >> 16); }
constexpr int8_t metaBound(uint32_t meta) { return static_cast<int8_t>(meta >> 24); }

constexpr uint32_t EMPTY_META = packMeta(EMPTY_DEPTH, 0, EMPTY_BOUND);

void writeSlot(TransSlot& slot, uint32_t check, uint32_t score, uint32_t meta) {
    store(slot.score, score);
    store(slot.meta, meta);
    store(slot.check, check);
}

// With key and score 0 the check word equals the meta word, so an empty slot decodes to key 0. The
// key alone therefore does not turn a probe away; the depth of -100 does.
void empty(TransSlot& slot) { writeSlot(slot, EMPTY_META, 0, EMPTY_META); }

}  // namespace

// Nothing is verified here: words from two different stores give a wrong key, which the caller has
// to compare.
TransEntry decodeTransSlot(const TransSlot& slot) {
    const uint32_t meta = load(slot.meta);
    const uint32_t score = load(slot.score);
    const uint32_t check = load(slot.check);
    return {static_cast<int32_t>(check ^ score ^ meta), static_cast<int32_t>(score), metaDepth(meta),
            metaSide(meta), metaBound(meta)};
}

TransSlot encodeTransSlot(const TransEntry& e) {
    const uint32_t meta = packMeta(e.depth, e.side, e.bound);
    const uint32_t score = static_cast<uint32_t>(e.score);
    return {static_cast<uint32_t>(e.key) ^ score ^ meta, score, meta};
}

TransTable::TransTable()
    : slots_(new TransSlot[TRANS_TABLE_SIZE]), defaultSlots_(slots_), filledSlots_(new int64_t[LOG_SIZE]) {}

// slots_ points to one of the two tables freed here, so it must not be freed itself.
TransTable::~TransTable() {
    delete[] allocated_;
    delete[] defaultSlots_;
    delete[] filledSlots_;
}

void TransTable::clear() {
    // The members in locals: each slot's stores could, as far as the
    // compiler knows, change them.
    TransSlot* const slots = slots_;
    const int64_t* const filled = filledSlots_;
    const int32_t count = filledCount_;
    // A count of exactly LOG_SIZE means the log is full but still complete; only a count above it
    // means that filled slots went unlogged.
    if (count <= LOG_SIZE) {
        for (int32_t i = 0; i < count; ++i) empty(slots[filled[i]]);
    } else {
        const int64_t entries = entries_;
        for (int64_t i = 0; i < entries; ++i) empty(slots[i]);
    }
    filledCount_ = 0;
}

bool TransTable::resize(int64_t megabytes) {
    if (megabytes < TRANS_MIN_MB || megabytes > TRANS_MAX_MB) return false;
    const int64_t entries = megabytes * BYTES_PER_MB / static_cast<int64_t>(sizeof(TransSlot));
    // The same entry count keeps the contents: this path does not empty the table.
    if (entries == entries_) return true;
    TransSlot* table = defaultSlots_;
    if (entries != TRANS_TABLE_SIZE) {
        table = new (std::nothrow) TransSlot[static_cast<size_t>(entries)];
        // No member has changed yet, so a failed allocation leaves the old table in use.
        if (table == nullptr) return false;
    }
    delete[] allocated_;
    allocated_ = table == defaultSlots_ ? nullptr : table;
    slots_ = table;
    entries_ = entries;
    direct_ = entries == TRANS_TABLE_SIZE && !shared_;
    megabytes_ = megabytes;
    // The log holds indices into the previous table, which may lie outside a smaller one, and the
    // slots taken up hold unknown words, so the clear must sweep them all.
    forgetFilledSlots();
    clear();
    return true;
}

void TransTable::share(bool shared) {
    shared_ = shared;
    const bool direct = entries_ == TRANS_TABLE_SIZE && !shared;
    // Sizes other than the default index alike with or without sharing, so their entries survive;
    // shared_ is still kept for a later resize.
    if (direct == direct_) return;
    // At the default size the key is boardHash alone and the slot implies transKey. An entry left
    // from the other indexing could thus match a position with a different transKey, hence the
    // clear.
    direct_ = direct;
    forgetFilledSlots();
    clear();
}

bool TransTable::probe(const PositionState& s, Side side, int32_t depth, TransEntry& entry) const {
    const TransSlot& slot = slots_[slotIndex(s.transKey, s.boardHash)];
    const uint32_t meta = load(slot.meta);
    // Testing the depth first rejects shallow and empty slots before the other words are read.
    if (metaDepth(meta) < depth) return false;
    const uint32_t score = load(slot.score);
    const uint32_t key = load(slot.check) ^ score ^ meta;
    if (key != static_cast<uint32_t>(slotKey(s.transKey, s.boardHash)) || metaSide(meta) != side) return false;
    entry = {static_cast<int32_t>(key), static_cast<int32_t>(score), metaDepth(meta), metaSide(meta), metaBound(meta)};
    return true;
}

void TransTable::store(const PositionState& s, Side side, int32_t depth, int32_t moveScore, int32_t alpha,
                       int32_t beta) {
    const int64_t index = slotIndex(s.transKey, s.boardHash);
    TransSlot& slot = slots_[index];
    // Only a slot going from empty to filled is logged, so overwriting does not log it twice. Once
    // the count is past the log, this test merely reads it.
    if (filledCount_ <= LOG_SIZE && metaBound(load(slot.meta)) == EMPTY_BOUND) {
        // At a count of LOG_SIZE the index is dropped but the count still rises, which makes the
        // next clear sweep the whole table.
        if (filledCount_ < LOG_SIZE) filledSlots_[filledCount_] = index;
        ++filledCount_;
    }
    // Bounds are kept one point looser than the score that proved them.
    int32_t bound = BOUND_EXACT, score = moveScore;
    // With alpha 20 and beta 30, a score of 15 is kept as an upper bound of 16, 34 as a lower
    // bound of 33, and 25 as exact.
    if (moveScore <= alpha) {
        bound = BOUND_UPPER;
        score = moveScore + 1;
    } else if (moveScore >= beta) {
        bound = BOUND_LOWER;
        score = moveScore - 1;
    }
    const uint32_t meta = packMeta(depth, side, bound);
    const uint32_t key = static_cast<uint32_t>(slotKey(s.transKey, s.boardHash));
    // The slot is replaced whatever it held, even a deeper entry.
    writeSlot(slot, key ^ static_cast<uint32_t>(score) ^ meta, static_cast<uint32_t>(score), meta);
}
