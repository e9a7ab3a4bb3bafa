// Move ordering: the history counters and the two comparators.
#include <algorithm>

#include "movegen/move.h"

int32_t historyTable[4096];

int compareByCaptureThenScore(const Move& a, const Move& b) {
    if (a.captured != b.captured) return a.captured > b.captured ? -1 : 1;
    if (a.score != b.score) return a.score > b.score ? -1 : 1;
    return 0;
}

int compareByScore(const Move& a, const Move& b) {
    if (a.score != b.score) return a.score > b.score ? -1 : 1;
    return 0;
}

void sortByCaptureThenScore(MoveList& list) {
    std::sort(list.moves, list.moves + (list.last + 1),
              [](const Move& a, const Move& b) { return compareByCaptureThenScore(a, b) < 0; });
}

void sortByScore(MoveList& list) {
    std::sort(list.moves, list.moves + (list.last + 1),
              [](const Move& a, const Move& b) { return compareByScore(a, b) < 0; });
}
