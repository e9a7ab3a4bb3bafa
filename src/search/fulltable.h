// The full search's transposition table: buckets of two entries, each with
// the node's key, its best move, score, static evaluation, depth, bound and
// the search that wrote it. The written search keeps its own table.
//
// Several threads read and write it without a lock: an entry is two words,
// the first the key XOR-ed with the second, so a torn entry fails its key.
#pragma once

#include <cstdint>

#include "movegen/move.h"

// How a stored score relates to the true one.
enum class FullBound : uint8_t { NONE = 0, UPPER = 1, LOWER = 2, EXACT = 3 };

// A move as the table, the killers and the counter moves keep it: the
// squares and the special code, enough to find it in a generated list.
using PackedMove = uint32_t;
constexpr PackedMove NO_PACKED_MOVE = 0;
constexpr PackedMove packMove(const Move& m) {
    return static_cast<PackedMove>(m.from) | static_cast<PackedMove>(m.to) << 7 |
           static_cast<PackedMove>(m.special + 2) << 14;
}

// What a probe finds.
struct FullEntry {
    PackedMove move;
    int32_t score;
    int32_t eval;
    int32_t depth;
    FullBound bound;
    bool pv;  // the node was on a principal line when stored
};

class FullTable {
public:
    // A table of DEFAULT_MB, empty.
    FullTable();
    ~FullTable();
    FullTable(const FullTable&) = delete;
    FullTable& operator=(const FullTable&) = delete;

    // Makes a table of the most buckets that fit in `megabytes` (10^6
    // bytes), empty; false, the old table staying, when the memory cannot be had.
    bool resize(int64_t megabytes);
    void clear();
    // Starts a new search: entries of older searches are replaced first.
    void newSearch() {
        generation_ = static_cast<uint8_t>((generation_ + 1) & 7);
        used_ = true;
    }
    bool probe(uint64_t key, FullEntry& out) const;
    void store(uint64_t key, PackedMove move, int32_t score, int32_t eval, int32_t depth, FullBound bound,
               bool pv = false);
    void prefetch(uint64_t key) const { __builtin_prefetch(bucket(key)); }
    // Entries in the table, and its size as set.
    int64_t entries() const { return bucketCount_ * 2; }
    int64_t megabytes() const { return megabytes_; }
    // Entries that hold a search's result, counted over the whole table
    // (for tests).
    int64_t filledEntries() const;

    static constexpr int64_t DEFAULT_MB = 16;
    static constexpr int64_t MAX_MB = sizeof(void*) >= 8 ? INT64_C(1048576) : INT64_C(2047);

private:
    struct Slot {
        uint64_t check;  // key ^ data
        uint64_t data;
    };
    struct Bucket {
        Slot slots[2];
    };
    static_assert(64 % sizeof(Bucket) == 0, "buckets tile a cache line");
    Bucket* bucket(uint64_t key) const {
        const unsigned __int128 wide = static_cast<unsigned __int128>(key) * static_cast<uint64_t>(bucketCount_);
        return &buckets_[static_cast<uint64_t>(wide >> 64)];
    }

    Bucket* buckets_ = nullptr;
    // The block buckets_ lies in, as allocated; null for the fallback.
    void* memory_ = nullptr;
    int64_t bucketCount_ = 0;
    int64_t megabytes_ = 0;
    // One bucket for a machine that cannot give the default table.
    Bucket fallback_{};
    // A search has run since the last clear (main thread only): a table no
    // search has touched is not written over, and its pages stay untouched.
    bool used_ = false;
    uint8_t generation_ = 0;
};
