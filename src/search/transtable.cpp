// The transposition table: direct-mapped slots holding the outcome of the
// last move searched into each position, shared by every searching thread
// without a lock, and its size.
#include <algorithm>
#include <atomic>
#include <new>

#include "search/search.h"

thread_local constinit int32_t hitCount;
thread_local constinit int32_t addCount;

namespace {

constexpr int16_t EMPTY_DEPTH = -100;  // below every depth a probe asks for
constexpr int8_t EMPTY_BOUND = 99;
constexpr int64_t BYTES_PER_MB = 1000000;

// The table the program starts with: exactly the default size, so that the
// default costs no allocation and indexes by transKey alone.
TransSlot defaultTable[TRANS_TABLE_SIZE];
// A table of any other size, or null.
TransSlot* allocatedTable = nullptr;
// The size asked for: the entries fill it to within one slot.
int64_t tableMegabytes = TRANS_DEFAULT_MB;

// Slots filled since the table was last emptied. Every new game empties the
// table, and a short game fills a few thousand of its two million slots, so
// emptying those alone saves writing 24 MB. A long search fills more than
// the log holds; from then on only the count grows, to LOG_SIZE + 1, and the
// next clear empties every slot. Only the main thread's searches log: one on
// several threads sets the count past the log before it starts.
constexpr int32_t LOG_SIZE = 1 << 16;
int64_t filledSlots[LOG_SIZE];
// Starts past the log: what the table holds before its first clear is unknown.
int32_t filledCount = LOG_SIZE + 1;

// Counters of a long search wrap around instead of overflowing.
void countOne(int32_t& counter) { counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1); }

// Every word is read and written whole, without ordering: a torn entry is
// told by its check word.
uint32_t load(const uint32_t& word) {
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(word)).load(std::memory_order_relaxed);
}
void store(uint32_t& word, uint32_t value) { std::atomic_ref<uint32_t>(word).store(value, std::memory_order_relaxed); }

constexpr uint32_t packMeta(int32_t depth, int32_t side, int32_t bound) {
    return static_cast<uint32_t>(static_cast<uint16_t>(depth)) | static_cast<uint32_t>(static_cast<uint8_t>(side)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bound)) << 24;
}
constexpr int16_t metaDepth(uint32_t meta) { return static_cast<int16_t>(meta & 0xffffu); }
constexpr int8_t metaSide(uint32_t meta) { return static_cast<int8_t>(meta >> 16); }
constexpr int8_t metaBound(uint32_t meta) { return static_cast<int8_t>(meta >> 24); }

constexpr uint32_t EMPTY_META = packMeta(EMPTY_DEPTH, 0, EMPTY_BOUND);

void writeSlot(TransSlot& slot, uint32_t check, uint32_t score, uint32_t meta) {
    store(slot.score, score);
    store(slot.meta, meta);
    store(slot.check, check);
}

void empty(TransSlot& slot) { writeSlot(slot, EMPTY_META, 0, EMPTY_META); }

// The entry the probe hands out: a copy, since the slot may change under it.
thread_local constinit TransEntry probed{};

// Whether several threads share the table.
bool tableShared = false;

}  // namespace

bool transIndexDirect = true;
TransSlot* transTable = defaultTable;
int64_t transEntries = TRANS_TABLE_SIZE;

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

void clearTransTable() {
    if (filledCount <= LOG_SIZE) {
        for (int32_t i = 0; i < filledCount; ++i) empty(transTable[filledSlots[i]]);
    } else {
        for (int64_t i = 0; i < transEntries; ++i) empty(transTable[i]);
    }
    filledCount = 0;
}

void forgetFilledSlots() { filledCount = LOG_SIZE + 1; }

bool resizeTransTable(int64_t megabytes) {
    if (megabytes < TRANS_MIN_MB || megabytes > TRANS_MAX_MB) return false;
    const int64_t entries = megabytes * BYTES_PER_MB / static_cast<int64_t>(sizeof(TransSlot));
    if (entries == transEntries) return true;
    TransSlot* table = defaultTable;
    if (entries != TRANS_TABLE_SIZE) {
        table = new (std::nothrow) TransSlot[static_cast<size_t>(entries)];
        if (table == nullptr) return false;
    }
    delete[] allocatedTable;
    allocatedTable = table == defaultTable ? nullptr : table;
    transTable = table;
    transEntries = entries;
    transIndexDirect = entries == TRANS_TABLE_SIZE && !tableShared;
    tableMegabytes = megabytes;
    forgetFilledSlots();
    clearTransTable();
    return true;
}

int64_t transTableMegabytes() { return tableMegabytes; }

void shareTransTable(bool shared) {
    tableShared = shared;
    const bool direct = transEntries == TRANS_TABLE_SIZE && !shared;
    if (direct == transIndexDirect) return;
    transIndexDirect = direct;
    forgetFilledSlots();
    clearTransTable();
}

const TransEntry* probeTransTable(int32_t side, int32_t depth) {
    const TransSlot& slot = transTable[transSlotIndex(state.transKey, state.boardHash)];
    const uint32_t meta = load(slot.meta);
    if (metaDepth(meta) < depth) return nullptr;
    const uint32_t score = load(slot.score);
    const uint32_t key = load(slot.check) ^ score ^ meta;
    if (key != static_cast<uint32_t>(transSlotKey(state.transKey, state.boardHash)) || metaSide(meta) != side)
        return nullptr;
    countOne(hitCount);
    probed = {static_cast<int32_t>(key), static_cast<int32_t>(score), metaDepth(meta), metaSide(meta),
              metaBound(meta)};
    return &probed;
}

void storeTransTable(int32_t side, int32_t depth, int32_t moveScore, int32_t alpha, int32_t beta) {
    const int64_t index = transSlotIndex(state.transKey, state.boardHash);
    TransSlot& slot = transTable[index];
    if (filledCount <= LOG_SIZE && metaBound(load(slot.meta)) == EMPTY_BOUND) {
        if (filledCount < LOG_SIZE) filledSlots[filledCount] = index;
        ++filledCount;
    }
    // Bounds are kept one point looser than the score that proved them.
    int32_t bound = 0, score = moveScore;
    if (moveScore <= alpha) {
        bound = 1;
        score = moveScore + 1;
    } else if (moveScore >= beta) {
        bound = 2;
        score = moveScore - 1;
    }
    const uint32_t meta = packMeta(depth, side, bound);
    const uint32_t key = static_cast<uint32_t>(transSlotKey(state.transKey, state.boardHash));
    writeSlot(slot, key ^ static_cast<uint32_t>(score) ^ meta, static_cast<uint32_t>(score), meta);
    countOne(addCount);
}
