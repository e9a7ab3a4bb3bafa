// The transposition table: direct-mapped slots holding the outcome of the
// last move searched into each position, shared by every searching thread
// of one engine without a lock, and its size.
#pragma once

#include <cstdint>

#include "position/position.h"

// What a score is: exact, or a bound that a failed window proved. The table
// stores these codes, and the thinking lines report them.
enum Bound : int8_t { BOUND_EXACT = 0, BOUND_UPPER = 1, BOUND_LOWER = 2 };

// One entry as a probe reads it: the move's outcome, keyed by the position
// after the move.
struct TransEntry {
    int32_t key;    // the part of the keys the slot does not fix: boardHash at the default size
    int32_t score;  // for the side that moved, encoded by bound
    int16_t depth;  // remaining depth of the searching node; -100 when empty
    int8_t side;    // the side that moved
    int8_t bound;   // a Bound; 99 when empty
};
static_assert(sizeof(TransEntry) == 12, "TransEntry is 12 bytes");

// One entry as the table holds it: three words, each written and read on
// its own, so several threads may store into one slot at once without a
// lock. The check word is the key XOR-ed with the other two words: a slot
// whose words come from two different stores fails the test and is never
// taken for an entry.
struct TransSlot {
    uint32_t check;  // key ^ score ^ meta
    uint32_t score;
    uint32_t meta;   // depth in the low 16 bits, then side, then bound
};
static_assert(sizeof(TransSlot) == 12, "TransSlot is 12 bytes");

// The slot's words as an entry, and back.
TransEntry decodeTransSlot(const TransSlot& slot);
TransSlot encodeTransSlot(const TransEntry& entry);

// Entries of the default table: one for each transKey.
constexpr int32_t TRANS_TABLE_SIZE = KEY_MODULUS;
// Table sizes in megabytes of 10^6 bytes: the default holds exactly
// TRANS_TABLE_SIZE entries. The largest, a terabyte, is far beyond any
// machine the engine runs on and keeps every slot index and key in range.
constexpr int64_t TRANS_DEFAULT_MB = 24;
constexpr int64_t TRANS_MIN_MB = 1;
constexpr int64_t TRANS_MAX_MB = sizeof(void*) >= 8 ? INT64_C(1048576) : INT64_C(2047);

class TransTable {
public:
    // The default table, empty once cleared.
    TransTable();
    ~TransTable();
    TransTable(const TransTable&) = delete;
    TransTable& operator=(const TransTable&) = delete;

    // Makes a table of `megabytes` (TRANS_MIN_MB..TRANS_MAX_MB), empty.
    // Returns false and keeps the old table, contents and all, when the size
    // is out of range or the memory cannot be had. The default size goes
    // back to the table made with the object, which costs no allocation.
    bool resize(int64_t megabytes);
    // The size in use, in megabytes, and in entries.
    int64_t megabytes() const { return megabytes_; }
    int64_t entries() const { return entries_; }
    // Tells the table whether several threads share it (set with the thread
    // count); the table is emptied when that changes its index.
    void share(bool shared);
    // True when the slot is transKey itself: the default table on one
    // thread. Shared by several threads the default table is indexed by both
    // keys: by transKey alone it crowds positions of the threads' trees into
    // the same slots, and four threads reached a depth hardly sooner than one.
    bool direct() const { return direct_; }

    // Empties every slot.
    void clear();
    // A search on several threads fills slots that the log of filled slots
    // does not see: the next clear then empties every slot.
    void forgetFilledSlots() { filledCount_ = LOG_SIZE + 1; }

    // The slot of the position with these keys. The default table indexes
    // by transKey alone on one thread and, on several, by transKey shifted by
    // a spread of boardHash (its entry's key is boardHash either way); any
    // other size by both keys as one number below KEY_MODULUS^2, whose
    // quotient by the size is the entry's key.
    int64_t slotIndex(int32_t transKey, int32_t boardHash) const {
        if (direct_) return transKey;
        if (entries_ == TRANS_TABLE_SIZE) {
            const uint32_t spread = (static_cast<uint32_t>(boardHash) * 2654435761u) >> 8;
            return static_cast<int64_t>((static_cast<uint32_t>(transKey) + spread) % TRANS_TABLE_SIZE);
        }
        const uint64_t both = static_cast<uint64_t>(boardHash) * KEY_MODULUS + static_cast<uint64_t>(transKey);
        return static_cast<int64_t>(both % static_cast<uint64_t>(entries_));
    }
    // The key an entry of the position with these keys holds.
    int32_t slotKey(int32_t transKey, int32_t boardHash) const {
        if (entries_ == TRANS_TABLE_SIZE) return boardHash;
        const uint64_t both = static_cast<uint64_t>(boardHash) * KEY_MODULUS + static_cast<uint64_t>(transKey);
        return static_cast<int32_t>(both / static_cast<uint64_t>(entries_));
    }
    const TransSlot& slot(int64_t index) const { return slots_[index]; }
    TransSlot& slot(int64_t index) { return slots_[index]; }
    // Fetches the slot of the position with these keys into the cache.
    void prefetch(int32_t transKey, int32_t boardHash) const {
        __builtin_prefetch(&slots_[slotIndex(transKey, boardHash)]);
    }
    void prefetchDirect(int32_t transKey) const { __builtin_prefetch(&slots_[transKey]); }

    // Looks up the position `s` after a move by `side` at a node of `depth`;
    // on a hit copies the entry into `entry` and returns true.
    bool probe(const PositionState& s, Side side, int32_t depth, TransEntry& entry) const;
    // Records the searched move's score with its bound.
    void store(const PositionState& s, Side side, int32_t depth, int32_t moveScore, int32_t alpha, int32_t beta);

private:
    // Slots filled since the table was last emptied. Every new game empties
    // the table, and a short game fills a few thousand of its two million
    // slots, so emptying those alone saves writing 24 MB. A long search
    // fills more than the log holds; from then on only the count grows, to
    // LOG_SIZE + 1, and the next clear empties every slot. Only one thread's
    // searches log: one on several threads sets the count past the log
    // before it starts.
    static constexpr int32_t LOG_SIZE = 1 << 16;

    TransSlot* slots_;
    int64_t entries_ = TRANS_TABLE_SIZE;
    bool direct_ = true;
    bool shared_ = false;
    int64_t megabytes_ = TRANS_DEFAULT_MB;
    // The table of the default size, made with the object, and one of any
    // other size, or null.
    TransSlot* defaultSlots_;
    TransSlot* allocated_ = nullptr;
    int64_t* filledSlots_;
    // Starts past the log: what the table holds before its first clear is unknown.
    int32_t filledCount_ = LOG_SIZE + 1;
};
