// The full search's table: two-entry buckets, lock-free.
#include "search/fulltable.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr int64_t BYTES_PER_MB = 1000000;
constexpr size_t CACHE_LINE = 64;
// A large page of the processor's address translation (x86-64 Linux).
constexpr size_t LARGE_PAGE = size_t{2} << 20;

// Asks the system to back the block with large pages, where it lets a
// program ask (Linux's transparent huge pages; elsewhere nothing is done).
// Probes land all over the table: on small pages nearly every one also
// misses the processor's cache of translations, and the full search spent
// about a tenth of its time there at the default size.
void preferLargePages([[maybe_unused]] void* start, [[maybe_unused]] size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(start, bytes, MADV_HUGEPAGE);  // only a hint: the table works without it
#endif
}

// The words of an entry's data: move 18 bits, score and evaluation 16 each,
// depth 8, bound 2, generation 3, on a principal line 1.
constexpr uint64_t packData(PackedMove move, int32_t score, int32_t eval, int32_t depth, FullBound bound, uint8_t gen,
                            bool pv) {
    return static_cast<uint64_t>(move & 0x3ffffu) | static_cast<uint64_t>(static_cast<uint16_t>(score)) << 18 |
           static_cast<uint64_t>(static_cast<uint16_t>(eval)) << 34 | static_cast<uint64_t>(depth & 0xff) << 50 |
           static_cast<uint64_t>(bound) << 58 | static_cast<uint64_t>(gen & 7) << 60 |
           static_cast<uint64_t>(pv ? 1 : 0) << 63;
}
constexpr PackedMove dataMove(uint64_t d) { return static_cast<PackedMove>(d & 0x3ffffu); }
constexpr int32_t dataScore(uint64_t d) { return static_cast<int16_t>((d >> 18) & 0xffffu); }
constexpr int32_t dataEval(uint64_t d) { return static_cast<int16_t>((d >> 34) & 0xffffu); }
constexpr int32_t dataDepth(uint64_t d) { return static_cast<int32_t>((d >> 50) & 0xffu); }
constexpr FullBound dataBound(uint64_t d) { return static_cast<FullBound>((d >> 58) & 3u); }
constexpr uint8_t dataGeneration(uint64_t d) { return static_cast<uint8_t>((d >> 60) & 7u); }
constexpr bool dataPv(uint64_t d) { return (d >> 63) != 0; }

uint64_t load(const uint64_t& word) {
    return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(word)).load(std::memory_order_relaxed);
}
void storeWord(uint64_t& word, uint64_t value) { std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed); }

}  // namespace

FullTable::FullTable() {
    if (!resize(DEFAULT_MB)) {
        buckets_ = &fallback_;
        bucketCount_ = 1;
    }
}

FullTable::~FullTable() { std::free(memory_); }

bool FullTable::resize(int64_t megabytes) {
    if (megabytes < 1 || megabytes > MAX_MB) return false;
    const int64_t count = megabytes * BYTES_PER_MB / static_cast<int64_t>(sizeof(Bucket));
    // calloc hands out zeroed pages that cost nothing until touched. Its
    // block is moved up to a cache line's start, so that no bucket spans
    // two lines: one probe, one memory fetch; a table of a large page or
    // more, to a large page's start, before any of it is touched.
    const size_t bytes = static_cast<size_t>(count) * sizeof(Bucket);
    const size_t alignment = bytes >= LARGE_PAGE ? LARGE_PAGE : CACHE_LINE;
    void* memory = std::calloc(bytes + alignment, 1);
    if (memory == nullptr) return false;
    if (memory_ != nullptr) std::free(memory_);
    memory_ = memory;
    const uintptr_t address = reinterpret_cast<uintptr_t>(memory);
    buckets_ = reinterpret_cast<Bucket*>((address + alignment - 1) & ~uintptr_t{alignment - 1});
    if (alignment == LARGE_PAGE) preferLargePages(buckets_, bytes);
    bucketCount_ = count;
    megabytes_ = megabytes;
    used_ = false;
    return true;
}

void FullTable::clear() {
    if (!used_) return;
    used_ = false;
    std::memset(static_cast<void*>(buckets_), 0, static_cast<size_t>(bucketCount_) * sizeof(Bucket));
}

int64_t FullTable::filledEntries() const {
    int64_t filled = 0;
    for (int64_t b = 0; b < bucketCount_; ++b)
        for (const Slot& slot : buckets_[b].slots) filled += dataBound(load(slot.data)) != FullBound::NONE ? 1 : 0;
    return filled;
}

bool FullTable::probe(uint64_t key, FullEntry& out) const {
    const Bucket* b = bucket(key);
    for (const Slot& slot : b->slots) {
        const uint64_t data = load(slot.data);
        if ((load(slot.check) ^ data) != key || dataBound(data) == FullBound::NONE) continue;
        out = {dataMove(data), dataScore(data), dataEval(data), dataDepth(data), dataBound(data), dataPv(data)};
        return true;
    }
    return false;
}

void FullTable::store(uint64_t key, PackedMove move, int32_t score, int32_t eval, int32_t depth, FullBound bound,
                      bool pv) {
    Bucket* b = bucket(key);
    // The entry of the same node, else the one worth least: of an older
    // search, or shallower.
    Slot* target = &b->slots[0];
    int32_t worth = INT32_MAX;
    for (Slot& slot : b->slots) {
        const uint64_t data = load(slot.data);
        if ((load(slot.check) ^ data) == key) {
            target = &slot;
            // A move found before stays when this search found none.
            if (move == NO_PACKED_MOVE) move = dataMove(data);
            // A deeper bound of this search is kept over a shallow one.
            if (bound != FullBound::EXACT && dataGeneration(data) == generation_ && dataDepth(data) > depth + 3) return;
            break;
        }
        const int32_t w = dataDepth(data) - (dataGeneration(data) == generation_ ? 0 : 64);
        if (w < worth) {
            worth = w;
            target = &slot;
        }
    }
    const uint64_t data = packData(move, score, eval, depth < 0 ? 0 : depth, bound, generation_, pv);
    storeWord(target->data, data);
    storeWord(target->check, key ^ data);
}
