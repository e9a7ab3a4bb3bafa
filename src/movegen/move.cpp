// Move ordering: the two comparators and the sorts.
#include <algorithm>

#include "movegen/move.h"

int compareByCaptureThenScore(const Move& a, const Move& b) {
    if (a.captured != b.captured) return a.captured > b.captured ? -1 : 1;
    if (a.score != b.score) return a.score > b.score ? -1 : 1;
    return 0;
}

int compareByScore(const Move& a, const Move& b) {
    if (a.score != b.score) return a.score > b.score ? -1 : 1;
    return 0;
}

namespace {

// Each move becomes one 64-bit word: its ordering key above the complement of
// its index in the list (the low 8 bits). Distinct words, sorted high to low,
// put the moves in key order and keep moves of equal keys in list order.
constexpr int INDEX_BITS = 8;
static_assert(MOVE_LIST_CAPACITY <= (1 << INDEX_BITS), "a list index fits below the key");

// A signed score as an unsigned word of the same order.
inline uint64_t scoreBits(int32_t score) { return static_cast<uint32_t>(score) ^ 0x80000000u; }

template <typename KeyOf>
void sortByKey(MoveList& list, KeyOf keyOf) {
    const int32_t n = list.last + 1;
    if (n < 2) return;
    uint64_t words[MOVE_LIST_CAPACITY];
    for (int32_t i = 0; i < n; ++i) words[i] = keyOf(list.moves[i]) << INDEX_BITS | static_cast<uint64_t>(255 - i);
    // Insertion sort: the lists are short, and mostly in order already.
    bool moved = false;
    for (int32_t i = 1; i < n; ++i) {
        const uint64_t w = words[i];
        int32_t j = i;
        while (j > 0 && words[j - 1] < w) {
            words[j] = words[j - 1];
            --j;
        }
        words[j] = w;
        moved |= j != i;
    }
    if (!moved) return;
    Move sorted[MOVE_LIST_CAPACITY];
    for (int32_t i = 0; i < n; ++i) sorted[i] = list.moves[255 - (words[i] & 255)];
    for (int32_t i = 0; i < n; ++i) list.moves[i] = sorted[i];
}

}  // namespace

void sortByCaptureThenScore(MoveList& list) {
    sortByKey(list, [](const Move& m) {
        return static_cast<uint64_t>(static_cast<uint32_t>(m.captured)) << 32 | scoreBits(m.score);
    });
}

void sortByScore(MoveList& list) {
    sortByKey(list, [](const Move& m) { return scoreBits(m.score); });
}
