// The full search's move picking once the rest of a node's moves are
// sorted: it must bring the moves out in the very sequence the scan gives
// (the first, by place, of the highest order left, swapped into the front),
// ties and all, or the search would walk another tree.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "search/fullworker.h"

namespace {

// The scan's pick, as a reference: the first of the highest from i on.
void scanPick(FullMoves& moves, int32_t i) {
    int32_t best = i;
    for (int32_t j = i + 1; j <= moves.list.last; ++j)
        if (moves.order[j] > moves.order[best]) best = j;
    moves.swap(i, best);
}

// Moves named by their first place (in `from`), with orders drawn from
// `spread` values, so that runs of equal orders are common.
void fill(FullMoves& moves, int32_t count, int32_t spread, std::mt19937& random) {
    moves.list.last = count - 1;
    moves.sortedCount = 0;
    moves.pending = 0;
    for (int32_t i = 0; i < count; ++i) {
        moves.list.moves[i] = Move{1, 0, i, 0, 0, -1, 0, 0};
        moves.order[i] = static_cast<int32_t>(random() % static_cast<uint32_t>(spread)) - spread / 2;
        moves.exchange[i] = 0;
    }
}

TEST(FullMovesTest, SortedPicksComeInTheScansSequence) {
    std::mt19937 random(20261225u);
    const auto scanned = std::make_unique<FullMoves>();
    const auto sorted = std::make_unique<FullMoves>();
    for (int32_t round = 0; round < 2000; ++round) {
        const int32_t count = 2 + static_cast<int32_t>(random() % 80);
        const int32_t spread = 1 + static_cast<int32_t>(random() % 12);
        const int32_t scanFirst = static_cast<int32_t>(random() % 4);
        fill(*scanned, count, spread, random);
        *sorted = *scanned;
        for (int32_t i = 0; i < count; ++i) {
            scanPick(*scanned, i);
            if (i < scanFirst) {
                scanPick(*sorted, i);
            } else {
                if (i == scanFirst) sorted->sortFrom(i);
                sorted->pickSorted(i);
            }
            ASSERT_EQ(scanned->list.moves[i].from, sorted->list.moves[i].from)
                << "round " << round << ", pick " << i << " of " << count << ", spread " << spread;
            ASSERT_EQ(scanned->order[i], sorted->order[i]);
        }
    }
}

}  // namespace
